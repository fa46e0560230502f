// Bytes as the texts a person copies them in: hexadecimal pairs, a C array,
// or the characters they are in Windows-1251. Sixteen bytes a line, as the
// views show them, so a copy of many bytes stays readable.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tessel {

enum class TByteCopyFormat { Hex, CArray, Text };

// Hex: "4D 5A 90 00"; CArray: "unsigned char bytes[4] = {\n  0x4D, ...\n};";
// Text: every byte its character (UTF-8), control characters too, so the
// text turns back into the same bytes.
std::string ByteCopyText(std::span<const std::uint8_t> bytes, TByteCopyFormat format);

}  // namespace tessel
