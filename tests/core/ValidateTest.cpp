/*
 * Checks the image validator in two forms. Validate fills a list with message lines, and Findings
 * returns the same results as records that name the header field and, for section rules, the
 * section index. A default image yields a fixed, ordered list of header findings. Every other case
 * starts from a valid image, changes one thing, and expects exactly the lines that change causes,
 * including lines from rules that depend on the changed field. Section lines come after the header
 * lines, in index order, and before the image-size line.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;

namespace {

using Lines = std::vector<std::string>;

using test::ValidImage;

// Seeding a stale line means each exact comparison also checks that Validate clears the list
// before writing to it.
Lines Findings(const TPE& image) {
  Lines lines = {"stale line"};
  image.Validate(lines);
  return lines;
}

// Lines expected by more than one case below, kept once so the expected lists stay in step.
const char* const kHeaders = "Неверный суммарный размер заголовков";
const char* const kImageSize = "Неверный размер исполняемого образа";
const char* const kFileAlignment = "Неверное поле FileAlignment";

}  // namespace

// A default-constructed image fails every header rule except the DOS stub offset. The 21 lines
// come in the validator's fixed order, so this list also pins that order.
TEST(Validate, NewImageYieldsEveryHeaderFindingButTheStubOffset) {
  const Lines expected = {
      "Неверное файловое смещение PE-сигнатуры",
      "Неверное файловое смещение файлового заголовка",
      "Неверное файловое смещение дополнительного заголовка",
      "Неверное файловое смещение таблицы секций",
      "Неверное поле e_lfanew в MZ-заголовке DOS-заглушки",
      "Неверная сигнатура PE-файла",
      "Неверный тип процессора",
      "Проект EXE-файла не содержит ни одной секции",
      "Проект не является образом исполняемого файла",
      "Неверный адрес точки входа",
      "Ваше приложение не запустится под Windows 9X (поле ImageBase слишком мало)",
      "Неверное поле SectionAlignment",
      "Неверное поле FileAlignment",
      "Неверный суммарный размер заголовков",
      "Неверная подсистема пользовательского интерфейса",
      "Неверный размер резервируемой под стек памяти",
      "Неверный размер резервируемой под кучу памяти",
      "Неверный размер связываемой под стек памяти",
      "Неверный размер связываемой под кучу памяти",
      "Отсутствуют сведения о таблице импорта",
      "Неверный размер исполняемого образа",
  };
  EXPECT_EQ(Findings(TPE()), expected);
}

// ValidImage is the baseline every case below edits. Any line it produced would appear in every
// expected list.
TEST(Validate, ValidImageYieldsNothing) { EXPECT_EQ(Findings(ValidImage()), Lines{}); }

TEST(Validate, EachRuleOnItsOwn) {
  struct Case {
    const char* what;
    std::function<void(TPE&)> change;
    Lines expected;
  };
  auto oh = [](TPE& i, const std::function<void(IMAGE_OPTIONAL_HEADER&)>& edit) { test::EditOptionalHeader(i, edit); };
  auto sec = [](TPE& i, const std::function<void(IMAGE_SECTION_HEADER&)>& edit) { test::EditSectionHeader(i, 0, edit); };
  // A bad FileAlignment (20000h, 300h with two bits set, or zero) also breaks the header-size and
  // section-offset checks that depend on it, so three lines come out. SizeOfHeaders gives the same
  // line whether it is not a multiple (220h) or ends below the section table (200h).
  // SectionAlignment 10000000h passes with a matching SizeOfImage, while 20000000h or zero also
  // trips the image-size rule. Subsystem 3 passes and 0 and 4 fail. Either a zero size or a zero
  // address of the import entry gives the import line.
  const Case cases[] = {
      {"stub offset", [](TPE& i) { i.SetPartOffset(ppDOSStub, 1); }, {"Неверное файловое смещение DOS-заглушки"}},
      {"signature wrong", [](TPE& i) { i.SetSignature(0x50450000); }, {"Неверная сигнатура PE-файла"}},
      {"machine", [](TPE& i) { test::EditFileHeader(i, [](IMAGE_FILE_HEADER& h) { h.Machine = 0x8664; }); }, {"Неверный тип процессора"}},
      {"not executable", [](TPE& i) { test::EditFileHeader(i, [](IMAGE_FILE_HEADER& h) { h.Characteristics = 0x0100; }); },
       {"Проект не является образом исполняемого файла"}},
      {"entry", [&](TPE& i) { oh(i, [&](auto& h) { h.AddressOfEntryPoint = 0xFFF; }); }, {"Неверный адрес точки входа"}},
      {"image base", [&](TPE& i) { oh(i, [&](auto& h) { h.ImageBase = 0x3FFFFF; }); },
       {"Ваше приложение не запустится под Windows 9X (поле ImageBase слишком мало)"}},
      {"headers not a multiple", [&](TPE& i) { oh(i, [&](auto& h) { h.SizeOfHeaders = 0x220; }); }, {kHeaders}},
      {"headers below the table end", [&](TPE& i) { oh(i, [&](auto& h) { h.SizeOfHeaders = 0x200; }); }, {kHeaders}},
      {"file alignment too big", [&](TPE& i) { oh(i, [&](auto& h) { h.FileAlignment = 0x20000; }); },
       {kFileAlignment, kHeaders, "Неверное файловое смещение 0-й секции «.text»"}},
      {"file alignment two bits", [&](TPE& i) { oh(i, [&](auto& h) { h.FileAlignment = 0x300; }); },
       {kFileAlignment, kHeaders, "Неверное файловое смещение 0-й секции «.text»"}},
      {"file alignment zero", [&](TPE& i) { oh(i, [&](auto& h) { h.FileAlignment = 0; }); },
       {kFileAlignment, kHeaders, "Неверное файловое смещение 0-й секции «.text»"}},
      {"file alignment 64K", [&](TPE& i) { oh(i, [&](auto& h) { h.FileAlignment = 0x10000; h.SizeOfHeaders = 0x10000; });
                                           // With SizeOfHeaders and section 0's raw data moved to
                                           // 10000h as well, the largest accepted FileAlignment
                                           // yields no line.
                                           sec(i, [](auto& s) { s.PointerToRawData = 0x10000; }); }, {}},
      {"section alignment max", [&](TPE& i) { oh(i, [&](auto& h) { h.SectionAlignment = 0x10000000; h.SizeOfImage = 0x10000000; }); },
       {}},
      {"section alignment above max", [&](TPE& i) { oh(i, [&](auto& h) { h.SectionAlignment = 0x20000000; }); },
       {"Неверное поле SectionAlignment", kImageSize}},
      {"section alignment small", [&](TPE& i) { oh(i, [&](auto& h) { h.SectionAlignment = 0x100; }); }, {"Неверное поле SectionAlignment"}},
      {"section alignment zero", [&](TPE& i) { oh(i, [&](auto& h) { h.SectionAlignment = 0; }); },
       {"Неверное поле SectionAlignment", kImageSize}},
      {"subsystem 3", [&](TPE& i) { oh(i, [&](auto& h) { h.Subsystem = 3; }); }, {}},
      {"subsystem 4", [&](TPE& i) { oh(i, [&](auto& h) { h.Subsystem = 4; }); }, {"Неверная подсистема пользовательского интерфейса"}},
      {"subsystem 0", [&](TPE& i) { oh(i, [&](auto& h) { h.Subsystem = 0; }); }, {"Неверная подсистема пользовательского интерфейса"}},
      {"stack and heap order", [&](TPE& i) {
         // All four sizes set to FFFh give four separate lines, stack reserve, heap reserve, stack
         // commit and heap commit, in that order, so each size is checked on its own.
         oh(i, [&](auto& h) { h.SizeOfStackReserve = h.SizeOfHeapReserve = h.SizeOfStackCommit = h.SizeOfHeapCommit = 0xFFF; });
       },
       {"Неверный размер резервируемой под стек памяти", "Неверный размер резервируемой под кучу памяти",
        "Неверный размер связываемой под стек памяти", "Неверный размер связываемой под кучу памяти"}},
      {"import size", [&](TPE& i) { oh(i, [&](auto& h) { h.DataDirectory[1].Size = 0; }); }, {"Отсутствуют сведения о таблице импорта"}},
      {"import address", [&](TPE& i) { oh(i, [&](auto& h) { h.DataDirectory[1].VirtualAddress = 0; }); },
       {"Отсутствуют сведения о таблице импорта"}},
      {"empty section at 0", [&](TPE& i) { i.SetSectionDataSize(0, 0); sec(i, [](auto& s) { s.PointerToRawData = 0; }); }, {}},
      {"raw data inside headers", [&](TPE& i) { sec(i, [](auto& s) { s.PointerToRawData = 0x200; }); },
       {"Неверное файловое смещение 0-й секции «.text»"}},
      {"virtual size below raw", [&](TPE& i) { sec(i, [](auto& s) { s.VirtualSize = 0x100; }); },
       {"Виртуальный размер меньше реального для 0-й секции «.text»"}},
      {"virtual size equal raw", [&](TPE& i) { sec(i, [](auto& s) { s.VirtualSize = 0x200; }); }, {}},
      {"image size below end", [&](TPE& i) { oh(i, [&](auto& h) { h.SizeOfImage = 0x1000; }); }, {kImageSize}},
      {"image size not aligned", [&](TPE& i) { oh(i, [&](auto& h) { h.SizeOfImage = 0x2800; }); }, {kImageSize}},
      {"image end wraps in 32 bits", [&](TPE& i) { sec(i, [](auto& s) { s.VirtualAddress = 0xFFFFF000; s.VirtualSize = 0x2000; }); },
       {}},
      {"no sections", [](TPE& i) { i.SetSectionCount(0); },
       {"Проект EXE-файла не содержит ни одной секции"}},
  };
  // A fresh ValidImage per case keeps each expected list to what the one change causes. A zero
  // data size at raw offset 0 passes, as does a virtual size equal to the raw size. A section
  // whose end wraps past 32 bits yields no line, and an image with no sections yields only the
  // section-count line.
  for (const auto& c : cases) {
    TPE image = ValidImage();
    c.change(image);
    EXPECT_EQ(Findings(image), c.expected) << c.what;
  }
}

// Section 1 gets two faults: raw pointer 201h is unaligned, and 10h bytes of data exceed its
// virtual size of 0. Section 2 ends at 5001h, beyond the image size. The expected order puts
// section lines by index, each quoting its index and name, ahead of the image-size line.
TEST(Validate, SectionLinesComeInIndexOrderBeforeTheImageSize) {
  TPE image = ValidImage();
  image.SetSectionCount(3);
  test::EditSectionHeader(image, 1, [](auto& s) {
    StrToSectionName("Данные", s.Name);
    s.PointerToRawData = 0x201;
  });
  image.SetSectionDataSize(1, 0x10);  // above its virtual size of 0
  test::EditSectionHeader(image, 2, [](auto& s) {
    s.VirtualAddress = 0x5000;
    s.VirtualSize = 1;  // image end 5001h
  });
  const Lines expected = {
      "Неверное файловое смещение 1-й секции «Данные»",
      "Виртуальный размер меньше реального для 1-й секции «Данные»",
      kImageSize,
  };
  EXPECT_EQ(Findings(image), expected);
}

// Each Findings record carries the field, the section index (−1 when the rule is not about a
// section) and the text, which must equal the line Validate writes.
TEST(Validate, EachFindingNamesTheFieldItIsAbout) {
  using enum TFindingField;
  struct Case {
    std::function<void(TPE&)> change;
    TFindingField field;
    int section = -1;
  };
  auto oh = [](TPE& i, const std::function<void(IMAGE_OPTIONAL_HEADER&)>& edit) { test::EditOptionalHeader(i, edit); };
  // Adds a second section at VirtualAddress 1000h before applying the edit, so the section rules
  // are checked on index 1 rather than 0.
  auto second = [](TPE& i, const std::function<void(IMAGE_SECTION_HEADER&)>& edit) {
    i.SetSectionCount(2);
    test::EditSectionHeader(i, 1, [&](IMAGE_SECTION_HEADER& s) {
      s.VirtualAddress = 0x1000;
      edit(s);
    });
  };
  // Each change is meant to break one rule only. The size assertion confirms that no dependent
  // rule fires as well, so the single record's field and section can be compared.
  const Case cases[] = {
      {[](TPE& i) { i.SetPartOffset(ppDOSStub, 1); }, DOSStubOffset},
      {[](TPE& i) { i.SetPartOffset(ppSignature, 1); }, SignatureOffset},
      {[](TPE& i) { i.SetPartOffset(ppFileHeader, 1); }, FileHeaderOffset},
      {[](TPE& i) { i.SetPartOffset(ppOptionalHeader, 1); }, OptionalHeaderOffset},
      {[](TPE& i) { i.SetPartOffset(ppSectionTable, 0x1F0); }, SectionTableOffset},
      {[](TPE& i) { i.SetLfanew(0x80); }, Lfanew},
      {[](TPE& i) { i.SetSignature(0); }, TFindingField::Signature},
      {[](TPE& i) { test::EditFileHeader(i, [](IMAGE_FILE_HEADER& h) { h.Machine = 0x8664; }); }, Machine},
      {[](TPE& i) { test::EditFileHeader(i, [](IMAGE_FILE_HEADER& h) { h.Characteristics = 0; }); }, Characteristics},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.AddressOfEntryPoint = 0; }); }, AddressOfEntryPoint},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.ImageBase = 0x10000; }); }, ImageBase},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.SectionAlignment = 0x100; }); }, SectionAlignment},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.FileAlignment = 0x100; }); }, FileAlignment},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.SizeOfHeaders = 0x300; }); }, SizeOfHeaders},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.Subsystem = 9; }); }, Subsystem},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.SizeOfStackReserve = 0; }); }, SizeOfStackReserve},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.SizeOfHeapReserve = 0; }); }, SizeOfHeapReserve},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.SizeOfStackCommit = 0; }); }, SizeOfStackCommit},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.SizeOfHeapCommit = 0; }); }, SizeOfHeapCommit},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.DataDirectory[1].Size = 0; }); }, ImportDirectory},
      {[&](TPE& i) { oh(i, [&](auto& h) { h.SizeOfImage = 0x2800; }); }, SizeOfImage},
      {[&](TPE& i) { second(i, [](auto& s) { s.PointerToRawData = 0x401; }); }, SectionPointerToRawData, 1},
      {[&](TPE& i) {
         // Section 1 keeps an aligned raw pointer at 600h but holds 200h bytes of data over a zero
         // virtual size, so only the virtual-size rule fires.
         second(i, [](auto&) {});
         i.SetSectionDataSize(1, 0x200);
         test::EditSectionHeader(i, 1, [](auto& s) { s.PointerToRawData = 0x600; });
       },
       SectionVirtualSize, 1},
  };
  for (const auto& c : cases) {
    TPE image = ValidImage();
    c.change(image);
    const std::vector<TFinding> findings = image.Findings();
    ASSERT_EQ(findings.size(), 1u) << static_cast<int>(c.field);
    EXPECT_EQ(findings[0].field, c.field);
    EXPECT_EQ(findings[0].section, c.section) << static_cast<int>(c.field);
    EXPECT_EQ(Findings(image), Lines{findings[0].text});
  }
  // An image without sections is checked on its own: its one finding names NumberOfSections.
  TPE empty = ValidImage();
  empty.SetSectionCount(0);
  ASSERT_EQ(empty.Findings().size(), 1u);
  EXPECT_EQ(empty.Findings()[0].field, NumberOfSections);
}
