// The text of the section dump view: the three number labels, the column
// header, and 78-character lines of 16 bytes each, worked out one at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "COFF.h"

namespace tessel {

inline constexpr const char* kDumpHeader =
    " Адрес     00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F    0123456789ABCDEF";

// "140  [0000008C]": decimal, two blanks, eight hex digits in brackets.
std::string DumpNumberLabel(std::uint32_t value);

class TSectionDump {
 public:
  // bytes: those of the section that lie inside the object file; size: the
  // SizeOfRawData its header declares; start: its PointerToRawData.
  TSectionDump(std::span<const std::uint8_t> bytes, std::int32_t size, std::uint32_t start)
      : bytes_(bytes), size_(size), start_(start) {}

  std::string StartLabel() const { return DumpNumberLabel(start_); }
  std::string EndLabel() const { return DumpNumberLabel(start_ + static_cast<std::uint32_t>(size_)); }
  std::string SizeLabel() const { return DumpNumberLabel(static_cast<std::uint32_t>(size_)); }

  // (size - 1) div 16 + 1, truncated toward zero; none when below 1.
  std::int64_t LineCount() const;
  std::string Line(std::int64_t row) const;

 private:
  std::span<const std::uint8_t> bytes_;
  std::int32_t size_;
  std::uint32_t start_;
};

// The dump of an object-file section, as its header places it; none when
// the header itself is not in the file.
std::optional<TSectionDump> SectionDumpOf(const TCOFFView& file, int section);

}  // namespace tessel
