// The bytes a step of the edit history replaced, kept so that the step can
// be undone: the history's memory stays bounded whatever it records. Small
// runs stay in memory; stretches of one repeated byte value are kept as
// (value, length) and cost almost nothing; the rest of a big run goes to an
// unnamed temporary file that vanishes with its last user (or with the
// process). Every object alive shares that one file, so that a long history
// costs one handle, and what one object kept there is given back to the
// file system when it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "model/files/Progress.h"

namespace tessel {

class TScratchFile;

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
  class TKeeper;
  // Whether size bytes can be kept now (free room where the temporary file
  // would go); asked before a big step so that the user can be warned.
  static bool CanKeep(std::uint64_t size);
  // Writes the kept bytes back; destination.size() must equal Size().
  void CopyTo(std::span<std::uint8_t> destination, const TProgress& progress = {}) const;
  std::uint64_t Size() const { return size_; }
  // Process memory this object holds (not the page cache of its file).
  std::uint64_t MemoryUsed() const;
  // Moves what it keeps in process memory to the scratch file: MemoryUsed()
  // is 0 afterwards. Throws TesselError when the file cannot take it (no
  // room on disk); then it keeps everything as it was.
  void Spill();

 private:
  // A stretch of one repeated value; the bytes between stretches are the
  // literal ones, kept in order in literals_ or in file_.
  struct TRun {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint8_t value = 0;
  };

  // A stretch of the shared scratch file that one object uses alone, made
  // by writing at the file's end; its room goes back when it goes.
  class TFilePiece {
   public:
    TFilePiece() = default;
    TFilePiece(TFilePiece&& other) noexcept;
    TFilePiece& operator=(TFilePiece&& other) noexcept;
    ~TFilePiece();
    explicit operator bool() const { return file_ != nullptr; }
    // Writes bytes after the piece; it must still end the file.
    void Append(std::span<const std::uint8_t> bytes);
    // into.size() bytes from offset on in the piece.
    void Read(std::uint64_t offset, std::span<std::uint8_t> into) const;
    std::uint64_t Length() const { return length_; }

   private:
    std::shared_ptr<TScratchFile> file_;
    std::uint64_t start_ = 0, length_ = 0;
  };

  class TWriter;

  // The stretch records as the file holds them, and back.
  static std::vector<std::uint8_t> Encoded(const std::vector<TRun>& runs);
  std::vector<TRun> RunsFromFile() const;

  std::uint64_t size_ = 0;
  // Each kind of record is either in memory or in the file, never in both.
  std::vector<TRun> runs_;
  std::vector<std::uint8_t> literals_;
  TFilePiece runFile_, literalFile_;
};

// Keeps bytes handed over piece by piece, in order, as Keep keeps them
// whole: a caller that overwrites each piece right after keeping it finds
// it still in the cache. Pieces of whole 4 KiB blocks (but the last) find
// repeated values as Keep does. Throws as Keep does.
class TSavedBytes::TKeeper {
 public:
  explicit TKeeper(std::uint64_t size);  // of all the pieces together
  void Add(std::span<const std::uint8_t> piece);
  TSavedBytes Done();

 private:
  TSavedBytes saved_;
  std::uint64_t added_ = 0;
};

}  // namespace tessel
