/*
 * Keeps a section's bytes as an ordered list of pieces, each a stretch of an unchanging source or
 * a run of one value, with ends_ holding the running end of each piece so that PieceAt finds the
 * piece of any offset by binary search. Push and Replace's joins merge a piece into its neighbour
 * whenever it continues it, so no two neighbouring pieces continue each other. Read, View, Walk
 * and WriteTo all start at PieceAt and go forward piece by piece. Replace edits pieces_, then
 * repairs ends_ with Recount and drops the cached whole block. TAddedBytes hands out pieces over
 * its append-only blocks.
 */
#include "SectionBytes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "model/files/Streams.h"

namespace tessel {
namespace {

// Runs are handed out from a buffer of at most this size; stretches
// shorter than it are gathered into writes of this size.
constexpr std::uint64_t kBufferSize = std::uint64_t{1} << 20;

}  // namespace

// Only a source mapped from an open file can say where its bytes stand there; a plain buffer gives
// none, and writers then copy its bytes through memory.
std::optional<TByteSource::TStored> TBufferSource::Stored() const {
  if (!file_) return std::nullopt;
  return TStored{*file_, offset_};
}

// Sources are compared by pointer. Two runs join only when they have the same value, and two
// source pieces only when the second starts where the first ends, e.g. offset 0 length 8 followed
// by offset 8.
bool TSectionBytes::TPiece::JoinsWith(const TPiece& next) const {
  if (source != next.source) return false;
  return source ? offset + length == next.offset : value == next.value;
}

// A zero length gives no pieces, so no piece is ever empty and PieceAt never lands on one.
TSectionBytes TSectionBytes::Run(std::uint8_t value, std::uint64_t length) {
  TSectionBytes bytes;
  if (length > 0) bytes.Push({nullptr, 0, length, value});
  return bytes;
}

TSectionBytes TSectionBytes::Of(std::shared_ptr<const TByteSource> source, std::uint64_t offset,
                                std::uint64_t length) {
  TSectionBytes bytes;
  if (length > 0) bytes.Push({std::move(source), offset, length, 0});
  return bytes;
}

TSectionBytes TSectionBytes::Of(std::shared_ptr<const TByteSource> source) {
  const std::uint64_t length = source->Bytes().size();
  return Of(std::move(source), 0, length);
}

// Merges with the last piece when it continues it, lengthening both that piece and its end;
// otherwise appends, with an end of the old Size() plus the length.
void TSectionBytes::Push(TPiece piece) {
  const std::uint64_t start = Size();
  if (!pieces_.empty() && pieces_.back().JoinsWith(piece)) {
    pieces_.back().length += piece.length;
    ends_.back() += piece.length;
    return;
  }
  ends_.push_back(start + piece.length);
  pieces_.push_back(std::move(piece));
}

std::size_t TSectionBytes::PieceAt(std::uint64_t offset) const {
  // upper_bound finds the first piece whose end lies beyond offset: with ends 4 and 10, offset 3
  // gives piece 0 and offset 4 gives piece 1, while Size() itself gives PieceCount().
  return static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), offset) - ends_.begin());
}

void TSectionBytes::Read(std::uint64_t offset, std::span<std::uint8_t> into) const {
  std::size_t done = 0;
  for (std::size_t i = PieceAt(offset); done < into.size(); ++i) {
    const TPiece& piece = pieces_[i];
    // within is where the copy resumes in piece i; it can be nonzero only for the first piece,
    // because each later one is entered at its start.
    const std::uint64_t within = offset + done - StartOf(i);
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.length - within, into.size() - done));
    if (piece.source) {
      std::memcpy(into.data() + done, piece.source->Bytes().data() + piece.offset + within, n);
    } else {
      std::memset(into.data() + done, piece.value, n);
    }
    done += n;
  }
}

std::uint8_t TSectionBytes::At(std::uint64_t offset) const {
  std::uint8_t byte = 0;
  Read(offset, {&byte, 1});
  return byte;
}

std::vector<std::uint8_t> TSectionBytes::Copy(std::uint64_t offset, std::uint64_t length) const {
  std::vector<std::uint8_t> bytes(length);
  Read(offset, bytes);
  return bytes;
}

std::span<const std::uint8_t> TSectionBytes::View(std::uint64_t offset, std::uint64_t length,
                                                  std::vector<std::uint8_t>& scratch) const {
  if (length == 0) return {};
  const std::size_t i = PieceAt(offset);
  // Served in place only when the whole range ends inside one source piece; a run, or a range that
  // crosses a piece end, is copied into scratch, so the returned span is good only until scratch
  // changes.
  if (pieces_[i].source && offset + length <= ends_[i])
    return pieces_[i].source->Bytes().subspan(pieces_[i].offset + offset - StartOf(i), length);
  scratch.resize(length);
  Read(offset, scratch);
  return scratch;
}

