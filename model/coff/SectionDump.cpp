/*
 * Turns a section's raw bytes, its declared size and file position, and its relocation patches
 * into the text and highlight columns of a hex dump. Each line is drawn on its own from a row
 * number: eight hex digits of the row's first offset, three blanks, sixteen three-column cells,
 * three blanks, then sixteen characters. Column arithmetic is shared by the drawing and the lookup
 * methods, so the line layout and the column maps must change together. Patch lookups are bounded
 * by the declared size, while byte values are bounded by what the file holds.
 */
#include "SectionDump.h"

#include <algorithm>

#include "model/text/Cp1251.h"
#include "model/text/HexText.h"

namespace tessel {

namespace {

constexpr int kBytesPerLine = 16;
// Column 11 follows the eight address digits and three blanks. Column 62 is 11 + 16 * 3 + 3, so
// cells fill columns 11 to 58 and characters fill 62 to 77.
constexpr int kFirstCellColumn = 11, kCellWidth = 3, kFirstCharColumn = 62;

int CellColumn(int j) { return kFirstCellColumn + kCellWidth * j; }
int CharColumn(int j) { return kFirstCharColumn + j; }

// The byte position in its line (0 to 15) that a character column shows:
// either digit of its cell, or its character.
std::optional<int> ByteOfColumn(int column) {
  const int cell = column - kFirstCellColumn;
  // The third column of a cell is its blank and maps to no byte. Column 14 gives cell 3, which is
  // byte 1, while column 13 is byte 0's blank and yields none.
  if (cell >= 0 && cell < kCellWidth * kBytesPerLine && cell % kCellWidth != 2) return cell / kCellWidth;
  const int character = column - kFirstCharColumn;
  if (character >= 0 && character < kBytesPerLine) return character;
  return std::nullopt;
}

// How many of the 16 bytes of the line from byte first on lie below end.
int BytesOfLine(std::int64_t first, std::int64_t end) {
  // With first 32 and end 40 this gives 8. An end at or before first gives 0.
  return static_cast<int>(std::clamp<std::int64_t>(end - first, 0, kBytesPerLine));
}

// count cells and characters that show no byte, each as the mark twice
// and once; returns the end of the characters.
char* WriteBlankCells(char* hex, char* chars, int count, char mark) {
  for (int j = 0; j < count; ++j, hex += kCellWidth) {
    hex[0] = hex[1] = mark;
    hex[2] = ' ';
  }
  return std::fill_n(chars, count, mark);
}

}  // namespace

std::string DumpNumberLabel(std::int32_t value) {
  // -1 gives "-1  [FFFFFFFF]".
  return std::to_string(value) + "  [" + HexText(static_cast<std::uint32_t>(value), 8) + "]";
}

std::optional<TSectionDump> SectionDumpOf(const TCOFFView& file, int section) {
  const auto header = file.GetSectionHeader(section);
  if (!header) return std::nullopt;
  return TSectionDump(file.GetSectionData(section), static_cast<std::int32_t>(std::uint32_t{header->SizeOfRawData}),
                      static_cast<std::int32_t>(std::uint32_t{header->PointerToRawData}),
                      TRelocationPatches(file, section));
}

std::string TSectionDump::EndLabel() const {
  // The sum wraps modulo 2^32 before it is read back as signed, so a start near 2^31 can give a
  // negative end label.
  const std::uint32_t end = static_cast<std::uint32_t>(start_) + static_cast<std::uint32_t>(size_);
  return DumpNumberLabel(static_cast<std::int32_t>(end));
}

std::span<const std::uint8_t> TSectionDump::HeldBytes(std::uint64_t first, std::uint64_t end) const {
  // Bytes past the declared size are never handed out, even when the file holds them.
  const std::uint64_t held = std::min<std::uint64_t>(bytes_.size(), ByteCount());
  first = std::min(first, held);
  return bytes_.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(std::clamp(end, first, held) - first));
}

std::int64_t TSectionDump::LineCount() const {
  // A size of 33 gives 32 / 16 + 1 = 3 lines.
  return std::max<std::int64_t>(0, (std::int64_t{size_} - 1) / kBytesPerLine + 1);
}

std::string TSectionDump::Line(std::int64_t row) const {
  std::string line;
  AppendLine(row, line);
  return line;
}

