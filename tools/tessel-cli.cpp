// tessel-cli: the workbench's checks and build without a window, for
// scripts and for checking many projects at once.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "BuildVersion.h"
#include "model/PEProject.h"

namespace {

using namespace tessel;

constexpr int kClean = 0, kFindings = 1, kError = 2;

constexpr std::string_view kUsage =
    "Usage: tessel-cli COMMAND PROJECT.llp\n"
    "\n"
    "Commands:\n"
    "  check PROJECT.llp   validate the project's image; print each finding on a line\n"
    "  build PROJECT.llp   validate, and with no findings write the executable beside\n"
    "                      the project and print its path\n"
    "  --help              show this text\n"
    "  --version           show the program's version\n"
    "\n"
    "Exit status: 0 no findings, 1 findings, 2 error (message on stderr).\n"
    "The project's object file is not needed.\n";

int Validate(const TPE& image) {
  std::vector<std::string> findings;
  image.Validate(findings);
  for (const auto& line : findings) std::cout << line << '\n';
  return findings.empty() ? kClean : kFindings;
}

int Check(const std::string& path) { return Validate(*LoadProjectFile(path).Image); }

int Build(const std::string& path) {
  const auto project = LoadProjectFile(path);
  const int status = Validate(*project.Image);
  if (status == kClean) std::cout << WriteExecutable(*project.Image, path) << '\n';
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return kClean;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "tessel-cli " TESSEL_VERSION_STRING "\n";
    return kClean;
  }
  if (args.size() != 2 || (args[0] != "check" && args[0] != "build")) {
    std::cerr << kUsage;
    return kError;
  }
  try {
    return args[0] == "check" ? Check(args[1]) : Build(args[1]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
  return kError;
}