void TSectionBytes::Walk(std::uint64_t offset, std::uint64_t length,
                         const std::function<void(const TStretch&)>& take) const {
  std::vector<std::uint8_t> run;  // made for the first run that needs it
  const std::uint64_t end = offset + length;
  // A zero length starts past the last piece, so nothing is handed over even at an offset of
  // Size(); the loop stops at the first piece that starts at or beyond end.
  for (std::size_t i = length == 0 ? pieces_.size() : PieceAt(offset); i < pieces_.size() && StartOf(i) < end; ++i) {
    const TPiece& piece = pieces_[i];
    const std::uint64_t from = std::max(offset, StartOf(i)) - StartOf(i);
    const std::uint64_t to = std::min(end, ends_[i]) - StartOf(i);
    if (piece.source) {
      auto stored = piece.source->Stored();
      // The stored offset is moved on by where the stretch begins in the source, so that it points
      // at the stretch's first byte in the file.
      if (stored) stored->offset += piece.offset + from;
      take({piece.source->Bytes().subspan(piece.offset + from, to - from), stored});
      continue;
    }
    // One buffer of at most kBufferSize serves every run. It is refilled only when it is too small
    // or holds another value, and a run is handed over in chunks of its size: a 2.5 MiB run gives
    // chunks of 1, 1 and 0.5 MiB.
    const std::uint64_t wanted = std::min(kBufferSize, to - from);
    if (run.size() < wanted || run.front() != piece.value) run.assign(wanted, piece.value);
    for (std::uint64_t at = from; at < to; at += run.size())
      take({std::span<const std::uint8_t>(run).first(std::min<std::uint64_t>(run.size(), to - at)), std::nullopt});
  }
}

void TSectionBytes::WriteTo(TStream& stream) const {
  std::vector<std::uint8_t> gathered;
  const auto flush = [&] {
    stream.Write(gathered.data(), gathered.size());
    gathered.clear();
  };
  Walk(0, Size(), [&](const TStretch& stretch) {
    // Bytes with no place in a file are gathered while the total stays within kBufferSize. A
    // stretch that does not fit, or one with a file place, first flushes what was gathered, so the
    // stream keeps the order, and then goes out alone.
    if (!stretch.stored && stretch.bytes.size() + gathered.size() <= kBufferSize) {
      if (gathered.capacity() == 0) gathered.reserve(kBufferSize);
      gathered.insert(gathered.end(), stretch.bytes.begin(), stretch.bytes.end());
      return;
    }
    flush();
    // Stored bytes never pass through this process's memory: a file cut
    // short under its mapping fails the copy instead of the process.
    if (stretch.stored) {
      stream.CopyFrom(stretch.stored->file, stretch.stored->offset, stretch.bytes.size());
    } else {
      stream.Write(stretch.bytes.data(), stretch.bytes.size());
    }
  });
  // Writes what is still gathered after the last stretch.
  flush();
}

TSectionBytes TSectionBytes::Slice(std::uint64_t offset, std::uint64_t length) const {
  TSectionBytes slice;
  const std::uint64_t end = offset + length;
  for (std::size_t i = length == 0 ? pieces_.size() : PieceAt(offset); i < pieces_.size() && StartOf(i) < end; ++i) {
    TPiece piece = pieces_[i];
    const std::uint64_t from = std::max(offset, StartOf(i)) - StartOf(i);
    const std::uint64_t to = std::min(end, ends_[i]) - StartOf(i);
    // Only source pieces move their offset; a run is the same at every position, so a trimmed run
    // keeps offset 0.
    piece.offset += piece.source ? from : 0;
    piece.length = to - from;
    slice.Push(std::move(piece));
  }
  return slice;
}

