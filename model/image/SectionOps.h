// The core of the section builder: where a byte of a section lies, and
// the bulk operations. Each operation puts its bytes into an image
// section, clipped to the section's end, as pieces (a fill of any size is
// one), and returns the change, which says how many bytes it wrote (none
// when the range lies outside) and can be swapped back. Offsets are
// unsigned 32-bit; counts are signed 32-bit, so a count of 80000000h or
// more is negative and writes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ImageEdits.h"
#include "model/format/PEFormat.h"

namespace tessel {

// The addresses of the byte at offset in a section, from its header and the
// optional header. An address whose sum passes FFFFFFFFh has no 32-bit
// value and is none.
struct TByteAddresses {
  std::uint32_t offset;
  std::optional<std::uint32_t> rva;         // VirtualAddress + offset
  std::optional<std::uint32_t> va;          // ImageBase + RVA
  std::optional<std::uint32_t> fileOffset;  // PointerToRawData + offset
};

TByteAddresses AddressesOf(std::uint32_t offset, const IMAGE_SECTION_HEADER& section,
                           const IMAGE_OPTIONAL_HEADER& optional);

// min(count, size - offset), worked out without overflow; 0 or less means nothing.
std::int64_t ClippedCount(std::uint32_t size, std::uint32_t offset, std::int64_t count);

// Writes the first ClippedCount bytes of bytes at offset.
TBytesSwap WriteClipped(TPE& image, int section, std::uint32_t offset, std::span<const std::uint8_t> bytes);

TBytesSwap FillBytes(TPE& image, int section, std::uint32_t offset, std::int32_t count, std::uint8_t value);

// Copies from an object-file section whose header declares declaredSize
// bytes, of which source holds those inside the object file (pieces over
// its snapshot); no byte beyond source is read.
TBytesSwap CopyBytes(TPE& image, int section, std::uint32_t destination, const TSectionBytes& source,
                     std::uint32_t declaredSize, std::uint32_t sourceOffset, std::int32_t count);

TBytesSwap InsertImportDescriptor(TPE& image, int section, std::uint32_t offset,
                                  const IMAGE_IMPORT_DESCRIPTOR& descriptor);
TBytesSwap InsertWord(TPE& image, int section, std::uint32_t offset, std::uint32_t value);
// The text's Windows-1251 bytes and a terminating zero.
std::vector<std::uint8_t> ZeroTerminated(std::string_view singleByteText);
// Its ZeroTerminated bytes (the zero cut off first when clipped).
TBytesSwap InsertString(TPE& image, int section, std::uint32_t offset, std::string_view singleByteText);

}  // namespace tessel
