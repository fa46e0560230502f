/*
 * Turns the raw fields and addresses a disassembly meets into names. For an object file section,
 * TRelocationNames indexes the file's symbols by place and asks TRelocationPatches which
 * relocation patches a field, so the field reads as its symbol plus addend; LabelsBySection
 * supplies the labels. For an image section, TImageNames records the image base and the mapped
 * sections, and uses TCellNames to walk the import table and record each address table cell and
 * table part, so an address reads as an import or as section+offset. TPlacedSymbolNames adds an
 * object's labels and relocations, shifted to where TObjectPlacement found its sections. The two
 * Disassembly functions build a TDisassembly over a section's bytes with the matching names.
 */
#include "OperandNames.h"

#include <algorithm>

#include "model/coff/COFFStructure.h"
#include "model/coff/ObjectPlacement.h"
#include "model/image/ImageMemory.h"
#include "model/image/ImportTable.h"
#include "model/image/PEImage.h"
#include "model/text/Cp1251.h"

namespace tessel {

namespace {

constexpr const char* kUninitializedSection =
    "У секции нет байтов в файле: это неинициализированные данные, дизассемблировать нечего";
constexpr std::uint8_t kStaticClass = 3;  // IMAGE_SYM_CLASS_STATIC
// A name of an import longer than this is cut: nobody reads on.
constexpr std::uint64_t kLongestName = 256;

// Sign-extends the field by its width: a one-byte field holding 0xFC gives -4 and a two-byte
// 0xFFF8 gives -8, while any other size takes all 32 bits.
std::int32_t SignedValue(std::uint32_t value, int size) {
  if (size == 1) return static_cast<std::int8_t>(value);
  if (size == 2) return static_cast<std::int16_t>(value);
  return static_cast<std::int32_t>(value);
}

// A zero addend leaves the name bare and a positive one gets '+'. A negative one gets no '+', so
// its sign is whatever SignedAsmNumber writes.
std::string WithAddend(const std::string& name, std::int32_t addend) {
  if (addend == 0) return name;
  return name + (addend < 0 ? "" : "+") + SignedAsmNumber(addend);
}

std::string NameOf(const TCOFFView& file, const IMAGE_SYMBOL& symbol) { return TrimmedRight(SymbolName(file, symbol)); }

// Each symbol record with its index, auxiliary records skipped. Every
// record read lies inside the file, so a forged count costs no more than the file's size.
template <class Visit>
void ForEachSymbol(const TCOFFView& file, Visit visit) {
  const std::uint32_t count = file.FileHeader().NumberOfSymbols;
  for (std::uint32_t i = 0; i < count;) {
    const auto symbol = file.GetSymbol(i);
    if (!symbol) break;
    visit(i, *symbol);
    // The auxiliary count steps over that many records: a symbol at index 4 with one auxiliary
    // record sends the next visit to 6.
    i += 1 + std::uint32_t{symbol->NumberOfAuxSymbols};
  }
}

// What a relocation's field receives, where it is not the address of its
// symbol: "rva" for DIR32NB, the type's name otherwise.
std::string PatchKind(std::uint16_t type) {
  constexpr std::uint16_t kDir16 = 0x0001, kRel16 = 0x0002, kDir32 = 0x0006, kDir32NB = 0x0007, kRel32 = 0x0014;
  // Plain address and relative fields get no kind, so FieldName shows only the target.
  if (type == kDir16 || type == kRel16 || type == kDir32 || type == kRel32) return "";
  if (type == kDir32NB) return "rva";
  std::string kind = PatchTypeName(type);
  // Only the Latin letters of a type's name: the bytes of "типа" are left alone.
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return kind;
}

// A line of a hint per part of the bytes [offset, offset + size), each
// part once: partAt tells what holds a byte, empty for nothing.
template <class PartAt>
void AddHintLines(std::string& hint, std::uint64_t offset, std::uint64_t size, PartAt partAt) {
  std::string last;
  for (std::uint64_t at = offset; at < offset + size; ++at) {
    std::string part = partAt(at);
    if (part.empty() || part == last) continue;
    hint += (hint.empty() ? "" : "\n") + part;
    last = std::move(part);
  }
}

// Names each address table cell "library!function", from the walk of the
// import table as far as it goes: a name outside the sections is "?", one
// without its zero is cut at its section's end. Tells each part of the
// table the walk passes (a descriptor, a lookup entry, a cell) as a hint.
class TCellNames : public TImportTableWalk {
 public:
  TCellNames(const TPE& image, const TImageMemory& memory, std::map<std::uint64_t, std::string>& imports,
             std::map<std::uint64_t, TImportTablePart>& parts)
      : TImportTableWalk(image, memory), imports_(imports), parts_(parts) {}

