// Windows-1251, the single-byte code page of every text that comes from or
// goes into file bytes (section names, stored file names, byte columns).
// Core texts are UTF-8; this is the only place that converts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessel {

// The Unicode character of one byte. Bytes without a character of their own
// (98h) map to the C1 control of the same value, so every byte round-trips.
char32_t Cp1251ToUnicode(std::uint8_t byte);

// UTF-8 text of single-byte characters.
std::string Cp1251ToUtf8(std::span<const std::uint8_t> bytes);
std::string Cp1251ToUtf8(std::string_view bytes);

// Single-byte characters of UTF-8 text; characters outside the code page
// (and malformed UTF-8) become '?'.
std::string Utf8ToCp1251(std::string_view utf8);

void AppendUtf8(std::string& out, char32_t c);

// The characters of UTF-8 text; malformed UTF-8 becomes U+FFFD.
std::u32string Utf8ToUnicode(std::string_view utf8);
// The byte of a character in the code page; none for a character outside it.
std::optional<std::uint8_t> Cp1251ByteOf(char32_t c);
// Why a character outside the code page cannot be written: "Знака «…» нет
// в кодировке Windows-1251".
std::string NoCp1251CharacterMessage(char32_t c);

// The UTF-8 bytes of one byte's character, by table, for text made per
// byte: the first length of the three bytes.
struct TUtf8Char {
  std::array<char, 3> bytes;
  std::uint8_t length;
};
extern const std::array<TUtf8Char, 256> kCp1251Utf8Chars;

}  // namespace tessel
