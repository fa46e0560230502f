// Loading and saving a 512 MiB project and writing its executable run at
// copy speed: each is timed beside `cp` of the same bytes in the same run.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "model/PEProject.h"

extern char** environ;

using namespace tessel;
using namespace tessel::bench;

namespace {

void Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
      status != 0)
    throw std::runtime_error(args[0] + " failed");
}

// cp copies inside the kernel (copy_file_range): the bytes never pass
// through a process.
void Copy(const std::string& from, const std::string& to) { Spawn({"cp", from, to}); }

// A copy through a process's memory, as every program that touches the
// bytes must make.
void StreamCopy(const std::string& from, const std::string& to) {
  Spawn({"dd", "if=" + from, "of=" + to, "bs=1M", "status=none"});
}

// cp, then the copy made durable, as a save makes its file before it
// replaces the project.
void CopyDurably(const std::string& from, const std::string& to) {
  Copy(from, to);
  TFileStream(to, TFileMode::OpenRead).Flush();
}

}  // namespace

int main() {
  constexpr std::uint32_t kSection = 512u << 20;
  constexpr int kRuns = 5;
  Scratch scratch;
  TPE image;
  image.SetSectionCount(1);
  IMAGE_SECTION_HEADER header = image.GetSectionHeader(0);
  header.PointerToRawData = 0x400;
  image.SetSectionHeader(0, header);
  image.SetSectionDataSize(0, kSection);
  auto bytes = image.GetSectionData(0);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));

  const std::string project = scratch / "big.llp";
  const double save = BestSeconds(kRuns, [&] {
    std::filesystem::remove(project);  // a first save: no backup to make
    SaveProjectFile(project, "big.obj", image);
  });
  const double cp = BestSeconds(kRuns, [&] { Copy(project, scratch / "copy.llp"); });
  const double cpDurable = BestSeconds(kRuns, [&] { CopyDurably(project, scratch / "copy.llp"); });
  const double dd = BestSeconds(kRuns, [&] { StreamCopy(project, scratch / "copy.llp"); });
  const double load = BestSeconds(kRuns, [&] { LoadProjectFile(project); });
  const double exe = BestSeconds(kRuns, [&] { WriteExecutable(image, project); });

  std::printf("512 MiB project, best of %d: cp %.3f s, cp+fsync %.3f s, dd bs=1M %.3f s\n", kRuns, cp, cpDurable, dd);
  std::printf("  save %.3f s, load %.3f s, write executable %.3f s\n", save, load, exe);
  Report("save project / cp", save / cp, 1.5);
  Report("save project / cp that also makes the copy durable", save / cpDurable, 1.5);
  Report("load project / cp", load / cp, 1.5);
  Report("write executable / cp", exe / cp, 1.5);
  Report("write executable / dd bs=1M", exe / dd, 1.5);
  return ExitStatus();
}