 private:
  void Library(int, std::uint64_t at, const IMAGE_IMPORT_DESCRIPTOR& d) override {
    library_ = Shown(Text(d.Name));
    const std::uint32_t lookup = d.OriginalFirstThunk, cells = d.FirstThunk;
    // A lookup table that is the address table itself is not recorded as a separate table: lookup_
    // stays 0 and Function adds no lookup entries.
    lookup_ = lookup != cells ? lookup : 0;
    // emplace keeps the first part stored at an RVA, so a later part at the same RVA does not
    // overwrite it.
    parts_.emplace(at, TImportTablePart{sizeof(IMAGE_IMPORT_DESCRIPTOR), "Импорт " + library_ + ": дескриптор"});
  }

  // A name is read as far as memory goes, also when its hint lies in the section before.
  void Function(const TImportEntry& entry) override {
    const std::string function =
        entry.ByOrdinal() ? "#" + std::to_string(entry.Ordinal()) : Shown(Text(std::uint64_t{entry.value} + 2));
    const std::string name = library_ + "!" + function;
    imports_.emplace(entry.cellRva, name);
    parts_.emplace(entry.cellRva, TImportTablePart{4, "Импорт " + name + ": ячейка таблицы адресов"});
    // Lookup entries are 4 bytes each, so entry 3 lies at lookup_ + 12.
    if (lookup_ != 0) parts_.emplace(lookup_ + 4 * entry.index, TImportTablePart{4, "Импорт " + name + ": таблица поиска"});
  }

  std::string Shown(const TImportText& text) const {
    // A text outside every section shows as '?'. Any other text is cut to kLongestName bytes and
    // converted from CP1251.
    return text.section ? Cp1251ToUtf8(Bytes(text, kLongestName)) : "?";
  }

