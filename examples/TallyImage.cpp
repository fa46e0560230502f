#include "TallyImage.h"

#include <array>
#include <string_view>

#include "TutorialTyping.h"
#include "model/coff/RelocationPatches.h"

namespace tessel::examples {
namespace {

// tally.obj's sections as gcc leaves them, and the image's.
constexpr std::uint16_t kRel32 = 0x0014;  // IMAGE_REL_I386_REL32
constexpr int kObjectText = 0, kObjectData = 1, kObjectRdata = 3, kObjectCold = 4;
constexpr int kText = 0, kRdata = 1, kData = 2, kBss = 3, kIdata = 4;
constexpr std::array<std::uint32_t, 5> kSectionRva{0x1000, 0x2000, 0x3000, 0x4000, 0x5000};

// Where each object section goes, by the object's section number: the
// cold code right after .text's 110h bytes, where its alignment code
// 00300000h (4 bytes) lets it start.
struct TPlace {
  int section;
  std::uint32_t offset;
};
constexpr std::uint32_t kColdOffset = 0x110, kStartOffset = 0x70;
constexpr std::array<TPlace, 5> kPlaces{{{kText, 0}, {kData, 0}, {kBss, 0}, {kRdata, 0}, {kText, kColdOffset}}};

constexpr std::uint32_t kIdataRva = kSectionRva[kIdata];
struct TImport {
  std::string_view name;
  std::uint32_t hintName;  // each hint/name entry starts on an even offset
};
// Two libraries, each with its descriptor, lookup table, address table and name.
struct TLibrary {
  const char* name;
  std::uint32_t nameOffset, lookup, addressTable;
  std::span<const TImport> imports;
};
constexpr std::array<TImport, 3> kKernel32{{{"GetStdHandle", 0x80}, {"WriteFile", 0x90}, {"ExitProcess", 0x9C}}};
constexpr std::array<TImport, 1> kUser32{{{"wsprintfA", 0xAA}}};
constexpr std::array<TLibrary, 2> kLibraries{{{"kernel32.dll", 0xC0, 0x40, 0x60, kKernel32},
                                              {"user32.dll", 0xD0, 0x50, 0x70, kUser32}}};
// Both address tables, kernel32's four cells and user32's two, make one run.
constexpr std::uint32_t kAddressTables = 0x60, kAddressTablesSize = 0x18;

constexpr TTutorialPlan kPlan{.sectionCount = 5,
                              .sizeOfInitializedData = 0x600,  // .rdata, .data and .idata
                              .entryPoint = kSectionRva[kText] + kStartOffset,
                              .sizeOfImage = 0x6000,
                              .importRva = kIdataRva,
                              .importSize = 3 * sizeof(IMAGE_IMPORT_DESCRIPTOR),
                              .addressTableRva = kIdataRva + kAddressTables,
                              .addressTableSize = kAddressTablesSize,
                              .sizeOfUninitializedData = 0x200};

// The VA of the address table cell of an imported name: "__imp__WriteFile@20" is WriteFile's.
std::uint32_t CellVa(std::string_view symbol) {
  symbol.remove_prefix(std::string_view("__imp__").size());
  symbol = symbol.substr(0, symbol.find('@'));
  for (const TLibrary& library : kLibraries)
    for (std::size_t i = 0; i < library.imports.size(); ++i)
      if (library.imports[i].name == symbol)
        return kTutorialImageBase + kIdataRva + library.addressTable + 4 * static_cast<std::uint32_t>(i);
  return 0;
}

std::uint32_t Va(int objectSection) {
  const TPlace place = kPlaces[static_cast<std::size_t>(objectSection)];
  return kTutorialImageBase + kSectionRva[static_cast<std::size_t>(place.section)] + place.offset;
}

// "Вставка DWORD" for each relocated field of the object section, as a
// linker resolves it: DIR32 the target's address plus what the field held,
// REL32 that less the address of the field's end.
void TypeRelocations(TTypist& type, const TCOFFView& object, int objectSection, TImageSection section) {
  const TPlace place = kPlaces[static_cast<std::size_t>(objectSection)];
  const auto bytes = object.GetSectionData(objectSection);
  const TRelocationPatches patches(object, objectSection);
  for (const TRelocationPatch& patch : patches.All()) {
    const IMAGE_SYMBOL symbol = object.GetSymbol(patch.symbolIndex).value();
    const std::uint32_t target =
        symbol.SectionNumber > 0 ? Va(symbol.SectionNumber - 1) + symbol.Value : CellVa(patches.TargetName(patch.symbolIndex));
    const std::uint32_t addend = RecordFrom<le32>(bytes.subspan(patch.offset));
    const std::uint32_t offset = place.offset + patch.offset;
    const std::uint32_t fieldEnd = Va(objectSection) + patch.offset + 4;
    TypeWord(type, section, patch.type == kRel32 ? target + addend - fieldEnd : target + addend, offset);
  }
}

void FillImports(TTypist& type, TPE& image) {
  const TImageSection idata{image, kIdata};
  for (std::size_t k = 0; k < kLibraries.size(); ++k) {
    const TLibrary& library = kLibraries[k];
    TypeImportDescriptor(type, idata, kIdataRva + library.lookup, kIdataRva + library.nameOffset,
                         kIdataRva + library.addressTable, static_cast<std::uint32_t>(k * sizeof(IMAGE_IMPORT_DESCRIPTOR)));
  }
  for (const TLibrary& library : kLibraries)
    for (const std::uint32_t table : {library.lookup, library.addressTable})
      for (std::size_t i = 0; i < library.imports.size(); ++i)
        TypeWord(type, idata, kIdataRva + library.imports[i].hintName, table + 4 * static_cast<std::uint32_t>(i));
  for (const TLibrary& library : kLibraries) {
    for (const TImport& import : library.imports) TypeString(type, idata, std::string(import.name), import.hintName + 2);
    TypeString(type, idata, library.name, library.nameOffset);
  }
}

}  // namespace

std::vector<TTypedValue> ComposeTallyImage(const TCOFFView& object, TPE& image) {
  TTypist type;
  TypeHeaders(type, image, kPlan);
  TypeSectionHeader(type, image, kText, ".text", kSectionRva[kText], 0x400, 0x60000020);     // code, execute, read
  TypeSectionHeader(type, image, kRdata, ".rdata", kSectionRva[kRdata], 0x600, 0x40000040);  // data, read only
  TypeSectionHeader(type, image, kData, ".data", kSectionRva[kData], 0x800, 0xC0000040);     // data, read, write
  TypeSectionHeader(type, image, kBss, ".bss", kSectionRva[kBss], 0, 0xC0000080, 0);         // no file bytes
  TypeSectionHeader(type, image, kIdata, ".idata", kIdataRva, 0xA00, 0xC0000040);
  const TImageSection code{image, kText};
  TypeCopy(type, object, kObjectText, code, 0);
  TypeCopy(type, object, kObjectCold, code, kColdOffset);
  TypeRelocations(type, object, kObjectText, code);
  TypeRelocations(type, object, kObjectCold, code);
  const TImageSection rdata{image, kRdata};
  TypeCopy(type, object, kObjectRdata, rdata, 0);
  TypeRelocations(type, object, kObjectRdata, rdata);
  TypeCopy(type, object, kObjectData, {image, kData}, 0);
  FillImports(type, image);
  return std::move(type).Typed();
}

}  // namespace tessel::examples
