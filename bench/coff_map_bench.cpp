// Opening a 1 GiB object file maps it and copies nothing: resident memory
// grows by far less than the file until its bytes are read.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <numeric>

#include "BenchSupport.h"
#include "model/COFF.h"

using namespace tessel;
using namespace tessel::bench;

int main() {
  constexpr std::uint64_t kSize = 1ull << 30;
  Scratch scratch;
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

  const std::uint64_t before = ResidentBytes();
  TCOFF coff(path);
  const std::uint64_t afterOpen = ResidentBytes();
  const auto bytes = coff.GetSectionData(0);
  const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
  const std::uint64_t afterRead = ResidentBytes();

  std::printf("object file of %llu MiB, %zu section bytes (sum %u)\n", static_cast<unsigned long long>(kSize >> 20),
              bytes.size(), sum);
  std::printf("resident growth: after open %+.2f MiB, after reading every byte %+.2f MiB\n",
              (double(afterOpen) - double(before)) / (1 << 20), (double(afterRead) - double(before)) / (1 << 20));
  Report("resident growth on open / file size", (double(afterOpen) - double(before)) / double(kSize), 0.01);
  return ExitStatus();
}