  std::map<std::uint64_t, std::string>& imports_;
  std::map<std::uint64_t, TImportTablePart>& parts_;
  std::string library_;
  std::uint64_t lookup_ = 0;  // the library's lookup table, when apart from its address table
};

// The symbols defined in each section, by the section's number.
std::map<int, std::vector<TLabel>> LabelsBySection(const TCOFFView& file) {
  std::map<int, std::vector<TLabel>> labels;
  ForEachSymbol(file, [&](std::uint32_t, const IMAGE_SYMBOL& symbol) {
    // Keyed by the 1-based section number; undefined, absolute and debug symbols (numbers of 0 or
    // less) are skipped. The flag is set on every label except a section's own symbol.
    if (symbol.SectionNumber > 0)
      labels[symbol.SectionNumber].push_back({symbol.Value, NameOf(file, symbol), !IsSectionSymbol(file, symbol)});
  });
  return labels;
}

}  // namespace

TRelocationNames::TRelocationNames(const TCOFFView& file, int section)
    : file_(file), section_(section), patches_(file, section) {
  ForEachSymbol(file, [&](std::uint32_t, const IMAGE_SYMBOL& symbol) {
    // emplace keeps the first name at each (section, value) pair, and TargetWithAddend looks names
    // up there.
    if (symbol.SectionNumber > 0 && !IsSectionSymbol(file, symbol))
      places_.emplace(std::pair<int, std::uint32_t>(symbol.SectionNumber, symbol.Value), NameOf(file, symbol));
  });
}

std::optional<TFieldName> TRelocationNames::FieldName(std::uint64_t offset, int size, std::uint32_t value) const {
  const TRelocationPatch* patch = patches_.At(offset);
  // Only a relocation that starts exactly at the field and is exactly as wide names it. One that
  // covers the field partly, or has another width, leaves the field unnamed.
  if (patch == nullptr || patch->offset != offset || patch->length != size) return std::nullopt;
  const std::string target = TargetWithAddend(patch->symbolIndex, SignedValue(value, size));
  const std::string kind = PatchKind(patch->type);
  // The flag is set only when no kind is prefixed.
  return TFieldName{kind.empty() ? target : kind + " " + target, kind.empty()};
}

std::string TRelocationNames::TargetWithAddend(std::uint32_t index, std::int32_t addend) const {
  // An index past the header's symbol count is not read, so the target falls back to TargetName.
  const auto symbol = index < file_.FileHeader().NumberOfSymbols ? file_.GetSymbol(index) : std::nullopt;
  if (symbol && IsSectionSymbol(file_, *symbol)) {
    // For a section's symbol the addend is an offset into that section. A relocation against .data
    // with addend 8 becomes the first symbol defined at .data+8, shown with no addend; if nothing
    // is defined there, it stays patches_' target name followed by +8.
    const auto place = places_.find({symbol->SectionNumber, static_cast<std::uint32_t>(addend)});
    if (place != places_.end()) return place->second;
  }
  return WithAddend(patches_.TargetName(index), addend);
}

// section_ counts from 0 while symbol section numbers count from 1, hence the + 1. A section with
// no symbols gives an empty list.
std::vector<TLabel> TRelocationNames::Labels() const { return LabelsBySection(file_)[section_ + 1]; }

std::vector<TStrayPatch> TRelocationNames::PatchesIn(std::uint64_t begin, std::uint64_t end,
                                                     const std::string& why) const {
  std::vector<TStrayPatch> strays;
  const auto& all = patches_.All();
  // lower_bound relies on All() being ordered by offset. It finds the first patch at or after
  // begin, and the loop takes each patch starting before end, each tagged with why.
  auto patch = std::lower_bound(all.begin(), all.end(), begin,
                                [](const TRelocationPatch& p, std::uint64_t at) { return p.offset < at; });
  for (; patch != all.end() && patch->offset < end; ++patch)
    strays.push_back({patch->offset, patches_.Describe(*patch) + " — " + why});
  return strays;
}

std::string TRelocationNames::PatchHint(std::uint64_t offset, std::uint64_t size) const {
  std::string hint;
  // Each byte asks for the patch that covers it, and AddHintLines drops repeats, so a 4-byte patch
  // yields one line.
  AddHintLines(hint, offset, size, [this](std::uint64_t at) {
    const TRelocationPatch* patch = patches_.At(at);
    return patch ? patches_.Describe(*patch) : std::string();
  });
  return hint;
}

bool IsSectionSymbol(const TCOFFView& file, const IMAGE_SYMBOL& symbol) {
  if (symbol.StorageClass != kStaticClass || symbol.Value != 0 || symbol.NumberOfAuxSymbols == 0 ||
      symbol.SectionNumber <= 0)
    return false;
  const auto header = file.GetSectionHeader(symbol.SectionNumber - 1);
  if (!header) return false;
  // A long section name stands in the string table, as "/offset" in the header.
  const std::string sectionName = TrimmedRight(SectionNameToStr(header->Name));
  // A '/offset' name is accepted without comparing names, since the header does not hold the name
  // itself.
  return sectionName.starts_with('/') || sectionName == NameOf(file, symbol);
}

TSectionCode SectionCode(const TCOFFView& file, int section) {
  const auto header = file.GetSectionHeader(section);
  if (!header) return {};
  const std::uint32_t size = header->SizeOfRawData;
  // An uninitialized-data section, or one that has a size but no file pointer, gives no bytes and
  // kUninitializedSection.
  if ((header->Characteristics & IMAGE_SCN_CNT_UNINITIALIZED_DATA) != 0 || (header->PointerToRawData == 0 && size > 0))
    return {{}, kUninitializedSection};
  const auto bytes = file.GetSectionData(section);
  if (bytes.size() == size) return {bytes, ""};
  // A shorter read means the file ends inside the section. With SizeOfRawData 0x200 and 0x180
  // bytes read, the notice covers offsets 0x180 through 0x1FF.
  return {bytes, "Байты секции с " + AsmNumber(bytes.size()) + " по " + AsmNumber(size - 1) + " лежат за концом файла"};
}

TDisassembly ObjectSectionDisassembly(const TCOFFView& file, int section) {
  TSectionCode code = SectionCode(file, section);
  // Offsets start at 0, and the names keep a reference to file.
  TDisassembly disassembly(code.bytes, 0, std::make_shared<TRelocationNames>(file, section));
  disassembly.SetNotice(std::move(code.missing));
  return disassembly;
}

TImageNames::TImageNames(const TPE& image, std::optional<int> section)
    : imageBase_(image.GetOptionalHeader().ImageBase) {
  if (section) sectionRva_ = image.GetSectionHeader(*section).VirtualAddress;
  for (const TSpan& span : SortedSpans(image, InMemory))
    sections_.push_back({span.begin, span.end, SectionNameShown(image.GetSectionHeader(span.section).Name)});
  // The temporary walker fills imports_ and importParts_ and is then dropped.
  TCellNames(image, TImageMemory(image), imports_, importParts_).Walk();
}

std::string TImageNames::AddressNote(std::uint64_t address, bool mustBeMapped) const {
  // rva wraps around below the image base, so it is used only inside the check that follows.
  const std::uint64_t rva = address - imageBase_;
  if (address >= imageBase_) {
    // An import's cell takes precedence over the section it lies in. With image base 0x400000 and
    // .rdata at RVAs 0x2000 to 0x3000, address 0x402010 gives .rdata+10h when no cell is there.
    if (const auto cell = imports_.find(rva); cell != imports_.end()) return cell->second;
    const auto place = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const TPlace& p) { return p.begin <= rva && rva < p.end; });
    if (place != sections_.end()) return place->name + "+" + AsmNumber(rva - place->begin);
  }
  return mustBeMapped ? kOutsideSections : "";
}

