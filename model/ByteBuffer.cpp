/*
 * Owns a zero-filled block of bytes, taken from an anonymous private mapping for sizes of a
 * mebibyte or more and from calloc for smaller ones. Release chooses munmap or free by the same
 * size test, so the size must match the block for as long as it is held. Moves hand the block over
 * and leave the source empty.
 */
#include "ByteBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

#include "Error.h"

namespace tessel {
namespace {

// 1 << 20 is 1048576 bytes, so a 1048576-byte buffer is mapped and a 1048575-byte one comes from
// calloc.
constexpr std::size_t kMappedFrom = 1 << 20;

}  // namespace

TByteBuffer::TByteBuffer(std::size_t size) : size_(size) {
  // A zero size allocates nothing.
  if (size == 0) return;
  if (size >= kMappedFrom) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      ::madvise(p, size, MADV_HUGEPAGE);  // advice only: ignored where unsupported
      data_ = static_cast<std::uint8_t*>(p);
    }
  } else {
    data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
  }
  // This test catches both a failed mapping, which leaves data_ unset, and a failed calloc.
  if (data_ == nullptr) {
    size_ = 0;
    throw TesselError(kOutOfMemory);
  }
}

TByteBuffer::~TByteBuffer() { Release(); }

TByteBuffer::TByteBuffer(TByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

TByteBuffer& TByteBuffer::operator=(TByteBuffer&& other) noexcept {
  if (this != &other) {
    // The old block goes back first, while size_ still picks the matching munmap or free.
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void TByteBuffer::Release() {
  if (data_ == nullptr) return;
  if (size_ >= kMappedFrom) {
    ::munmap(data_, size_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  size_ = 0;
}

}  // namespace tessel