void TSectionDump::AppendLine(std::int64_t row, std::string& out) const {
  // Each character can take up to three UTF-8 bytes. The buffer is sized for the longest line and
  // trimmed to its real length at the end.
  constexpr std::size_t kLongest = 11 + kCellWidth * kBytesPerLine + 3 + 3 * kBytesPerLine;  // UTF-8 characters
  const std::int64_t first = kBytesPerLine * row;
  // The line's bytes that the file holds, then those only declared by the
  // header (beyond the end of the file), then those past the declared size.
  const int inFile = BytesOfLine(first, std::min<std::int64_t>(size_, static_cast<std::int64_t>(bytes_.size())));
  const int declared = BytesOfLine(first, size_);
  const std::size_t start = out.size();
  out.resize(start + kLongest);
  char* hex = WriteHexDigits(out.data() + start, static_cast<std::uint32_t>(first), 8);
  hex = std::fill_n(hex, 3, ' ');
  char* chars = hex + kCellWidth * kBytesPerLine + 3;
  // These are the three blanks between the last cell and the first character.
  std::fill_n(chars - 3, 3, ' ');
  for (int j = 0; j < inFile; ++j) {
    const std::uint8_t byte = bytes_[static_cast<std::size_t>(first + j)];
    hex = WriteHexByte(hex, byte);
    *hex++ = ' ';
    // Control bytes are shown as the character for a blank, so every character stays on one line.
    const TUtf8Char& character = kCp1251Utf8Chars[byte < 0x20 ? ' ' : byte];
    // All three bytes are always written, and the cursor then moves by the real length. The spare
    // room in kLongest keeps the last write inside the buffer.
    chars[0] = character.bytes[0], chars[1] = character.bytes[1], chars[2] = character.bytes[2];
    chars += character.length;
  }
  chars = WriteBlankCells(hex, chars, declared - inFile, '-');
  // hex was not advanced by the first call, so the '?' cells start after the '-' cells.
  chars = WriteBlankCells(hex + kCellWidth * (declared - inFile), chars, kBytesPerLine - declared, '?');
  out.resize(static_cast<std::size_t>(chars - out.data()));
}

const TRelocationPatch* TSectionDump::PatchOfByte(std::int64_t position) const {
  // Bytes that the header declares but the file lacks can still carry a patch.
  return position >= 0 && position < size_ ? patches_.At(static_cast<std::uint64_t>(position)) : nullptr;
}

std::array<const TRelocationPatch*, kBytesPerLine> TSectionDump::LinePatches(std::int64_t row) const {
  std::array<const TRelocationPatch*, kBytesPerLine> patches{};
  const std::int64_t first = kBytesPerLine * row;
  if (first < 0 || first >= size_) return patches;
  // Entries past the declared size stay null from the array's initialization.
  const int inSection = static_cast<int>(std::min<std::int64_t>(kBytesPerLine, size_ - first));
  patches_.Cover(static_cast<std::uint64_t>(first), std::span(patches.data(), static_cast<std::size_t>(inSection)));
  return patches;
}

std::vector<int> TSectionDump::PatchedColumns(std::int64_t row) const {
  std::vector<int> columns;
  const auto patches = LinePatches(row);
  if (std::ranges::all_of(patches, [](const TRelocationPatch* patch) { return patch == nullptr; })) return columns;
  // The cells come before the characters: columns made in that order are sorted.
  for (int j = 0; j < kBytesPerLine; ++j) {
    const TRelocationPatch* patch = patches[j];
    if (!patch) continue;
    columns.insert(columns.end(), {CellColumn(j), CellColumn(j) + 1});
    // Two patches that touch leave their shared blank unmarked, so their boundary stays visible.
    const bool patchGoesOn = j + 1 < kBytesPerLine && patches[j + 1] == patch;
    if (patchGoesOn) columns.push_back(CellColumn(j) + 2);  // the blank between its bytes
  }
  for (int j = 0; j < kBytesPerLine; ++j)
    if (patches[j]) columns.push_back(CharColumn(j));
  return columns;
}

std::vector<int> TSectionDump::ColumnsOfBytes(std::int64_t row, std::uint64_t begin, std::uint64_t end) const {
  std::vector<int> columns;
  const auto shown = [&](int j) {
    const std::int64_t position = kBytesPerLine * row + j;
    return position >= 0 && position < size_ && begin <= std::uint64_t(position) && std::uint64_t(position) < end;
  };
  for (int j = 0; j < kBytesPerLine; ++j) {
    if (!shown(j)) continue;
    columns.insert(columns.end(), {CellColumn(j), CellColumn(j) + 1});
    if (j + 1 < kBytesPerLine && shown(j + 1)) columns.push_back(CellColumn(j) + 2);
  }
  for (int j = 0; j < kBytesPerLine; ++j)
    if (shown(j)) columns.push_back(CharColumn(j));
  return columns;
}

int TSectionDump::ByteOfLineNear(int column) {
  if (const auto j = ByteOfColumn(column)) return *j;
  if (column < kFirstCellColumn) return 0;
  // A cell's blank column maps to the byte before it: column 13 gives byte 0.
  if (column < kFirstCellColumn + kCellWidth * kBytesPerLine) return (column - kFirstCellColumn) / kCellWidth;
  // Columns 59 to 61, and columns past 77, land here.
  return kBytesPerLine - 1;  // between the cells and the characters, or after them
}

std::string TSectionDump::PatchAt(std::int64_t row, int column) const {
  const auto j = ByteOfColumn(column);
  const TRelocationPatch* patch = j ? PatchOfByte(kBytesPerLine * row + *j) : nullptr;
  return patch ? patches_.Describe(*patch) : std::string();
}

std::string TSectionDump::LinePatchNames(std::int64_t row) const {
  std::string names;
  const TRelocationPatch* last = nullptr;
  for (const TRelocationPatch* patch : LinePatches(row)) {
    // A patch's bytes are usually adjacent, so comparing with the last patch names a multi-byte
    // patch once for its run of bytes.
    if (patch == nullptr || patch == last) continue;
    if (!names.empty()) names += "; ";
    names += patches_.Describe(*patch);
    last = patch;
  }
  return names;
}

}  // namespace tessel
