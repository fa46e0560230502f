// tessel-cli find as a user runs it, beside GNU grep looking for the same
// six bytes as a fixed string in the same bytes alone: a 256 MiB section
// of random bytes, the pattern once near its end so that both read it all.
// Both write their hits to a file: grep stops at its first hit when its
// output goes nowhere. grep runs in the C locale, its fastest: in a UTF-8
// one, bytes that are no UTF-8 slow it several times.
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "BenchSupport.h"

using namespace tessel::bench;

namespace {

constexpr int kRuns = 5;
constexpr std::size_t kSectionSize = std::size_t{256} << 20;
constexpr std::size_t kHitAt = kSectionSize - 4096;
// No zero byte and no line end: grep reads its pattern as lines.
constexpr std::uint8_t kPattern[] = {0x8B, 0x45, 0xF3, 0x5C, 0xE1, 0x27};

std::vector<std::uint8_t> RandomSection() {
  std::vector<std::uint8_t> bytes(kSectionSize);
  FillRandom(bytes, 34);
  std::copy(std::begin(kPattern), std::end(kPattern), bytes.begin() + kHitAt);
  return bytes;
}

// find's hit lines must name the one place: a fast answer that is wrong measures nothing.
void ExpectTheOneHit(const std::string& outputPath) {
  std::ifstream in(outputPath);
  std::string line, rest;
  std::getline(in, line);
  char offset[16];
  std::snprintf(offset, sizeof offset, "%08zX", kHitAt);
  if (line != std::string("0\t.data\t") + offset || std::getline(in, rest))
    throw std::runtime_error("find did not report the one hit: " + line);
}

}  // namespace

int main() {
  TempDir scratch;
  const std::string object = scratch / "random.obj", bytesPath = scratch / "random.bin";
  const std::string patternPath = scratch / "pattern", output = scratch / "hits";
  {
    const std::vector<std::uint8_t> bytes = RandomSection();
    tessel::test::WriteAll(bytesPath, bytes);
    WriteOneSectionObject(object, ".data", 0xC0000040, bytes);
  }
  std::ofstream(patternPath, std::ios::binary).write(reinterpret_cast<const char*>(kPattern), sizeof kPattern);
  const std::string cli = TESSEL_CLI, grep = TESSEL_GREP;

  RunProgram({cli, "find", object, "8B 45 F3 5C E1 27"}, output);
  ExpectTheOneHit(output);
  RunProgram({cli, "find", object, "8B45??5CE127"}, output);
  ExpectTheOneHit(output);

  const std::vector<double> best = BestSecondsOfEach(
      kRuns, {[&] { RunProgram({cli, "find", object, "8B 45 F3 5C E1 27"}, output); },
              [&] { RunProgram({cli, "find", object, "8B 45 ?? 5C E1 27"}, output); },
              [&] { RunProgram({"env", "LC_ALL=C", grep, "-obUaF", "-f", patternPath, bytesPath}, output); }});
  std::printf("best of %d runs: find %.3f s, with ?? %.3f s, grep -obUaF %.3f s\n", kRuns, best[0], best[1], best[2]);
  Report("find of 6 bytes in 256 MiB / grep -obUaF", best[0] / best[2], 1.0);
  Report("find of 6 bytes with one ?? in 256 MiB / grep -obUaF", best[1] / best[2], 2.0);
  return ExitStatus();
}
