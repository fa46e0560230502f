// Every relocation of the object's sections that were copied into the
// image, verified as a linker would have resolved it. A section is found
// by its bytes with the relocated fields left out, which must occur in the
// image exactly once; the sections its relocations name are found the same
// way. Then each field must hold its target: DIR32 the target's address,
// DIR32NB its RVA, REL32 its distance from the end of the field, SECTION
// the number of its image section, SECREL its offset in that section,
// where the target of an imported name is its address table cell (__imp_
// names) or a jmp [cell] stub of it (plain names), and a COMMON symbol
// lies where the linker's layout rule puts it. The linker writes what
// this check expects (ExpectedFields).
#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "LoaderCheckParts.h"
#include "model/coff/COFF.h"
#include "model/coff/COFFStructure.h"
#include "model/coff/ObjectPlacement.h"
#include "model/coff/RelocationPatches.h"
#include "model/image/ImageMemory.h"
#include "model/image/PEImage.h"
#include "model/text/Cp1251.h"

namespace tessel {
namespace {

constexpr std::uint16_t kDir32 = 0x0006, kDir32NB = 0x0007, kSection = 0x000A, kSecRel = 0x000B, kRel32 = 0x0014;
constexpr std::uint32_t kMemWrite = IMAGE_SCN_MEM_WRITE;
constexpr std::uint8_t kExternalClass = 2;  // IMAGE_SYM_CLASS_EXTERNAL
constexpr int kFunctionType = 2;           // IMAGE_SYM_DTYPE_FUNCTION, the high nibble of Type
constexpr std::size_t kLongestFunctionList = 400;
constexpr std::int16_t kAbsoluteSymbol = -1;
constexpr std::size_t kRel32Length = 4;
constexpr std::uint8_t kJmpIndirect[] = {0xFF, 0x25};  // jmp [cell]

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string ObjectSectionText(const TCOFFView& object, int s) {
  const auto header = object.GetSectionHeader(s);
  return std::to_string(s) + "-й секции «" + (header ? ObjectSectionName(object, *header) : std::string()) + "»";
}

bool Verified(std::uint16_t type) {
  return type == kDir32 || type == kDir32NB || type == kRel32 || type == kSection || type == kSecRel;
}

// A field's value as little-endian bytes, 2 or 4 of them.
std::uint32_t FieldValue(std::span<const std::uint8_t> bytes, std::size_t length) {
  std::uint32_t value = 0;
  for (std::size_t k = length; k-- > 0;) value = (value << 8) | bytes[k];
  return value;
}


class TRelocationCheck {
 public:
  TRelocationCheck(const TPE& image, const TCOFFView& object, const TImports* imports, TWarnings& warnings)
      : image_(image), object_(object), imports_(imports), warnings_(warnings), placement_(image, object) {}

  void Run() {
    VisitFields();
    TellWrongFields();
    if (unverified_ > 0)
      warnings_.Add("поправки отладочной информации и других типов, кроме DIR32, DIR32NB, REL32, SECTION и SECREL, "
                    "не проверены: " + std::to_string(unverified_));
    if (placement_.Stopped()) return;
    CheckPlacedSections();
    CheckEntryFunction();
  }

  // Whether every absolute field was found written for another ImageBase.
  bool MadeForAnotherBase() const { return madeForAnotherBase_; }

  // Each field the check verifies, with the value a linker writes there.
  TExpectedFields Fields() && {
    fields_.emplace();
    VisitFields();
    return std::move(*fields_);
  }

 private:
  void VisitFields() {
    const int sections = object_.SectionHeadersInFile();
    for (int s = 0; s < sections && !warnings_.Full() && !placement_.Stopped(); ++s) {
      const TRelocationPatches& patches = placement_.Patches(s);
      if (patches.All().empty()) continue;
      const auto placement = Locate(s, false);
      if (!placement) continue;  // not copied, or its own line said where it is found
      const auto bytes = object_.GetSectionData(s);  // read once: a section may hold thousands of fields
      for (const TRelocationPatch& patch : patches.All()) CheckField(s, bytes, *placement, patch);
    }
    if (placement_.Stopped())
      warnings_.Add("поиск секций объектного файла в образе остановлен: их байты совпадают с байтами образа в "
                    "слишком многих местах");
  }

