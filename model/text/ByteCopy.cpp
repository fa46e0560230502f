/*
 * Turns bytes into the three copy texts and reads pasted text back into bytes. Hex and C-array
 * copies share HexLines and differ only in the TLayout strings passed, while Text goes through
 * Cp1251ToUtf8. PastedBytes undoes each: Text maps every character to its Windows-1251 byte, and
 * both hex forms strip any braces and read hex pairs with ReadHexBytes. A failed paste always
 * returns an error and no bytes.
 */
#include "ByteCopy.h"

#include "Cp1251.h"
#include "HexText.h"

namespace tessel {

namespace {

constexpr std::size_t kBytesPerLine = 16;

// Each byte as prefix, two digits and separator; lineStart and lineEnd
// around each line of sixteen, the last byte without its separator.
struct TLayout {
  std::string_view lineStart, prefix, separator, lineEnd;
};

std::string HexLines(std::span<const std::uint8_t> bytes, const TLayout& layout) {
  std::string out;
  const std::size_t perByte = layout.prefix.size() + 2 + layout.separator.size();
  // Rounded up, so 17 bytes make 2 lines; the reserve only estimates the size.
  const std::size_t lines = (bytes.size() + kBytesPerLine - 1) / kBytesPerLine;
  out.reserve(bytes.size() * perByte + lines * (layout.lineStart.size() + layout.lineEnd.size()));
  char digits[2];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % kBytesPerLine == 0) out += layout.lineStart;
    out += layout.prefix;
    WriteHexByte(digits, bytes[i]);
    out.append(digits, 2);
    // After every sixteenth byte lineEnd takes the separator's place, and the last byte gets
    // neither; 17 Hex bytes end "… 0F\n10".
    const bool last = i + 1 == bytes.size();
    if (!last && (i + 1) % kBytesPerLine != 0) out += layout.separator;
    if (!last && (i + 1) % kBytesPerLine == 0) out += layout.lineEnd;
  }
  return out;
}

}  // namespace

std::string ByteCopyText(std::span<const std::uint8_t> bytes, TByteCopyFormat format) {
  switch (format) {
    case TByteCopyFormat::Hex: return HexLines(bytes, {"", "", " ", "\n"});
    case TByteCopyFormat::CArray:
      // The closing "\n};\n" ends the last item's line; with no bytes HexLines is empty, so the
      // array reads "{\n};\n".
      return "unsigned char bytes[" + std::to_string(bytes.size()) + "] = {\n" +
             HexLines(bytes, {"  ", "0x", ", ", ",\n"}) + (bytes.empty() ? "};\n" : "\n};\n");
    case TByteCopyFormat::Text: return Cp1251ToUtf8(bytes);
  }
  // Reached only by a value outside the enumerators.
  return {};
}

namespace {

// What lies between a C array's braces; text without them, whole.
std::string_view ArrayItems(std::string_view text) {
  const std::size_t open = text.find('{'), close = text.rfind('}');
  // Without a matching pair of braces the whole text is read as hex, so a plain hex copy pastes in
  // CArray format too.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return text;
  return text.substr(open + 1, close - open - 1);
}

TPastedBytes Cp1251Bytes(std::string_view text) {
  TPastedBytes pasted;
  pasted.bytes.reserve(text.size());
  for (const char32_t c : Utf8ToUnicode(text)) {
    const auto byte = Cp1251ByteOf(c);
    // The first character without a byte ends the paste, and the bytes read so far are dropped.
    if (!byte) return {{}, NoCp1251CharacterMessage(c)};
    pasted.bytes.push_back(*byte);
  }
  return pasted;
}

}  // namespace

TPastedBytes PastedBytes(std::string_view text, TByteCopyFormat format) {
  if (format == TByteCopyFormat::Text) return Cp1251Bytes(text);
  TPastedBytes pasted;
  // Two digits per byte at least, so half the text's length is an upper estimate.
  pasted.bytes.reserve(text.size() / 2);
  pasted.error = ReadHexBytes(ArrayItems(text), [&pasted](std::uint8_t byte) { pasted.bytes.push_back(byte); });
  // Cleared so a failed read never hands back the bytes read before the error.
  if (!pasted.error.empty()) pasted.bytes.clear();
  return pasted;
}

}  // namespace tessel
