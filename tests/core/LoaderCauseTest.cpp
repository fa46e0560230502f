// The load check names the cause of a learner's mistake in one line and
// leaves out the lines that follow from it: a table of broken copies of
// one project made from a gcc -O2 object, one mistake each.
#include <gtest/gtest.h>

#include <functional>

#include "TutorialTyping.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;
using tessel::examples::TTypist;

namespace {

using Lines = std::vector<std::string>;

// optimised.obj's sections, as gcc leaves them.
constexpr int kObjectText = 0, kObjectData = 1, kObjectBss = 2, kObjectRdata = 3, kObjectCold = 4;
// The image's sections in the order TProject types them.
constexpr int kText = 0, kRdata = 1, kData = 2, kBss = 3, kIdata = 4;
// kColdOffset is where the object's cold section lies within the image's .text, after the hot
// code.
constexpr std::uint32_t kBase = 0x400000, kIdataRva = 0x5000, kColdOffset = 0x100;

// Where the parts of the import section lie, as offsets from its start.
constexpr std::uint32_t kLookups = 0x40, kAddressTables = 0x60, kHintNames = 0x80, kLibraryNames = 0x100;

// The imports TProject writes: the libraries in descriptor order, each with its functions in table
// order.
struct TLibrary {
  std::string name;
  std::vector<std::string> functions;
};
using TLibraries = std::vector<TLibrary>;

// kernel32's three functions and user32's two, the libraries the -O2 object imports from.
TLibraries RightLibraries() {
  return {{"kernel32.dll", {"GetStdHandle", "WriteFile", "ExitProcess"}}, {"user32.dll", {"MessageBoxA", "wsprintfA"}}};
}

// The project as a careful learner links it: .text with the cold code
// after it, .rdata, .data, .bss without file bytes, then the imports.
class TProject {
 public:
  // The order matters. Relocate needs the section RVAs, the copied bytes and the cells
  // WriteImports fills, and the entry comes last through SymbolRva. The import size is 20 bytes
  // per descriptor plus a zero descriptor, 60 for two libraries. The 0x20 bytes of address tables
  // hold 3+1 and 2+1 cells, 28 bytes.
  explicit TProject(const TLibraries& libraries = RightLibraries()) : object_(FixturePath("optimised.obj")) {
    TTypist type;
    examples::TypeHeaders(type, image_, {.sectionCount = 5, .sizeOfInitializedData = 0x600, .entryPoint = 0,
                                         .sizeOfImage = 0x6000, .importRva = kIdataRva,
                                         .importSize = static_cast<std::uint32_t>(20 * (libraries.size() + 1)),
                                         .addressTableRva = kIdataRva + kAddressTables, .addressTableSize = 0x20});
    examples::TypeSectionHeader(type, image_, kText, ".text", 0x1000, 0x400, 0x60000020);
    examples::TypeSectionHeader(type, image_, kRdata, ".rdata", 0x2000, 0x600, 0x40000040);
    examples::TypeSectionHeader(type, image_, kData, ".data", 0x3000, 0x800, 0xC0000040);
    examples::TypeSectionHeader(type, image_, kBss, ".bss", 0x4000, 0, 0xC0000080);
    // .bss keeps no file bytes: both its header's SizeOfRawData and its stored data are made zero.
    EditSectionHeader(image_, kBss, [](IMAGE_SECTION_HEADER& h) { h.SizeOfRawData = 0; });
    image_.SetSectionDataSize(kBss, 0);
    examples::TypeSectionHeader(type, image_, kIdata, ".idata", kIdataRva, 0xA00, 0xC0000040);
    for (const auto& [from, to] : Placements())
      examples::TypeCopy(type, object_, from, {image_, to.section}, to.offset);
    WriteImports(libraries);
    // Only the fields of these three object sections are patched.
    for (const int s : {kObjectText, kObjectRdata, kObjectCold}) Relocate(s);
    const std::uint32_t entry = SymbolRva("_start@0");
    EditOptionalHeader(image_, [entry](auto& h) { h.AddressOfEntryPoint = entry; });
  }

