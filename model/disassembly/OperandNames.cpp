#include "OperandNames.h"

#include <algorithm>

#include "model/image/ImageMemory.h"
#include "model/image/ImportTable.h"
#include "model/image/PEImage.h"
#include "model/text/Cp1251.h"

namespace tessel {

namespace {

constexpr std::uint8_t kStaticClass = 3;  // IMAGE_SYM_CLASS_STATIC
// A name of an import longer than this is cut: nobody reads on.
constexpr std::uint64_t kLongestName = 256;

std::int32_t SignedValue(std::uint32_t value, int size) {
  if (size == 1) return static_cast<std::int8_t>(value);
  if (size == 2) return static_cast<std::int16_t>(value);
  return static_cast<std::int32_t>(value);
}

std::string WithAddend(const std::string& name, std::int32_t addend) {
  const auto magnitude = static_cast<std::uint32_t>(addend < 0 ? -static_cast<std::int64_t>(addend) : addend);
  return name + (addend < 0 ? "-" : "+") + AsmNumber(magnitude);
}

// Names each address table cell "library!function", from the walk of the
// import table as far as it goes: a name outside the sections is "?", one
// without its zero is cut at its section's end.
class TCellNames : public TImportTableWalk {
 public:
  TCellNames(const TPE& image, const TImageMemory& memory, std::map<std::uint64_t, std::string>& imports)
      : TImportTableWalk(image, memory), imports_(imports) {}

 private:
  void Library(int, std::uint64_t, const IMAGE_IMPORT_DESCRIPTOR& d) override { library_ = Shown(Text(d.Name)); }

  // A name is read as far as memory goes, also when its hint lies in the section before.
  void Function(const TImportEntry& entry) override {
    const std::string function =
        entry.ByOrdinal() ? "#" + std::to_string(entry.Ordinal()) : Shown(Text(std::uint64_t{entry.value} + 2));
    imports_.emplace(entry.cellRva, library_ + "!" + function);
  }

  std::string Shown(const TImportText& text) const {
    return text.section ? Cp1251ToUtf8(Bytes(text, kLongestName)) : "?";
  }

  std::map<std::uint64_t, std::string>& imports_;
  std::string library_;
};

}  // namespace

std::optional<std::string> TRelocationNames::FieldName(std::uint64_t offset, int size, std::uint32_t value) const {
  const TRelocationPatch* patch = patches_.At(offset);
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
    if (symbol->SectionNumber == section + 1) offsets.push_back(symbol->Value);
    i += 1 + std::uint32_t{symbol->NumberOfAuxSymbols};
  }
  return offsets;
}

TImageNames::TImageNames(const TPE& image) : imageBase_(image.GetOptionalHeader().ImageBase) {
  for (const TSpan& span : SortedSpans(image, InMemory))
    sections_.push_back({span.begin, span.end, TrimmedRight(SectionNameToStr(image.GetSectionHeader(span.section).Name))});
  TCellNames(image, TImageMemory(image), imports_).Walk();
}

std::string TImageNames::AddressNote(std::uint64_t address, bool mustBeMapped) const {
  const std::uint64_t rva = address - imageBase_;
  if (address >= imageBase_) {
    if (const auto cell = imports_.find(rva); cell != imports_.end()) return cell->second;
    const auto place = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const TPlace& p) { return p.begin <= rva && rva < p.end; });
    if (place != sections_.end()) return place->name + "+" + AsmNumber(static_cast<std::uint32_t>(rva - place->begin));
  }
  return mustBeMapped ? kOutsideSections : "";
}

}  // namespace tessel
