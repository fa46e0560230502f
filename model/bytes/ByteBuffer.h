// An owned, zero-filled block of bytes: the raw contents of one section;
// or a private mapping of such bytes where a file stores them.
// Large blocks are anonymous mappings advised for huge pages: the kernel
// hands them out already zeroed, and filling hundreds of MiB then costs a
// few hundred page faults instead of a hundred thousand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessel {

class TByteBuffer {
 public:
  TByteBuffer() = default;
  // size zero-filled bytes; "Out of memory" when they cannot be had.
  explicit TByteBuffer(std::size_t size);
  // size bytes of the open file fd from offset on, in a private mapping:
  // read from the file only where touched, changed only in this copy.
  // "Out of memory" when the mapping cannot be made.
  static TByteBuffer MapFile(int fd, std::uint64_t offset, std::size_t size);
  ~TByteBuffer();
  TByteBuffer(TByteBuffer&& other) noexcept;
  TByteBuffer& operator=(TByteBuffer&& other) noexcept;
  TByteBuffer(const TByteBuffer&) = delete;
  TByteBuffer& operator=(const TByteBuffer&) = delete;

  // Where the bytes stand in the file MapFile mapped, while no one has been
  // given them to change; none for bytes of memory.
  std::optional<std::uint64_t> FileOffset() const { return inFile_ ? std::optional(fileOffset_) : std::nullopt; }
  // The bytes are about to be changed: no longer those of the file.
  void LeaveFile() { inFile_ = false; }

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  void Release();
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  // The mapping that holds the bytes, when they are not on the heap.
  void* mapping_ = nullptr;
  std::size_t mappedLength_ = 0;
  bool inFile_ = false;
  std::uint64_t fileOffset_ = 0;
};

}  // namespace tessel
