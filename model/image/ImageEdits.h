// The image changes that a step of the edit history makes and takes back,
// free of any user interface: the fixed headers as one value, the sections
// that a smaller section count drops, and the pieces of a section's bytes
// that a change replaced. What goes is kept as pieces, so that putting it
// back restores every byte exactly without copying any.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "PEImage.h"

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
  // Takes out the sections at count and above, then gives the image count
  // sections (none dropped when it grows).
  static TDroppedSections SetCount(TPE& image, std::uint16_t count);
  // Gives the image back the count it had and the sections dropped, which
  // it holds again from then on.
  void PutBack(TPE& image);

 private:
  std::uint16_t first_ = 0, count_ = 0;  // the image's count before and after
  std::vector<IMAGE_SECTION_HEADER> headers_;
  std::vector<TSectionBytes> bytes_;
};

// A change of a stretch of one section's bytes, which keeps what it
// replaced: each Swap puts back what the one before replaced, so that
// swapping undoes and swapping again redoes. Swaps come in the order
// they were made, each on the image as the one before left it.
class TBytesSwap {
 public:
  TBytesSwap() = default;
  // Puts with in place of [offset, offset + length), which must lie in the
  // section's bytes. Throws before changing anything, as
  // TPE::ReplaceSectionBytes does.
  TBytesSwap(TPE& image, int section, std::uint64_t offset, std::uint64_t length, TSectionBytes&& with);
  // Puts with over the bytes from offset on, its own length of them.
  TBytesSwap(TPE& image, int section, std::uint64_t offset, TSectionBytes with);
  // A section's bytes resized to size: cut at the end, or zeros added.
  static TBytesSwap Resize(TPE& image, int section, std::uint32_t size);

  void Swap(TPE& image);
  int Section() const { return section_; }
  std::uint64_t Offset() const { return offset_; }
  // How many bytes the last swap (or the change) put in.
  std::uint64_t Length() const { return length_; }
  // The pieces the last swap replaced, to be put back by the next.
  const TSectionBytes& Kept() const { return kept_; }
  // Adds what the next bytes' change replaced to this one's, where that
  // change put its bytes right behind this one's, length bytes long.
  void Extend(TBytesSwap next);

 private:
  int section_ = 0;
  std::uint64_t offset_ = 0, length_ = 0;
  TSectionBytes kept_;
};

}  // namespace tessel