  std::string SectionText(int s) const { return ObjectSectionText(object_, s); }

  std::uint64_t Rva(const TPlacement& p) const {
    return std::uint64_t{image_.GetSectionHeader(p.section).VirtualAddress} + p.offset;
  }
  std::uint64_t ImageBase() const { return image_.GetOptionalHeader().ImageBase; }

  // Where the object's section s lies in the image, once looked for; a
  // line when its bytes occur more than once, or, for the target of a
  // relocation (target), nowhere.
  std::optional<TPlacement> Locate(int s, bool target) {
    if (const auto found = placement_.Place(s)) return found;
    const std::vector<TPlacement>& places = placement_.Places(s);
    if (placement_.Stopped() || told_[s]) return std::nullopt;
    if (places.size() > 1) {
      told_[s] = true;
      warnings_.Add("байты " + SectionText(s) + " объектного файла найдены в образе больше одного раза: по RVA " +
                    Hex32(Rva(places[0])) + " и " + Hex32(Rva(places[1])),
                    Rva(places[0]));
    } else if (target) {
      told_[s] = true;
      warnings_.Add("байты " + SectionText(s) + " объектного файла, на которую ссылаются поправки, в образе не найдены");
    }
    return std::nullopt;
  }

  void CheckField(int s, std::span<const std::uint8_t> bytes, const TPlacement& placement, const TRelocationPatch& patch) {
    if (!Verified(patch.type)) {
      ++unverified_;
      if (fields_) fields_->unknownKinds.push_back({s, patch});
      return;
    }
    if (std::uint64_t{patch.offset} + patch.length > bytes.size()) return;
    const auto symbol = object_.GetSymbol(patch.symbolIndex);
    if (!symbol) return;
    // Names are made only for the lines that need them: a linked program has hundreds of thousands of fields.
    if (!Targets(*symbol, s, placement, patch) || targets_.empty()) return;
    const std::uint32_t addend = FieldValue(bytes.subspan(patch.offset), patch.length);
    std::vector<std::uint32_t>& values = values_;
    values.clear();
    for (const std::uint64_t target : targets_)
      if (const auto value = Expected(patch, placement, target, addend)) values.push_back(*value);
    if (values.empty()) return;
    const std::uint32_t written = Written(placement, patch.offset, patch.length);
    if (fields_) {
      fields_->fields.push_back({s, placement, patch, values.front(), written});
      return;
    }
    const bool right = std::find(values.begin(), values.end(), written) != values.end();
    if (patch.type == kDir32) ++absoluteFields_;
    if (right) return;
    const std::uint32_t wanted = values.front();
    const auto shift = static_cast<std::uint32_t>(written - wanted);
    if (wrong_.empty()) commonShift_ = patch.type == kDir32 ? std::optional(shift) : std::nullopt;
    else if (commonShift_ != shift || patch.type != kDir32) commonShift_.reset();
    if (wrong_.size() <= kMaxLoaderWarnings)
      wrong_.push_back({FieldText(s, placement, patch) + ": ожидается " + Hex32(wanted) + ", записано " + Hex32(written),
                        static_cast<std::uint32_t>(Rva(placement) + patch.offset), std::nullopt});
  }

  // The field as the lines name it, with where the learner finds it,
  // whatever offset the object section was placed at.
  std::string FieldText(int s, const TPlacement& placement, const TRelocationPatch& patch) const {
    return RelocationFieldText(object_, s, patch) + WhereInImage(placement, patch.offset, patch.length);
  }

  // ", в образе RVA …, в файле со смещения …".
  std::string WhereInImage(const TPlacement& placement, std::uint64_t offset, std::size_t length) const {
    const IMAGE_SECTION_HEADER& h = image_.GetSectionHeader(placement.section);
    const std::uint64_t inSection = placement.offset + offset;
    const std::string rva = ", в образе RVA " + Hex32(h.VirtualAddress + inSection);
    if (inSection + length > h.SizeOfRawData) return rva + ", в файле не хранится";
    return rva + ", в файле со смещения " + Hex32(h.PointerToRawData + inSection);
  }

