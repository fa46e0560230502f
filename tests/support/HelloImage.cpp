/*
 * Builds a two-section 32-bit console program in a TPE from the code of an object file's first
 * section. ComposeHelloImage places the header parts one after another from 0x100, fills the file
 * and optional headers, then lays out .text and .idata through SetSection. It then copies the code
 * in and lets FillImports write the import tables. Each section gets a fixed kFileAlignment bytes,
 * so every import record must end within 0x200 bytes of its section's start.
 */
#include "HelloImage.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tessel::test {
namespace {

constexpr std::uint32_t kFileAlignment = 0x200, kSectionAlignment = 0x1000;
constexpr std::uint32_t kCodeRva = 0x1000;
// Import section layout, as offsets from its start (RVA kHelloIatRva).
constexpr std::uint32_t kIat = 0x00, kDescriptors = 0x10, kLookup = 0x40, kDllName = 0x60, kHintName = 0x70;

// Copies the record's bytes in at offset; the caller keeps offset plus the record's size within
// the section.
template <class Record>
void Put(std::span<std::uint8_t> section, std::uint32_t offset, const Record& record) {
  const auto bytes = BytesOf(record);
  std::copy(bytes.begin(), bytes.end(), section.begin() + offset);
}

void PutText(std::span<std::uint8_t> section, std::uint32_t offset, std::string_view text) {
  std::copy(text.begin(), text.end(), section.begin() + offset);  // the zero after it is already there
}

// Each section takes one file-aligned block of raw data and one full section-aligned page in
// memory.
void SetSection(TPE& image, int index, const char* name, std::uint32_t rva, std::uint32_t filePos,
                std::uint32_t characteristics) {
  IMAGE_SECTION_HEADER& h = image.GetSectionHeader(index);
  StrToSectionName(name, h.Name);
  h.VirtualSize = kSectionAlignment;
  h.VirtualAddress = rva;
  h.PointerToRawData = filePos;
  h.Characteristics = characteristics;
  image.SetSectionDataSize(index, kFileAlignment);
}

void FillImports(std::span<std::uint8_t> idata) {
  const std::uint32_t base = kHelloIatRva;
  // This entry and the lookup entry at kLookup both hold 0x2000 + 0x70 = 0x2070, the hint and name
  // record.
  Put(idata, kIat, le32(base + kHintName));  // bound by the loader at run time
  IMAGE_IMPORT_DESCRIPTOR kernel32{};
  kernel32.OriginalFirstThunk = base + kLookup;
  kernel32.Name = base + kDllName;
  kernel32.FirstThunk = base + kIat;
  Put(idata, kDescriptors, kernel32);  // followed by the all-zero terminator
  Put(idata, kLookup, le32(base + kHintName));
  PutText(idata, kDllName, "kernel32.dll");
  PutText(idata, kHintName + 2, "ExitProcess");  // after a zero hint
}

}  // namespace

void ComposeHelloImage(const TCOFFView& object, TPE& image) {
  // The parts follow one another: the 4-byte signature at 0x100, the file header at 0x104, the
  // optional header 20 bytes later at 0x118 and the section table at 0x1F8, whose two 40-byte
  // headers end at 0x248, below SizeOfHeaders.
  image.SetPartOffset(ppDOSStub, 0);
  image.SetPartOffset(ppSignature, 0x100);
  image.SetPartOffset(ppFileHeader, 0x104);
  image.SetPartOffset(ppOptionalHeader, 0x118);
  image.SetPartOffset(ppSectionTable, 0x1F8);
  image.SetLfanew(0x100);
  image.Signature = IMAGE_NT_SIGNATURE;

  IMAGE_FILE_HEADER& fh = image.GetFileHeader();
  fh.Machine = IMAGE_FILE_MACHINE_I386;
  fh.Characteristics = 0x0102;  // executable, 32-bit
  image.SetSectionCount(2);

  IMAGE_OPTIONAL_HEADER& oh = image.GetOptionalHeader();
  oh.Magic = 0x10B;
  oh.AddressOfEntryPoint = kCodeRva;
  oh.BaseOfCode = kCodeRva;
  oh.BaseOfData = kHelloIatRva;
  oh.ImageBase = kHelloImageBase;
  oh.SectionAlignment = kSectionAlignment;
  oh.FileAlignment = kFileAlignment;
  oh.SizeOfCode = kFileAlignment;
  oh.SizeOfInitializedData = kFileAlignment;
  // 0x3000 is where the last section ends: .idata at RVA 0x2000 plus one 0x1000 page.
  oh.SizeOfImage = 0x3000;
  oh.SizeOfHeaders = 0x400;
  oh.Subsystem = 3;  // console
  oh.SizeOfStackReserve = 0x100000;
  oh.SizeOfStackCommit = 0x1000;
  oh.SizeOfHeapReserve = 0x100000;
  oh.SizeOfHeapCommit = 0x1000;
  oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT] = {le32(kHelloIatRva + kDescriptors), le32(2 * 20)};
  oh.DataDirectory[12] = {le32(kHelloIatRva + kIat), le32(8)};  // the import address table

  // .text starts in the file at SizeOfHeaders, 0x400, and .idata one file alignment later, at
  // 0x600.
  SetSection(image, 0, ".text", kCodeRva, 0x400, 0x60000020);
  SetSection(image, 1, ".idata", kHelloIatRva, 0x600, 0xC0000040);

  const auto code = object.GetSectionData(0);
  const auto text = image.GetSectionData(0);
  // Code longer than the 0x200-byte section is cut off; shorter code leaves the rest of the
  // section as it was.
  std::copy_n(code.begin(), std::min(code.size(), text.size()), text.begin());
  FillImports(image.GetSectionData(1));
}

}  // namespace tessel::test
