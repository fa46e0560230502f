#include "SectionOps.h"

#include <algorithm>
#include <cstring>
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
  const std::uint64_t rva = std::uint64_t{section.VirtualAddress} + offset;
  return {offset, Within32Bits(rva), Within32Bits(rva + optional.ImageBase),
          Within32Bits(std::uint64_t{section.PointerToRawData} + offset)};
}

std::int64_t ClippedCount(std::uint32_t size, std::uint32_t offset, std::int64_t count) {
  return std::min<std::int64_t>(count, static_cast<std::int64_t>(size) - static_cast<std::int64_t>(offset));
}

std::int64_t WriteClipped(std::span<std::uint8_t> section, std::uint32_t offset, std::span<const std::uint8_t> bytes) {
  const std::int64_t n = ClippedCount(static_cast<std::uint32_t>(section.size()), offset,
                                      static_cast<std::int64_t>(bytes.size()));
  if (n > 0) std::memcpy(section.data() + offset, bytes.data(), static_cast<std::size_t>(n));
  return std::max<std::int64_t>(n, 0);
}

std::int64_t FillBytes(std::span<std::uint8_t> section, std::uint32_t offset, std::int32_t count, std::uint8_t value) {
  const std::int64_t n = ClippedCount(static_cast<std::uint32_t>(section.size()), offset, count);
  if (n <= 0) return 0;
  std::memset(section.data() + offset, value, static_cast<std::size_t>(n));
  return n;
}

std::int64_t CopyBytes(std::span<std::uint8_t> section, std::uint32_t destination,
                       std::span<const std::uint8_t> source, std::uint32_t declaredSize, std::uint32_t sourceOffset,
                       std::int32_t count) {
  const std::int64_t fromSource = ClippedCount(declaredSize, sourceOffset, count);
  std::int64_t n = ClippedCount(static_cast<std::uint32_t>(section.size()), destination, fromSource);
  // Bytes the header declares but the object file does not hold are not copied.
  n = std::min<std::int64_t>(n, static_cast<std::int64_t>(source.size()) - static_cast<std::int64_t>(sourceOffset));
  if (n <= 0) return 0;
  std::memcpy(section.data() + destination, source.data() + sourceOffset, static_cast<std::size_t>(n));
  return n;
}

std::int64_t InsertImportDescriptor(std::span<std::uint8_t> section, std::uint32_t offset,
                                    const IMAGE_IMPORT_DESCRIPTOR& descriptor) {
  return WriteClipped(section, offset, BytesOf(descriptor));
}

std::int64_t InsertWord(std::span<std::uint8_t> section, std::uint32_t offset, std::uint32_t value) {
  const le32 word = value;
  return WriteClipped(section, offset, BytesOf(word));
}

std::vector<std::uint8_t> ZeroTerminated(std::string_view singleByteText) {
  std::vector<std::uint8_t> bytes(singleByteText.begin(), singleByteText.end());
  bytes.push_back(0);
  return bytes;
}

std::int64_t InsertString(std::span<std::uint8_t> section, std::uint32_t offset, std::string_view singleByteText) {
  return WriteClipped(section, offset, ZeroTerminated(singleByteText));
}

}  // namespace tessel
