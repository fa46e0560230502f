// A section's bytes as a sequence of pieces over sources that never
// change: the bytes a project was loaded with (or a mapping of them), a
// range of the object file's snapshot, a run of one value, or bytes the
// person added. An edit of any size replaces a range of pieces and gives
// back the pieces it replaced, so that putting them back is the undo:
// nothing old is copied, and a fill of gigabytes is one piece.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ByteBuffer.h"

namespace tessel {

class TFileStream;
class TStream;

// Bytes that stay as they are for as long as any piece refers to them.
class TByteSource {
 public:
  virtual ~TByteSource() = default;
  virtual std::span<const std::uint8_t> Bytes() const = 0;

  // Where Bytes() stand in an open file, so that a writer can copy them
  // file to file instead of through memory.
  struct TStored {
    const TFileStream& file;
    std::uint64_t offset;
  };
  virtual std::optional<TStored> Stored() const { return std::nullopt; }
};

// A block of bytes read into memory, or mapped from an open file.
class TBufferSource final : public TByteSource {
 public:
  explicit TBufferSource(TByteBuffer buffer) : buffer_(std::move(buffer)) {}
  // buffer maps the bytes of file from offset on.
  TBufferSource(TByteBuffer buffer, std::shared_ptr<const TFileStream> file, std::uint64_t offset)
      : buffer_(std::move(buffer)), file_(std::move(file)), offset_(offset) {}
  std::span<const std::uint8_t> Bytes() const override { return {buffer_.data(), buffer_.size()}; }
  std::optional<TStored> Stored() const override;

 private:
  TByteBuffer buffer_;
  std::shared_ptr<const TFileStream> file_;
  std::uint64_t offset_ = 0;
};

class TSectionBytes {
 public:
  TSectionBytes() = default;
  static TSectionBytes Run(std::uint8_t value, std::uint64_t length);
  static TSectionBytes Zeros(std::uint64_t length) { return Run(0, length); }
  // length bytes of source from offset on, which must lie inside it.
  static TSectionBytes Of(std::shared_ptr<const TByteSource> source, std::uint64_t offset, std::uint64_t length);
  // All of source's bytes.
  static TSectionBytes Of(std::shared_ptr<const TByteSource> source);

  std::uint64_t Size() const { return ends_.empty() ? 0 : ends_.back(); }
  std::size_t PieceCount() const { return pieces_.size(); }

  // into.size() bytes from offset on; the range must lie inside.
  void Read(std::uint64_t offset, std::span<std::uint8_t> into) const;
  std::uint8_t At(std::uint64_t offset) const;
  std::vector<std::uint8_t> Copy(std::uint64_t offset, std::uint64_t length) const;
  // [offset, offset + length), which must lie inside, in one block: in place
  // where one source holds them all, else read into scratch. For a reader
  // that goes through many bytes a window at a time, holding no more.
  std::span<const std::uint8_t> View(std::uint64_t offset, std::uint64_t length,
                                     std::vector<std::uint8_t>& scratch) const;

  // A stretch of the bytes as Walk hands it over: the bytes, and where a
  // file holds them when it does.
  struct TStretch {
    std::span<const std::uint8_t> bytes;
    std::optional<TByteSource::TStored> stored;
  };
  // Hands [offset, offset + length) to take in order: a source's bytes as
  // they stand, a run a buffer of it at a time. The range must lie inside.
  void Walk(std::uint64_t offset, std::uint64_t length, const std::function<void(const TStretch&)>& take) const;
  // Writes all the bytes at the stream's position: runs from a buffer,
  // stored bytes file to file, other small pieces gathered into large writes.
  void WriteTo(TStream& stream) const;

  // The pieces of [offset, offset + length), which must lie inside.
  TSectionBytes Slice(std::uint64_t offset, std::uint64_t length) const;
  // Puts with in place of [offset, offset + length), which must lie
  // inside, and returns the pieces it replaced. Throws (out of memory)
  // before changing anything, with as well.
  TSectionBytes Replace(std::uint64_t offset, std::uint64_t length, TSectionBytes&& with);

  // All the bytes in one block: the only piece's source as it stands, or
  // else put together once and kept until the next change. For readers of
  // whole sections; a view shows a page through Read. keeper keeps the
  // block for a reader that outlives the next change.
  struct TBlock {
    std::span<const std::uint8_t> bytes;
    std::shared_ptr<const void> keeper;
  };
  TBlock ContiguousBlock() const;
  std::span<const std::uint8_t> Contiguous() const { return ContiguousBlock().bytes; }

 private:
  struct TPiece {
    std::shared_ptr<const TByteSource> source;  // none: a run of value
    std::uint64_t offset = 0;                   // in the source
    std::uint64_t length = 0;
    std::uint8_t value = 0;

    // Whether next continues this piece: one run, or the next bytes of one source.
    bool JoinsWith(const TPiece& next) const;
  };

  // The piece that holds offset (below Size()).
  std::size_t PieceAt(std::uint64_t offset) const;
  std::uint64_t StartOf(std::size_t piece) const { return piece == 0 ? 0 : ends_[piece - 1]; }
  // Ends of the pieces from the given one on, after a change there.
  void Recount(std::size_t from);
  // Joins the piece at index with the one before it where they continue each other.
  void JoinBefore(std::size_t index);
  void Push(TPiece piece);

  std::vector<TPiece> pieces_;
  std::vector<std::uint64_t> ends_;  // where each piece ends in the section
  mutable std::shared_ptr<const TByteBuffer> whole_;  // Contiguous()'s block, when it had to make one
};

// Bytes the person added (typed, inserted, pasted), appended one after
// another to blocks that are never written again where they hold bytes:
// a run of typing is one piece, and memory grows only with what was added.
class TAddedBytes {
 public:
  // Pieces over a copy of bytes.
  TSectionBytes Add(std::span<const std::uint8_t> bytes);

 private:
  class TBlock;
  std::shared_ptr<TBlock> block_;
};

}  // namespace tessel
