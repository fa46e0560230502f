/*
 * Converts between Windows-1251 bytes, Unicode code points and UTF-8. A byte maps to itself below
 * 80h, to the contiguous Cyrillic letters from C0h up, and through kHighTable in between;
 * UnicodeToCp1251 inverts these same three ranges. NextCodePoint decodes UTF-8 for both
 * Utf8ToUnicode and Utf8ToCp1251, and a table of each byte's UTF-8 form, built at compile time,
 * serves Cp1251ToUtf8.
 */
#include "Cp1251.h"

#include <algorithm>
#include <array>

namespace tessel {
namespace {

// Bytes 80h to BFh; C0h to FFh are the contiguous letters А..я (0410h..044Fh).
constexpr std::array<char16_t, 64> kHighTable = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

constexpr char32_t UnicodeOf(std::uint8_t byte) {
  if (byte < 0x80) return byte;
  // C0h gives 0410h and FFh gives 044Fh.
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kHighTable[byte - 0x80];
}

int UnicodeToCp1251(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<int>(c - 0x0410 + 0xC0);
  // A linear search of the 64 entries; -1 marks a character the encoding lacks.
  for (std::size_t i = 0; i < kHighTable.size(); ++i)
    if (kHighTable[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i; U+FFFD for malformed input.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  // The lead byte gives the count of continuation bytes: F0h and up 3, E0h 2, C0h 1; a lone
  // continuation byte (80h–BFh) gives -1.
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0 || b0 > 0xF4) return 0xFFFD;
  // Keeps the lead byte's payload bits: 1Fh for two-byte sequences, 0Fh for three, 07h for four.
  char32_t c = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // A missing or wrong continuation byte is not consumed, so decoding resumes at it.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return c;
}

}  // namespace

char32_t Cp1251ToUnicode(std::uint8_t byte) { return UnicodeOf(byte); }

// U+0416 gives D0h 96h: C0h|10h, then 80h|16h.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// Three bytes at most suffice, since every character the bytes map to lies below U+10000.
constexpr TUtf8Char Utf8Of(char32_t c) {
  if (c < 0x80) return {{static_cast<char>(c), 0, 0}, 1};
  if (c < 0x800) return {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
  return {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))},
          3};
}

constexpr std::array<TUtf8Char, 256> Utf8Table() {
  std::array<TUtf8Char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = Utf8Of(UnicodeOf(static_cast<std::uint8_t>(byte)));
  return table;
}

}  // namespace

// Made at compile time: no start-up order to depend on.
constinit const std::array<TUtf8Char, 256> kCp1251Utf8Chars = Utf8Table();

std::string Cp1251ToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Two bytes per input byte fits Cyrillic text; characters needing three grow the string.
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) out.append(kCp1251Utf8Chars[b].bytes.data(), kCp1251Utf8Chars[b].length);
  return out;
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  return Cp1251ToUtf8(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::u32string Utf8ToUnicode(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) out += NextCodePoint(utf8, i);
  return out;
}

// Empty for a character outside the encoding, which callers turn into NoCp1251CharacterMessage.
std::optional<std::uint8_t> Cp1251ByteOf(char32_t c) {
  const int b = UnicodeToCp1251(c);
  if (b < 0) return std::nullopt;
  return static_cast<std::uint8_t>(b);
}

std::string NoCp1251CharacterMessage(char32_t c) {
  std::string message = "Знака «";
  AppendUtf8(message, c);
  return message + "» нет в кодировке Windows-1251";
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const int b = UnicodeToCp1251(NextCodePoint(utf8, i));
    // Unlike Cp1251ByteOf's callers, an unencodable character becomes '?' here instead of failing.
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

}  // namespace tessel
