// «Разместить секции объекта»: the object's sections laid out by the rule
// the checks find them by, and the headers that follow from the layout.
#include <algorithm>

#include "LinkerParts.h"
#include "model/coff/COFFStructure.h"
#include "model/coff/ObjectPlacement.h"
#include "model/coff/SectionLayout.h"
#include "model/files/Error.h"
#include "model/image/PEImage.h"
#include "model/text/HexText.h"

namespace tessel {
namespace {

constexpr std::uint8_t kExternalClass = 2;  // IMAGE_SYM_CLASS_EXTERNAL
constexpr int kFunctionType = 2;            // IMAGE_SYM_DTYPE_FUNCTION, the high nibble of Type
constexpr std::uint16_t kExecutable32 = 0x0103;  // relocations stripped, executable, 32-bit machine
// Both reserves are 0x100000 and both commits are 0x1000, so the 0x1000 minimums in the image
// validation rules hold.
constexpr std::uint32_t kStackReserve = 0x100000, kStackCommit = 0x1000;
constexpr std::uint32_t kHeapReserve = 0x100000, kHeapCommit = 0x1000;
// Sections the import step may add after the layout's: their headers need room too.
constexpr int kImportSections = 2;

// Holds a copy of the symbol record next to its trimmed name, so its section number and value stay
// at hand after the scan.
struct TSymbolAt {
  std::string name;
  IMAGE_SYMBOL symbol;
};

// External symbols defined in a section that is code, or typed as functions.
std::vector<TSymbolAt> ExternalFunctions(const TCOFFView& object) {
  std::vector<TSymbolAt> functions;
  const std::uint32_t count = object.FileHeader().NumberOfSymbols;
  // The counter is 64-bit, so adding a large auxiliary count cannot wrap it back below count and
  // restart the scan; auxiliary records are stepped over, never read as symbols.
  for (std::uint64_t k = 0; k < count;) {
    const auto symbol = object.GetSymbol(static_cast<std::uint32_t>(k));
    if (!symbol) break;
    k += 1 + symbol->NumberOfAuxSymbols;
    // Only externals with a positive section number are defined in the object. Section numbers are
    // 1-based, so the next line subtracts 1 to get the header.
    if (symbol->StorageClass != kExternalClass || symbol->SectionNumber <= 0) continue;
    const auto header = object.GetSectionHeader(symbol->SectionNumber - 1);
    // Either test alone is enough; when the section header cannot be read, only the type nibble
    // decides.
    if ((symbol->Type >> 4) == kFunctionType || (header && (header->Characteristics & IMAGE_SCN_CNT_CODE) != 0))
      functions.push_back({TrimmedRight(SymbolName(object, *symbol)), *symbol});
  }
  return functions;
}

// Whether name is what the person typed for symbol: the same, or with the
// 32-bit decoration ("_" before, "@N" after) added.
bool NamesSymbol(const std::string& typed, const std::string& symbol) {
  // With typed name "start", the symbols "start", "_start" and "_start@12" match, but "_start@"
  // and "_start@1a" do not.
  if (symbol == typed || symbol == "_" + typed) return true;
  const std::string prefix = "_" + typed + "@";
  return symbol.starts_with(prefix) && symbol.size() > prefix.size() &&
         std::all_of(symbol.begin() + static_cast<std::ptrdiff_t>(prefix.size()), symbol.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A given name takes the first external function it matches and throws if none does. Without a
// name, the object must define exactly one external function, and two or more throw and list them
// all.
TSymbolAt EntrySymbol(const TCOFFView& object, const std::string& wanted) {
  const auto functions = ExternalFunctions(object);
  if (!wanted.empty()) {
    for (const TSymbolAt& f : functions)
      if (NamesSymbol(wanted, f.name)) return f;
    throw TesselError("Символ точки входа «" + wanted + "» не определён в объектном файле как внешняя функция" +
                      (functions.empty() ? std::string() : "; внешние функции: " + JoinedNames(functions, &TSymbolAt::name)));
  }
  if (functions.size() == 1) return functions[0];
  if (functions.empty()) throw TesselError("Объектный файл не определяет ни одной внешней функции: программе негде начаться");
  throw TesselError("Объектный файл определяет несколько внешних функций (" + JoinedNames(functions, &TSymbolAt::name) +
                    "): укажите, с какой начинается программа");
}

// Used only to pick the default subsystem when the options give none.
bool IsWinMain(const std::string& name) {
  for (const char* main : {"WinMain", "wWinMain", "WinMainCRTStartup", "wWinMainCRTStartup"})
    if (NamesSymbol(main, name)) return true;
  return false;
}

// The headers every image of the linker has, whatever the object.
void SetFixedHeaders(TPE& image, int sections) {
  // The stub's e_lfanew points at the standard signature offset, so the validation rules on
  // e_lfanew and on part offsets both hold.
  TDOSStub stub = StandardDOSStub;
  SetLfanew(stub, kStandardPartOffsets[ppSignature]);
  image.SetDOSStub(stub);
  for (int part = 0; part < kPartCount; ++part)
    image.SetPartOffset(static_cast<TPEPart>(part), kStandardPartOffsets[part]);
  image.SetSignature(IMAGE_NT_SIGNATURE);
  IMAGE_FILE_HEADER fh{};
  fh.Machine = IMAGE_FILE_MACHINE_I386;
  fh.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER);
  fh.Characteristics = kExecutable32;
  image.SetFileHeader(fh);
  image.SetSectionCount(0);
  image.SetSectionCount(static_cast<std::uint16_t>(sections));
}

// Sets only the fields that do not depend on the layout; LayOutSections fills in the entry point
// and subsystem afterwards.
IMAGE_OPTIONAL_HEADER StartingOptionalHeader(const TLinkOptions& options, std::uint32_t sizeOfHeaders) {
  IMAGE_OPTIONAL_HEADER oh{};
  oh.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
  oh.MajorLinkerVersion = 1;
  oh.MinorLinkerVersion = 1;
  oh.ImageBase = options.imageBase;
  oh.SectionAlignment = kDefaultSectionAlignment;
  oh.FileAlignment = kDefaultFileAlignment;
  oh.MajorOperatingSystemVersion = 4;
  oh.MajorSubsystemVersion = 4;
  oh.SizeOfHeaders = sizeOfHeaders;
  oh.SizeOfStackReserve = kStackReserve;
  oh.SizeOfStackCommit = kStackCommit;
  oh.SizeOfHeapReserve = kHeapReserve;
  oh.SizeOfHeapCommit = kHeapCommit;
  oh.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
  return oh;
}

// The group's file bytes: each piece's object bytes at its offset.
std::vector<std::uint8_t> GroupBytes(const TCOFFView& object, const TLayoutGroup& group, std::uint32_t rawSize) {
  // Starts zero-filled, so uninitialized pieces and the padding up to rawSize stay zero.
  std::vector<std::uint8_t> bytes(rawSize);
  for (const TLayoutPiece& piece : group.pieces) {
    if (piece.uninitialized) continue;
    const auto source = object.GetSectionData(piece.section);
    std::copy_n(source.begin(), std::min<std::uint64_t>(source.size(), piece.size), bytes.begin() + static_cast<std::ptrdiff_t>(piece.offset));
  }
  return bytes;
}

// A piece whose bytes the file does not hold whole is a broken file, not zeros to make up.
void RefuseCutSections(const TCOFFView& object, const TSectionLayout& layout) {
  // Throws for the first piece, in layout order, whose data in the file is shorter than its size;
  // uninitialized pieces are never checked.
  for (const TLayoutGroup& group : layout.groups)
    for (const TLayoutPiece& piece : group.pieces)
      if (!piece.uninitialized && object.GetSectionData(piece.section).size() < piece.size)
        throw TesselError("Данные " + std::to_string(piece.section) + "-й секции «" +
                          ObjectSectionName(object, *object.GetSectionHeader(piece.section)) +
                          "» объектного файла выходят за его конец");
}

}  // namespace

// Offers the same names that EntrySymbol chooses from when no entry is given.
std::vector<std::string> EntryCandidates(const TCOFFView& object) {
  std::vector<std::string> names;
  for (const TSymbolAt& f : ExternalFunctions(object)) names.push_back(f.name);
  return names;
}

// Every check and every address is worked out before the image is first written, at
// SetFixedHeaders. A throw anywhere earlier leaves the image as it was.
std::vector<std::string> LayOutSections(TPE& image, const TCOFFView& object, const TLinkOptions& options) {
  if (!object.IsX86Object())
    throw TesselError("Объектный файл не для процессора x86: его Machine " + HexText(object.FileHeader().Machine, 4) + "h");
  const TSectionLayout layout = LayOutObject(object);
  RefuseCutSections(object, layout);
  if (layout.groups.empty()) throw TesselError("В объектном файле нет секций, которые попадают в образ");
  const TSymbolAt entry = EntrySymbol(object, options.entry);
  const int sections = static_cast<int>(layout.groups.size());
  if (sections + kImportSections > kMaxImageSections)
    throw TesselError("Из объектного файла получилось бы " + std::to_string(sections) + " секций образа, больше " +
                      std::to_string(kMaxImageSections - kImportSections));

  // Header room is sized for the import step's sections as well, so appending them later does not
  // move the first section.
  const std::uint32_t sizeOfHeaders = HeadersSize(sections + kImportSections, kDefaultFileAlignment);
  IMAGE_OPTIONAL_HEADER oh = StartingOptionalHeader(options, sizeOfHeaders);
  // Addresses first, in 64 bits: an object may ask for more than an image can hold.
  std::vector<IMAGE_SECTION_HEADER> headers;
  // Memory starts at SizeOfHeaders rounded up to the section alignment, and the file starts at
  // SizeOfHeaders itself. With headers 0x400 and alignment 0x1000, the first section gets RVA
  // 0x1000 and file offset 0x400.
  std::uint64_t rva = AlignUp(sizeOfHeaders, kDefaultSectionAlignment), filePos = sizeOfHeaders;
  for (const TLayoutGroup& group : layout.groups) {
    IMAGE_SECTION_HEADER h{};
    StrToSectionName(Utf8ToCp1251(group.name), h.Name);
    const std::uint64_t raw = AlignUp(group.fileBytes, kDefaultFileAlignment);
    CheckImageSize(rva + group.size);
    CheckImageSize(filePos + raw);
    // Validation wants the memory at least as long as the file bytes, as a loader maps them.
    h.VirtualSize = static_cast<std::uint32_t>(std::max(group.size, raw));
    h.VirtualAddress = static_cast<std::uint32_t>(rva);
    h.SizeOfRawData = static_cast<std::uint32_t>(raw);
    // A group with no file bytes gets raw size 0 and pointer 0.
    h.PointerToRawData = raw == 0 ? 0 : static_cast<std::uint32_t>(filePos);
    h.Characteristics = group.characteristics;
    headers.push_back(h);
    // The next RVA comes from the group's own size rounded up, not from the VirtualSize widened
    // above.
    rva = AlignUp(rva + group.size, kDefaultSectionAlignment);
    filePos += raw;
  }
  // The final RVA is the end of the whole image, so it is checked once more after the loop.
  CheckImageSize(rva);
  // Where gives the group holding the entry's section and the section's offset inside that group,
  // or nothing when the layout dropped the section.
  const auto where = layout.Where(entry.symbol.SectionNumber - 1);
  if (!where) throw TesselError("Точка входа «" + entry.name + "» лежит в секции, которую компоновщик отбрасывает");
  // With a group at RVA 0x1000, a piece offset of 0x20 and a symbol value of 0x10, the entry point
  // is 0x1030.
  oh.AddressOfEntryPoint = static_cast<std::uint32_t>(headers[static_cast<std::size_t>(where->group)].VirtualAddress +
                                                      where->offset + entry.symbol.Value);
  // A subsystem given in the options wins. Otherwise the WinMain family of names gives the GUI
  // subsystem and any other name gives the console one.
  oh.Subsystem = options.subsystem.value_or(IsWinMain(entry.name) ? kSubsystemWindowsGui : IMAGE_SUBSYSTEM_WINDOWS_CUI);

  SetFixedHeaders(image, sections);
  image.SetOptionalHeader(oh);
  for (int i = 0; i < sections; ++i) {
    image.SetSectionHeader(i, headers[static_cast<std::size_t>(i)]);
    const std::uint32_t raw = headers[static_cast<std::size_t>(i)].SizeOfRawData;
    image.SetSectionDataSize(i, raw);
    // Sections with raw size 0 get no bytes written.
    if (raw != 0) PutSectionBytes(image, i, 0, GroupBytes(object, layout.groups[static_cast<std::size_t>(i)], raw));
  }
  FinishSizeFields(image);
  // Returns the names the layout reports in dropped.
  return layout.dropped;
}

// Lists every current section, since the layout step sets all the section headers anew.
std::vector<std::string> LayoutOverwrites(const TPE& image) {
  std::vector<std::string> lines;
  for (int i = 0; i < image.SectionCount(); ++i) lines.push_back(SectionLine(image, i));
  return lines;
}

}  // namespace tessel
