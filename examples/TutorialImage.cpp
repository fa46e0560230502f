#include "TutorialImage.h"

namespace tessel::examples {
namespace {

// Records each value as its field shows it and hands it on, so what is
// written into the image is what the record says was typed.
class TTypist {
 public:
  std::uint32_t Hex(const char* field, std::uint32_t value, int digits = 8) {
    typed_.push_back({field, HexText(value, digits)});
    return value;
  }
  std::string Text(const char* field, const std::string& text) {
    typed_.push_back({field, text});
    return text;
  }
  void Tick(const char* checkBox) { typed_.push_back({checkBox, "отмечено"}); }
  std::vector<TTypedValue> Typed() && { return std::move(typed_); }

 private:
  std::vector<TTypedValue> typed_;
};

constexpr std::uint32_t kImageBase = 0x400000;
// Where the import section's parts lie, as RVAs (the section starts at 2000h).
constexpr std::uint32_t kImportRva = 0x2000, kLookupRva = 0x2028, kAddressTableRva = 0x2030,
                        kHintNameRva = 0x2040, kDllNameRva = 0x2050;
// The DIR32 relocation of exit7.obj's .text: the zero cell address of the call.
constexpr std::uint32_t kRelocationOffset = 4;

void SetHeaderParts(TTypist& type, TPE& image) {
  image.SetPartOffset(ppDOSStub, type.Hex("Файловое смещение DOS-заглушки", 0));
  image.SetLfanew(type.Hex("e_lfanew", 0x100));

  image.SetPartOffset(ppSignature, type.Hex("Файловое смещение РЕ-сигнатуры", 0x100));
  type.Text("Значение", "NT_SIGNATURE    00004550h");
  image.Signature = IMAGE_NT_SIGNATURE;

  image.SetPartOffset(ppFileHeader, type.Hex("Файловое смещение заголовка", 0x104));
  IMAGE_FILE_HEADER fh = image.GetFileHeader();
  type.Text("Machine", "IA-32");
  fh.Machine = IMAGE_FILE_MACHINE_I386;
  image.SetSectionCount(static_cast<std::uint16_t>(type.Hex("NumberOfSections", 2, 4)));
  fh.Characteristics = static_cast<std::uint16_t>(type.Hex("Characteristics", 0x0103, 4));
  image.SetFileHeader(fh);
}

void SetOptionalHeader(TTypist& type, TPE& image) {
  image.SetPartOffset(ppOptionalHeader, type.Hex("Файловое смещение заголовка", 0x118));
  IMAGE_OPTIONAL_HEADER& oh = image.GetOptionalHeader();
  oh.Magic = static_cast<std::uint16_t>(type.Hex("Magic", 0x010B, 4));
  oh.SizeOfCode = type.Hex("SizeOfCode", 0x200);
  oh.SizeOfInitializedData = type.Hex("SizeOfInitializedData", 0x200);
  oh.AddressOfEntryPoint = type.Hex("AdressOfEntryPoint", 0x1000);
  oh.BaseOfCode = type.Hex("BaseOfCode", 0x1000);
  oh.BaseOfData = type.Hex("BaseOfData", 0x2000);
  oh.ImageBase = type.Hex("ImageBase", kImageBase);
  oh.SectionAlignment = type.Hex("SectionAlignment", 0x1000);
  oh.FileAlignment = type.Hex("FileAlignment", 0x200);
  oh.SizeOfImage = type.Hex("SizeOfImage", 0x3000);
  oh.SizeOfHeaders = type.Hex("SizeOfHeaders", 0x400);
  type.Text("Subsystem", "windows_cui");
  oh.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_CUI;  // what the pick list stores for windows_cui
  oh.SizeOfStackReserve = type.Hex("SizeOfStackReserve", 0x100000);
  oh.SizeOfStackCommit = type.Hex("SizeOfStackCommit", 0x1000);
  oh.SizeOfHeapReserve = type.Hex("SizeOfHeapReserve", 0x100000);
  oh.SizeOfHeapCommit = type.Hex("SizeOfHeapCommit", 0x1000);
  const auto directory = [&](int index, const char* item, std::uint32_t rva, std::uint32_t size) {
    type.Text("ImageDataDirectory", item);
    oh.DataDirectory[index].VirtualAddress = type.Hex("VirtualAdress", rva);
    oh.DataDirectory[index].Size = type.Hex("Size", size);
  };
  directory(IMAGE_DIRECTORY_ENTRY_IMPORT, "1  Import Directory", kImportRva, 2 * sizeof(IMAGE_IMPORT_DESCRIPTOR));
  directory(IMAGE_DIRECTORY_ENTRY_IAT, "12 Import Address Table", kAddressTableRva, 8);  // one slot and its zero
}

void TypeSectionHeader(TTypist& type, TPE& image, int index, const char* name, std::uint32_t rva,
                      std::uint32_t filePos, std::uint32_t characteristics) {
  IMAGE_SECTION_HEADER h = image.GetSectionHeader(index);
  StrToSectionName(type.Text("Name", name), h.Name);
  h.VirtualSize = type.Hex("VirtualSize", 0x1000);
  h.VirtualAddress = type.Hex("VirtualAdress", rva);
  const std::uint32_t rawSize = type.Hex("SizeOfRawData", 0x200);
  h.PointerToRawData = type.Hex("PointerToRawData", filePos);
  h.Characteristics = type.Hex("Characteristics", characteristics);
  image.SetSectionHeader(index, h);
  image.SetSectionDataSize(index, rawSize);
}

void SetSectionTable(TTypist& type, TPE& image) {
  image.SetPartOffset(ppSectionTable, type.Hex("Файловое смещение таблицы секций", 0x1F8));
  TypeSectionHeader(type, image, 0, ".text", 0x1000, 0x400, 0x60000020);   // code, execute, read
  TypeSectionHeader(type, image, 1, ".idata", kImportRva, 0x600, 0xC0000040);  // data, read, write
}

// The object's code, and the call's cell address: ImageBase plus the RVA
// of ExitProcess's slot in the address table.
void FillCode(TTypist& type, const TCOFFView& object, TPE& image) {
  const auto code = image.GetSectionData(0);
  const IMAGE_SECTION_HEADER objectText = object.GetSectionHeader(0).value();
  type.Text("Секция COFF", SectionNameToStr(objectText.Name));
  type.Tick("Копировать всю секцию");
  CopyBytes(code, type.Hex("Смещение в секции PE", 0), object.GetSectionData(0), objectText.SizeOfRawData, 0,
            static_cast<std::int32_t>(objectText.SizeOfRawData));
  const std::uint32_t cell = type.Hex("DWORD", kImageBase + kAddressTableRva);
  InsertWord(code, type.Hex("Смещение в секции PE", kRelocationOffset), cell);
}

// The import table of one function from one library; every byte not typed
// stays zero, which gives the empty descriptor that ends the list, the
// zero entries that end both tables and the zero hint.
void FillImports(TTypist& type, TPE& image) {
  const auto idata = image.GetSectionData(1);
  IMAGE_IMPORT_DESCRIPTOR kernel32{};
  kernel32.OriginalFirstThunk = type.Hex("OriginalFirstThunk", kLookupRva);
  kernel32.TimeDateStamp = type.Hex("TimeDateStamp", 0);
  kernel32.Name = type.Hex("Name", kDllNameRva);
  kernel32.FirstThunk = type.Hex("FirstThunk", kAddressTableRva);
  InsertImportDescriptor(idata, type.Hex("Смещение в секции PE", 0), kernel32);  // at the section's start
  for (const std::uint32_t slot : {kLookupRva, kAddressTableRva}) {
    const std::uint32_t hintName = type.Hex("DWORD", kHintNameRva);
    InsertWord(idata, type.Hex("Смещение в секции PE", slot - kImportRva), hintName);
  }
  const std::string function = type.Text("ASCIIZ строка", "ExitProcess");
  InsertString(idata, type.Hex("Смещение в секции PE", kHintNameRva + 2 - kImportRva), function);
  const std::string library = type.Text("ASCIIZ строка", "kernel32.dll");
  InsertString(idata, type.Hex("Смещение в секции PE", kDllNameRva - kImportRva), library);
}

}  // namespace

std::vector<TTypedValue> ComposeTutorialImage(const TCOFFView& object, TPE& image) {
  TTypist type;
  SetHeaderParts(type, image);
  SetOptionalHeader(type, image);
  SetSectionTable(type, image);
  FillCode(type, object, image);
  FillImports(type, image);
  return std::move(type).Typed();
}

}  // namespace tessel::examples
