// From an object file made by nasm to a program that runs under wine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "model/PEProject.h"
#include "HelloImage.h"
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

// The tutorial's values, typed in the tutorial's order, make a program
// that loads and exits with the code it pushes.
TEST(EndToEnd, TheTutorialsProgramExitsWith7UnderWine) {
  TempDir dir;
  TPE image;
  const TCOFF object(FixturePath("exit7.obj"));
  tessel::examples::ComposeTutorialImage(object, image);
  std::vector<std::string> findings;
  image.Validate(findings);
  EXPECT_EQ(findings, std::vector<std::string>{});
  const std::string exe = WriteExecutable(image, dir / "exit7.llp");
  // Bound against wine's own kernel32.dll, which the run below loads.
  EXPECT_EQ(CheckLoading(image, {&object, LibraryFoldersFor(exe)}), std::vector<std::string>{});

  const auto run = RunCommand({TESSEL_WINE, exe}, dir.path().string(), {"WINEDEBUG=-all"});
  EXPECT_EQ(run.exitCode, 7) << run.output;
}
