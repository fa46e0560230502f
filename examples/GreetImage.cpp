#include "GreetImage.h"

#include <array>

#include "TutorialTyping.h"

namespace tessel::examples {
namespace {

// greet.obj's sections: .text, .data and .bss are empty; each function has
// its own code section, the greeting lies in .rdata.
constexpr int kObjectSay = 3, kObjectStart = 4, kObjectRdata = 5;

constexpr std::uint32_t kCodeRva = 0x1000, kRdataRva = 0x2000, kImportRva = 0x3000;
// Where the functions lie in the image's .text: Say's 44h bytes first, then start.
constexpr std::uint32_t kSayOffset = 0, kStartOffset = 0x44;

// The import section's parts, as offsets from its start.
constexpr std::uint32_t kLookup = 0x28, kAddressTable = 0x38, kDllName = 0x72;
struct TImport {
  const char* name;
  std::uint32_t hintName;  // each hint/name entry starts on an even offset
};
constexpr std::array<TImport, 3> kImports{{{"GetStdHandle", 0x48}, {"WriteFile", 0x58}, {"ExitProcess", 0x64}}};

constexpr std::uint32_t CellVa(int import) { return kTutorialImageBase + kImportRva + kAddressTable + 4 * import; }

constexpr TTutorialPlan kPlan{.sectionCount = 3,
                              .sizeOfInitializedData = 0x400,  // .rdata and .idata
                              .entryPoint = kCodeRva + kStartOffset,
                              .sizeOfImage = 0x4000,
                              .importRva = kImportRva,
                              .importSize = 2 * sizeof(IMAGE_IMPORT_DESCRIPTOR),
                              .addressTableRva = kImportRva + kAddressTable,
                              .addressTableSize = 4 * (kImports.size() + 1)};

// What each relocation of the two code sections must hold, at its field's
// offset in the image's .text (the object's Address plus where the
// function was placed).
constexpr std::uint32_t kCallField = kStartOffset + 0x13;  // the REL32 of start's call to Say
constexpr std::array<TPatch, 5> kPatches{{
    {kSayOffset + 0x0C, CellVa(0)},                                     // call [__imp__GetStdHandle@4]
    {kSayOffset + 0x38, CellVa(1)},                                     // call [__imp__WriteFile@20]
    {kStartOffset + 0x0E, kTutorialImageBase + kRdataRva},              // the greeting: .rdata + 0
    {kCallField, (kCodeRva + kSayOffset) - (kCodeRva + kCallField + 4)},  // relative to the next command
    {kStartOffset + 0x20, CellVa(2)},                                   // call [__imp__ExitProcess@4]
}};

void FillCode(TTypist& type, const TCOFFView& object, TPE& image) {
  const TImageSection code{image, 0};
  TypeCopy(type, object, kObjectSay, code, kSayOffset);
  TypeCopy(type, object, kObjectStart, code, kStartOffset);
  TypePatches(type, code, kPatches);
}

// Three functions from one library: one descriptor, a lookup table and an
// address table of three entries and a zero each, three hint/name entries
// with zero hints. Untyped bytes stay zero.
void FillImports(TTypist& type, TPE& image) {
  const TImageSection idata{image, 2};
  TypeImportDescriptor(type, idata, kImportRva + kLookup, kImportRva + kDllName, kImportRva + kAddressTable, 0);
  for (const std::uint32_t table : {kLookup, kAddressTable})
    for (std::uint32_t i = 0; i < kImports.size(); ++i) TypeWord(type, idata, kImportRva + kImports[i].hintName, table + 4 * i);
  for (const TImport& import : kImports) TypeString(type, idata, import.name, import.hintName + 2);
  TypeString(type, idata, "kernel32.dll", kDllName);
}

}  // namespace

std::vector<TTypedValue> ComposeGreetImage(const TCOFFView& object, TPE& image) {
  TTypist type;
  TypeHeaders(type, image, kPlan);
  TypeSectionHeader(type, image, 0, ".text", kCodeRva, 0x400, 0x60000020);     // code, execute, read
  TypeSectionHeader(type, image, 1, ".rdata", kRdataRva, 0x600, 0x40000040);   // data, read only
  TypeSectionHeader(type, image, 2, ".idata", kImportRva, 0x800, 0xC0000040);  // data, read, write
  FillCode(type, object, image);
  TypeCopy(type, object, kObjectRdata, TImageSection{image, 1}, 0);
  FillImports(type, image);
  return std::move(type).Typed();
}

}  // namespace tessel::examples
