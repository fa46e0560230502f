// From an object file made by nasm to a program that runs under wine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "model/PEProject.h"
#include "HelloImage.h"
#include "GreetImage.h"
#include "TallyImage.h"
#include "TutorialImage.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;
using tessel::examples::ComposeHelloImage;

TEST(EndToEnd, HelloExitsWith42UnderWine) {
  TempDir dir;
  std::filesystem::copy_file(FixturePath("hello.obj"), dir / "hello.obj");
  const std::string project = dir / "hello.llp";
  {
    TCOFF object(dir / "hello.obj");
    TPE image;
    ComposeHelloImage(object, image);
    SaveProjectFile(project, object.FileName(), image);
  }

  const TLoadedProject loaded = LoadProjectFile(project, TFileMode::OpenExclusive);
  EXPECT_EQ(loaded.ObjectFileName, "hello.obj");
  const TCOFF object(dir / loaded.ObjectFileName);
  std::vector<std::string> findings;
  loaded.Image->Validate(findings);
  EXPECT_EQ(findings, std::vector<std::string>{});
  const std::string exe = WriteExecutable(*loaded.Image, project);

  const auto dump = RunCommand({TESSEL_OBJDUMP, "-p", exe});
  EXPECT_EQ(dump.exitCode, 0) << dump.output;
  EXPECT_NE(dump.output.find("AddressOfEntryPoint\t00001000"), std::string::npos) << dump.output;
  EXPECT_NE(dump.output.find("DLL Name: kernel32.dll"), std::string::npos) << dump.output;
  for (const char* function : tessel::examples::kImports) EXPECT_NE(dump.output.find(function), std::string::npos) << function;

  // The user's wine prefix, which the set-up prepares, as the workbench's Run uses it.
  const auto run = RunCommand({TESSEL_WINE, exe}, dir.path().string(), {"WINEDEBUG=-all"});
  EXPECT_EQ(run.exitCode, 42) << run.output;
  EXPECT_NE(run.output.find("Hello from Tessel!"), std::string::npos) << run.output;
}

// The tutorial's values, typed in each chapter's order, make programs that
// load, print what they should and exit with their codes (that their images
// have no findings and no warnings, the tutorial's own test checks). One
// test each, as every start of wine may take minutes.
struct TTutorialProgram {
  const char* name;
  const char* object;
  std::vector<tessel::examples::TTypedValue> (*compose)(const TCOFFView&, TPE&);
  int exitCode;
  const char* output;
};

// Names the case in the test's name, where the bytes of the structure would stand.
void PrintTo(const TTutorialProgram& program, std::ostream* out) { *out << program.name; }

class TutorialProgram : public testing::TestWithParam<TTutorialProgram> {};

TEST_P(TutorialProgram, RunsUnderWine) {
  const TTutorialProgram& program = GetParam();
  TempDir dir;
  TPE image;
  program.compose(TCOFF(FixturePath(program.object)), image);
  const std::string exe = WriteExecutable(image, dir / "program.llp");

  const auto run = RunCommand({TESSEL_WINE, exe}, dir.path().string(), {"WINEDEBUG=-all"});
  EXPECT_EQ(run.exitCode, program.exitCode) << run.output;
  EXPECT_NE(run.output.find(program.output), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, TutorialProgram,
                         testing::Values(TTutorialProgram{"Exit7", "exit7.obj", tessel::examples::ComposeTutorialImage, 7, ""},
                                         TTutorialProgram{"Greet", "greet.obj", tessel::examples::ComposeGreetImage, 3,
                                                          "Hello from greet!\r\n"},
                                         TTutorialProgram{"Tally", "tally.obj", tessel::examples::ComposeTallyImage, 40,
                                                          "tally: 40 after 8 steps\r\n"}),
                         [](const testing::TestParamInfo<TTutorialProgram>& info) { return std::string(info.param.name); });
