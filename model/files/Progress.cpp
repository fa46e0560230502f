/*
 * Runs work over a total in pieces of at most kProgressChunk, reporting the amount done after
 * each; a total of zero runs nothing.
 */
#include "Progress.h"

#include <algorithm>

namespace tessel {

void InChunks(std::uint64_t total, const TProgress& progress,
              const std::function<void(std::uint64_t offset, std::uint64_t count)>& work) {
  for (std::uint64_t offset = 0; offset < total;) {
    // The last piece is the rest: 40 MiB runs as 16, 16 and 8 MiB.
    const std::uint64_t count = std::min(kProgressChunk, total - offset);
    work(offset, count);
    offset += count;
    if (progress) progress(offset, total);
  }
}

}  // namespace tessel
