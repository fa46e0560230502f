// The loader check: silent on images that run, one exact line for each
// thing that stops an otherwise valid image, and bounded on forged ones.
#include <gtest/gtest.h>

#include <functional>

#include "HelloImage.h"
#include "TutorialImage.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;

namespace tessel {
// A line and its place as a failure shows them.
void PrintTo(const TLoadWarning& warning, std::ostream* out) {
  *out << warning.text << " @ " << (warning.rva ? Hex32(*warning.rva) : std::string("-"));
}
}  // namespace tessel

namespace {

using Lines = std::vector<std::string>;

// Each call composes a fresh image from the exit7.obj fixture, so every broken case starts from an
// unmodified copy.
TPE TutorialImage() {
  TPE image;
  tessel::examples::ComposeTutorialImage(TCOFF(FixturePath("exit7.obj")), image);
  return image;
}

// The image alone, its imports bound against the stand-in kernel32.dll.
Lines Check(const TPE& image) { return CheckLoading(image, {nullptr, FixtureLibraries()}); }

// Runs the image's own Validate. The tests require it to stay silent before the loader check, so
// each expected line comes from the loader check alone.
Lines Findings(const TPE& image) {
  Lines findings;
  image.Validate(findings);
  return findings;
}


// The import section ends where its raw data ends, so a table that runs to
// the end of its bytes finds no zeros after them.
void EndIdataWithItsBytes(TPE& image) {
  // Offsets 1ECh to 1FFh in section 1 then run up against the section's end, which the "without
  // its zero" and "too short" cases depend on.
  EditSectionHeader(image, 1, [](IMAGE_SECTION_HEADER& h) { h.VirtualSize = 0x200; });
}

// Descriptor 0 sits at the start of section 1 (RVA 2000h). In IMAGE_IMPORT_DESCRIPTOR, offsets 0,
// 12 and 16 are OriginalFirstThunk, Name and FirstThunk.
void SetDescriptorField(TPE& image, std::uint32_t fieldOffset, std::uint32_t value) {
  InsertWord(image, 1, fieldOffset, value);
}

// A third section, without bytes, at rva.
void AddEmptySection(TPE& image, std::uint32_t rva) {
  // Growing the count adds zeroed headers. The new section gets no data, so only its addresses can
  // trouble the loader.
  image.SetSectionCount(3);
  NameSection(image, 2, ".bss");
  EditSectionHeader(image, 2, [rva](IMAGE_SECTION_HEADER& h) {
    h.VirtualAddress = rva;
    h.VirtualSize = 0x100;
    h.Characteristics = 0xC0000080;
  });
}

// One case of the table: a label for the trace, the edit that breaks the tutorial image, and the
// expected line without the warning prefix.
struct TBrokenImage {
  const char* what;
  std::function<void(TPE&)> breakIt;
  std::string line;
  std::optional<std::uint32_t> rva;  // of the bytes the line is about, in a section or not; none for a header's field
};

// How the lines name descriptor 0 at RVA 2000h; several import cases build their text from it.
const char* const kDescriptor = "дескриптора импорта 0 (RVA 00002000h)";

// Every edit must leave Validate silent and produce exactly one loader line. In the last case, the
// call's displacement at section offset 4 becomes the bare RVA 2030h, which lies outside
// 400000h..403000h.
std::vector<TBrokenImage> BrokenImages() {
  const std::string d = kDescriptor;
  return {
      {"no PE32 magic", [](TPE& i) { EditOptionalHeader(i, [&](auto& h) { h.Magic = 0; }); },
       "поле Magic дополнительного заголовка равно 0000h, а 32-разрядный образ загружается только с 010Bh",
       std::nullopt},
      {"optional header size", [](TPE& i) { EditFileHeader(i, [](IMAGE_FILE_HEADER& h) { h.SizeOfOptionalHeader = 0xF0; }); },
       "поле SizeOfOptionalHeader файлового заголовка равно 00F0h вместо 00E0h: загрузчик будет искать таблицу секций "
       "не там, где она записана",
       std::nullopt},
      {"unaligned section",
       [](TPE& i) {
         // SizeOfImage grows to 4000h so the section at 3100h still fits inside the image, leaving
         // its misalignment as the only line.
         AddEmptySection(i, 0x3100);
         EditOptionalHeader(i, [&](auto& h) { h.SizeOfImage = 0x4000; });
       },
       "RVA 00003100h 2-й секции «.bss» не кратен SectionAlignment 00001000h",
       0x3100},
      {"section over the headers",
       [](TPE& i) {
         // The alignment is lowered to 200h first so that a section at 200h is aligned; only its
         // overlap with the 400h bytes of headers is then reported.
         EditOptionalHeader(i, [&](auto& h) { h.SectionAlignment = 0x200; });
         AddEmptySection(i, 0x200);
       },
       "адреса 2-й секции «.bss» начинаются с RVA 00000200h внутри заголовков образа (SizeOfHeaders 00000400h)",
       0x200},
      {"sections overlap in memory",
       [](TPE& i) { EditSectionHeader(i, 0, [](IMAGE_SECTION_HEADER& h) { h.VirtualSize = 0x1800; }); },
       "адреса 0-й секции «.text» и 1-й секции «.idata» пересекаются с RVA 00002000h",
       0x2000},
      {"sections overlap in the file",
       [](TPE& i) { EditSectionHeader(i, 1, [](IMAGE_SECTION_HEADER& h) { h.PointerToRawData = 0x400; }); },
       "данные 0-й секции «.text» и 1-й секции «.idata» пересекаются в файле со смещения 00000400h",
       0x2000},
      {"entry point outside the sections",
       [](TPE& i) { EditOptionalHeader(i, [&](auto& h) { h.AddressOfEntryPoint = 0x3000; }); },
       "точка входа RVA 00003000h лежит вне секций",
       0x3000},
      {"entry point in data",
       [](TPE& i) { EditOptionalHeader(i, [&](auto& h) { h.AddressOfEntryPoint = 0x2000; }); },
       "точка входа RVA 00002000h лежит в 1-й секции «.idata» без права исполнения (флаг 20000000h)",
       0x2000},
      {"entry point on zeros",
       [](TPE& i) { EditOptionalHeader(i, [&](auto& h) { h.AddressOfEntryPoint = 0x1100; }); },
       "по точке входа RVA 00001100h в 0-й секции «.text» одни нули: код программы туда не вставлен",
       0x1100},
      {"directory outside the sections",
       [](TPE& i) { EditOptionalHeader(i, [&](auto& h) { h.DataDirectory[12].VirtualAddress = 0x5000; }); },
       "каталог данных 12 (RVA 00005000h, размер 00000008h) не лежит целиком в одной секции",
       0x5000},
      {"descriptor list without its end",
       [](TPE& i) {
         EndIdataWithItsBytes(i);
         // Descriptor 0's 20 bytes are copied to 1ECh, and 1ECh + 14h = 200h, so the list fills
         // the section to its end with no zero descriptor after it.
         test::PutBytes(i, 1, 0x1EC, i.SectionBytes(1).Copy(0, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
         EditOptionalHeader(i, [](auto& h) {
           // The directory now points at that copy, so the walk starts at 21ECh.
           h.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT] = {le32(0x21EC), le32(0x14)};
         });
       },
       "список дескрипторов импорта с RVA 000021ECh доходит до конца 1-й секции «.idata» без пустого завершающего "
       "дескриптора",
       0x21EC},
      {"empty import table", [](TPE& i) { FillBytes(i, 1, 0, sizeof(IMAGE_IMPORT_DESCRIPTOR), 0); },
       "таблица импорта по RVA 00002000h пуста: её первый дескриптор нулевой",
       0x2000},
      {"descriptor without FirstThunk", [](TPE& i) { SetDescriptorField(i, 16, 0); },
       "у " + d + " поле Name или FirstThunk равно нулю: на нём загрузчик заканчивает список",
       0x2000},
      {"library name outside", [](TPE& i) { SetDescriptorField(i, 12, 0x5050); },
       "имя библиотеки (Name 00005050h) " + d + " лежит вне секций",
       0x5050},
      {"library name without its zero",
       [](TPE& i) {
         EndIdataWithItsBytes(i);
         // The name starts at 50h, and 50h + 1B0h = 200h, so 'A' bytes run to the section's end
         // with no terminator.
         FillBytes(i, 1, 0x50, 0x1B0, 'A');
       },
       "имя библиотеки (Name 00002050h) " + d + " не завершено нулём до конца 1-й секции «.idata»",
       0x2050},
      {"lookup table outside", [](TPE& i) { SetDescriptorField(i, 0, 0x5028); },
       "начало таблицы поиска (OriginalFirstThunk 00005028h) " + d + " лежит вне секций",
       0x5028},
      {"lookup table without its zero",
       [](TPE& i) {
         EndIdataWithItsBytes(i);
         // The lookup table moves to 21FCh, and its one entry, at 1FCh, is nonzero. Since 1FCh + 4
         // = 200h, no zero entry can follow it.
         SetDescriptorField(i, 0, 0x21FC);
         InsertWord(i, 1, 0x1FC, 0x2040);
       },
       "у таблицы поиска (OriginalFirstThunk 000021FCh) " + d + " нет нулевого элемента до конца 1-й секции «.idata»",
       0x21FC},
      {"no function imported", [](TPE& i) { InsertWord(i, 1, 0x28, 0); },
       "у " + d + " нет ни одной функции: первый элемент его таблицы поиска нулевой",
       0x2028},
      {"thunk outside the image", [](TPE& i) { InsertWord(i, 1, 0x28, 0x5040); },
       "элемент 0 таблицы поиска (OriginalFirstThunk 00002028h) " + d + " указывает на RVA 00005040h вне секций образа",
       0x2030},
      {"function name without its zero",
       [](TPE& i) {
         EndIdataWithItsBytes(i);
         // Entry 0 points to a hint/name entry at 21F0h, whose name starts after the 2-byte hint
         // at 21F2h. Since 1F2h + 0Eh = 200h, the name reaches the end unterminated.
         InsertWord(i, 1, 0x28, 0x21F0);
         FillBytes(i, 1, 0x1F2, 0xE, 'A');
       },
       "имя функции по RVA 000021F2h, на которое указывает элемент 0 таблицы поиска (OriginalFirstThunk 00002028h) " +
           d + ", не завершено нулём до конца 1-й секции «.idata»",
       0x21F2},
      {"address table outside", [](TPE& i) { SetDescriptorField(i, 16, 0x5030); },
       "начало таблицы адресов (FirstThunk 00005030h) " + d + " лежит вне секций",
       0x5030},
      {"address table too short",
       [](TPE& i) {
         EndIdataWithItsBytes(i);
         // From 1FCh only 4 bytes, one element, remain before 200h, while the line asks for 2.
         SetDescriptorField(i, 16, 0x21FC);
       },
       "у таблицы адресов (FirstThunk 000021FCh) " + d + " нет места для 2 элементов до конца 1-й секции «.idata»",
       0x21FC},
      {"call through an RVA, ImageBase forgotten", [](TPE& i) { InsertWord(i, 0, 4, 0x2030); },
       "команда call [00002030h] по RVA 00001002h в 0-й секции «.text» берёт адрес из ячейки вне образа "
       "(ImageBase 00400000h, SizeOfImage 00003000h)",
       0x1002},
  };
}

}  // namespace

TEST(LoaderCheck, TheTutorialsProgramAndTheExampleLoadClean) {
  const TPE tutorial = TutorialImage();
  EXPECT_EQ(Findings(tutorial), Lines{});
  const TCOFF exit7(FixturePath("exit7.obj"));
  // With the object given, the check can also compare relocated fields with the object's
  // relocations, as the next test shows.
  EXPECT_EQ(CheckLoading(tutorial, {&exit7, FixtureLibraries()}), Lines{});

  TPE hello;
  const TCOFF helloObject(FixturePath("hello.obj"));
  tessel::examples::ComposeHelloImage(helloObject, hello);
  EXPECT_EQ(CheckLoading(hello, {&helloObject, FixtureLibraries()}), Lines{});
}

// What the unfinished example leaves to do once its headers are complete:
// the five relocated fields of the code still hold what the assembler left.
TEST(LoaderCheck, TheExamplesUnwrittenRelocatedFieldsGiveALineEach) {
  TPE hello;
  const TCOFF helloObject(FixturePath("hello.obj"));
  tessel::examples::ComposeHelloImage(helloObject, hello);
  const auto code = helloObject.GetSectionData(0);
  // The object's raw code goes into .text at offset 0, its relocated fields still holding the
  // assembler's values.
  CopyBytes(hello, 0, 0, hello.AddedBytes(code), static_cast<std::uint32_t>(code.size()), 0,
            static_cast<std::int32_t>(code.size()));
  // .text lies at RVA 1000h, from 400h in the file.
  const auto field = [](std::uint32_t offset, const char* symbol, const char* expected, const char* written) {
    // For offset 0Bh this gives RVA 0000100Bh and file offset 0000040Bh.
    return std::string(kLoaderWarningPrefix) + "поправка DIR32 в 0-й секции «.text» по смещению " + Hex32(offset) +
           " (символ " + symbol + "), в образе RVA " + Hex32(0x1000 + offset) + ", в файле со смещения " +
           Hex32(0x400 + offset) + ": ожидается " + expected + ", записано " + written;
  };
  // Each expected value is ImageBase plus the target's RVA plus what was written. For .data at
  // 0Bh, 403000h + 14h = 403014h. The call line counts all 3 calls whose cells fall outside this
  // image of SizeOfImage 4000h.
  EXPECT_EQ(CheckLoading(hello, {&helloObject, FixtureLibraries()}),
            (Lines{field(0x04, "__imp__GetStdHandle@4", "00402000h", "00000000h"),
                   field(0x0B, ".data", "00403014h", "00000014h"),
                   field(0x12, ".data", "00403000h", "00000000h"),
                   field(0x19, "__imp__WriteFile@20", "00402004h", "00000000h"),
                   field(0x21, "__imp__ExitProcess@4", "00402008h", "00000000h"),
                   std::string(kLoaderWarningPrefix) + "команда call [00000000h] по RVA 00001002h в 0-й секции «.text» берёт "
                                          "адрес из ячейки вне образа (ImageBase 00400000h, SizeOfImage 00004000h); "
                                          "таких команд в секции: 3"}));
}

TEST(LoaderCheck, EachObstacleOfAValidImageGivesItsLine) {
  for (const TBrokenImage& broken : BrokenImages()) {
    // ASSERT_EQ inside the loop returns from the whole test, so a failing case hides every case
    // after it; the trace names the case that failed.
    SCOPED_TRACE(broken.what);
    TPE image = TutorialImage();
    broken.breakIt(image);
    ASSERT_EQ(Findings(image), Lines{});
    const auto lines = CheckLoadingPlaces(image, {nullptr, FixtureLibraries()});
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0].text, kLoaderWarningPrefix + broken.line);
    EXPECT_EQ(lines[0].rva, broken.rva);
  }
}