  TPE& Image() { return image_; }
  const TCOFF& Object() const { return object_; }
  // Walks the symbol table, skipping each symbol's aux records, and adds the symbol's value to the
  // RVA where its 1-based section was placed. A missing name fails without stopping and gives 0.
  std::uint32_t SymbolRva(const std::string& name) const {
    for (std::uint32_t k = 0; k < object_.FileHeader().NumberOfSymbols; ++k) {
      const auto symbol = object_.GetSymbol(k).value();
      if (TrimmedRight(SymbolName(object_, symbol)) == name) return Rva(symbol.SectionNumber - 1) + symbol.Value;
      k += symbol.NumberOfAuxSymbols;
    }
    ADD_FAILURE() << name;
    return 0;
  }

 private:
  struct TPlace {
    int section;
    std::uint32_t offset;
  };
  // The object's sections and where each is copied. .bss has no bytes to copy, so only PlaceOf
  // knows it.
  static std::vector<std::pair<int, TPlace>> Placements() {
    return {{kObjectText, {kText, 0}}, {kObjectCold, {kText, kColdOffset}}, {kObjectRdata, {kRdata, 0}},
            {kObjectData, {kData, 0}}};
  }
  TPlace PlaceOf(int s) const {
    if (s == kObjectBss) return {kBss, 0};
    for (const auto& [from, to] : Placements())
      if (from == s) return to;
    ADD_FAILURE() << s;
    return {};
  }
  std::uint32_t Rva(int s) const {
    const TPlace place = PlaceOf(s);
    return image_.GetSectionHeader(place.section).VirtualAddress + place.offset;
  }

  // Each library: its descriptor, a lookup and an address table of its
  // functions and a zero each, a hint/name entry for each function, its name.
  void WriteImports(const TLibraries& libraries) {
    // For kernel32 the descriptor lies at 0, the lookup table at 40h, the address table at 60h and
    // the name at 100h. GetStdHandle's hint/name is at 80h and its name at 82h, then WriteFile's
    // at 90h and ExitProcess's at A0h. The tables end at 4Ch, where the zero entry goes. user32's
    // descriptor follows at 20, with its tables at 50h and 70h and its name at 110h.
    const int idata = kIdata;
    std::uint32_t table = 0, hintName = kHintNames;
    for (std::size_t k = 0; k < libraries.size(); ++k) {
      const std::uint32_t name = kLibraryNames + 0x10 * static_cast<std::uint32_t>(k);
      IMAGE_IMPORT_DESCRIPTOR d{};
      d.OriginalFirstThunk = kIdataRva + kLookups + table;
      d.Name = kIdataRva + name;
      d.FirstThunk = kIdataRva + kAddressTables + table;
      InsertImportDescriptor(image_, idata, static_cast<std::uint32_t>(20 * k), d);
      InsertString(image_, idata, name, libraries[k].name);
      for (const std::string& function : libraries[k].functions) {
        // Before binding, both the lookup and the address entry point at the function's hint/name
        // entry.
        InsertWord(image_, idata, kLookups + table, kIdataRva + hintName);
        InsertWord(image_, idata, kAddressTables + table, kIdataRva + hintName);
        InsertString(image_, idata, hintName + 2, function);
        // Relocate resolves each __imp__ symbol to this cell.
        cells_[function] = kBase + kIdataRva + kAddressTables + table;
        table += 4;
        hintName += 0x10;
      }
      // These four bytes are left unwritten for the table's zero entry.
      table += 4;
    }
  }

