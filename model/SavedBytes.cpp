#include "SavedBytes.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "Error.h"

namespace tessel {
namespace {

// Up to this many bytes stay in memory: a file would cost more than it saves.
constexpr std::uint64_t kInMemory = std::uint64_t{64} << 10;
// Repeated values are found in aligned blocks of this size. A stretch record
// costs 24 bytes, so even the worst case, every block a stretch of its own,
// keeps under 1% of the bytes in memory.
constexpr std::uint64_t kRunBlock = 4096;

// The one value all bytes of block hold, or none. Its ends are looked at
// first, so that varied data costs a glance; the rest is compared with
// itself a word further on, at the speed of the library's memcmp.
std::optional<std::uint8_t> UniformValue(std::span<const std::uint8_t> block) {
  const std::uint8_t value = block.front();
  if (block.back() != value) return std::nullopt;
  constexpr std::size_t kWord = 8;
  if (block.size() <= 2 * kWord) {
    for (const std::uint8_t byte : block)
      if (byte != value) return std::nullopt;
    return value;
  }
  const std::uint64_t pattern = std::uint64_t{value} * 0x0101010101010101u;
  std::uint64_t head = 0;
  std::memcpy(&head, block.data(), kWord);
  if (head != pattern || std::memcmp(block.data(), block.data() + kWord, block.size() - kWord) != 0)
    return std::nullopt;
  return value;
}

}  // namespace

// Writes the literal bytes in order: in memory while they are few, then all
// of them in the scratch file.
class TSavedBytes::TWriter {
 public:
  explicit TWriter(TSavedBytes& saved) : saved_(saved) {}

  void Literals(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (!saved_.file_ && saved_.literals_.size() + bytes.size() <= kInMemory) {
      saved_.literals_.insert(saved_.literals_.end(), bytes.begin(), bytes.end());
      return;
    }
    if (!saved_.file_) {
      saved_.file_ = TFileStream::CreateScratch(TFileStream::ScratchFolder());
      saved_.file_->Write(saved_.literals_.data(), saved_.literals_.size());
      saved_.literals_ = {};
    }
    saved_.file_->Write(bytes.data(), bytes.size());
  }

 private:
  TSavedBytes& saved_;
};

TSavedBytes::TSavedBytes(TSavedBytes&& other) noexcept
    : size_(std::exchange(other.size_, 0)),
      runs_(std::move(other.runs_)),
      literals_(std::move(other.literals_)),
      file_(std::move(other.file_)) {
  other.runs_ = {};
  other.literals_ = {};
}

TSavedBytes& TSavedBytes::operator=(TSavedBytes&& other) noexcept {
  if (this != &other) {
    size_ = std::exchange(other.size_, 0);
    runs_ = std::exchange(other.runs_, {});
    literals_ = std::exchange(other.literals_, {});
    file_ = std::move(other.file_);
  }
  return *this;
}

TSavedBytes::~TSavedBytes() = default;

TSavedBytes TSavedBytes::Keep(std::span<const std::uint8_t> bytes, const TProgress& progress) {
  TSavedBytes saved;
  saved.size_ = bytes.size();
  TWriter writer(saved);
  // Chunks are whole blocks, so blocks are aligned to the start of bytes;
  // a chunk's literals are written before its progress is reported.
  static_assert(kProgressChunk % kRunBlock == 0);
  InChunks(bytes.size(), progress, [&](std::uint64_t offset, std::uint64_t count) {
    const auto chunk = bytes.subspan(offset, count);
    if (bytes.size() <= kInMemory) return writer.Literals(chunk);
    std::uint64_t literalStart = 0;
    for (std::uint64_t at = 0; at < chunk.size(); at += kRunBlock) {
      const auto block = chunk.subspan(at, std::min(kRunBlock, chunk.size() - at));
      const auto value = UniformValue(block);
      const std::uint64_t start = offset + at;
      const bool extendsLast = value && !saved.runs_.empty() && saved.runs_.back().value == *value &&
                               saved.runs_.back().start + saved.runs_.back().length == start;
      // A short last block is a stretch only as the end of one.
      if (!value || (block.size() < kRunBlock && !extendsLast)) continue;
      writer.Literals(chunk.subspan(literalStart, at - literalStart));
      literalStart = at + block.size();
      if (extendsLast)
        saved.runs_.back().length += block.size();
      else
        saved.runs_.push_back({start, block.size(), *value});
    }
    writer.Literals(chunk.subspan(literalStart));
  });
  saved.runs_.shrink_to_fit();
  return saved;
}

bool TSavedBytes::CanKeep(std::uint64_t size) {
  if (size <= kInMemory) return true;
  struct statvfs room {};
  if (::statvfs(TFileStream::ScratchFolder().c_str(), &room) != 0) return false;
  const std::uint64_t blocks = room.f_bavail, blockSize = room.f_frsize;
  if (blockSize != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / blockSize) return true;
  return blocks * blockSize >= size;
}

void TSavedBytes::CopyTo(std::span<std::uint8_t> destination, const TProgress& progress) const {
  if (destination.size() != size_) throw std::invalid_argument("TSavedBytes::CopyTo: destination of another size");
  // Walks the stretches and the literals between them once, in order.
  std::size_t run = 0;
  std::uint64_t literal = 0;
  InChunks(size_, progress, [&](std::uint64_t offset, std::uint64_t count) {
    const std::uint64_t end = offset + count;
    for (std::uint64_t at = offset; at < end;) {
      if (run < runs_.size() && runs_[run].start <= at) {
        const TRun& r = runs_[run];
        const std::uint64_t stop = std::min(end, r.start + r.length);
        std::memset(destination.data() + at, r.value, stop - at);
        at = stop;
        if (at == r.start + r.length) ++run;
        continue;
      }
      const std::uint64_t stop = run < runs_.size() ? std::min(end, runs_[run].start) : end;
      const auto piece = destination.subspan(at, stop - at);
      if (file_) {
        file_->Seek(literal);
        file_->ReadBuffer(piece.data(), piece.size());
      } else {
        std::memcpy(piece.data(), literals_.data() + literal, piece.size());
      }
      literal += piece.size();
      at = stop;
    }
  });
}

std::uint64_t TSavedBytes::MemoryUsed() const {
  return runs_.capacity() * sizeof(TRun) + literals_.capacity() + (file_ ? sizeof(TFileStream) : 0);
}

}  // namespace tessel
