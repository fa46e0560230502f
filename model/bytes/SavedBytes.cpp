#include "SavedBytes.h"

#include <fcntl.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "model/files/Error.h"
#include "model/files/Streams.h"
#include "model/format/PEFormat.h"

namespace tessel {
namespace {

// Up to this many bytes stay in memory: a file would cost more than it saves.
constexpr std::uint64_t kInMemory = std::uint64_t{64} << 10;
// Repeated values are found in aligned blocks of this size. A stretch record
// costs 24 bytes, so even the worst case, every block a stretch of its own,
// keeps under 1% of the bytes in memory.
constexpr std::uint64_t kRunBlock = 4096;
// A stretch as the scratch file holds it.
struct TRunRecord {
  LittleEndian<std::uint64_t> start, length;
  std::uint8_t value;
};
static_assert(sizeof(TRunRecord) == 17);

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

// The scratch file that the kept bytes of every TSavedBytes alive share.
// Pieces are written at its end, one at a time (the objects are made and
// spilled on one thread), and the room of a piece that goes is punched out
// of the file; the file goes with its last user.
class TScratchFile {
 public:
  explicit TScratchFile(std::unique_ptr<TFileStream> file) : file_(std::move(file)) {}

  // The file the objects alive use, or a new one when none does.
  static std::shared_ptr<TScratchFile> Shared() {
    static std::weak_ptr<TScratchFile> shared;
    auto file = shared.lock();
    if (!file) {
      file = std::make_shared<TScratchFile>(TFileStream::CreateScratch(TFileStream::ScratchFolder()));
      shared = file;
    }
    return file;
  }

  std::uint64_t End() const { return end_; }

  // Writes bytes at the end of the file, which at must be. When the write
  // fails the end stays where it was, so a partial write is overwritten.
  void WriteAtEnd(std::uint64_t at, std::span<const std::uint8_t> bytes) {
    if (at != end_) throw std::logic_error("TScratchFile: a piece written after another");
    file_->Seek(at);
    file_->Write(bytes.data(), bytes.size());
    end_ += bytes.size();
  }

  void Read(std::uint64_t at, std::span<std::uint8_t> into) const {
    if (file_->ReadAt(into.data(), into.size(), at) != into.size()) throw TesselError(kStreamReadError);
  }