  // Every absolute field off by one amount is one mistake: ImageBase
  // changed after the fields were written. Otherwise a line for each.
  void TellWrongFields() {
    if (commonShift_ && *commonShift_ != 0 && wrong_.size() == absoluteFields_ && absoluteFields_ > 1) {
      madeForAnotherBase_ = true;
      warnings_.Add("абсолютные адреса всех поправок DIR32 (" + std::to_string(absoluteFields_) + ") записаны для ImageBase " +
                    Hex32(static_cast<std::uint32_t>(ImageBase() + *commonShift_)) + ", а ImageBase образа " + Hex32(ImageBase()) +
                    ": верните прежний ImageBase или перепишите адреса",
                    wrong_.front().rva);
      return;
    }
    for (const TLoadWarning& line : wrong_) warnings_.Add(line.text, line.rva);
  }

  // Where each object section that was found lies: whole inside the
  // memory of its image section, which grants no right none of them asks for.
  void CheckPlacedSections() {
    std::map<int, std::pair<std::uint32_t, std::string>> held;  // image section -> the rights and names of what it holds
    for (int s = 0; s < object_.SectionHeadersInFile() && !warnings_.Full(); ++s) {
      const auto header = object_.GetSectionHeader(s);
      if (!header || header->SizeOfRawData == 0) continue;
      const auto placement = placement_.Place(s);
      if (!placement) continue;
      const IMAGE_SECTION_HEADER& h = image_.GetSectionHeader(placement->section);
      const std::uint64_t room = MemorySize(h);
      if (placement->offset + header->SizeOfRawData > room)
        warnings_.Add("размер " + SectionText(s) + " объектного файла " + Hex32(header->SizeOfRawData) +
                      (placement->offset != 0 ? " (со смещения " + Hex32(placement->offset) + ")" : std::string()) +
                      " не помещается в " + SectionNumberAndName(image_, placement->section) + " с виртуальным размером " +
                      Hex32(room),
                      Rva(*placement));
      auto& [rights, names] = held[placement->section];
      rights |= header->Characteristics;
      names += (names.empty() ? "" : ", ") + ObjectSectionName(object_, *header);
    }
    for (const auto& [i, what] : held) {
      const std::uint32_t granted = image_.GetSectionHeader(i).Characteristics;
      for (const auto& [flag, right] : {std::pair{kMemWrite, "писать"}, std::pair{IMAGE_SCN_MEM_EXECUTE, "исполнять код"}})
        if ((granted & flag) != 0 && (what.first & flag) == 0)
          warnings_.Add("в " + SectionNumberAndName(image_, i) + " разрешено " + right + " (флаг " + Hex32(flag) +
                        "), хотя ни одна из лежащих в ней секций объектного файла (" + what.second + ") этого не требует",
                        image_.GetSectionHeader(i).VirtualAddress);
    }
  }

  // A program starts at one of the object's external functions; an entry
  // elsewhere (a static helper, the middle of code) runs the wrong code.
  void CheckEntryFunction() {
    const std::uint32_t entry = image_.GetOptionalHeader().AddressOfEntryPoint;
    if (!InSomeSection(entry)) return;  // the layout's own line says so
    std::string functions;
    const std::uint32_t count = object_.FileHeader().NumberOfSymbols;
    for (std::uint32_t k = 0; k < count; ++k) {
      const auto symbol = object_.GetSymbol(k);
      if (!symbol) break;
      k += symbol->NumberOfAuxSymbols;
      if (symbol->StorageClass != kExternalClass || symbol->SectionNumber <= 0) continue;
      const auto header = object_.GetSectionHeader(symbol->SectionNumber - 1);
      const bool function = (symbol->Type >> 4) == kFunctionType || (header && (header->Characteristics & IMAGE_SCN_CNT_CODE) != 0);
      if (!function) continue;
      const auto placement = placement_.Place(symbol->SectionNumber - 1);
      if (!placement) continue;
      const std::uint64_t rva = Rva(*placement) + symbol->Value;
      if (rva == entry) return;
      if (functions.size() < kLongestFunctionList)
        functions += (functions.empty() ? "" : ", ") + TrimmedRight(SymbolName(object_, *symbol)) + " по RVA " + Hex32(rva);
    }
    if (!functions.empty())
      warnings_.Add("точка входа RVA " + Hex32(entry) + " не указывает ни на одну внешнюю функцию объектного файла: " +
                    functions,
                    entry);
  }

