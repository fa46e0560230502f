// Loading and saving a 512 MiB project and writing its executable run at
// the speed of `cp`, their runs interleaved in the same run: loading, which
// puts the bytes into fresh memory, beside `cp`, which puts them into fresh
// page cache; the writes, which are made durable before they replace a
// file, beside a `cp` whose copy is made durable too.
#include <cstdio>

#include "BenchSupport.h"
#include "model/PEProject.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

void CopyDurably(const std::string& from, const std::string& to) {
  RunProgram({"cp", from, to});
  TFileStream(to, TFileMode::OpenRead).Flush();
}

}  // namespace

int main() {
  constexpr std::uint32_t kSection = 512u << 20;
  constexpr int kRuns = 5;
  TempDir scratch;
  TPE image;
  image.SetSectionCount(1);
  test::EditSectionHeader(image, 0, [](IMAGE_SECTION_HEADER& h) { h.PointerToRawData = 0x400; });
  image.SetSectionDataSize(0, kSection);
  auto bytes = image.GetSectionData(0);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));

  const std::string project = scratch / "big.llp";
  SaveProjectFile(project, "big.obj", image);  // for the copies, whichever work runs first
  const auto [save, cpDurable] = BestSecondsOfBoth(
      kRuns,
      [&] {
        std::filesystem::remove(project);  // a first save: no backup to make
        SaveProjectFile(project, "big.obj", image);
      },
      [&] { CopyDurably(project, scratch / "copy.llp"); });
  const auto [load, cp] = BestSecondsOfBoth(
      kRuns, [&] { LoadProjectFile(project); }, [&] { RunProgram({"cp", project, scratch / "copy.llp"}); });
  const auto [exe, cpDurableAgain] = BestSecondsOfBoth(
      kRuns, [&] { WriteExecutable(image, project); }, [&] { CopyDurably(project, scratch / "copy.llp"); });

  std::printf("512 MiB project, best of %d: cp+fsync %.3f s (again %.3f s), cp %.3f s\n", kRuns, cpDurable,
              cpDurableAgain, cp);
  std::printf("  save %.3f s, load %.3f s, write executable %.3f s\n", save, load, exe);
  Report("save project / cp that also makes the copy durable", save / cpDurable, 1.5);
  Report("load project / cp", load / cp, 1.5);
  Report("write executable / cp that also makes the copy durable", exe / cpDurableAgain, 1.5);
  return ExitStatus();
}
