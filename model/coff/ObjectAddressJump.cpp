/*
 * Turns text typed into an address box into a place in an object file's section dumps, or a
 * message saying why there is none. ResolveObjectAddress parses the text with ReadAddress and
 * handles offsets in the cursor's section, steps from the cursor and file offsets; RVA and VA are
 * refused, as an object file has neither. A file offset is mapped to the section whose raw bytes
 * hold it, or else explained as header bytes or bytes outside every section.
 */
#include "ObjectAddressJump.h"

#include "COFF.h"
#include "COFFStructure.h"
#include "SectionDump.h"
#include "model/text/HexText.h"

namespace tessel {

namespace {

std::string SectionShown(const TCOFFView& file, int section, const IMAGE_SECTION_HEADER& header) {
  return "секции " + std::to_string(section + 1) + " «" + ObjectSectionName(file, header) + "»";
}

// The bytes of a section its dump shows.
std::uint64_t DumpedBytes(const IMAGE_SECTION_HEADER& header) {
  return DumpedByteCount(static_cast<std::int32_t>(std::uint32_t{header.SizeOfRawData}));
}

TAddressJump InSection(const TCOFFView& file, int section, std::int64_t offset, const std::string& what) {
  const auto header = file.GetSectionHeader(section);
  // Without a readable header there is no dump to jump into, so only a message comes back.
  if (!header) return {std::nullopt, "Смещение считается в секции: откройте её дамп"};
  return OffsetInSection(section, SectionShown(file, section, *header), DumpedBytes(*header), offset, what);
}

// The section whose bytes in the file hold the offset, the cursor's own
// first; a section without bytes in the file (its dump shows the file's
// first bytes) only when it is the cursor's.
std::optional<int> SectionHolding(const TCOFFView& file, std::uint64_t offset, int cursorSection) {
  const auto holds = [&](int section) {
    const auto header = file.GetSectionHeader(section);
    const std::uint32_t start = header ? std::uint32_t{header->PointerToRawData} : 0;
    if (!header || (start == 0 && section != cursorSection)) return false;
    // Written as a difference so start + size can't overflow: start 1C0h with 80h dumped bytes
    // holds offsets 1C0h..23Fh.
    return start <= offset && offset - start < DumpedBytes(*header);
  };
  if (holds(cursorSection)) return cursorSection;
  for (int section = 0; section < file.SectionHeadersInFile(); ++section)
    if (holds(section)) return section;
  return std::nullopt;
}

TAddressJump InFile(const TCOFFView& file, std::int64_t offset, int cursorSection) {
  const std::string what = "Смещение в файле " + AddressShown(offset);
  // Negative and past-the-end offsets are refused, with the file size in the message.
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= file.FileSize())
    return {std::nullopt, what + " за концом файла (в нём " + Hex32(file.FileSize()) + " байт)"};
  const auto held = static_cast<std::uint64_t>(offset);
  if (const auto section = SectionHolding(file, held, cursorSection)) {
    const std::uint32_t start = file.GetSectionHeader(*section)->PointerToRawData;
    // The file offset becomes an offset in the section: 200h in a section starting at 1C0h is 40h.
    return InSection(file, *section, static_cast<std::int64_t>(held - start), what);
  }
  // The section table ends the headers; an offset below that, in no section, is reported as header
  // bytes.
  const std::uint64_t headersEnd = file.SectionTableOffset() + std::uint64_t{sizeof(IMAGE_SECTION_HEADER)} *
                                                                   static_cast<std::uint64_t>(file.SectionHeadersInFile());
  return {std::nullopt, what + (held < headersEnd ? " в заголовках файла" : " вне байтов секций")};
}

}  // namespace

TAddressJump ResolveObjectAddress(const TCOFFView& file, std::string_view text, TBytePlace cursor) {
  std::string problem;
  const auto address = ReadAddress(text, TAddressKind::Offset, problem);
  if (!address)
    return {std::nullopt,
            problem.empty() ? "Введите адрес: смещение в секции (20), в файле (file 200) или шаг (+20)" : problem};
  switch (address->kind) {
    case TAddressKind::Offset:
      return InSection(file, cursor.section, address->value, "Смещение " + AddressShown(address->value));
    case TAddressKind::Step: {
      // A step is added to the cursor's offset and may go negative; OffsetInSection receives it
      // unchanged.
      const std::int64_t offset = cursor.offset + address->value;
      return InSection(file, cursor.section, offset, "Смещение " + AddressShown(offset));
    }
    case TAddressKind::File: return InFile(file, address->value, cursor.section);
    case TAddressKind::RVA:
    case TAddressKind::VA:
      return {std::nullopt,
              "У объектного файла нет RVA и VA: введите смещение в секции (20), в файле (file 200) или шаг (+20)"};
  }
  // Reached only for a kind outside the cases above.
  return {std::nullopt, problem};
}

}  // namespace tessel