  // Gives the room of a stretch back; where the file system cannot, it
  // comes back with the file, or with the next piece when it was the last.
  void Release(std::uint64_t at, std::uint64_t length) noexcept {
    if (length == 0) return;
    if (at + length == end_) end_ = at;
    ::fallocate(file_->Handle(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                static_cast<off_t>(length));
  }

 private:
  std::unique_ptr<TFileStream> file_;
  std::uint64_t end_ = 0;
};

TSavedBytes::TFilePiece::TFilePiece(TFilePiece&& other) noexcept
    : file_(std::move(other.file_)), start_(std::exchange(other.start_, 0)), length_(std::exchange(other.length_, 0)) {}

TSavedBytes::TFilePiece& TSavedBytes::TFilePiece::operator=(TFilePiece&& other) noexcept {
  if (this != &other) {
    if (file_) file_->Release(start_, length_);
    file_ = std::move(other.file_);
    start_ = std::exchange(other.start_, 0);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

TSavedBytes::TFilePiece::~TFilePiece() {
  if (file_) file_->Release(start_, length_);
}

void TSavedBytes::TFilePiece::Append(std::span<const std::uint8_t> bytes) {
  if (!file_) {
    file_ = TScratchFile::Shared();
    start_ = file_->End();
  }
  file_->WriteAtEnd(start_ + length_, bytes);
  length_ += bytes.size();
}

void TSavedBytes::TFilePiece::Read(std::uint64_t offset, std::span<std::uint8_t> into) const {
  file_->Read(start_ + offset, into);
}

// Writes the literal bytes in order: in memory while they are few, then all
// of them in the scratch file.
class TSavedBytes::TWriter {
 public:
  explicit TWriter(TSavedBytes& saved) : saved_(saved) {}

  void Literals(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (!saved_.literalFile_ && saved_.literals_.size() + bytes.size() <= kInMemory) {
      saved_.literals_.insert(saved_.literals_.end(), bytes.begin(), bytes.end());
      return;
    }
    if (!saved_.literalFile_) {
      saved_.literalFile_.Append(saved_.literals_);
      saved_.literals_ = std::vector<std::uint8_t>();  // frees, as "= {}" would not
    }
    saved_.literalFile_.Append(bytes);
  }

 private:
  TSavedBytes& saved_;
};

TSavedBytes::TSavedBytes(TSavedBytes&& other) noexcept
    : size_(std::exchange(other.size_, 0)),
      runs_(std::move(other.runs_)),
      literals_(std::move(other.literals_)),
      runFile_(std::move(other.runFile_)),
      literalFile_(std::move(other.literalFile_)) {
  other.runs_ = {};
  other.literals_ = {};
}

TSavedBytes& TSavedBytes::operator=(TSavedBytes&& other) noexcept {
  if (this != &other) {
    size_ = std::exchange(other.size_, 0);
    runs_ = std::exchange(other.runs_, {});
    literals_ = std::exchange(other.literals_, {});
    runFile_ = std::move(other.runFile_);
    literalFile_ = std::move(other.literalFile_);
  }
  return *this;
}

TSavedBytes::~TSavedBytes() = default;

TSavedBytes TSavedBytes::Keep(std::span<const std::uint8_t> bytes, const TProgress& progress) {
  TKeeper keeper(bytes.size());
  // Chunks are whole blocks, so blocks are aligned to the start of bytes;
  // a chunk's literals are written before its progress is reported.
  static_assert(kProgressChunk % kRunBlock == 0);
  InChunks(bytes.size(), progress,
           [&](std::uint64_t offset, std::uint64_t count) { keeper.Add(bytes.subspan(offset, count)); });
  return keeper.Done();
}

TSavedBytes::TKeeper::TKeeper(std::uint64_t size) { saved_.size_ = size; }

void TSavedBytes::TKeeper::Add(std::span<const std::uint8_t> piece) {
  const std::uint64_t offset = added_;
  added_ += piece.size();
  TWriter writer(saved_);
  if (saved_.size_ <= kInMemory) return writer.Literals(piece);
  std::vector<TRun>& runs = saved_.runs_;
  std::uint64_t literalStart = 0;
  for (std::uint64_t at = 0; at < piece.size(); at += kRunBlock) {
    const auto block = piece.subspan(at, std::min(kRunBlock, piece.size() - at));
    const auto value = UniformValue(block);
    const std::uint64_t start = offset + at;
    const bool extendsLast =
        value && !runs.empty() && runs.back().value == *value && runs.back().start + runs.back().length == start;
    // A short last block is a stretch only as the end of one.
    if (!value || (block.size() < kRunBlock && !extendsLast)) continue;
    writer.Literals(piece.subspan(literalStart, at - literalStart));
    literalStart = at + block.size();
    if (extendsLast)
      runs.back().length += block.size();
    else
      runs.push_back({start, block.size(), *value});
  }
  writer.Literals(piece.subspan(literalStart));
}

TSavedBytes TSavedBytes::TKeeper::Done() {
  saved_.runs_.shrink_to_fit();
  return std::move(saved_);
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
  const std::vector<TRun> runsRead = runFile_ ? RunsFromFile() : std::vector<TRun>{};
  const std::vector<TRun>& runs = runFile_ ? runsRead : runs_;
  std::size_t run = 0;
  std::uint64_t literal = 0;
  InChunks(size_, progress, [&](std::uint64_t offset, std::uint64_t count) {
    const std::uint64_t end = offset + count;
    for (std::uint64_t at = offset; at < end;) {
      if (run < runs.size() && runs[run].start <= at) {
        const TRun& r = runs[run];
        const std::uint64_t stop = std::min(end, r.start + r.length);
        std::memset(destination.data() + at, r.value, stop - at);
        at = stop;
        if (at == r.start + r.length) ++run;
        continue;
      }
      const std::uint64_t stop = run < runs.size() ? std::min(end, runs[run].start) : end;
      const auto piece = destination.subspan(at, stop - at);
      if (literalFile_) {
        literalFile_.Read(literal, piece);
      } else {
        std::memcpy(piece.data(), literals_.data() + literal, piece.size());
      }
      literal += piece.size();
      at = stop;
    }
  });
}

std::uint64_t TSavedBytes::MemoryUsed() const { return runs_.capacity() * sizeof(TRun) + literals_.capacity(); }

// Both pieces are written before either replaces what is in memory, so
// that a failure changes nothing.
void TSavedBytes::Spill() {
  TFilePiece runs, literals;
  if (!runs_.empty()) runs.Append(Encoded(runs_));
  if (!literals_.empty()) literals.Append(literals_);
  if (runs) {
    runFile_ = std::move(runs);
    runs_ = std::vector<TRun>();
  }
  if (literals) {
    literalFile_ = std::move(literals);
    literals_ = std::vector<std::uint8_t>();
  }
}

std::vector<std::uint8_t> TSavedBytes::Encoded(const std::vector<TRun>& runs) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(runs.size() * sizeof(TRunRecord));
  for (const TRun& run : runs) {
    const TRunRecord record{run.start, run.length, run.value};
    const auto recordBytes = BytesOf(record);
    bytes.insert(bytes.end(), recordBytes.begin(), recordBytes.end());
  }
  return bytes;
}

std::vector<TSavedBytes::TRun> TSavedBytes::RunsFromFile() const {
  std::vector<std::uint8_t> bytes(runFile_.Length());
  runFile_.Read(0, bytes);
  std::vector<TRun> runs;
  runs.reserve(bytes.size() / sizeof(TRunRecord));
  for (std::size_t at = 0; at + sizeof(TRunRecord) <= bytes.size(); at += sizeof(TRunRecord)) {
    const auto record = RecordFrom<TRunRecord>(std::span(bytes).subspan(at));
    runs.push_back({record.start, record.length, record.value});
  }
  return runs;
}

}  // namespace tessel