  // Each relocated field as a linker writes it: DIR32 the target's address,
  // REL32 its distance from the field's end.
  void Relocate(int s) {
    // The field's addend is read from the object bytes already copied into the image. For REL32, a
    // field at VA 401010h aimed at 401100h with a zero addend gets 401100h - 401014h = ECh.
    const TPlace place = PlaceOf(s);
    const TRelocationPatches patches(object_, s);
    for (const TRelocationPatch& patch : patches.All()) {
      const auto symbol = object_.GetSymbol(patch.symbolIndex).value();
      const std::uint32_t at = place.offset + patch.offset;
      const std::uint32_t addend = RecordFrom<le32>(image_.SectionBytes(place.section).Copy(at, 4));
      std::string name = TrimmedRight(SymbolName(object_, symbol));
      std::uint32_t target;
      if (symbol.SectionNumber > 0) {
        target = kBase + Rva(symbol.SectionNumber - 1) + symbol.Value;
      } else {
        // An undefined symbol names an import cell: __imp__GetStdHandle@4 gives GetStdHandle once
        // the prefix and the part from '@' are cut. at() throws for a function not imported.
        name = name.substr(std::string("__imp__").size());
        target = cells_.at(name.substr(0, name.find('@')));
      }
      const std::uint32_t fieldVa = kBase + image_.GetSectionHeader(place.section).VirtualAddress + at;
      InsertWord(image_, place.section, at, patch.type == 0x0014 ? target + addend - (fieldVa + 4) : target + addend);
    }
  }

