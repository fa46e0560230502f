/*
 * Computes where a section byte lies and builds the bulk edits of a section as TBytesSwap changes.
 * Each edit clips its count against the section's SizeOfRawData through ClippedCount and returns
 * an empty change when nothing remains. Otherwise it hands the offset and the new bytes (added
 * copies, a run, or a slice of an object-file section) to TBytesSwap.
 */
#include "SectionOps.h"

#include <algorithm>
#include <string>

namespace tessel {
namespace {

std::optional<std::uint32_t> Within32Bits(std::uint64_t value) {
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

TByteAddresses AddressesOf(std::uint32_t offset, const IMAGE_SECTION_HEADER& section,
                           const IMAGE_OPTIONAL_HEADER& optional) {
  // The sums are made in 64 bits, so an overflow shows as none instead of wrapping: VirtualAddress
  // FFFFF000h plus offset 2000h gives 100001000h, so there is neither an RVA nor a VA.
  const std::uint64_t rva = std::uint64_t{section.VirtualAddress} + offset;
  return {offset, Within32Bits(rva), Within32Bits(rva + optional.ImageBase),
          Within32Bits(std::uint64_t{section.PointerToRawData} + offset)};
}

std::int64_t ClippedCount(std::uint32_t size, std::uint32_t offset, std::int64_t count) {
  // Both values are widened to signed 64 bits, so an offset past the size gives a negative result:
  // size 100h, offset 180h and count 10h give -80h.
  return std::min<std::int64_t>(count, static_cast<std::int64_t>(size) - static_cast<std::int64_t>(offset));
}

namespace {

std::uint32_t SizeOf(const TPE& image, int section) { return image.GetSectionHeader(section).SizeOfRawData; }
}  // namespace

TBytesSwap WriteClipped(TPE& image, int section, std::uint32_t offset, std::span<const std::uint8_t> bytes) {
  const std::int64_t n = ClippedCount(SizeOf(image, section), offset, static_cast<std::int64_t>(bytes.size()));
  if (n <= 0) return {};
  // Only the clipped prefix is copied into the image's added bytes.
  return TBytesSwap(image, section, offset, image.AddedBytes(bytes.first(static_cast<std::size_t>(n))));
}

TBytesSwap FillBytes(TPE& image, int section, std::uint32_t offset, std::int32_t count, std::uint8_t value) {
  const std::int64_t n = ClippedCount(SizeOf(image, section), offset, count);
  if (n <= 0) return {};
  // The run's length is the clipped count: count 50h at offset F0h in a 100h-byte section gives
  // 10h.
  return TBytesSwap(image, section, offset, TSectionBytes::Run(value, static_cast<std::uint64_t>(n)));
}

TBytesSwap CopyBytes(TPE& image, int section, std::uint32_t destination, const TSectionBytes& source,
                     std::uint32_t declaredSize, std::uint32_t sourceOffset, std::int32_t count) {
  // Three limits apply in turn: the declared source size from sourceOffset, then the room in the
  // destination section from destination, then the bytes source really holds.
  const std::int64_t fromSource = ClippedCount(declaredSize, sourceOffset, count);
  std::int64_t n = ClippedCount(SizeOf(image, section), destination, fromSource);
  // Bytes the header declares but the object file does not hold are not copied.
  n = std::min<std::int64_t>(n, static_cast<std::int64_t>(source.Size()) - static_cast<std::int64_t>(sourceOffset));
  if (n <= 0) return {};
  return TBytesSwap(image, section, destination, source.Slice(sourceOffset, static_cast<std::uint64_t>(n)));
}

TBytesSwap InsertImportDescriptor(TPE& image, int section, std::uint32_t offset,
                                  const IMAGE_IMPORT_DESCRIPTOR& descriptor) {
  return WriteClipped(image, section, offset, BytesOf(descriptor));
}

TBytesSwap InsertWord(TPE& image, int section, std::uint32_t offset, std::uint32_t value) {
  // A le32 is written, four bytes, clipped like any other write.
  const le32 word = value;
  return WriteClipped(image, section, offset, BytesOf(word));
}

std::vector<std::uint8_t> ZeroTerminated(std::string_view singleByteText) {
  std::vector<std::uint8_t> bytes(singleByteText.begin(), singleByteText.end());
  // The zero comes last, so clipping drops it before any text byte.
  bytes.push_back(0);
  return bytes;
}

TBytesSwap InsertString(TPE& image, int section, std::uint32_t offset, std::string_view singleByteText) {
  return WriteClipped(image, section, offset, ZeroTerminated(singleByteText));
}

}  // namespace tessel
