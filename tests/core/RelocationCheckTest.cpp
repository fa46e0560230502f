// The relocations of the object verified in the image: the second
// tutorial program, compiled by the mingw C compiler, gives no line when
// linked right, and each mistake of linking by hand gives exactly its own.
#include <gtest/gtest.h>

#include <functional>

#include "GreetImage.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;

namespace {

using Lines = std::vector<std::string>;

// greet's image: .text with Say at 0 and start at 44h, .rdata, .idata.
constexpr std::uint32_t kStart = 0x44, kExitProcessName = 0x64, kLibraryName = 0x72;
constexpr std::uint32_t kExitProcessCell = 0x403040;

TPE GreetImage(const TCOFFView& object) {
  TPE image;
  tessel::examples::ComposeGreetImage(object, image);
  return image;
}


Lines Findings(const TPE& image) {
  Lines findings;
  image.Validate(findings);
  return findings;
}

struct TVariant {
  const char* what;
  std::function<void(TPE&)> change;
  std::string line;  // "" for a variant that still loads and runs as linked
  bool inTutorial = false;  // one of the learners' mistakes the tutorial shows with its line
};

std::vector<TVariant> Variants() {
  // Say's linked bytes, its fields patched, once more at 100h.
  const auto sayAgain = [](TPE& image) {
    CopyBytes(image, 0, 0x100, image.SectionBytes(0).Slice(0, kStart), kStart, 0, kStart);
  };
  // Say twice more, at 100h and 180h, and not at the start where the layout puts it.
  const auto sayTwiceElsewhere = [](TPE& image) {
    const TSectionBytes say = image.SectionBytes(0).Slice(0, kStart);
    CopyBytes(image, 0, 0x100, say, kStart, 0, kStart);
    CopyBytes(image, 0, 0x180, say, kStart, 0, kStart);
    FillBytes(image, 0, 0, kStart, static_cast<std::uint8_t>(0xCC));
  };
  return {
      {"as the tutorial links it", [](TPE&) {}, ""},
      {"a hint that does not match", [](TPE& i) { test::PutBytes(i, 2, 0x48, {0x34}); }, ""},
      {"the library's name in capitals", [](TPE& i) { InsertString(i, 2, kLibraryName, "KERNEL32.DLL"); }, ""},
      {"an imported name misspelt", [](TPE& i) { InsertString(i, 2, kExitProcessName + 2, "ExitProcesz"); },
       "библиотека «kernel32.dll» не экспортирует функцию «ExitProcesz» (возможно, ExitProcess)", true},
      {"the library's name wrong", [](TPE& i) { InsertString(i, 2, kLibraryName, "kernelXX.dll"); },
       "библиотека «kernelXX.dll» не найдена ни в папке программы, ни среди системных библиотек wine", true},
      {"the string's address unpatched", [](TPE& i) { InsertWord(i, 0, kStart + 0x0E, 0); },
       "поправка DIR32 в 4-й секции «.text$start» по смещению 0000000Eh (символ .rdata), в образе RVA 00001052h, в "
       "файле со смещения 00000452h: ожидается 00402000h, записано 00000000h",
       true},
      {"the call between the functions unpatched", [](TPE& i) { InsertWord(i, 0, kStart + 0x13, 0); },
       "поправка REL32 в 4-й секции «.text$start» по смещению 00000013h (символ .text$Say), в образе RVA 00001057h, в "
       "файле со смещения 00000457h: ожидается FFFFFFA5h, записано 00000000h"},
      {"a call through another function's cell", [](TPE& i) { InsertWord(i, 0, 0x0C, 0x40303C); },
       "поправка DIR32 в 3-й секции «.text$Say» по смещению 0000000Ch (символ __imp__GetStdHandle@4), в образе RVA "
       "0000100Ch, в файле со смещения 0000040Ch: ожидается 00403038h, записано 0040303Ch"},
      {"the string not copied", [](TPE& i) { FillBytes(i, 1, 0, 0x14, 0); },
       "байты 5-й секции «.rdata» объектного файла, на которую ссылаются поправки, в образе не найдены"},
      // Where the linker's layout rule puts it, a copy settles which one is meant.
      {"a function copied twice", sayAgain, ""},
      {"a function copied twice, neither where the layout puts it", sayTwiceElsewhere,
       "байты 3-й секции «.text$Say» объектного файла найдены в образе больше одного раза: по RVA 00001100h и "
       "00001180h"},
  };
}

}  // namespace

