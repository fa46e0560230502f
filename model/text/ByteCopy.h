// Bytes as the texts a person copies them in: hexadecimal pairs, a C array,
// or the characters they are in Windows-1251. Sixteen bytes a line, as the
// views show them, so a copy of many bytes stays readable. And back: the
// bytes a pasted text stands for.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

enum class TByteCopyFormat { Hex, CArray, Text };

// Hex: "4D 5A 90 00"; CArray: "unsigned char bytes[4] = {\n  0x4D, ...\n};";
// Text: every byte its character (UTF-8), control characters too, so the
// text turns back into the same bytes.
std::string ByteCopyText(std::span<const std::uint8_t> bytes, TByteCopyFormat format);

struct TPastedBytes {
  std::vector<std::uint8_t> bytes;
  std::string error;  // why the text stands for no bytes, naming what could not be read; empty when read
};

// The bytes of a pasted text (UTF-8). Hex and CArray alike: hex bytes as
// ReadHexBytes reads them, of a C array those between its braces, so that
// either copy pastes back; Text: each character's byte in Windows-1251,
// every character having one.
TPastedBytes PastedBytes(std::string_view text, TByteCopyFormat format);

}  // namespace tessel
