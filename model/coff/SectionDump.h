// The text of the section dump view: the three number labels, the column
// header, and 78-character lines of 16 bytes each, worked out one at a time;
// and, in those lines, the bytes that the section's relocations patch.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "COFF.h"
#include "RelocationPatches.h"

namespace tessel {

inline constexpr const char* kDumpHeader =
    " Адрес     00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F    0123456789ABCDEF";
inline constexpr const char* kNoRawDataNote = "У секции нет данных в файле: показаны первые байты файла";

// "140  [0000008C]": the value as signed decimal, two blanks, its eight hex digits in brackets.
std::string DumpNumberLabel(std::int32_t value);

// The bytes a dump shows of a section whose header declares declared, a
// signed number: none for a negative one.
inline std::uint64_t DumpedByteCount(std::int32_t declared) {
  return declared > 0 ? static_cast<std::uint64_t>(declared) : 0;
}

class TSectionDump {
 public:
  // bytes: those of the section that lie inside the object file; size: the
  // SizeOfRawData its header declares; start: its PointerToRawData; both
  // taken as signed 32-bit numbers.
  TSectionDump(std::span<const std::uint8_t> bytes, std::int32_t size, std::int32_t start,
               TRelocationPatches patches = {})
      : bytes_(bytes), size_(size), start_(start), patches_(std::move(patches)) {}

  std::string StartLabel() const { return DumpNumberLabel(start_); }
  // start + size in 32-bit arithmetic.
  std::string EndLabel() const;
  std::string SizeLabel() const { return DumpNumberLabel(size_); }
  // A PointerToRawData of 0 means the section has no bytes in the file; the
  // lines then show the file's first bytes.
  bool ShowsFileStart() const { return start_ == 0 && size_ > 0; }
  // PointerToRawData: where offset 0 of the section lies in the file.
  std::uint32_t FileStart() const { return static_cast<std::uint32_t>(start_); }
  // The bytes the header declares, that a cursor can stand on.
  std::uint64_t ByteCount() const { return DumpedByteCount(size_); }
  // Those of the bytes [first, end) that the file holds, whose values the lines show.
  std::span<const std::uint8_t> HeldBytes(std::uint64_t first, std::uint64_t end) const;

  // (size - 1) div 16 + 1, truncated toward zero; none when below 1.
  std::int64_t LineCount() const;
  std::string Line(std::int64_t row) const;
  // The same line appended to out: a caller that reuses out makes the
  // lines of a whole section without an allocation per line.
  void AppendLine(std::int64_t row, std::string& out) const;

  // The character columns of line row that show bytes patched by a
  // relocation: both digits of each byte cell, the blank between two bytes
  // of one patch, and the byte's character.
  std::vector<int> PatchedColumns(std::int64_t row) const;
  // The character columns of line row that show the bytes [begin, end) of
  // the section, as PatchedColumns marks a patch's.
  std::vector<int> ColumnsOfBytes(std::int64_t row, std::uint64_t begin, std::uint64_t end) const;
  // The byte of a line (0 to 15) that character column shows, or else the
  // nearest one before it: 0 for the address, 15 for what follows the line.
  static int ByteOfLineNear(int column);
  // What patches the byte shown at character column of line row; empty
  // when no relocation does or the column shows no byte.
  std::string PatchAt(std::int64_t row, int column) const;
  // What patches the bytes of line row, each patch once, in the line's
  // order, joined by "; "; empty when nothing does.
  std::string LinePatchNames(std::int64_t row) const;

 private:
  const TRelocationPatch* PatchOfByte(std::int64_t position) const;
  // The patch of each of the line's bytes, found with one search.
  std::array<const TRelocationPatch*, 16> LinePatches(std::int64_t row) const;

  std::span<const std::uint8_t> bytes_;
  std::int32_t size_;
  std::int32_t start_;
  TRelocationPatches patches_;
};

// The dump of an object-file section, as its header places it, with its
// relocations; none when the header itself is not in the file.
std::optional<TSectionDump> SectionDumpOf(const TCOFFView& file, int section);

}  // namespace tessel
