/*
 * Gives disassembled operands readable names. TRelocationNames names an object file's fields from
 * the relocation patches that cover them. TImageNames names an image's addresses: its constructor
 * collects each mapped section's span and name, then runs TImportReader to fill a map from
 * import-cell RVA to "library!function". AddressNote then checks that map before the section
 * spans.
 */
#include "OperandNames.h"

#include <algorithm>

#include "Cp1251.h"
#include "ImageMemory.h"
#include "PEImage.h"

namespace tessel {

namespace {

// A static symbol whose Value is 0 counts as a section symbol. Its name is always shown with an
// explicit addend, even +0.
constexpr std::uint8_t kStaticClass = 3;  // IMAGE_SYM_CLASS_STATIC
// A name of an import longer than this is cut: nobody reads on.
constexpr std::uint64_t kLongestName = 256;

// Sign-extends the field's low size bytes: 0xFF with size 1 gives -1. Any size other than 1 or 2
// is taken as 4 bytes.
std::int32_t SignedValue(std::uint32_t value, int size) {
  if (size == 1) return static_cast<std::int8_t>(value);
  if (size == 2) return static_cast<std::int16_t>(value);
  return static_cast<std::int32_t>(value);
}

std::string WithAddend(const std::string& name, std::int32_t addend) {
  // Negation is done in 64 bits, so -2147483648 does not overflow. An addend of -8 gives name-8,
  // and 8 gives name+8.
  const auto magnitude = static_cast<std::uint32_t>(addend < 0 ? -static_cast<std::int64_t>(addend) : addend);
  return name + (addend < 0 ? "-" : "+") + AsmNumber(magnitude);
}

// Reads the import table: each descriptor's library and, cell by cell, its
// functions. The tables may point into each other, so the bytes looked at
// are counted against a budget of a few times the image's bytes.
class TImportReader {
 public:
  TImportReader(const TPE& image, std::map<std::uint64_t, std::string>& imports)
      : image_(image), memory_(image), imports_(imports) {
    // The budget is the 4096 it starts with plus four times the total bytes of section data.
    for (int i = 0; i < image.SectionCount(); ++i) budget_ += 4 * image.GetSectionData(i).size();
  }

  void Run() {
    const std::uint64_t start = image_.GetOptionalHeader().DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    const auto section = memory_.SectionOf(start);
    // A zero import RVA, or one that lies in no section, leaves the map empty.
    if (start == 0 || !section) return;
    // Descriptors are read only while one fits inside the section that holds the table's start.
    for (std::uint64_t at = start; at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= memory_.End(*section);
         at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
      if (!Spend(sizeof(IMAGE_IMPORT_DESCRIPTOR))) return;
      IMAGE_IMPORT_DESCRIPTOR d;
      memory_.Read(*section, at, BytesOf(d));
      if (d.Name == 0 || d.FirstThunk == 0) return;  // where the loader stops too
      // When OriginalFirstThunk is zero, the FirstThunk cells are read as the lookup table. The
      // map's keys are always FirstThunk cell RVAs.
      ReadFunctions(Text(d.Name), d.OriginalFirstThunk != 0 ? d.OriginalFirstThunk : d.FirstThunk, d.FirstThunk);
    }
  }

 private:
  bool Spend(std::uint64_t bytes) {
    // Once the budget is exhausted it stays at zero and every later Spend fails. A charge equal to
    // what remains also ends reading, because the budget must stay above zero.
    if (bytes > budget_) budget_ = 0;
    else budget_ -= bytes;
    return budget_ > 0;
  }

  void ReadFunctions(const std::string& library, std::uint64_t lookup, std::uint64_t cells) {
    const auto section = memory_.SectionOf(lookup);
    if (!section) return;
    // Entries are 32-bit. With the ordinal flag set, the name is "#" and the low 16 bits.
    // Otherwise the entry is the RVA of a 2-byte hint, and the name follows it.
    for (std::uint64_t i = 0; lookup + 4 * i + 4 <= memory_.End(*section) && Spend(4); ++i) {
      const std::uint32_t entry = memory_.Dword(*section, lookup + 4 * i);
      if (entry == 0) return;
      const std::string function = (entry & IMAGE_ORDINAL_FLAG32) != 0 ? "#" + std::to_string(entry & 0xFFFF)
                                                                       : Text(std::uint64_t{entry} + 2);
      // emplace keeps the first name given to a cell when two descriptors share cells.
      imports_.emplace(cells + 4 * i, library + "!" + function);
    }
  }

