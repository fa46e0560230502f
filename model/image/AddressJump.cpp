#include "model/image/AddressJump.h"

#include <algorithm>
#include <cctype>

#include "model/image/PEImage.h"
#include "model/text/HexText.h"

namespace tessel {

namespace {

enum class TAddressKind { VA, RVA, Offset, Step };

struct TAddressText {
  TAddressKind kind;
  std::int64_t value;  // a step may be negative
};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() <= word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return std::isspace(static_cast<unsigned char>(text[word.size()])) != 0;
}

// The kind the text starts with, and the rest of it.
std::pair<TAddressKind, std::string_view> SplitKind(std::string_view text) {
  struct Prefix {
    std::string_view word;
    TAddressKind kind;
  };
  static constexpr Prefix kPrefixes[] = {
      {"rva", TAddressKind::RVA}, {"va", TAddressKind::VA}, {"off", TAddressKind::Offset}};
  for (const Prefix& prefix : kPrefixes)
    if (StartsWithWord(text, prefix.word)) return {prefix.kind, Trimmed(text.substr(prefix.word.size()))};
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) return {TAddressKind::Step, text};
  return {TAddressKind::VA, text};
}

// The address, or the message saying what could not be read.
std::optional<TAddressText> ParseAddress(std::string_view text, std::string& message) {
  auto [kind, number] = SplitKind(Trimmed(text));
  bool negative = false;
  if (kind == TAddressKind::Step) {
    negative = number.front() == '-';
    number = Trimmed(number.substr(1));
  }
  if (!number.empty() && (number.back() == 'h' || number.back() == 'H')) number.remove_suffix(1);
  const auto hex = ParseHex(number);
  if (!hex) {
    message = number.empty() ? "Введите адрес: смещение (off 20), RVA (rva 1000), VA (401000) или шаг (+20)"
                             : "Не удалось прочитать число \"" + std::string(number) + "\"";
    return std::nullopt;
  }
  if (hex->significantDigits > 8) {
    message = "Число \"" + std::string(number) + "\" не умещается в 32 бита";
    return std::nullopt;
  }
  const std::int64_t value = negative ? -std::int64_t{hex->value} : std::int64_t{hex->value};
  return TAddressText{kind, value};
}

std::string Shown(std::int64_t value) {
  return value < 0 ? "-" + Hex32(static_cast<std::uint64_t>(-value)) : Hex32(static_cast<std::uint64_t>(value));
}

std::string SectionShown(const TPE& pe, int index) {
  return "секции " + std::to_string(index + 1) + " «" + SectionNameShown(pe.GetSectionHeader(index).Name) + "»";
}

TAddressJump Landed(const TPE& pe, TBytePlace place, const std::string& what) {
  return {place, what + ": " + SectionShown(pe, place.section) + ", смещение " + Hex32(place.offset)};
}

// An offset in one section: the section's bytes in the file bound it.
TAddressJump InSection(const TPE& pe, int section, std::int64_t offset, const std::string& what) {
  if (section < 0 || section >= pe.SectionCount()) return {std::nullopt, "Смещение считается в секции: откройте её"};
  const std::uint32_t size = pe.GetSectionHeader(section).SizeOfRawData;
  if (offset < 0) return {std::nullopt, what + " перед началом " + SectionShown(pe, section)};
  if (offset >= size)
    return {std::nullopt, what + " за концом " + SectionShown(pe, section) + " (в ней " + Hex32(size) + " байт)"};
  return Landed(pe, {section, static_cast<std::uint32_t>(offset)}, what);
}

// The bytes a section spans in memory: its virtual size, or its size in
// the file when that is larger (the bytes an editor shows).
std::uint64_t MemoryEnd(const IMAGE_SECTION_HEADER& header) {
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
    if (rva < header.VirtualAddress) {
      sectionAbove = true;
      continue;
    }
    sectionBelow = true;
    if (rva >= MemoryEnd(header)) continue;
    const std::uint64_t offset = rva - header.VirtualAddress;
    if (offset < header.SizeOfRawData) return Landed(pe, {i, static_cast<std::uint32_t>(offset)}, what);
    if (!zeroFilled) zeroFilled = i;
  }
  if (zeroFilled)
    return {std::nullopt, what + " в " + SectionShown(pe, *zeroFilled) + ", но за её байтами в файле: память, заполняемая нулями"};
  if (!sectionBelow) return {std::nullopt, what + " в заголовках образа, до первой секции"};
  return {std::nullopt, what + (sectionAbove ? " между секциями" : " за концом последней секции")};
}

}  // namespace

TAddressJump ResolveAddress(const TPE& pe, std::string_view text, TBytePlace cursor) {
  std::string message;
  const auto address = ParseAddress(text, message);
  if (!address) return {std::nullopt, message};
  switch (address->kind) {
    case TAddressKind::Offset:
      return InSection(pe, cursor.section, address->value, "Смещение " + Shown(address->value));
    case TAddressKind::Step:
      return InSection(pe, cursor.section, cursor.offset + address->value, "Смещение " + Shown(cursor.offset + address->value));
    case TAddressKind::RVA:
      return AtRva(pe, static_cast<std::uint64_t>(address->value), "RVA " + Shown(address->value));
    case TAddressKind::VA: {
      const std::uint32_t base = pe.GetOptionalHeader().ImageBase;
      const std::string what = "VA " + Shown(address->value);
      if (address->value < base) return {std::nullopt, what + " ниже базы образа " + Hex32(base)};
      return AtRva(pe, static_cast<std::uint64_t>(address->value) - base, what);
    }
  }
  return {std::nullopt, message};
}

}  // namespace tessel
