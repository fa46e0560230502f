#include <gtest/gtest.h>

#include <filesystem>

#include "model/PEProject.h"
#include "support/HelloImage.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;

namespace {

CommandResult Cli(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {TESSEL_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv);
}

}  // namespace

TEST(TesselCli, CheckPrintsFindingsAndExitsWithTheirVerdict) {
  TempDir dir;
  const std::string incomplete = dir / "new.llp";
  SaveProjectFile(incomplete, "x.obj", TPE());
  const auto findings = Cli({"check", incomplete});
  EXPECT_EQ(findings.exitCode, 1);
  std::vector<std::string> expected;
  TPE().Validate(expected);
  std::string text;
  for (const auto& line : expected) text += line + "\n";
  EXPECT_EQ(findings.output, text);

  const std::string clean = dir / "hello.llp";
  TPE image;
  ComposeHelloImage(TCOFF(FixturePath("hello.obj")), image);
  SaveProjectFile(clean, "hello.obj", image);  // the object file is not beside it: not needed
  const auto none = Cli({"check", clean});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.output, "");
}

TEST(TesselCli, BuildWritesTheExecutableOnlyWhenClean) {
  TempDir dir;
  TPE image;
  ComposeHelloImage(TCOFF(FixturePath("hello.obj")), image);
  SaveProjectFile(dir / "hello.llp", "hello.obj", image);
  const auto built = Cli({"build", dir / "hello.llp"});
  EXPECT_EQ(built.exitCode, 0);
  EXPECT_EQ(built.output, (dir / "hello.exe") + "\n");
  const auto bytes = ReadAll(dir / "hello.exe");
  const std::string reference = dir / "reference.llp";
  EXPECT_EQ(ReadAll(WriteExecutable(image, reference)), bytes);

  SaveProjectFile(dir / "bad.llp", "x.obj", TPE());
  WriteAll(dir / "bad.exe", {1, 2, 3});
  EXPECT_EQ(Cli({"build", dir / "bad.llp"}).exitCode, 1);
  EXPECT_EQ(ReadAll(dir / "bad.exe"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(TesselCli, ErrorsUsageAndHelp) {
  TempDir dir;
  WriteAll(dir / "foreign.llp", {'M', 'Z'});
  const auto wrong = Cli({"check", dir / "foreign.llp"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.output, "Неверный формат файла " + (dir / "foreign.llp") + "\n");
  EXPECT_EQ(Cli({"check", dir / "missing.llp"}).exitCode, 2);
  EXPECT_EQ(Cli({"frobnicate", "x"}).exitCode, 2);
  EXPECT_EQ(Cli({}).exitCode, 2);
  const auto help = Cli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("check PROJECT.llp"), std::string::npos);
  EXPECT_EQ(Cli({"--version"}).output, "tessel-cli 1.0.1.20\n");
}