  // The zero-terminated text at rva, cut at the section's end and at kLongestName.
  std::string Text(std::uint64_t rva) {
    const auto section = memory_.SectionOf(rva);
    if (!section) return "?";
    std::uint64_t scanned = 0;
    // Every byte scanned is charged, even when no terminator is found. In that case the text runs
    // to the section's end, capped at kLongestName.
    const auto length = memory_.TextLength(*section, rva, scanned);
    Spend(scanned);
    std::vector<std::uint8_t> bytes(std::min(length.value_or(memory_.End(*section) - rva), kLongestName));
    memory_.Read(*section, rva, bytes);
    return Cp1251ToUtf8(bytes);
  }

  const TPE& image_;
  const TImageMemory memory_;
  std::map<std::uint64_t, std::string>& imports_;
  std::uint64_t budget_ = 4096;
};

}  // namespace

std::optional<std::string> TRelocationNames::FieldName(std::uint64_t offset, int size, std::uint32_t value) const {
  const TRelocationPatch* patch = patches_.At(offset);
  // Only a patch that starts exactly at offset and has the field's length names it. A field partly
  // covered by a patch stays unnamed.
  if (patch == nullptr || patch->offset != offset || patch->length != size) return std::nullopt;
  const std::string name = patches_.TargetName(patch->symbolIndex);
  const std::int32_t addend = SignedValue(value, size);
  if (addend == 0 && !IsSectionSymbol(patch->symbolIndex)) return name;
  return WithAddend(name, addend);
}

bool TRelocationNames::IsSectionSymbol(std::uint32_t index) const {
  if (index >= file_.FileHeader().NumberOfSymbols) return false;
  const auto symbol = file_.GetSymbol(index);
  return symbol && symbol->StorageClass == kStaticClass && symbol->Value == 0;
}

std::string TRelocationNames::PatchHint(std::uint64_t offset, std::uint64_t size) const {
  std::string hint;
  const TRelocationPatch* last = nullptr;
  // A patch covering several consecutive bytes is described only once, because it is compared with
  // the last one added. The descriptions are joined by newlines.
  for (std::uint64_t at = offset; at < offset + size; ++at) {
    const TRelocationPatch* patch = patches_.At(at);
    if (patch == nullptr || patch == last) continue;
    hint += (hint.empty() ? "" : "\n") + patches_.Describe(*patch);
    last = patch;
  }
  return hint;
}

std::vector<std::uint64_t> SymbolOffsets(const TCOFFView& file, int section) {
  std::vector<std::uint64_t> offsets;
  const std::uint32_t count = file.FileHeader().NumberOfSymbols;
  // Every record read lies inside the file, so a forged count costs no more than the file's size.
  for (std::uint32_t i = 0; i < count;) {
    const auto symbol = file.GetSymbol(i);
    if (!symbol) break;
    // section counts from 0, while SectionNumber counts from 1.
    if (symbol->SectionNumber == section + 1) offsets.push_back(symbol->Value);
    // The auxiliary records that follow a symbol are skipped, so only primary records are
    // examined.
    i += 1 + std::uint32_t{symbol->NumberOfAuxSymbols};
  }
  return offsets;
}

TImageNames::TImageNames(const TPE& image) : imageBase_(image.GetOptionalHeader().ImageBase) {
  for (const TSpan& span : SortedSpans(image, InMemory))
    sections_.push_back({span.begin, span.end, TrimmedRight(SectionNameToStr(image.GetSectionHeader(span.section).Name))});
  TImportReader(image, imports_).Run();
}

std::string TImageNames::AddressNote(std::uint64_t address, bool mustBeMapped) const {
  // The subtraction may wrap around, but rva is used only when address is at least the image base.
  const std::uint64_t rva = address - imageBase_;
  if (address >= imageBase_) {
    // An import cell's name takes precedence over the section form. For example, rva 0x1234 inside
    // a ".text" beginning at 0x1000 gives ".text+" followed by AsmNumber(0x234).
    if (const auto cell = imports_.find(rva); cell != imports_.end()) return cell->second;
    const auto place = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const TPlace& p) { return p.begin <= rva && rva < p.end; });
    if (place != sections_.end()) return place->name + "+" + AsmNumber(static_cast<std::uint32_t>(rva - place->begin));
  }
  return mustBeMapped ? kOutsideSections : "";
}

}  // namespace tessel
