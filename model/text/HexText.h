// Upper-case hexadecimal text, the number format of every view and input.
// This is the one place that writes or reads it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessel {

// The value zero-padded to at least digits digits; a wider value shows all of them.
std::string HexText(std::uint32_t value, int digits);
// The same digits appended to out, without a temporary: for text made per byte.
void AppendHex(std::string& out, std::uint32_t value, int digits);
// The two digits of a byte, by table.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";
inline char* WriteHexByte(char* out, std::uint8_t byte) {
  out[0] = kHexDigits[byte >> 4];
  out[1] = kHexDigits[byte & 0xF];
  return out + 2;
}
// Exactly digits digits (at most 8), the low ones of value.
inline char* WriteHexDigits(char* out, std::uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[i] = kHexDigits[value & 0xF];
  return out + digits;
}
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

// Bytes in hex as a person types or copies them: two digits a byte, in
// groups parted by blanks, line breaks or commas, a group with or without
// 0x before it ("4D 5A", "4D5A", "0x4D, 0x5A"); each byte in order to
// onByte. Given onAny, "??" stands for any byte and goes there; otherwise
// it is no byte. Returns why the text is no such bytes, naming the group
// it could not read (the bytes given before then are to be dropped);
// empty when every group was read.
std::string ReadHexBytes(std::string_view text, const std::function<void(std::uint8_t)>& onByte,
                         const std::function<void()>& onAny = {});

}  // namespace tessel
