/*
 * Turns a typed address into a section and an offset in a TPE, or into a message saying why it
 * names no byte of a section. ResolveAddress reads the text with ReadAddress, which uses SplitKind
 * to split off a kind word or a sign. It then picks a path by kind. Offsets and steps are checked
 * against the cursor's section through InSection and OffsetInSection. File offsets go through
 * AtFileOffset, which checks each section's raw data range. RVAs, and VAs once ImageBase is
 * subtracted, go through AtRva, which checks each section's memory range. Every result, found or
 * not, carries a message naming the typed address.
 */
#include "model/image/AddressJump.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "model/image/PEImage.h"
#include "model/text/HexText.h"

namespace tessel {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// True only when text starts with word, ignoring case, and a blank follows it. So a lone "va" or
// "va401000" is not a kind word and keeps the bare kind. Only text's letters are folded, so word
// must be lowercase.
bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() <= word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return std::isspace(static_cast<unsigned char>(text[word.size()])) != 0;
}

// The kind the text starts with, and the rest of it.
std::pair<TAddressKind, std::string_view> SplitKind(std::string_view text, TAddressKind bare) {
  struct Prefix {
    std::string_view word;
    TAddressKind kind;
  };
  static constexpr Prefix kPrefixes[] = {{"rva", TAddressKind::RVA},
                                         {"va", TAddressKind::VA},
                                         {"off", TAddressKind::Offset},
                                         {"file", TAddressKind::File}};
  for (const Prefix& prefix : kPrefixes)
    if (StartsWithWord(text, prefix.word)) return {prefix.kind, Trimmed(text.substr(prefix.word.size()))};
  // A sign counts only at the very start, after the kind words are tried. The text is kept whole,
  // sign included, so that ReadAddress can read the sign.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) return {TAddressKind::Step, text};
  return {bare, text};
}

std::string SectionShown(const TPE& pe, int index) {
  // Sections are shown counting from 1, so index 0 appears as section 1.
  return "секции " + std::to_string(index + 1) + " «" + SectionNameShown(pe.GetSectionHeader(index).Name) + "»";
}

TAddressJump Landed(const std::string& sectionShown, TBytePlace place, const std::string& what) {
  return {place, what + ": " + sectionShown + ", смещение " + Hex32(place.offset)};
}

// The bytes a section spans in memory: its virtual size, or its size in
// the file when that is larger (the bytes an editor shows).
std::uint64_t MemoryEnd(const IMAGE_SECTION_HEADER& header) {
  // Computed in 64 bits so that VirtualAddress plus a size near 2^32 cannot wrap. For example,
  // VirtualAddress 0x1000, VirtualSize 0x200 and SizeOfRawData 0x400 give an end of 0x1400.
  return std::uint64_t{header.VirtualAddress} + std::max<std::uint32_t>(header.VirtualSize, header.SizeOfRawData);
}

// Sections of a forged image may overlap: a section holding the byte in
// the file wins over one that only maps zeros there.
TAddressJump AtRva(const TPE& pe, std::uint64_t rva, const std::string& what) {
  const int count = pe.SectionCount();
  if (count == 0) return {std::nullopt, "В образе нет секций"};
  bool sectionBelow = false, sectionAbove = false;
  std::optional<int> zeroFilled;
  for (int i = 0; i < count; ++i) {
    const IMAGE_SECTION_HEADER& header = pe.GetSectionHeader(i);
    // This only notes that some section lies above rva, for the message when no section holds it.
    if (rva < header.VirtualAddress) {
      sectionAbove = true;
      continue;
    }
    sectionBelow = true;
    if (rva >= MemoryEnd(header)) continue;
    const std::uint64_t offset = rva - header.VirtualAddress;
    // The rva lands inside the section's file bytes, so this section wins even if an earlier one
    // only maps zeros there. For example, VirtualAddress 0x1000, SizeOfRawData 0x200 and rva
    // 0x1150 give offset 0x150.
    if (offset < header.SizeOfRawData) return Landed(SectionShown(pe, i), {i, static_cast<std::uint32_t>(offset)}, what);
    // Only the first section that maps rva past its file bytes is remembered. It is reported only
    // if no later section holds the byte.
    if (!zeroFilled) zeroFilled = i;
  }
  if (zeroFilled)
    return {std::nullopt, what + " в " + SectionShown(pe, *zeroFilled) + ", но за её байтами в файле: память, заполняемая нулями"};
  // No section starts at or below rva, so rva lies in the headers.
  if (!sectionBelow) return {std::nullopt, what + " в заголовках образа, до первой секции"};
  return {std::nullopt, what + (sectionAbove ? " между секциями" : " за концом последней секции")};
}

