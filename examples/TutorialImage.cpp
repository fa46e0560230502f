#include "TutorialImage.h"

#include "TutorialTyping.h"

namespace tessel::examples {
namespace {

// Where the import section's parts lie, as RVAs (the section starts at 2000h).
constexpr std::uint32_t kImportRva = 0x2000, kLookupRva = 0x2028, kAddressTableRva = 0x2030,
                        kHintNameRva = 0x2040, kDllNameRva = 0x2050;
// The DIR32 relocation of exit7.obj's .text: the zero cell address of the call.
constexpr std::uint32_t kRelocationOffset = 4;

constexpr TTutorialPlan kPlan{.sectionCount = 2,
                              .sizeOfInitializedData = 0x200,
                              .entryPoint = 0x1000,
                              .sizeOfImage = 0x3000,
                              .importRva = kImportRva,
                              .importSize = 2 * sizeof(IMAGE_IMPORT_DESCRIPTOR),
                              .addressTableRva = kAddressTableRva,
                              .addressTableSize = 8};  // one slot and its zero

// The object's code, and the call's cell address: ImageBase plus the RVA
// of ExitProcess's slot in the address table.
void FillCode(TTypist& type, const TCOFFView& object, TPE& image) {
  const TImageSection code{image, 0};
  TypeCopy(type, object, 0, code, 0);
  TypeWord(type, code, kTutorialImageBase + kAddressTableRva, kRelocationOffset);
}

// The import table of one function from one library; every byte not typed
// stays zero, which gives the empty descriptor that ends the list, the
// zero entries that end both tables and the zero hint.
void FillImports(TTypist& type, TPE& image) {
  const TImageSection idata{image, 1};
  TypeImportDescriptor(type, idata, kLookupRva, kDllNameRva, kAddressTableRva, 0);  // at the section's start
  for (const std::uint32_t slot : {kLookupRva, kAddressTableRva}) TypeWord(type, idata, kHintNameRva, slot - kImportRva);
  TypeString(type, idata, "ExitProcess", kHintNameRva + 2 - kImportRva);
  TypeString(type, idata, "kernel32.dll", kDllNameRva - kImportRva);
}

}  // namespace

std::vector<TTypedValue> ComposeTutorialImage(const TCOFFView& object, TPE& image) {
  TTypist type;
  TypeHeaders(type, image, kPlan);
  TypeSectionHeader(type, image, 0, ".text", 0x1000, 0x400, 0x60000020);      // code, execute, read
  TypeSectionHeader(type, image, 1, ".idata", kImportRva, 0x600, 0xC0000040);  // data, read, write
  FillCode(type, object, image);
  FillImports(type, image);
  return std::move(type).Typed();
}

}  // namespace tessel::examples