  TCOFF object_;
  TPE image_;
  std::map<std::string, std::uint32_t> cells_;  // the VA of each imported function's cell
};

// Returns Validate's findings on the image's own structure, before any load check.
Lines Findings(const TPE& image) {
  Lines findings;
  image.Validate(findings);
  return findings;
}

// Passing the object lets the check compare the image with the relocations and sections it came
// from.
Lines Check(TProject& project) { return CheckLoading(project.Image(), {&project.Object(), FixtureLibraries()}); }

std::string Warning(const std::string& line) { return kLoaderWarningPrefix + line; }

TEST(LoaderCause, TheLinkedOptimisedProgramLoadsClean) {
  TProject project;
  EXPECT_EQ(Findings(project.Image()), Lines{});
  EXPECT_EQ(Check(project), Lines{});
}

struct TMistake {
  const char* what;
  std::function<TProject()> make;
  std::string line;
  // Each mistake's make builds a project with that one change.
  std::uint32_t rva;  // of the bytes the line leads to
};

// Builds the right project and then applies one change to it.
TProject Broken(const std::function<void(TProject&)>& breakIt) {
  TProject project;
  breakIt(project);
  return project;
}

std::vector<TMistake> Mistakes() {
  return {
      {"a function imported from the wrong library",
       [] {
         // wsprintfA becomes kernel32's fourth function, so its cell is at 0xC in that address
         // table, the RVA the line points to.
         return TProject({{"kernel32.dll", {"GetStdHandle", "WriteFile", "ExitProcess", "wsprintfA"}},
                          {"user32.dll", {"MessageBoxA"}}});
       },
       "библиотека «kernel32.dll» не экспортирует функцию «wsprintfA»: её экспортирует библиотека «user32.dll»",
       kIdataRva + kAddressTables + 0xC},
      {"the descriptors' terminator overwritten by a lookup table",
       [] {
         return Broken([](TProject& p) {
           // Copies kernel32's lookup table and zero entry to 28h, just after the two descriptors
           // where the zero descriptor belongs, and points descriptor 0's OriginalFirstThunk
           // there.
           test::PutBytes(p.Image(), kIdata, 0x28, p.Image().SectionBytes(kIdata).Copy(kLookups, 16));
           InsertWord(p.Image(), kIdata, 0, kIdataRva + 0x28);
         });
       },
       "список дескрипторов импорта не завершён нулевым дескриптором: он должен быть по RVA 00005028h, а там лежит "
       "таблица поиска с RVA 00005028h",
       kIdataRva + 0x28},
      {"a lookup table without its zero entry",
       [] {
         return Broken([](TProject& p) {
           // Moves user32's lookup table onto kernel32's zero entry at 4Ch and points descriptor
           // 1's OriginalFirstThunk there. kernel32's lookup table then runs on into user32's
           // entries.
           test::PutBytes(p.Image(), kIdata, kLookups + 12, p.Image().SectionBytes(kIdata).Copy(kLookups + 16, 12));
           InsertWord(p.Image(), kIdata, 20, kIdataRva + kLookups + 12);
         });
       },
       "у таблицы поиска (OriginalFirstThunk 00005040h) дескриптора импорта 0 (RVA 00005000h) нет нулевого элемента: "
       "он должен быть по RVA 0000504Ch, где кончается таблица адресов (FirstThunk 00005060h)",
       0x504C},
      {"ImageBase changed after the fields were written",
       [] { return Broken([](TProject& p) { EditOptionalHeader(p.Image(), [](auto& h) { h.ImageBase = 0x500000; }); }); },
       "абсолютные адреса всех поправок DIR32 (21) записаны для ImageBase 00400000h, а ImageBase образа 00500000h: "
       "верните прежний ImageBase или перепишите адреса",
       0x1002},  // the first of them
      {".bss without room",
       [] { return Broken([](TProject& p) { EditSectionHeader(p.Image(), kBss, [](auto& h) { h.VirtualSize = 0; }); }); },
       "размер 2-й секции «.bss» объектного файла 00000004h не помещается в 3-й секции «.bss» с виртуальным "
       "размером 00000000h",
       0x4000},
      {".rdata made writable",
       [] { return Broken([](TProject& p) { EditSectionHeader(p.Image(), kRdata, [](auto& h) { h.Characteristics = 0xC0000040; }); }); },
       "в 1-й секции «.rdata» разрешено писать (флаг 80000000h), хотя ни одна из лежащих в ней секций объектного "
       "файла (.rdata) этого не требует",
       0x2000},
      {"the entry point at a static helper",
       [] { return Broken([](TProject& p) { EditOptionalHeader(p.Image(), [](auto& h) { h.AddressOfEntryPoint = 0x1000; }); }); },
       "точка входа RVA 00001000h не указывает ни на одну внешнюю функцию объектного файла: _start@0 по RVA " +
           Hex32(TProject().SymbolRva("_start@0")),
       0x1000},
      {"a relocation of the cold section left unpatched: where its field lies in the image",
       [] {
         // The field lies at 1000h + 100h + Fh = 110Fh and in the file at 400h + 10Fh = 50Fh. It
         // should hold 402000h, the base plus .rdata's RVA.
         return Broken([](TProject& p) { InsertWord(p.Image(), kText, kColdOffset + 0xF, 0); });
       },
       "поправка DIR32 в 4-й секции «.text.unlikely» по смещению 0000000Fh (символ .rdata), в образе RVA 0000110Fh, в "
       "файле со смещения 0000050Fh: ожидается 00402000h, записано 00000000h",
       0x110F},
  };
}

// Findings must be empty first, so each mistake reaches the load check. It must give one line and
// point at the mistake's RVA.
TEST(LoaderCause, EachMistakeGivesOneLineNamingItsCause) {
  for (const TMistake& mistake : Mistakes()) {
    SCOPED_TRACE(mistake.what);
    TProject project = mistake.make();
    ASSERT_EQ(Findings(project.Image()), Lines{});
    const auto warnings = CheckLoadingPlaces(project.Image(), {&project.Object(), FixtureLibraries()});
    EXPECT_EQ(WarningTexts(warnings), Lines{Warning(mistake.line)});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rva, mistake.rva);
  }
}

// Validation stops this one before the load check: its line names the cause, not the virtual size.
TEST(LoaderCause, UninitializedDataWithFileBytesIsToldSo) {
  TProject project;
  // .bss is given a 200h-byte file block, larger than its virtual size, at PointerToRawData C00h,
  // with its stored data sized to match.
  EditSectionHeader(project.Image(), kBss, [](IMAGE_SECTION_HEADER& h) {
    h.VirtualSize = 0x100;
    h.SizeOfRawData = 0x200;
    h.PointerToRawData = 0xC00;
  });
  project.Image().SetSectionDataSize(kBss, 0x200);
  EXPECT_EQ(Findings(project.Image()),
            Lines{"Виртуальный размер меньше реального для 3-й секции «.bss»: секция помечена как неинициализированные "
                  "данные (флаг 00000080h), но занимает в файле 00000200h байт; у такой секции SizeOfRawData и "
                  "PointerToRawData равны нулю"});
}

}  // namespace
