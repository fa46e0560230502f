#include "HelloImage.h"

#include <array>

#include "TutorialTyping.h"

namespace tessel::examples {
namespace {

constexpr std::uint32_t kFileAlignment = 0x200, kSectionAlignment = 0x1000;
constexpr int kImportCount = std::size(kImports);
// Layout of the import section, as offsets from its start.
constexpr std::uint32_t kIat = 0x00, kDescriptors = 0x20, kLookup = 0x50, kDllName = 0x70, kHintNames = 0x80;
constexpr std::uint32_t kHintNameSize = 0x10;
// Where hello.asm's data lies in its .data: the line, then the count written.
constexpr std::uint32_t kMessage = 0x00, kWritten = 0x14;

constexpr std::uint32_t CellVa(int import) { return kImageBase + kImportRva + kIat + 4 * import; }

// hello.obj's five DIR32 relocations in .text, resolved: an import's cell
// address, or the data's address plus the offset the field holds.
constexpr std::array<TPatch, 5> kPatches{{
    {0x04, CellVa(0)},                        // call [__imp__GetStdHandle@4]
    {0x0B, kImageBase + kDataRva + kWritten},  // push .data+14h, the count written
    {0x12, kImageBase + kDataRva + kMessage},  // push .data+0, the line
    {0x19, CellVa(1)},                        // call [__imp__WriteFile@20]
    {0x21, CellVa(2)},                        // call [__imp__ExitProcess@4]
}};

void SetSection(TPE& image, int index, const char* name, std::uint32_t rva, std::uint32_t filePos,
                std::uint32_t characteristics) {
  IMAGE_SECTION_HEADER h = image.GetSectionHeader(index);
  StrToSectionName(name, h.Name);
  h.VirtualSize = kSectionAlignment;
  h.VirtualAddress = rva;
  h.PointerToRawData = filePos;
  h.Characteristics = characteristics;
  image.SetSectionHeader(index, h);
  image.SetSectionDataSize(index, kFileAlignment);
}

// All the object section's bytes in the file, as many as the image section holds.
void CopyObjectSection(const TCOFFView& object, int objectSection, TPE& image, int imageSection) {
  const auto from = object.GetSectionData(objectSection);
  const auto size = static_cast<std::uint32_t>(from.size());
  CopyBytes(image, imageSection, 0, image.AddedBytes(from), size, 0, static_cast<std::int32_t>(size));
}

void FillImports(TImageSection idata) {
  const std::uint32_t base = kImportRva;
  for (int i = 0; i < kImportCount; ++i) {
    const std::uint32_t hintName = base + kHintNames + i * kHintNameSize;
    InsertWord(idata.image, idata.index, kIat + 4 * i, hintName);  // bound by the loader at run time
    InsertWord(idata.image, idata.index, kLookup + 4 * i, hintName);
    InsertString(idata.image, idata.index, kHintNames + i * kHintNameSize + 2, kImports[i]);  // after a zero hint
  }
  IMAGE_IMPORT_DESCRIPTOR kernel32{};
  kernel32.OriginalFirstThunk = base + kLookup;
  kernel32.Name = base + kDllName;
  kernel32.FirstThunk = base + kIat;
  InsertImportDescriptor(idata.image, idata.index, kDescriptors, kernel32);  // followed by the all-zero terminator
  InsertString(idata.image, idata.index, kDllName, "kernel32.dll");
}

// What both examples have: the header parts in place, an x86 executable
// with its three sections, the code and the data copied from the object.
void ComposeCommonParts(const TCOFFView& object, TPE& image) {
  image.SetPartOffset(ppDOSStub, 0);
  image.SetPartOffset(ppSignature, 0x100);
  image.SetPartOffset(ppFileHeader, 0x104);
  image.SetPartOffset(ppOptionalHeader, 0x118);
  image.SetPartOffset(ppSectionTable, 0x1F8);
  image.SetLfanew(0x100);
  image.SetSignature(IMAGE_NT_SIGNATURE);
  IMAGE_FILE_HEADER fh = image.GetFileHeader();
  fh.Machine = IMAGE_FILE_MACHINE_I386;
  fh.Characteristics = 0x0102;  // executable, 32-bit
  image.SetFileHeader(fh);
  image.SetSectionCount(3);
  SetSection(image, 0, ".text", kCodeRva, 0x400, 0x60000020);
  SetSection(image, 1, ".idata", kImportRva, 0x600, 0xC0000040);
  SetSection(image, 2, ".data", kDataRva, 0x800, 0xC0000040);
  CopyObjectSection(object, 0, image, 0);
  CopyObjectSection(object, 1, image, 2);
}

}  // namespace

void ComposeHelloImage(const TCOFFView& object, TPE& image) {
  ComposeCommonParts(object, image);
  IMAGE_OPTIONAL_HEADER oh = image.GetOptionalHeader();
  oh.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
  oh.AddressOfEntryPoint = kCodeRva;
  oh.BaseOfCode = kCodeRva;
  oh.BaseOfData = kDataRva;
  oh.ImageBase = kImageBase;
  oh.SectionAlignment = kSectionAlignment;
  oh.FileAlignment = kFileAlignment;
  oh.SizeOfCode = kFileAlignment;
  oh.SizeOfInitializedData = 2 * kFileAlignment;
  oh.SizeOfImage = 0x4000;
  oh.SizeOfHeaders = 0x400;
  oh.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_CUI;
  oh.SizeOfStackReserve = 0x100000;
  oh.SizeOfStackCommit = 0x1000;
  oh.SizeOfHeapReserve = 0x100000;
  oh.SizeOfHeapCommit = 0x1000;
  oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT] = {le32(kImportRva + kDescriptors),
                                                    le32(2 * sizeof(IMAGE_IMPORT_DESCRIPTOR))};
  oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT] = {le32(kImportRva + kIat), le32(4 * (kImportCount + 1))};
  image.SetOptionalHeader(oh);
  FillImports({image, 1});
  TTypist notRecorded;  // hello is no chapter of the tutorial: what was typed is not shown anywhere
  TypePatches(notRecorded, {image, 0}, kPatches);
}

void ComposeUnfinishedImage(const TCOFFView& object, TPE& image) { ComposeCommonParts(object, image); }

}  // namespace tessel::examples