TEST(RelocationCheck, EachMistakeOfTheSecondTutorialProgramGivesItsLine) {
  const TCOFF object(FixturePath("greet.obj"));
  const auto page = ReadAll(std::string(TESSEL_HELP_DIR) + "/tutorial-greet.html");
  const std::string tutorial(page.begin(), page.end());
  for (const TVariant& variant : Variants()) {
    SCOPED_TRACE(variant.what);
    TPE image = GreetImage(object);
    variant.change(image);
    ASSERT_EQ(Findings(image), Lines{});
    EXPECT_EQ(CheckLoading(image, {&object, FixtureLibraries()}),
              variant.line.empty() ? Lines{} : Lines{kLoaderWarningPrefix + variant.line});
    if (variant.inTutorial) {
      const std::string shown = std::string("<code>") + kLoaderWarningPrefix + variant.line + "</code>";
      EXPECT_NE(tutorial.find(shown), std::string::npos) << "not in the tutorial: " << shown;
    }
  }
}

// A relocation kind of debugging information in a copied section is counted,
// not verified: greet.obj with the type of its DIR32 against .rdata made TOKEN.
TEST(RelocationCheck, KindsOnlyDebuggingUsesAreCountedInOneLine) {
  TempDir dir;
  auto bytes = ReadAll(FixturePath("greet.obj"));
  const TCOFFView view(bytes);
  const auto start = view.GetSectionHeader(4).value();
  ASSERT_EQ(view.GetRelocation(start, 0)->Type, 0x0006);
  ASSERT_EQ(view.GetRelocation(start, 0)->VirtualAddress, 0x0Eu);
  const std::size_t typeAt = std::uint32_t{start.PointerToRelocations} + 8;
  bytes[typeAt] = 0x0C;  // TOKEN
  WriteAll(dir / "greet.obj", bytes);
  const TCOFF object(dir / "greet.obj");
  TPE image = GreetImage(object);
  InsertWord(image, 0, kStart + 0x0E, 0);  // no longer checked
  EXPECT_EQ(CheckLoading(image, {&object, FixtureLibraries()}),
            Lines{"Предупреждение: поправки отладочной информации и других типов, кроме DIR32, DIR32NB, REL32, SECTION и "
                  "SECREL, не проверены: 1"});
}

// A plain call to an imported name goes to a jmp [cell] stub of it: the
// object's code at 100h of greet's .text, the stub at 120h.
TEST(RelocationCheck, PlainCallsToAnImportGoThroughItsStub) {
  const TCOFF greet(FixturePath("greet.obj"));
  const TCOFF object(FixturePath("stubcall.obj"));
  const auto compose = [&](std::uint32_t field6, std::uint32_t fieldD, bool stub) {
    TPE image = GreetImage(greet);
    const auto code = object.GetSectionData(0);
    CopyBytes(image, 0, 0x100, image.AddedBytes(code), static_cast<std::uint32_t>(code.size()), 0,
              static_cast<std::int32_t>(code.size()));
    InsertWord(image, 0, 0x106, field6);
    InsertWord(image, 0, 0x10D, fieldD);
    EditOptionalHeader(image, [](auto& h) { h.AddressOfEntryPoint = 0x1100; });  // the object's _start
    if (stub) {
      const std::uint8_t jmp[] = {0xFF, 0x25};
      test::PutBytes(image, 0, 0x120, {std::begin(jmp), std::end(jmp)});
      InsertWord(image, 0, 0x122, kExitProcessCell);
    }
    return CheckLoading(image, {&object, FixtureLibraries()});
  };
  const std::string field = "Предупреждение: поправка ";
  EXPECT_EQ(compose(0x401120, 0x0F, true), Lines{});
  EXPECT_EQ(compose(0x401120, 0, true),
            Lines{field + "REL32 в 0-й секции «.text» по смещению 0000000Dh (символ _ExitProcess@4), в образе RVA "
                          "0000110Dh, в файле со смещения 0000050Dh: ожидается 0000000Fh, записано 00000000h"});
  const std::string noStub = ": в образе нет переходника jmp [ячейка] к импортированной функции ExitProcess";
  EXPECT_EQ(compose(0x401120, 0x0F, false),
            (Lines{field + "DIR32 в 0-й секции «.text» по смещению 00000006h (символ _ExitProcess@4), в образе RVA "
                           "00001106h, в файле со смещения 00000506h" + noStub,
                   field + "REL32 в 0-й секции «.text» по смещению 0000000Dh (символ _ExitProcess@4), в образе RVA "
                           "0000110Dh, в файле со смещения 0000050Dh" + noStub}));
}
