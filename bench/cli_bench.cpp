// tessel-cli as a user runs it, whole processes beside the tools that do
// the same work: the dump of a 64 MiB section beside xxd of its bytes and
// llvm-objdump -s, the structure tree beside llvm-readobj printing it, a
// build of a 512 MiB project beside cp with the same sync; and the peak
// resident memory of check and build beside the project's size. Each time
// ratio is the median of pairs run alternately, so that both sides of a
// pair meet the same load of the machine.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>

#include "BenchSupport.h"
#include "model/PEProject.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

constexpr int kPairs = 7;  // as many as the figures the targets came from

struct TProcessRun {
  double seconds;
  std::uint64_t peakResidentBytes;
};

// Runs a program to its end, its standard output into outputPath; its
// status is not judged beyond success or findings, as check and build may
// report findings. A forked child, not a spawned one: a process made by
// vfork carries this program's peak memory into its own.
TProcessRun Run(const std::vector<std::string>& argv, const std::string& outputPath = "/dev/null") {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, 1) < 0) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
    throw std::runtime_error(argv[0] + " failed");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return {took.count(), static_cast<std::uint64_t>(usage.ru_maxrss) * 1024};
}

// The median of the ratios of kPairs pairs, which side runs first alternating.
double MedianRatio(const std::function<double()>& ours, const std::function<double()>& theirs) {
  std::vector<double> ratios;
  for (int pair = 0; pair < kPairs; ++pair) {
    double a = 0, b = 0;
    if (pair % 2 == 0) {
      a = ours();
      b = theirs();
    } else {
      b = theirs();
      a = ours();
    }
    ratios.push_back(a / b);
  }
  std::nth_element(ratios.begin(), ratios.begin() + kPairs / 2, ratios.end());
  return ratios[kPairs / 2];
}

double MedianRatio(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  return MedianRatio([&] { return Run(ours).seconds; }, [&] { return Run(theirs).seconds; });
}

// One section of size bytes, its bytes also alone in bytesPath for xxd.
void WriteDumpObject(const std::string& path, const std::string& bytesPath, std::uint32_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
  test::WriteAll(bytesPath, bytes);
  WriteOneSectionObject(path, ".data", 0xC0000040, bytes);
}

// A project that passes validation, with one code section of size bytes.
void WriteBigProject(const std::string& path, std::uint32_t size) {
  TPE image = test::ValidImage();
  test::EditSectionHeader(image, 0, [size](IMAGE_SECTION_HEADER& h) {
    h.VirtualSize = size;
    h.Characteristics = 0x60000020;
  });
  test::EditOptionalHeader(image, [&](auto& h) { h.SizeOfImage = 0x1000 + size; });
  TByteBuffer bytes(size);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes.data()[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
  image.ReplaceSectionBytes(0, TSectionBytes::Of(std::make_shared<TBufferSource>(std::move(bytes))));
  SaveProjectFile(path, "big.obj", image);
}

}  // namespace

int main() {
  TempDir scratch;
  const std::string cli = TESSEL_CLI, readobj = TESSEL_READOBJ, objdump = TESSEL_OBJDUMP, xxd = TESSEL_XXD;

  const std::string dumpObject = scratch / "dump.obj", dumpBytes = scratch / "dump.bin";
  WriteDumpObject(dumpObject, dumpBytes, 64u << 20);
  const double dumpXxd = MedianRatio({cli, "dump", dumpObject, "0"}, {xxd, dumpBytes});
  const double dumpObjdump = MedianRatio({cli, "dump", dumpObject, "0"}, {objdump, "-s", "-j", ".data", dumpObject});

  const std::string symbols = scratch / "symbols.obj", relocations = scratch / "relocations.obj";
  WriteManySymbols(symbols, 1, 200000, 0);
  WriteManySymbols(relocations, 2000, 1000, 100);
  auto readobjOf = [&](const std::string& path) {
    return std::vector<std::string>{readobj, "--sections", "--relocations", "--symbols", path};
  };
  const double coffSymbols = MedianRatio({cli, "coff", symbols}, readobjOf(symbols));
  const double coffRelocations = MedianRatio({cli, "coff", relocations}, readobjOf(relocations));

  constexpr std::uint32_t kProjectSize = 512u << 20;
  const std::string project = scratch / "big.llp", copy = scratch / "copy.llp";
  WriteBigProject(project, kProjectSize);
  const TProcessRun check = Run({cli, "check", project});
  std::uint64_t buildResident = 0;
  const double build = MedianRatio(
      [&] {
        const TProcessRun run = Run({cli, "build", project});
        buildResident = std::max(buildResident, run.peakResidentBytes);
        return run.seconds;
      },
      // The build makes the executable and its name durable: the copy syncs its folder too.
      [&] {
        return Run({"sh", "-c", "rm -f \"$0\" && cp \"$1\" \"$0\" && sync \"$0\" \"$(dirname \"$0\")\"", copy, project})
            .seconds;
      });

  std::printf("median of %d alternating pairs; check %.1f MiB, build %.1f MiB resident of a %u MiB project\n",
              kPairs, double(check.peakResidentBytes) / (1 << 20), double(buildResident) / (1 << 20),
              kProjectSize >> 20);
  Report("dump of 64 MiB / xxd of its bytes", dumpXxd, 1.0);
  Report("dump of 64 MiB / llvm-objdump -s -j", dumpObjdump, 1.5);
  Report("coff of 200,000 symbols / llvm-readobj", coffSymbols, 0.4);
  Report("coff of 2,000 sections, 200,000 relocations / llvm-readobj", coffRelocations, 0.4);
  Report("check resident / project size (32 MiB of 512 MiB)", double(check.peakResidentBytes) / kProjectSize,
         1.0 / 16);
  Report("build resident / project size (64 MiB of 512 MiB)", double(buildResident) / kProjectSize, 1.0 / 8);
  Report("build / cp and sync of the project", build, 1.2);
  return ExitStatus();
}
