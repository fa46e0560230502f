// Opening the disassembly of a section and jumping to its end decodes only
// the lines in sight, from a restart point shortly before them: a section
// of 256 MiB takes no longer than one of 4 KiB. Both are timed in the same
// run, their runs interleaved. And tessel-cli disasm of a 64 MiB code
// section takes no longer than llvm-objdump -d of it, the two run side by
// side once each.
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "model/disassembly/Disassembly.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

constexpr std::size_t kLines = 64;  // a tall pane
constexpr int kOpenings = 200;      // per run: one opening alone is too short to time

// Code as a compiler leaves it, repeated: calls through cells, pushes, moves, jumps.
std::vector<std::uint8_t> Code(std::size_t size) {
  static const std::uint8_t kPattern[] = {0x55, 0x89, 0xE5, 0x83, 0xEC, 0x18, 0x6A, 0xF5, 0xFF, 0x15, 0x00, 0x20,
                                          0x40, 0x00, 0x8B, 0x45, 0x08, 0x68, 0x00, 0x30, 0x40, 0x00, 0x74, 0x05,
                                          0xE8, 0x10, 0x00, 0x00, 0x00, 0xC9, 0xC3, 0x90};
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = kPattern[i % sizeof kPattern];
  return bytes;
}

// Opens the disassembly, shows its first lines, jumps to its end and
// scrolls up a page from there.
std::size_t OpenAndJumpToEnd(const std::vector<std::uint8_t>& bytes) {
  std::size_t shown = 0;
  for (int i = 0; i < kOpenings; ++i) {
    const TDisassembly disassembly(bytes, 0x401000);
    shown += disassembly.From(0, kLines).size();
    std::uint64_t top = disassembly.StartOf(disassembly.Size() - 1);
    for (std::size_t line = 0; line < kLines; ++line) top = disassembly.Previous(top);
    shown += disassembly.From(top, kLines).size();
  }
  return shown;
}

// The seconds a program takes to run to its end, its output thrown away.
double SecondsOf(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  RunProgram(argv);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double CliBesideObjdump() {
  TempDir dir;
  const std::string object = dir / "code.obj";
  WriteOneSectionObject(object, ".text", 0x60000020, Code(64 << 20));
  const double cli = SecondsOf({TESSEL_CLI, "disasm", object, "0"});
  const double objdump = SecondsOf({TESSEL_OBJDUMP, "-d", object});
  std::printf("64 MiB code section: tessel-cli disasm %.1f s, llvm-objdump -d %.1f s\n", cli, objdump);
  return cli / objdump;
}

}  // namespace

int main() {
  constexpr int kRuns = 9;
  const auto small = Code(4 << 10), big = Code(256 << 20);
  std::size_t shown = 0;
  const auto [bigSeconds, smallSeconds] =
      BestSecondsOfBoth(kRuns, [&] { shown += OpenAndJumpToEnd(big); }, [&] { shown += OpenAndJumpToEnd(small); });
  std::printf("%d openings, best of %d: 256 MiB section %.4f s, 4 KiB section %.4f s (%zu lines)\n", kOpenings, kRuns,
              bigSeconds, smallSeconds, shown);
  Report("open and jump to the end: 256 MiB section / 4 KiB section", bigSeconds / smallSeconds, 2.0);
  Report("disasm of a 64 MiB section / llvm-objdump -d", CliBesideObjdump(), 1.0);
  return ExitStatus();
}
