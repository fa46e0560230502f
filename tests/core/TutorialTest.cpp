// The tutorial's pages and their programs agree: every value a composer
// types stands in its chapter's tables, field and value, in the order
// typed, and the image typed so is clean for the workbench and the loader.
// The second chapter's object is the same wherever it is compiled.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include "GreetImage.h"
#include "TallyImage.h"
#include "TutorialImage.h"
#include "model/checks/LoaderCheck.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;
using tessel::examples::TTypedValue;

namespace {

struct TChapter {
  const char* page;
  const char* object;
  std::vector<TTypedValue> (*compose)(const TCOFFView&, TPE&);
};

const TChapter kChapters[] = {
    {"tutorial.html", "exit7.obj", tessel::examples::ComposeTutorialImage},
    {"tutorial-greet.html", "greet.obj", tessel::examples::ComposeGreetImage},
    {"tutorial-tally.html", "tally.obj", tessel::examples::ComposeTallyImage},
};

std::string HelpPage(const std::string& name) {
  const auto bytes = ReadAll(std::string(TESSEL_HELP_DIR) + "/" + name);
  return std::string(bytes.begin(), bytes.end());
}

// A table row of the page: the field's caption, then the value in code type.
std::string Row(const TTypedValue& typed) {
  return "<tr><td>" + typed.field + "</td><td><code>" + typed.text + "</code></td>";
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST(Tutorial, EachPageTellsEveryTypedValueInTheOrderTyped) {
  for (const TChapter& chapter : kChapters) {
    SCOPED_TRACE(chapter.page);
    TPE image;
    const auto typed = chapter.compose(TCOFF(FixturePath(chapter.object)), image);
    ASSERT_GT(typed.size(), 50u);
    const std::string page = HelpPage(chapter.page);
    std::size_t at = 0;
    for (const auto& value : typed) {
      const std::size_t found = page.find(Row(value), at);
      ASSERT_NE(found, std::string::npos) << "not in the page after the previous value: " << Row(value);
      at = found + 1;
    }
  }
}

TEST(Tutorial, EachChaptersImageHasNoFindingsAndNoWarnings) {
  for (const TChapter& chapter : kChapters) {
    SCOPED_TRACE(chapter.page);
    TempDir dir;
    TPE image;
    const TCOFF object(FixturePath(chapter.object));
    chapter.compose(object, image);
    std::vector<std::string> findings;
    image.Validate(findings);
    EXPECT_EQ(findings, std::vector<std::string>{});
    // Every relocation verified against the object, the imports against wine's libraries.
    EXPECT_EQ(CheckLoading(image, {&object, LibraryFoldersFor(dir / "program.exe")}), std::vector<std::string>{});
  }
}

// The third chapter's table of mistakes quotes the load check's first line
// for each of them, as the check gives it for the chapter's image so broken.
TEST(Tutorial, TheThirdChapterQuotesWhatTheLoadCheckSaysOfEachMistake) {
  const TCOFF object(FixturePath("tally.obj"));
  const TSectionBytes rdata = object.SectionPieces(3);
  const std::pair<const char*, std::function<void(TPE&)>> mistakes[] = {
      {"the jump table left as compiled",
       [&](TPE& i) { CopyBytes(i, 1, 0, rdata, 0x50, 0, 0x50); }},
      {"the entry at the start of .text", [](TPE& i) { EditOptionalHeader(i, [](auto& h) { h.AddressOfEntryPoint = 0x1000; }); }},
      {".bss without room", [](TPE& i) { EditSectionHeader(i, 3, [](auto& h) { h.VirtualSize = 0; }); }},
      {".rdata writable", [](TPE& i) { EditSectionHeader(i, 1, [](auto& h) { h.Characteristics = 0xC0000040; }); }},
  };
  const std::string page = HelpPage("tutorial-tally.html");
  for (const auto& [what, breakIt] : mistakes) {
    SCOPED_TRACE(what);
    TempDir dir;
    TPE image;
    tessel::examples::ComposeTallyImage(object, image);
    breakIt(image);
    const auto lines = CheckLoading(image, {&object, LibraryFoldersFor(dir / "program.exe")});
    ASSERT_FALSE(lines.empty());
    const std::string quoted = "<code>" + lines.front().substr(std::string(kLoaderWarningPrefix).size()) + "</code>";
    EXPECT_NE(page.find(quoted), std::string::npos) << quoted;
  }
}

// Compiled again in a scratch folder, as the build compiles it, each C
// program's object is byte for byte the build's: nothing of the folder it
// was made in, nor of the source or build tree, is inside.
TEST(Tutorial, TheCompiledProgramsAreTheSameWhereverTheyAreBuilt) {
  const std::pair<std::string, const char*> kPrograms[] = {{"greet", TESSEL_GREET_CFLAGS}, {"tally", TESSEL_TALLY_CFLAGS}};
  for (const auto& [program, cflags] : kPrograms) {
    SCOPED_TRACE(program);
    TempDir dir;
    const std::string source = program + ".c";
    std::filesystem::copy_file(std::string(TESSEL_EXAMPLES_DIR) + "/tutorial/" + source, dir / source);
    std::vector<std::string> command{TESSEL_MINGW_GCC};
    std::istringstream flags(cflags);
    for (std::string flag; flags >> flag;) command.push_back(flag);
    command.insert(command.end(), {source, "-o", "again.obj"});
    const auto compiled = RunCommand(command, dir.path().string());
    ASSERT_EQ(compiled.exitCode, 0) << compiled.output;

    const auto built = ReadAll(FixturePath(program + ".obj"));
    EXPECT_EQ(ReadAll(dir / "again.obj"), built);
    for (const std::string& folder : {dir.path().string(), std::string(TESSEL_SOURCE_DIR), std::string(TESSEL_BINARY_DIR)})
      EXPECT_EQ(Text(built).find(folder), std::string::npos) << folder;
    EXPECT_NE(Text(built).find(source), std::string::npos) << "the .file record names the source by its bare name";
  }
}

// The object's .file record names its source alone: the same object on
// every machine, whatever folder it was built in.
TEST(Tutorial, TheObjectNamesItsSourceWithoutAFolder) {
  const TCOFF object(FixturePath("exit7.obj"));
  const auto file = object.GetSymbol(0), name = object.GetSymbol(1);
  ASSERT_TRUE(file && name);
  ASSERT_EQ(std::string(file->Name.begin(), file->Name.begin() + 5), ".file");
  ASSERT_EQ(file->NumberOfAuxSymbols, 1);
  std::array<char, sizeof(IMAGE_SYMBOL)> aux{};
  std::memcpy(aux.data(), &*name, aux.size());
  EXPECT_EQ(std::string(aux.data(), ::strnlen(aux.data(), aux.size())), "exit7.asm");
}
