// The core of the section builder: where a byte of a section lies, and
// the bulk operations. Each operation writes into an image section's
// bytes, clipped to the section's end, and returns how many bytes it
// wrote (0 when the range lies outside). Offsets are unsigned 32-bit;
// counts are signed 32-bit, so a count of 80000000h or more is negative
// and writes nothing. Fill and copy may cover gigabytes: a caller that
// shows progress does them a piece at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

// Writes the first ClippedCount bytes of bytes at offset; returns how many.
std::int64_t WriteClipped(std::span<std::uint8_t> section, std::uint32_t offset, std::span<const std::uint8_t> bytes);

std::int64_t FillBytes(std::span<std::uint8_t> section, std::uint32_t offset, std::int32_t count, std::uint8_t value);

// Copies from an object-file section whose header declares declaredSize
// bytes, of which source holds those inside the object file; no byte
// beyond source is read. The source lies in the object file, never in the
// section, so pieces copied one after the other give what one copy gives.
std::int64_t CopyBytes(std::span<std::uint8_t> section, std::uint32_t destination,
                       std::span<const std::uint8_t> source, std::uint32_t declaredSize, std::uint32_t sourceOffset,
                       std::int32_t count);

std::int64_t InsertImportDescriptor(std::span<std::uint8_t> section, std::uint32_t offset,
                                    const IMAGE_IMPORT_DESCRIPTOR& descriptor);
std::int64_t InsertWord(std::span<std::uint8_t> section, std::uint32_t offset, std::uint32_t value);
// The text's Windows-1251 bytes and a terminating zero.
std::vector<std::uint8_t> ZeroTerminated(std::string_view singleByteText);
// Its ZeroTerminated bytes (the zero cut off first when clipped).
std::int64_t InsertString(std::span<std::uint8_t> section, std::uint32_t offset, std::string_view singleByteText);

}  // namespace tessel
