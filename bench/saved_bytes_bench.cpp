// Undo of a big step keeps the bytes the step replaced. Keeping 1 GiB of
// zeros (what a fresh section holds) is timed beside reading them once, the
// least it can cost; putting them back, the undo of a fill, beside a plain
// fill of the same memory (memset); runs interleaved in the same run. Varied
// old bytes, which go through a scratch file, are timed the same way and
// reported for what they cost, and so is the memory the kept bytes hold.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BenchSupport.h"
#include "model/bytes/ByteBuffer.h"
#include "model/bytes/SavedBytes.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

void FillVaried(std::span<std::uint8_t> bytes) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(bytes.data() + at, &state, 8);
  }
}

}  // namespace

int main() {
  constexpr std::size_t kSize = std::size_t{1} << 30;
  constexpr int kRuns = 5;
  TByteBuffer section(kSize), zeros(kSize), varied(kSize);
  const std::span<std::uint8_t> target(section.data(), kSize);
  std::memset(target.data(), 1, kSize);  // every page present, as in a section being edited
  std::memset(zeros.data(), 0, kSize);
  FillVaried({varied.data(), kSize});

  TSavedBytes keptZeros, keptVaried;
  auto fill = [&] { std::memset(target.data(), 0x90, kSize); };
  // The least that keeping can cost: reading the old bytes once.
  auto readOnce = [&] {
    if (std::memchr(zeros.data(), 1, kSize) != nullptr) std::abort();
  };
  auto keepZeros = [&] { keptZeros = TSavedBytes::Keep({zeros.data(), kSize}); };
  auto undoZeros = [&] { keptZeros.CopyTo(target); };
  auto keepVaried = [&] { keptVaried = TSavedBytes::Keep({varied.data(), kSize}); };
  auto undoVaried = [&] { keptVaried.CopyTo(target); };
  keepZeros();
  keepVaried();
  const std::vector<double> best =
      BestSecondsOfEach(kRuns, {fill, readOnce, keepZeros, undoZeros, keepVaried, undoVaried});
  const double plain = best[0], read = best[1], fillStep = best[2] + plain;

  std::printf("1 GiB, best of %d: plain fill %.3f s, reading once %.3f s\n", kRuns, plain, read);
  std::printf("  zeros: keeping %.3f s, so a fill step %.3f s (%.2fx the plain fill); putting back %.3f s\n", best[2],
              fillStep, fillStep / plain, best[3]);
  std::printf("  varied: keeping %.3f s (%.2fx the plain fill), putting back %.3f s (%.2fx)\n", best[4],
              best[4] / plain, best[5], best[5] / plain);
  std::printf("  memory held: zeros %llu bytes, varied %llu bytes\n",
              static_cast<unsigned long long>(keptZeros.MemoryUsed()),
              static_cast<unsigned long long>(keptVaried.MemoryUsed()));
  Report("keeping 1 GiB of zeros / reading it once", best[2] / read, 1.5);
  Report("undo of a fill over zeros / plain fill", best[3] / plain, 2.0);
  Report("memory held for 1 GiB of varied bytes / 64 MiB", double(keptVaried.MemoryUsed()) / double(64 << 20), 1.0);
  return ExitStatus();
}
