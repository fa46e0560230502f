// Upper-case hexadecimal text, the number format of every view and input.
// This is the one place that writes or reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// The value zero-padded to at least digits digits; a wider value shows all of them.
std::string HexText(std::uint32_t value, int digits);
// Eight digits and "h", as the lines of the checks write addresses and sizes.
inline std::string Hex32(std::uint64_t value) { return HexText(static_cast<std::uint32_t>(value), 8) + "h"; }
// A signed 16-bit value widened with its sign: -3 shows as FFFFFFFD.
std::string SignedHexText(std::int16_t value, int digits);

struct THexNumber {
  std::uint32_t value;     // the low 32 bits of the number
  int significantDigits;   // digits after the leading zeros: more than 8 do not fit 32 bits
};

// 0-9, a-f or A-F.
bool IsHexDigit(char c);

// Text made only of hexadecimal digits of either case. Anything else (an
// empty text, a blank, a sign, a prefix) is no number.
std::optional<THexNumber> ParseHex(std::string_view text);

}  // namespace tessel
