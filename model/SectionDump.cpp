#include "SectionDump.h"

#include <algorithm>

#include "HexText.h"
#include "Cp1251.h"

namespace tessel {

std::string DumpNumberLabel(std::uint32_t value) { return std::to_string(value) + "  [" + HexText(value, 8) + "]"; }

std::optional<TSectionDump> SectionDumpOf(const TCOFFView& file, int section) {
  const auto header = file.GetSectionHeader(section);
  if (!header) return std::nullopt;
  return TSectionDump(file.GetSectionData(section), static_cast<std::int32_t>(std::uint32_t{header->SizeOfRawData}),
                      header->PointerToRawData);
}

std::int64_t TSectionDump::LineCount() const { return std::max<std::int64_t>(0, (std::int64_t{size_} - 1) / 16 + 1); }

std::string TSectionDump::Line(std::int64_t row) const {
  std::string hex = HexText(static_cast<std::uint32_t>(16 * row), 8) + "   ";
  std::string chars;
  for (std::int64_t p = 16 * row; p < 16 * row + 16; ++p) {
    if (p >= size_) {
      hex += "?? ";
      chars += '?';
    } else if (p >= static_cast<std::int64_t>(bytes_.size())) {
      hex += "-- ";  // declared by the header, but beyond the end of the file
      chars += '-';
    } else {
      const std::uint8_t byte = bytes_[static_cast<std::size_t>(p)];
      hex += HexText(byte, 2) + " ";
      // Control bytes show as blanks; the others are decoded as code page 1251.
      AppendUtf8(chars, byte < 0x20 ? U' ' : Cp1251ToUnicode(byte));
    }
  }
  return hex + "   " + chars;
}

}  // namespace tessel
