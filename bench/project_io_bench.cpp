// Loading and saving a 512 MiB project and writing its executable run at
// the speed of `cp`, their runs interleaved in the same run: loading, which
// puts the bytes into fresh memory, beside `cp`, which puts them into fresh
// page cache; the writes, which are made durable before they replace a
// file, beside a `cp` whose copy is made durable too. Then a 1 GiB section
// of 100,000 pieces saved and built beside the same bytes in one piece.
#include <cstdio>
#include <filesystem>

#include "BenchSupport.h"
#include "model/PEProject.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

void CopyDurably(const std::string& from, const std::string& to) {
  RunProgram({"cp", from, to});
  TFileStream(to, TFileMode::OpenRead).Flush();
}

// An image of one section of size bytes of a pattern, in one piece.
TPE PatternImage(std::uint32_t size) {
  TPE image;
  image.SetSectionCount(1);
  test::EditSectionHeader(image, 0, [](IMAGE_SECTION_HEADER& h) { h.PointerToRawData = 0x400; });
  TByteBuffer bytes(size);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes.data()[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
  image.ReplaceSectionBytes(0, OnePiece(std::move(bytes)));
  return image;
}

// Saving and building a section of 100,000 pieces beside one piece.
void SaveManyPieces(const TempDir& scratch) {
  constexpr int kRuns = 3;
  const TPE whole = PatternImage(1u << 30);
  TPE pieced = whole;  // the same bytes as pieces: every few KiB one byte written over with itself
  BreakIntoPieces(pieced, 0, 100000);
  std::printf("1 GiB section: %zu pieces against 1\n", pieced.SectionBytes(0).PieceCount());
  const std::string project = scratch / "pieces.llp";
  const auto save = [&](const TPE& image) {
    std::filesystem::remove(project);
    SaveProjectFile(project, "big.obj", image);
  };
  const auto [savePieces, saveWhole] = BestSecondsOfBoth(kRuns, [&] { save(pieced); }, [&] { save(whole); });
  const auto [exePieces, exeWhole] =
      BestSecondsOfBoth(kRuns, [&] { WriteExecutable(pieced, project); }, [&] { WriteExecutable(whole, project); });
  std::printf("  save %.3f s against %.3f s, write executable %.3f s against %.3f s\n", savePieces, saveWhole,
              exePieces, exeWhole);
  Report("save of 100,000 pieces / of one piece", savePieces / saveWhole, 1.2);
  Report("write executable of 100,000 pieces / of one piece", exePieces / exeWhole, 1.2);
}

}  // namespace

int main() {
  constexpr std::uint32_t kSection = 512u << 20;
  constexpr int kRuns = 5;
  TempDir scratch;
  const TPE image = PatternImage(kSection);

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
  SaveManyPieces(scratch);
  return ExitStatus();
}
