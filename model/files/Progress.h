// Long work in the core reports how far it has got, between pieces of its
// work, so that the one user-interface thread can keep the window alive
// and show progress. Nothing about the work's result depends on it.
#pragma once

#include <cstdint>
#include <functional>

namespace tessel {

// done of total units; called often, so it must be cheap.
using TProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// How much work runs between two reports: small enough to report several
// times a second, large enough to cost nothing.
inline constexpr std::uint64_t kProgressChunk = std::uint64_t{16} << 20;

// Runs work(offset, count) over [0, total) in pieces of kProgressChunk,
// reporting after each piece (if there is a report to make).
void InChunks(std::uint64_t total, const TProgress& progress,
              const std::function<void(std::uint64_t offset, std::uint64_t count)>& work);

}  // namespace tessel
