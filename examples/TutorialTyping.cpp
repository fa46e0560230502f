/*
 * Records, in call order, every value the tutorial has the user enter, each as a field caption and
 * its text, while writing the same values into the TPE image. TTypist's Hex and Text return what
 * they record, so one expression both records a value and passes it to the image setter. The Type*
 * helpers build on that for headers, section headers, section copies, words, strings and import
 * descriptors, each recording its values in the order the window asks for them. Typed() hands the
 * whole list over once composing is done.
 */
#include "TutorialTyping.h"

namespace tessel::examples {

// Formats the value as hex text with the given digit count and returns it unchanged, so the caller
// can nest the call inside a setter.
std::uint32_t TTypist::Hex(const char* field, std::uint32_t value, int digits) {
  typed_.push_back({field, HexText(value, digits)});
  return value;
}

std::string TTypist::Text(const char* field, const std::string& text) {
  typed_.push_back({field, text});
  return text;
}

// A check box has no value, so the fixed tick text stands for it.
void TTypist::Tick(const char* checkBox) { typed_.push_back({checkBox, "отмечено"}); }

// Rvalue-qualified: callable only on a typist given up with std::move, and it moves the list out
// instead of copying it.
std::vector<TTypedValue> TTypist::Typed() && { return std::move(typed_); }

namespace {

// The offsets chain together: the signature lies at 100h, the same value as e_lfanew, and the file
// header follows its 4 bytes at 104h.
void TypeHeaderParts(TTypist& type, TPE& image, std::uint16_t sectionCount) {
  image.SetPartOffset(ppDOSStub, type.Hex("Файловое смещение DOS-заглушки", 0));
  image.SetLfanew(type.Hex("e_lfanew", 0x100));

  image.SetPartOffset(ppSignature, type.Hex("Файловое смещение РЕ-сигнатуры", 0x100));
  // The signature comes from a pick list, so its shown text is recorded and the constant is set
  // separately.
  type.Text("Значение", "NT_SIGNATURE    00004550h");
  image.SetSignature(IMAGE_NT_SIGNATURE);

  image.SetPartOffset(ppFileHeader, type.Hex("Файловое смещение заголовка", 0x104));
  IMAGE_FILE_HEADER fh = image.GetFileHeader();
  type.Text("Machine", "IA-32");
  fh.Machine = IMAGE_FILE_MACHINE_I386;
  // NumberOfSections comes from the plan and is recorded with four digits, like the other 16-bit
  // fields.
  image.SetSectionCount(static_cast<std::uint16_t>(type.Hex("NumberOfSections", sectionCount, 4)));
  fh.Characteristics = static_cast<std::uint16_t>(type.Hex("Characteristics", 0x0103, 4));
  image.SetFileHeader(fh);
}

void TypeOptionalHeader(TTypist& type, TPE& image, const TTutorialPlan& plan) {
  image.SetPartOffset(ppOptionalHeader, type.Hex("Файловое смещение заголовка", 0x118));
  IMAGE_OPTIONAL_HEADER oh = image.GetOptionalHeader();
  oh.Magic = static_cast<std::uint16_t>(type.Hex("Magic", 0x010B, 4));
  oh.SizeOfCode = type.Hex("SizeOfCode", 0x200);
  oh.SizeOfInitializedData = type.Hex("SizeOfInitializedData", plan.sizeOfInitializedData);
  // Recorded only when the plan sets it, as for an image with .bss. Otherwise the list has no
  // entry and the field keeps what GetOptionalHeader returned.
  if (plan.sizeOfUninitializedData != 0)
    oh.SizeOfUninitializedData = type.Hex("SizeOfUninitializedData", plan.sizeOfUninitializedData);
  oh.AddressOfEntryPoint = type.Hex("AdressOfEntryPoint", plan.entryPoint);
  oh.BaseOfCode = type.Hex("BaseOfCode", 0x1000);
  oh.BaseOfData = type.Hex("BaseOfData", 0x2000);
  oh.ImageBase = type.Hex("ImageBase", kTutorialImageBase);
  oh.SectionAlignment = type.Hex("SectionAlignment", 0x1000);
  oh.FileAlignment = type.Hex("FileAlignment", 0x200);
  oh.SizeOfImage = type.Hex("SizeOfImage", plan.sizeOfImage);
  oh.SizeOfHeaders = type.Hex("SizeOfHeaders", 0x400);
  type.Text("Subsystem", "windows_cui");
  oh.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_CUI;  // what the pick list stores for windows_cui
  oh.SizeOfStackReserve = type.Hex("SizeOfStackReserve", 0x100000);
  oh.SizeOfStackCommit = type.Hex("SizeOfStackCommit", 0x1000);
  oh.SizeOfHeapReserve = type.Hex("SizeOfHeapReserve", 0x100000);
  oh.SizeOfHeapCommit = type.Hex("SizeOfHeapCommit", 0x1000);
  // Each directory entry is chosen by its list item before its RVA and size are typed; it is used
  // for the import entry (1) and the IAT entry (12).
  const auto directory = [&](int index, const char* item, std::uint32_t rva, std::uint32_t size) {
    type.Text("ImageDataDirectory", item);
    oh.DataDirectory[index].VirtualAddress = type.Hex("VirtualAdress", rva);
    oh.DataDirectory[index].Size = type.Hex("Size", size);
  };
  directory(IMAGE_DIRECTORY_ENTRY_IMPORT, "1  Import Directory", plan.importRva, plan.importSize);
  directory(IMAGE_DIRECTORY_ENTRY_IAT, "12 Import Address Table", plan.addressTableRva, plan.addressTableSize);
  image.SetOptionalHeader(oh);
}

}  // namespace

// The file header parts must come before the optional header, matching the order of the windows.
void TypeHeaders(TTypist& type, TPE& image, const TTutorialPlan& plan) {
  TypeHeaderParts(type, image, plan.sectionCount);
  TypeOptionalHeader(type, image, plan);
}

// VirtualSize is always 1000h here, one section alignment; only rawSize varies, and .bss passes 0.
void TypeSectionHeader(TTypist& type, TPE& image, int index, const char* name, std::uint32_t rva,
                       std::uint32_t filePos, std::uint32_t characteristics, std::uint32_t rawSize) {
  // The table's offset is typed once, in the first header's window; the others show it.
  if (index == 0) image.SetPartOffset(ppSectionTable, type.Hex("Файловое смещение таблицы секций", 0x1F8));
  IMAGE_SECTION_HEADER h = image.GetSectionHeader(index);
  StrToSectionName(type.Text("Name", name), h.Name);
  h.VirtualSize = type.Hex("VirtualSize", 0x1000);
  h.VirtualAddress = type.Hex("VirtualAdress", rva);
  // The typed size reaches the image through SetSectionDataSize below, not through h.
  type.Hex("SizeOfRawData", rawSize);
  h.PointerToRawData = type.Hex("PointerToRawData", filePos);
  h.Characteristics = type.Hex("Characteristics", characteristics);
  image.SetSectionHeader(index, h);
  image.SetSectionDataSize(index, rawSize);
}

// Copies the object section's SizeOfRawData bytes, from its start, to the given offset in the
// image section.
void TypeCopy(TTypist& type, const TCOFFView& object, int objectSection, TImageSection section,
              std::uint32_t offset) {
  const IMAGE_SECTION_HEADER header = object.GetSectionHeader(objectSection).value();
  type.Text("Секция COFF", ObjectSectionName(object, header));
  type.Tick("Копировать всю секцию");
  CopyBytes(section.image, section.index, type.Hex("Смещение в секции PE", offset),
            section.image.AddedBytes(object.GetSectionData(objectSection)), header.SizeOfRawData, 0,
            static_cast<std::int32_t>(header.SizeOfRawData));
}

void TypeWord(TTypist& type, TImageSection section, std::uint32_t value, std::uint32_t offset) {
  // The word is recorded on its own line so the DWORD precedes the offset in the list; the order
  // in which a call's arguments are evaluated is unspecified.
  const std::uint32_t word = type.Hex("DWORD", value);
  InsertWord(section.image, section.index, type.Hex("Смещение в секции PE", offset), word);
}

// Patches are typed in array order, each as its DWORD then its offset.
void TypePatches(TTypist& type, TImageSection section, std::span<const TPatch> patches) {
  for (const TPatch& patch : patches) TypeWord(type, section, patch.value, patch.offset);
}

void TypeString(TTypist& type, TImageSection section, const std::string& text, std::uint32_t offset) {
  const std::string typed = type.Text("ASCIIZ строка", text);
  InsertString(section.image, section.index, type.Hex("Смещение в секции PE", offset), typed);
}

// Fields not typed, such as ForwarderChain, stay zero from the value-initialisation. The offset is
// within the section, so a second descriptor lies at 14h, one descriptor's size.
void TypeImportDescriptor(TTypist& type, TImageSection section, std::uint32_t lookupRva,
                          std::uint32_t nameRva, std::uint32_t addressTableRva, std::uint32_t offset) {
  IMAGE_IMPORT_DESCRIPTOR descriptor{};
  descriptor.OriginalFirstThunk = type.Hex("OriginalFirstThunk", lookupRva);
  descriptor.TimeDateStamp = type.Hex("TimeDateStamp", 0);
  descriptor.Name = type.Hex("Name", nameRva);
  descriptor.FirstThunk = type.Hex("FirstThunk", addressTableRva);
  InsertImportDescriptor(section.image, section.index, type.Hex("Смещение в секции PE", offset), descriptor);
}

}  // namespace tessel::examples
