// The image changes that a step of the edit history makes and takes back,
// free of any user interface: the fixed headers as one value, the sections
// that a smaller section count drops, and the bytes that a smaller raw size
// cuts off. What is dropped or cut is kept in TSavedBytes, so that putting it
// back restores every byte exactly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "PEImage.h"
#include "model/bytes/SavedBytes.h"
#include "model/files/Progress.h"

namespace tessel {

// Everything the header editors but the section header editor write: the
// part offsets, the DOS stub, the signature and the two headers. The
// section count inside fileHeader is the section table's, not theirs.
struct TFixedHeaders {
  std::array<std::uint32_t, kPartCount> partOffsets{};
  TDOSStub dosStub{};
  std::uint32_t signature = 0;
  IMAGE_FILE_HEADER fileHeader{};
  IMAGE_OPTIONAL_HEADER optionalHeader{};
};

TFixedHeaders FixedHeadersOf(const TPE& image);
// Stores every field but NumberOfSections, which only the section table changes.
void StoreFixedHeaders(TPE& image, const TFixedHeaders& headers);

// The sections from a given index on, taken out of an image and kept to be
// put back, headers and bytes.
class TDroppedSections {
 public:
  TDroppedSections() = default;
  // Keeps the sections at count and above, then gives the image count
  // sections (none dropped when it grows).
  static TDroppedSections SetCount(TPE& image, std::uint16_t count, const TProgress& progress = {});
  // Gives the image back the count it had and the sections dropped.
  void PutBack(TPE& image, const TProgress& progress = {}) const;
  std::uint64_t ByteCount() const;
  std::uint64_t MemoryUsed() const;
  // Moves the kept bytes held in memory to the scratch file (TSavedBytes::Spill).
  void Spill();

 private:
  std::uint16_t first_ = 0, count_ = 0;  // the image's count before and after
  std::vector<IMAGE_SECTION_HEADER> headers_;
  std::vector<TSavedBytes> bytes_;
};

// A section's bytes beyond a new, smaller raw size, kept to be put back.
class TCutBytes {
 public:
  TCutBytes() = default;
  // Keeps what a resize to size would cut, then resizes.
  static TCutBytes Resize(TPE& image, int section, std::uint32_t size, const TProgress& progress = {});
  // Gives the section back its old size and the cut bytes.
  void PutBack(TPE& image, int section, std::uint32_t oldSize, const TProgress& progress = {}) const;
  std::uint64_t MemoryUsed() const { return bytes_.MemoryUsed(); }
  void Spill() { bytes_.Spill(); }

 private:
  TSavedBytes bytes_;
};

// The span of bytes of [offset, offset + count) that lies in the section; empty
// for a range outside it or a count of 0 or less.
std::span<std::uint8_t> SectionRange(std::span<std::uint8_t> section, std::uint32_t offset, std::int64_t count);

}  // namespace tessel