// Every header typed in, the sections' bytes never filled: validation
// passes, and the check tells what is still missing.
TEST(LoaderCheck, TheAllZeroImageIsToldWhatIsMissing) {
  TPE image = TutorialImage();
  // Wiping the first 200h bytes of every section leaves only two findings: zeros at the entry
  // point and an all-zero first descriptor.
  for (int i = 0; i < image.SectionCount(); ++i) FillBytes(image, i, 0, 0x200, 0);
  ASSERT_EQ(Findings(image), Lines{});
  EXPECT_EQ(Check(image),
            (Lines{"Предупреждение: по точке входа RVA 00001000h в 0-й секции «.text» одни нули: код программы туда "
                   "не вставлен",
                   "Предупреждение: таблица импорта по RVA 00002000h пуста: её первый дескриптор нулевой"}));

  // The code copied, its relocation not yet patched: the call goes through cell 0.
  const TPE complete = TutorialImage();
  // The first 8 code bytes return and the displacement at offset 4 is zeroed. The entry-point line
  // then disappears, and a call through cell 0 at RVA 1002h appears.
  test::PutBytes(image, 0, 0, complete.SectionBytes(0).Copy(0, 8));
  InsertWord(image, 0, 4, 0);
  EXPECT_EQ(Check(image),
            (Lines{"Предупреждение: таблица импорта по RVA 00002000h пуста: её первый дескриптор нулевой",
                   "Предупреждение: команда call [00000000h] по RVA 00001002h в 0-й секции «.text» берёт адрес из "
                   "ячейки вне образа (ImageBase 00400000h, SizeOfImage 00003000h)"}));
}

