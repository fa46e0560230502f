/*
 * Writes and reads upper-case hexadecimal text. ParseHex takes digits of either case, keeps the
 * low 32 bits and counts the digits after the leading zeros, so a caller can tell a value too wide
 * for 32 bits.
 */
#include "HexText.h"

#include <cstdio>

namespace tessel {

std::string HexText(std::uint32_t value, int digits) {
  char text[16];
  // The '*' takes the width from digits.
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string SignedHexText(std::int16_t value, int digits) {
  return HexText(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), digits);
}

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool IsHexDigit(char c) { return DigitValue(c) >= 0; }

std::optional<THexNumber> ParseHex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  THexNumber number{0, 0};
  for (const char c : text) {
    const int digit = DigitValue(c);
    if (digit < 0) return std::nullopt;
    // "000A1F" gives value A1Fh and 3 significant digits, while "0" gives 0 digits.
    if (number.significantDigits > 0 || digit != 0) ++number.significantDigits;
    number.value = (number.value << 4) | static_cast<std::uint32_t>(digit);  // keeps the low 32 bits
  }
  return number;
}

}  // namespace tessel