// The offset in the executable the image becomes, as the builder's address
// line shows it ("Файл"): the section whose bytes lie there in the file.
TAddressJump AtFileOffset(const TPE& pe, std::uint64_t at, const std::string& what) {
  const int count = pe.SectionCount();
  if (count == 0) return {std::nullopt, "В образе нет секций"};
  bool sectionBelow = false, sectionAbove = false;
  for (int i = 0; i < count; ++i) {
    const IMAGE_SECTION_HEADER& header = pe.GetSectionHeader(i);
    // A section with no raw data has no bytes in the file. It sets neither flag.
    if (header.SizeOfRawData == 0) continue;
    if (at < header.PointerToRawData) {
      sectionAbove = true;
      continue;
    }
    sectionBelow = true;
    const std::uint64_t offset = at - header.PointerToRawData;
    // For example, PointerToRawData 0x400, SizeOfRawData 0x200 and at 0x450 give offset 0x50. When
    // raw ranges overlap, the first section in table order wins.
    if (offset < header.SizeOfRawData) return Landed(SectionShown(pe, i), {i, static_cast<std::uint32_t>(offset)}, what);
  }
  if (!sectionBelow) return {std::nullopt, what + " в заголовках файла, до байтов первой секции"};
  return {std::nullopt, what + (sectionAbove ? " между байтами секций" : " за байтами последней секции")};
}

TAddressJump InSection(const TPE& pe, int section, std::int64_t offset, const std::string& what) {
  // The offset is checked against the section's SizeOfRawData, not its virtual size.
  if (section < 0 || section >= pe.SectionCount()) return {std::nullopt, "Смещение считается в секции: откройте её"};
  return OffsetInSection(section, SectionShown(pe, section), pe.GetSectionHeader(section).SizeOfRawData, offset, what);
}

}  // namespace

std::optional<TTypedAddress> ReadAddress(std::string_view text, TAddressKind bare, std::string& problem) {
  auto [kind, number] = SplitKind(Trimmed(text), bare);
  bool negative = false;
  if (kind == TAddressKind::Step) {
    // For a step, SplitKind left the sign in place, so number is not empty here and its front is
    // the sign.
    negative = number.front() == '-';
    number = Trimmed(number.substr(1));
  }
  // The "h" is stripped after the sign, so "-20h" reads as a step of -0x20.
  if (!number.empty() && (number.back() == 'h' || number.back() == 'H')) number.remove_suffix(1);
  const auto hex = ParseHex(number);
  problem.clear();
  if (!hex) {
    // If nothing is left to parse, such as after a lone sign, problem stays empty and the caller
    // shows a prompt instead of an error.
    if (!number.empty()) problem = "Не удалось прочитать число \"" + std::string(number) + "\"";
    return std::nullopt;
  }
  if (hex->significantDigits > 8) {
    problem = "Число \"" + std::string(number) + "\" не умещается в 32 бита";
    return std::nullopt;
  }
  // The value is widened to 64 bits before it is negated, so negating any 32-bit value cannot
  // overflow.
  return TTypedAddress{kind, negative ? -std::int64_t{hex->value} : std::int64_t{hex->value}};
}

std::string AddressShown(std::int64_t value) {
  // A negative value shows as a minus sign before its magnitude, for example -1 as "-" followed by
  // Hex32(1).
  return value < 0 ? "-" + Hex32(static_cast<std::uint64_t>(-value)) : Hex32(static_cast<std::uint64_t>(value));
}

TAddressJump OffsetInSection(int section, const std::string& sectionShown, std::uint64_t size, std::int64_t offset,
                             const std::string& what) {
  if (offset < 0) return {std::nullopt, what + " перед началом " + sectionShown};
  // The end is exclusive. In a section of 0x200 bytes, offset 0x200 is already past the end.
  if (static_cast<std::uint64_t>(offset) >= size)
    return {std::nullopt, what + " за концом " + sectionShown + " (в ней " + Hex32(size) + " байт)"};
  return Landed(sectionShown, {section, static_cast<std::uint32_t>(offset)}, what);
}

TAddressJump ResolveAddress(const TPE& pe, std::string_view text, TBytePlace cursor) {
  std::string problem;
  // A number typed alone is taken as a VA.
  const auto address = ReadAddress(text, TAddressKind::VA, problem);
  if (!address)
    return {std::nullopt,
            problem.empty() ? "Введите адрес: смещение (off 20), RVA (rva 1000), VA (401000) или шаг (+20)" : problem};
  switch (address->kind) {
    case TAddressKind::Offset:
      return InSection(pe, cursor.section, address->value, "Смещение " + AddressShown(address->value));
    case TAddressKind::Step: {
      // The sum is signed 64-bit. A cursor at 0x10 plus a step of -0x20 gives -0x10, which
      // OffsetInSection reports as before the section's start.
      const std::int64_t offset = cursor.offset + address->value;
      return InSection(pe, cursor.section, offset, "Смещение " + AddressShown(offset));
    }
    case TAddressKind::File:
      // Only a step can be negative, so this cast keeps the value.
      return AtFileOffset(pe, static_cast<std::uint64_t>(address->value), "Смещение в файле " + AddressShown(address->value));
    case TAddressKind::RVA:
      return AtRva(pe, static_cast<std::uint64_t>(address->value), "RVA " + AddressShown(address->value));
    case TAddressKind::VA: {
      const std::uint32_t base = pe.GetOptionalHeader().ImageBase;
      const std::string what = "VA " + AddressShown(address->value);
      // A VA below ImageBase is turned away before the subtraction, because the unsigned
      // subtraction would wrap.
      if (address->value < base) return {std::nullopt, what + " ниже базы образа " + Hex32(base)};
      return AtRva(pe, static_cast<std::uint64_t>(address->value) - base, what);
    }
  }
  return {std::nullopt, problem};
}

}  // namespace tessel
