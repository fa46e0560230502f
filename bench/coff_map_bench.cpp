// Opening a 1 GiB object file takes a snapshot of it, so that nothing done
// to the file later can change or break what is shown. The user's own file
// is mapped under a lease and costs next to nothing; a file that cannot be
// leased (here: one open for writing elsewhere) is read into memory of its
// own. Both are timed beside reading the file at all (`cat` to /dev/null),
// their runs interleaved in the same run. The copy writes every byte once
// more than `cat` (fresh pages are zeroed, then filled), so it is expected
// near 2x.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "BenchSupport.h"
#include "model/coff/COFF.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

double GrowthOnOpen(const std::string& path) {
  const std::uint64_t before = ResidentBytes();
  const TCOFF coff(path);
  return double(ResidentBytes() - before);
}

}  // namespace

int main() {
  constexpr std::uint64_t kSize = 1ull << 30;
  constexpr int kRuns = 9;
  TempDir scratch;
  const std::string path = scratch / "big.obj";
  {
    IMAGE_FILE_HEADER header{};
    header.Machine = IMAGE_FILE_MACHINE_I386;
    header.NumberOfSections = 1;
    IMAGE_SECTION_HEADER section{};
    section.PointerToRawData = 60;
    section.SizeOfRawData = static_cast<std::uint32_t>(kSize - 60);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, &header, sizeof header) != sizeof header ||
        ::write(fd, &section, sizeof section) != sizeof section || ::ftruncate(fd, kSize) != 0) {
      std::perror("cannot make the test file");
      return 1;
    }
    ::close(fd);
  }
  auto cat = [&] { RunProgram({"cat", path}); };
  cat();  // all read from the page cache from here on

  const auto [leased, read] = BestSecondsOfBoth(kRuns, [&] { TCOFF coff(path); }, cat);
  const double leasedGrowth = GrowthOnOpen(path);
  const int writer = ::open(path.c_str(), O_WRONLY);  // no lease is granted while it is open
  const auto [copied, readAgain] = BestSecondsOfBoth(kRuns, [&] { TCOFF coff(path); }, cat);
  const double copiedGrowth = GrowthOnOpen(path);
  ::close(writer);

  std::printf("object file of %llu MiB, best of %d: open %.3f s, copied %.3f s, cat %.3f s and %.3f s\n",
              static_cast<unsigned long long>(kSize >> 20), kRuns, leased, copied, read, readAgain);
  Report("open object file / cat to /dev/null", leased / read, 1.5);
  Report("open object file that must be copied / cat to /dev/null", copied / readAgain, 3.0);
  Report("resident growth on open / file size", leasedGrowth / double(kSize), 0.01);
  Report("resident growth on open with a copy / file size", copiedGrowth / double(kSize), 1.05);
  return ExitStatus();
}