  bool InSomeSection(std::uint64_t rva) const { return SectionAt(rva).has_value(); }

  // What a linker writes into the field for target (a VA); none for a
  // SECTION or SECREL whose target lies in no image section.
  std::optional<std::uint32_t> Expected(const TRelocationPatch& patch, const TPlacement& placement, std::uint64_t target,
                                        std::uint32_t addend) const {
    const std::uint64_t value = target + addend;
    if (patch.type == kDir32) return static_cast<std::uint32_t>(value);
    if (patch.type == kDir32NB) return static_cast<std::uint32_t>(value - ImageBase());
    if (patch.type == kRel32)
      return static_cast<std::uint32_t>(value - (ImageBase() + Rva(placement) + patch.offset + kRel32Length));
    const auto section = SectionAt(target - ImageBase());
    if (!section) return std::nullopt;
    if (patch.type == kSection) return static_cast<std::uint16_t>(addend + *section + 1);
    return static_cast<std::uint32_t>(value - ImageBase() - image_.GetSectionHeader(*section).VirtualAddress);
  }

  std::optional<int> SectionAt(std::uint64_t rva) const {
    for (int i = 0; i < image_.SectionCount(); ++i) {
      const IMAGE_SECTION_HEADER& h = image_.GetSectionHeader(i);
      if (rva >= h.VirtualAddress && rva < h.VirtualAddress + MemorySize(h)) return i;
    }
    return std::nullopt;
  }

  // The field's value in the image; the memory past a section's raw data is zeros.
  std::uint32_t Written(const TPlacement& placement, std::uint64_t offset, std::size_t length) const {
    const auto data = image_.GetSectionData(placement.section);
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t k = 0; k < length; ++k) {
      const std::uint64_t at = placement.offset + offset + k;
      bytes[k] = at < data.size() ? data[static_cast<std::size_t>(at)] : 0;
    }
    return FieldValue(bytes, length);
  }

  // The addresses the symbol may stand for; none when they cannot be known
  // here (a line has said why, or the symbol is of a kind no linker resolves
  // to an address of the image). They go into targets_, whose buffer
  // serves every field, so that a field's check allocates only for imports.
  bool Targets(const IMAGE_SYMBOL& symbol, int s, const TPlacement& placement, const TRelocationPatch& patch) {
    targets_.clear();
    const std::int16_t number = symbol.SectionNumber;
    if (number == kAbsoluteSymbol) return Target(symbol.Value);
    if (number > 0) {
      const auto placement = Locate(number - 1, true);
      return placement && Target(ImageBase() + Rva(*placement) + symbol.Value);
    }
    if (number == 0 && symbol.Value != 0) {
      // none when the image has no section of the layout's uninitialized data
      const auto common = placement_.CommonPlace(patch.symbolIndex);
      return common && Target(ImageBase() + Rva(*common));
    }
    if (number != 0) return false;  // a debugging symbol
    const std::string name = TrimmedRight(SymbolName(object_, symbol));
    const TLoadWarning field{FieldText(s, placement, patch), static_cast<std::uint32_t>(Rva(placement) + patch.offset),
                             std::nullopt};
    const bool cell = name.starts_with(kImportCellPrefix);
    const std::string function = Undecorated(cell ? name.substr(kImportCellPrefix.size()) : name);
    if (imports_ == nullptr) return false;  // the import table's own line tells why
    const auto cells = CellsOf(Utf8ToCp1251(function));
    if (cells.empty()) {
      warnings_.Add(field.text + ": функцию " + function + " не импортирует ни одна ячейка таблицы адресов", field.rva);
      return false;
    }
    if (cell) {
      targets_ = cells;
      return true;
    }
    for (const std::uint64_t c : cells) {
      const auto of = Stubs().find(c);
      if (of != Stubs().end()) targets_.insert(targets_.end(), of->second.begin(), of->second.end());
    }
    if (targets_.empty())
      warnings_.Add(field.text + ": в образе нет переходника jmp [ячейка] к импортированной функции " + function, field.rva);
    return true;
  }

