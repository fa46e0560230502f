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
  const std::size_t lines = (bytes.size() + kBytesPerLine - 1) / kBytesPerLine;
  out.reserve(bytes.size() * perByte + lines * (layout.lineStart.size() + layout.lineEnd.size()));
  char digits[2];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % kBytesPerLine == 0) out += layout.lineStart;
    out += layout.prefix;
    WriteHexByte(digits, bytes[i]);
    out.append(digits, 2);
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
      return "unsigned char bytes[" + std::to_string(bytes.size()) + "] = {\n" +
             HexLines(bytes, {"  ", "0x", ", ", ",\n"}) + (bytes.empty() ? "};\n" : "\n};\n");
    case TByteCopyFormat::Text: return Cp1251ToUtf8(bytes);
  }
  return {};
}

}  // namespace tessel
