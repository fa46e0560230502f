/*
 * Owns a block of bytes from one of three sources: calloc below 1 MiB, an anonymous mapping from
 * there on, or a read-only file mapping. mapping_ records which one, so Release frees through
 * munmap or free as fits, and a move hands the ownership over whole.
 */
#include "ByteBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "model/files/Error.h"

namespace tessel {
namespace {

constexpr std::size_t kMappedFrom = 1 << 20;

}  // namespace

TByteBuffer::TByteBuffer(std::size_t size) : size_(size) {
  if (size == 0) return;
  if (size >= kMappedFrom) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mapping leaves data_ null, which is reported below; the heap is not tried instead.
    if (p != MAP_FAILED) {
      ::madvise(p, size, MADV_HUGEPAGE);  // advice only: ignored where unsupported
      data_ = static_cast<std::uint8_t*>(p);
      mapping_ = p;
      mappedLength_ = size;
    }
  } else {
    data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
  }
  if (data_ == nullptr) {
    size_ = 0;
    throw TesselError(kOutOfMemory);
  }
}

TByteBuffer TByteBuffer::MapFile(int fd, std::uint64_t offset, std::size_t size) {
  TByteBuffer buffer;
  if (size == 0) return buffer;
  // A mapping starts on a page; the bytes start where offset falls in it.
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // With 4096-byte pages and offset 10000, lead is 1808: the mapping starts at 8192 and data_
  // points 1808 bytes into it.
  const std::uint64_t lead = offset % page;
  void* p = ::mmap(nullptr, lead + size, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset - lead));
  if (p == MAP_FAILED) throw TesselError(kOutOfMemory);
  buffer.mapping_ = p;
  buffer.mappedLength_ = lead + size;
  buffer.data_ = static_cast<std::uint8_t*>(p) + lead;
  buffer.size_ = size;
  return buffer;
}

TByteBuffer::~TByteBuffer() { Release(); }

// The members start empty, so the Release inside the assignment frees nothing.
TByteBuffer::TByteBuffer(TByteBuffer&& other) noexcept { *this = std::move(other); }

TByteBuffer& TByteBuffer::operator=(TByteBuffer&& other) noexcept {
  // Without this check, a self-move would release the very bytes it is about to take.
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mappedLength_ = std::exchange(other.mappedLength_, 0);
  }
  return *this;
}

void TByteBuffer::Release() {
  if (mapping_ != nullptr) {
    ::munmap(mapping_, mappedLength_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  size_ = 0;
  mapping_ = nullptr;
  mappedLength_ = 0;
}

}  // namespace tessel