  bool Target(std::uint64_t address) {
    targets_.push_back(address);
    return true;
  }

  // The VAs of the address table cells that import function; when none
  // does, those of the imported name it is a slip of the keyboard for,
  // whose own line the import check gives.
  std::vector<std::uint64_t> CellsOf(const std::string& function) const {
    std::vector<std::string> names;
    for (const auto& library : *imports_)
      for (const auto& f : library.functions) names.push_back(f.name);
    const bool imported = std::find(names.begin(), names.end(), function) != names.end();
    const std::string wanted = imported ? function : NearestName(function, names).value_or(std::string());
    std::vector<std::uint64_t> cells;
    if (wanted.empty()) return cells;
    for (const auto& library : *imports_)
      for (const auto& f : library.functions)
        if (f.name == wanted) cells.push_back(ImageBase() + f.cellRva);
    return cells;
  }

  // jmp [cell] instructions of the executable sections, by the cell's VA.
  const std::map<std::uint64_t, std::vector<std::uint64_t>>& Stubs() {
    if (stubs_) return *stubs_;
    stubs_.emplace();
    for (int i = 0; i < image_.SectionCount(); ++i) {
      const IMAGE_SECTION_HEADER& h = image_.GetSectionHeader(i);
      if ((h.Characteristics & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE)) == 0) continue;
      const auto data = image_.GetSectionData(i);
      for (auto at = std::search(data.begin(), data.end(), std::begin(kJmpIndirect), std::end(kJmpIndirect));
           at != data.end() && data.end() - at >= 6;
           at = std::search(at + 1, data.end(), std::begin(kJmpIndirect), std::end(kJmpIndirect))) {
        const std::uint64_t cell = RecordFrom<le32>(std::span(at + 2, data.end()));
        (*stubs_)[cell].push_back(ImageBase() + h.VirtualAddress + static_cast<std::uint64_t>(at - data.begin()));
      }
    }
    return *stubs_;
  }

  const TPE& image_;
  const TCOFFView& object_;
  const TImports* imports_;  // none: the import table is broken
  TWarnings& warnings_;
  TObjectPlacement placement_;
  std::map<int, bool> told_;
  std::vector<std::uint64_t> targets_;  // of the field being checked
  std::vector<std::uint32_t> values_;   // that field's expected values, one a target
  std::optional<std::map<std::uint64_t, std::vector<std::uint64_t>>> stubs_;
  std::uint64_t unverified_ = 0;
  std::optional<TExpectedFields> fields_;  // gathered instead of verified
  std::vector<TLoadWarning> wrong_;  // a line for each field that holds what no linker wrote, without the prefix
  std::optional<std::uint32_t> commonShift_;  // how far every wrong field so far is off, if all are DIR32 and equally off
  std::uint64_t absoluteFields_ = 0;  // the DIR32 fields verified
  bool madeForAnotherBase_ = false;
};

}  // namespace

std::string Undecorated(std::string name) {
  if (!name.empty() && name[0] == '_') name.erase(0, 1);
  const auto at = name.rfind('@');
  if (at != std::string::npos && at + 1 < name.size() &&
      std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at) + 1, name.end(), IsDigit))
    name.erase(at);
  return name;
}

std::string RelocationFieldText(const TCOFFView& object, int section, const TRelocationPatch& patch) {
  const auto symbol = object.GetSymbol(patch.symbolIndex);
  return "поправка " + PatchTypeName(patch.type) + " в " + ObjectSectionText(object, section) + " по смещению " +
         Hex32(patch.offset) + " (символ " + (symbol ? TrimmedRight(SymbolName(object, *symbol)) : std::string()) + ")";
}

TExpectedFields ExpectedFields(const TPE& image, const TCOFFView& object, const TImports* imports, TWarnings& warnings) {
  return TRelocationCheck(image, object, imports, warnings).Fields();
}

bool CheckAgainstObject(const TPE& image, const TCOFFView& object, const TImports* imports, TWarnings& warnings) {
  TRelocationCheck check(image, object, imports, warnings);
  check.Run();
  return check.MadeForAnotherBase();
}

}  // namespace tessel