std::string TImageNames::PatchHint(std::uint64_t offset, std::uint64_t size) const {
  std::string hint;
  if (!sectionRva_) return hint;
  AddHintLines(hint, *sectionRva_ + offset, size, [this](std::uint64_t rva) {
    // upper_bound followed by one step back finds the last part that starts at or before rva. For
    // example, a 4-byte cell at 0x2040 covers 0x2042, since 0x2042 < 0x2044.
    auto part = importParts_.upper_bound(rva);
    if (part == importParts_.begin()) return std::string();
    --part;
    return rva < part->first + part->second.size ? part->second.text : std::string();
  });
  return hint;
}

TPlacedSymbolNames::TPlacedSymbolNames(const TPE& image, const TCOFFView& object, int section)
    : TImageNames(image, section) {
  TObjectPlacement placement(image, object);
  for (auto& [number, labels] : LabelsBySection(object)) {
    // LabelsBySection numbers sections from 1, while Place numbers them from 0.
    const auto place = placement.Place(number - 1);
    if (!place || place->section != section) continue;
    for (TLabel& label : labels) {
      // A label moves by where its object section lies: a label at 0x10 in a section placed at
      // 0x400 lands at 0x410.
      label.offset += place->offset;
      labels_.push_back(std::move(label));
    }
  }
  for (int s = 0; s < object.SectionHeadersInFile(); ++s) {
    const auto place = placement.Place(s);
    // placed_ keeps each such section's place, raw size and relocations for PatchHint.
    if (place && place->section == section)
      placed_.push_back({place->offset, object.GetSectionHeader(s)->SizeOfRawData, placement.Patches(s)});
  }
}

std::string TPlacedSymbolNames::PatchHint(std::uint64_t offset, std::uint64_t size) const {
  std::string hint;
  AddHintLines(hint, offset, size, [this](std::uint64_t at) {
    for (const TPlacedPatches& placed : placed_) {
      // The first placed section that holds a patch at that byte gives the line.
      if (at < placed.offset || at - placed.offset >= placed.size) continue;
      if (const TRelocationPatch* patch = placed.patches.At(at - placed.offset)) return placed.patches.Describe(*patch);
    }
    return std::string();
  });
  const std::string imports = TImageNames::PatchHint(offset, size);
  // Relocation lines come first, and a newline joins the two parts only when both are present.
  return hint.empty() || imports.empty() ? hint + imports : hint + "\n" + imports;
}

std::shared_ptr<const TOperandNames> ImageSectionNames(const TPE& image, int section, const TCOFFView* object) {
  if (object != nullptr) return std::make_shared<TPlacedSymbolNames>(image, *object, section);
  return std::make_shared<TImageNames>(image, section);
}

TDisassembly ImageSectionDisassembly(const TPE& image, int section, const TCOFFView* object) {
  // The builder keeps its disassembly across edits until told of them.
  auto block = image.SectionBytes(section).ContiguousBlock();
  // The disassembly starts at the section's VA, which is the image base plus the section's RVA.
  return TDisassembly(block.bytes,
                      std::uint64_t{image.GetOptionalHeader().ImageBase} + image.GetSectionHeader(section).VirtualAddress,
                      ImageSectionNames(image, section, object), std::move(block.keeper));
}

}  // namespace tessel
