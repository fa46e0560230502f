// An owned, zero-filled block of bytes; or a read-only mapping of bytes
// where a file stores them.
// Large blocks are anonymous mappings advised for huge pages: the kernel
// hands them out already zeroed, and filling hundreds of MiB then costs a
// few hundred page faults instead of a hundred thousand.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel {

class TByteBuffer {
 public:
  TByteBuffer() = default;
  // size zero-filled bytes; "Out of memory" when they cannot be had.
  explicit TByteBuffer(std::size_t size);
  // size bytes of the open file fd from offset on, in a read-only mapping:
  // read from the file only where touched; never to be written.
  // "Out of memory" when the mapping cannot be made.
  static TByteBuffer MapFile(int fd, std::uint64_t offset, std::size_t size);
  ~TByteBuffer();
  TByteBuffer(TByteBuffer&& other) noexcept;
  TByteBuffer& operator=(TByteBuffer&& other) noexcept;
  TByteBuffer(const TByteBuffer&) = delete;
  TByteBuffer& operator=(const TByteBuffer&) = delete;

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
};

}  // namespace tessel