// Every allocation comes before the first change, so that a failed one
// leaves the bytes as they were.
TSectionBytes TSectionBytes::Replace(std::uint64_t offset, std::uint64_t length, TSectionBytes&& with) {
  const std::uint64_t end = offset + length;
  // The pieces [first, last) hold the range, or the offset inside them.
  const std::size_t first = offset < Size() ? PieceAt(offset) : pieces_.size();
  std::size_t last = length > 0 ? PieceAt(end - 1) + 1 : first;
  // A zero length strictly inside a piece makes that piece the range, so it is split into head and
  // tail around the insertion point; at a piece's start nothing is split.
  if (length == 0 && first < pieces_.size() && offset > StartOf(first)) last = first + 1;
  // With ends 10 and 20, Replace(5, 10) gives end 15, first 0 and last 2. head is bytes 0 to 5 of
  // piece 0, and tail is piece 1 with its offset moved on by 5 and its length cut to 5.
  const bool head = first < last && offset > StartOf(first);
  const bool tail = first < last && end < ends_[last - 1];

  // Taken before any change, as the pieces to hand back.
  TSectionBytes replaced = Slice(offset, length);
  std::vector<TPiece> middle;
  middle.reserve(with.pieces_.size() + 2);
  // count bounds the piece count after the edit, since joins only lower it, so reserving it here
  // keeps the erase, insert and resize below from allocating.
  const std::size_t count = pieces_.size() - (last - first) + with.pieces_.size() + head + tail;
  pieces_.reserve(count);
  ends_.reserve(count);

  if (head) {
    middle.push_back(pieces_[first]);
    middle.back().length = offset - StartOf(first);
  }
  std::move(with.pieces_.begin(), with.pieces_.end(), std::back_inserter(middle));
  // with is left empty, its pieces now moved into middle.
  with = TSectionBytes();
  if (tail) {
    middle.push_back(pieces_[last - 1]);
    const std::uint64_t skipped = end - StartOf(last - 1);
    middle.back().offset += middle.back().source ? skipped : 0;
    middle.back().length -= skipped;
  }
  pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(first), pieces_.begin() + static_cast<std::ptrdiff_t>(last));
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(middle.begin()),
                 std::make_move_iterator(middle.end()));
  // Only the size of ends_ is needed here; Recount fills in the values after the joins.
  ends_.resize(pieces_.size());
  // Tries a join at every seam, from the piece after the middle down to the middle's first piece,
  // which may join the piece before the range. Going downward keeps the lower indices valid as
  // pieces are erased, and i > 0 ends the unsigned count before it wraps when first is 0.
  for (std::size_t i = first + middle.size(); i >= first && i > 0; --i) JoinBefore(i);
  // Starts one piece early, because a join at first lengthens the piece before it.
  Recount(first == 0 ? 0 : first - 1);
  // The cached whole block no longer matches; readers that took its keeper still hold the old one.
  whole_.reset();
  return replaced;
}

void TSectionBytes::JoinBefore(std::size_t index) {
  if (index == 0 || index >= pieces_.size() || !pieces_[index - 1].JoinsWith(pieces_[index])) return;
  pieces_[index - 1].length += pieces_[index].length;
  pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(index));
  // ends_ only shrinks to keep its size equal to pieces_; its values are left stale for the
  // Recount that Replace runs afterwards.
  ends_.pop_back();
}

void TSectionBytes::Recount(std::size_t from) {
  // Each end is the previous end plus the piece's length, so ends_[from - 1] must already be
  // right.
  for (std::size_t i = from; i < pieces_.size(); ++i) ends_[i] = StartOf(i) + pieces_[i].length;
}

TSectionBytes::TBlock TSectionBytes::ContiguousBlock() const {
  // No pieces give an empty span and no keeper.
  if (pieces_.empty()) return {};
  // A single source piece is viewed in place, with its source as keeper, so nothing is copied.
  if (pieces_.size() == 1 && pieces_[0].source)
    return {pieces_[0].source->Bytes().subspan(pieces_[0].offset, pieces_[0].length), pieces_[0].source};
  if (!whole_) {
    auto whole = std::make_shared<TByteBuffer>(Size());  // zero-filled: zero runs cost nothing
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
      const TPiece& piece = pieces_[i];
      std::uint8_t* to = whole->data() + StartOf(i);
      if (piece.source) {
        std::memcpy(to, piece.source->Bytes().data() + piece.offset, piece.length);
      } else if (piece.value != 0) {
        std::memset(to, piece.value, piece.length);
      }
    }
    whole_ = std::move(whole);
  }
  // The keeper is whole_ itself, so a reader that holds it keeps the block after Replace resets
  // whole_.
  return {{whole_->data(), whole_->size()}, whole_};
}

// Bytes the person added.

class TAddedBytes::TBlock final : public TByteSource {
 public:
  static constexpr std::size_t kSize = 64 << 10;

  // The whole block, used or not; pieces refer only to its used part, which Append never writes
  // over.
  std::span<const std::uint8_t> Bytes() const override { return {bytes_.get(), kSize}; }
  std::size_t Room() const { return kSize - used_; }
  // Where bytes now stand in the block.
  std::uint64_t Append(std::span<const std::uint8_t> bytes) {
    // Expects bytes.size() to be no more than Room(); Add checks this first.
    std::memcpy(bytes_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    // The offset where these bytes begin: with used_ at 100, adding 10 bytes returns 100.
    return used_ - bytes.size();
  }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_ = std::make_unique<std::uint8_t[]>(kSize);
  std::size_t used_ = 0;
};

TSectionBytes TAddedBytes::Add(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  // A large paste has a block of its own, so that blocks are not left half empty.
  if (bytes.size() > TBlock::kSize / 4) {
    TByteBuffer copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    return TSectionBytes::Of(std::make_shared<TBufferSource>(std::move(copy)));
  }
  // A block without room is dropped here but lives on in the pieces that refer to it; the new one
  // starts empty.
  if (!block_ || block_->Room() < bytes.size()) block_ = std::make_shared<TBlock>();
  const std::uint64_t at = block_->Append(bytes);
  // Bytes placed right after the previous ones in the same block continue their piece, so Push
  // joins them when the two pieces end up next to each other.
  return TSectionBytes::Of(block_, at, bytes.size());
}

}  // namespace tessel
