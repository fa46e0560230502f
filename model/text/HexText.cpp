/*
 * Writes and reads upper-case hexadecimal text. AppendHex sizes its output from the value's bit
 * width, pads it with zeros, and lets WriteHexDigits fill the low digits; HexText and
 * SignedHexText are built on it. ParseHex accepts only digits and also counts the significant
 * ones, so a caller can tell when a number overflowed 32 bits. ReadHexBytes splits typed or pasted
 * text into groups at separators, and ReadHexGroup checks every character of a group before it
 * gives any of that group's bytes to the callbacks.
 */
#include "HexText.h"

#include <algorithm>
#include <bit>

namespace tessel {

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  // Digits needed, rounded up to whole nibbles, with at least one digit for zero: 1234h has a bit
  // width of 13, and (13+3)/4 = 4 digits.
  const int significant = std::max(1, (static_cast<int>(std::bit_width(value)) + 3) / 4);
  const int width = std::max(significant, digits);
  const std::size_t at = out.size();
  // The resize fills the string with '0'. WriteHexDigits writes at most 8 digits at the right end,
  // so a width above 8 keeps its extra leading zeros: FFh with 10 digits becomes "00" followed by
  // "000000FF".
  out.resize(at + static_cast<std::size_t>(width), '0');
  WriteHexDigits(out.data() + at + (width - std::min(width, 8)), value, std::min(width, 8));
}

std::string HexText(std::uint32_t value, int digits) {
  std::string text;
  AppendHex(text, value, digits);
  return text;
}

std::string SignedHexText(std::int16_t value, int digits) {
  // Going through int32_t widens with the sign, so -3 becomes FFFFFFFDh, and it shows all 8 digits
  // even when fewer are asked for.
  return HexText(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), digits);
}

namespace {

// Returns -1 for anything that is not a hex digit; IsHexDigit and the byte readers rely on that.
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
    // Counting starts at the first non-zero digit, so "0001F" has 2 significant digits and "000"
    // has none with a value of 0.
    if (number.significantDigits > 0 || digit != 0) ++number.significantDigits;
    number.value = (number.value << 4) | static_cast<std::uint32_t>(digit);  // keeps the low 32 bits
  }
  return number;
}

namespace {

// Blanks, line breaks and commas are the separators, so "0x4D, 0x5A" splits into two groups.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// A group in quotes, its start alone when it is long (a whole clipboard
// may be one group), cut between characters.
std::string Quoted(std::string_view group) {
  // A group of up to 32 bytes is shown whole. A longer one is cut at byte 32, stepping back over
  // UTF-8 continuation bytes: for 29 zeros followed by two 2-byte letters, byte 32 is a
  // continuation, so the cut lands at 31 and keeps one letter.
  constexpr std::size_t kShown = 32;
  if (group.size() <= kShown) return "«" + std::string(group) + "»";
  std::size_t end = kShown;
  while (end > 0 && (static_cast<unsigned char>(group[end]) & 0xC0) == 0x80) --end;  // inside a UTF-8 sequence
  return "«" + std::string(group.substr(0, end)) + "…»";
}

std::string ReadHexGroup(std::string_view group, const std::function<void(std::uint8_t)>& onByte,
                         const std::function<void()>& onAny) {
  // The prefix is stripped only at the group's start, so "0x" alone leaves no digits and is
  // refused.
  const std::string_view digits = group.starts_with("0x") || group.starts_with("0X") ? group.substr(2) : group;
  const auto readable = [&onAny](char c) { return IsHexDigit(c) || (onAny && c == '?'); };
  if (digits.empty() || !std::ranges::all_of(digits, readable))
    return "Не удалось прочитать " + Quoted(group) + " как шестнадцатеричные байты";
  // The group is read in pairs; an odd-length group ends with a single character.
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const std::string_view pair = digits.substr(i, 2);
    // A lone '?' is checked before the odd-count case, so "?" gets the '?' message. Bytes of the
    // group before the failing pair have already reached onByte.
    if (pair == "??") {
      onAny();
    } else if (pair.find('?') != std::string_view::npos) {
      return "Одиночный «?» в " + Quoted(group) + ": любой байт обозначается «??»";
    } else if (pair.size() < 2) {
      return "Нечётное число цифр в " + Quoted(group) + ": у каждого байта две цифры";
    } else {
      onByte(static_cast<std::uint8_t>((DigitValue(pair[0]) << 4) | DigitValue(pair[1])));
    }
  }
  return {};
}

}  // namespace

std::string ReadHexBytes(std::string_view text, const std::function<void(std::uint8_t)>& onByte,
                         const std::function<void()>& onAny) {
  // Each loop pass skips one separator or takes a whole group up to the next separator. Text that
  // is empty or only separators returns empty without any bytes.
  for (std::size_t i = 0; i < text.size();) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    if (std::string error = ReadHexGroup(text.substr(i, end - i), onByte, onAny); !error.empty()) return error;
    i = end;
  }
  return {};
}

}  // namespace tessel
