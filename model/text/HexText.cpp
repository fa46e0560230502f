#include "HexText.h"

#include <algorithm>
#include <bit>

namespace tessel {

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  const int significant = std::max(1, (static_cast<int>(std::bit_width(value)) + 3) / 4);
  const int width = std::max(significant, digits);
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(width), '0');
  WriteHexDigits(out.data() + at + (width - std::min(width, 8)), value, std::min(width, 8));
}

std::string HexText(std::uint32_t value, int digits) {
  std::string text;
  AppendHex(text, value, digits);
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
    if (number.significantDigits > 0 || digit != 0) ++number.significantDigits;
    number.value = (number.value << 4) | static_cast<std::uint32_t>(digit);  // keeps the low 32 bits
  }
  return number;
}

}  // namespace tessel