TEST(LoaderCheck, CountsTheCallsThroughCellsOutsideTheImage) {
  TPE image = TutorialImage();
  const auto code = 0;  // the section
  // An FF 25 jump with a 32-bit displacement reads its target from a memory cell, the same way the
  // call does.
  const std::uint8_t jump[] = {0xFF, 0x25, 0, 0, 0, 0};
  test::PutBytes(image, code, 0x10, {std::begin(jump), std::end(jump)});
  // At 1FAh the 6 bytes end exactly at the section's end (1FAh + 6 = 200h), so the scan must reach
  // an instruction that ends on the last byte.
  test::PutBytes(image, code, 0x1FA, {std::begin(jump), std::end(jump)});  // the last bytes of the section
  // 403000h = ImageBase 400000h + SizeOfImage 3000h. The two jumps and this call make 3, and the
  // line names the first at 1002h.
  InsertWord(image, code, 4, 0x403000);  // the first cell after the image
  EXPECT_EQ(Check(image),
            Lines{"Предупреждение: команда call [00403000h] по RVA 00001002h в 0-й секции «.text» берёт адрес из "
                  "ячейки вне образа (ImageBase 00400000h, SizeOfImage 00003000h); таких команд в секции: 3"});
}

// A forged import section: over a thousand descriptors all naming one
// library name of almost a megabyte. The walk stops on its budget, and
// the lines stop at their cap.
TEST(LoaderCheck, ForgedImportTablesStopTheWalkAndTheLines) {
  TPE image = TutorialImage();
  EditSectionHeader(image, 1, [](IMAGE_SECTION_HEADER& h) { h.VirtualSize = 0x100000; });
  // The raw bytes grow with the virtual size, and SizeOfImage 102000h = 2000h + 100000h keeps the
  // section inside the image.
  image.SetSectionDataSize(1, 0x100000);
  EditOptionalHeader(image, [](auto& h) {
    h.SizeOfImage = 0x102000;
    h.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT] = {le32(0x2100), le32(0x28)};
  });
  const int idata = 1;
  constexpr std::uint32_t kFirst = 0x100, kEnd = 0x8000, kNameField = 12;
  IMAGE_IMPORT_DESCRIPTOR shared{};
  // RVA 2000h + 8000h points at section offset 8000h, where the long name is filled in, so every
  // descriptor names the same bytes.
  shared.Name = 0x2000 + kEnd;
  shared.FirstThunk = 0x2030;  // the tutorial's own address table, sound
  // Descriptors are written every 20 bytes from 100h up to 8000h, well over a thousand of them.
  for (std::uint32_t at = kFirst; at < kEnd; at += sizeof shared) InsertImportDescriptor(image, idata, at, shared);
  FillBytes(image, idata, kEnd, 0xF0000, 'A');  // the name; its zero follows
  ASSERT_EQ(Findings(image), Lines{});
  EXPECT_EQ(Check(image),
            Lines{"Предупреждение: проверка таблицы импорта остановлена: её элементы много раз ссылаются на одни и "
                  "те же байты"});

  // Each Name then points outside every section, so each descriptor gives its own line, and the
  // output stops at 1000 lines plus one closing line: 1001.
  for (std::uint32_t at = kFirst; at < kEnd; at += sizeof shared) InsertWord(image, idata, at + kNameField, 0x90000000);
  const Lines capped = Check(image);
  ASSERT_EQ(capped.size(), 1001u);
  EXPECT_EQ(capped[0], "Предупреждение: имя библиотеки (Name 90000000h) дескриптора импорта 0 (RVA 00002100h) лежит "
                       "вне секций");
  EXPECT_EQ(capped.back(), "Предупреждение: предупреждений больше 1000, остальные не показаны");
}
