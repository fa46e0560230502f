// The bytes a step of the edit history replaced, kept so that the step can
// be undone: the history's memory stays bounded whatever it records. Small
// runs stay in memory; stretches of one repeated byte value are kept as
// (value, length) and cost almost nothing; the rest of a big run goes to an
// unnamed temporary file that vanishes with the object (or with the process).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Progress.h"
#include "Streams.h"

namespace tessel {

class TSavedBytes {
 public:
  TSavedBytes() = default;  // keeps nothing, Size() 0
  TSavedBytes(TSavedBytes&& other) noexcept;
  TSavedBytes& operator=(TSavedBytes&& other) noexcept;
  TSavedBytes(const TSavedBytes&) = delete;
  TSavedBytes& operator=(const TSavedBytes&) = delete;
  ~TSavedBytes();

  // Keeps a copy of bytes. Throws TesselError with a message when they
  // cannot be kept (no room on disk).
  static TSavedBytes Keep(std::span<const std::uint8_t> bytes, const TProgress& progress = {});
  // Whether size bytes can be kept now (free room where the temporary file
  // would go); asked before a big step so that the user can be warned.
  static bool CanKeep(std::uint64_t size);
  // Writes the kept bytes back; destination.size() must equal Size().
  void CopyTo(std::span<std::uint8_t> destination, const TProgress& progress = {}) const;
  std::uint64_t Size() const { return size_; }
  // Process memory this object holds (not the page cache of its file).
  std::uint64_t MemoryUsed() const;

 private:
  // A stretch of one repeated value; the bytes between stretches are the
  // literal ones, kept in order in literals_ or in file_.
  struct TRun {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint8_t value = 0;
  };

  class TWriter;

  std::uint64_t size_ = 0;
  std::vector<TRun> runs_;
  std::vector<std::uint8_t> literals_;
  std::unique_ptr<TFileStream> file_;
};

}  // namespace tessel
