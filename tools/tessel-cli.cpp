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
    "Usage: tessel-cli COMMAND ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  check PROJECT.llp   validate the project's image; print each finding on a line\n"
    "  check --loader PROJECT.llp\n"
    "                      validate, and with no findings check the image as a\n"
    "                      loader would; print each finding or warning on a line\n"
    "  build PROJECT.llp   validate, and with no findings write the executable beside\n"
    "                      the project and print its path\n"
    "  coff FILE.obj       print the object file's structure tree: two blanks per\n"
    "                      level, the name, a tab, the value\n"
    "  dump FILE.obj N     print the labels and the dump lines of section N (from 0)\n"
    "  disasm FILE.obj N   print the instructions of section N (from 0), one a line:\n"
    "                      offset, bytes, instruction, and after \"; \" a note;\n"
    "                      relocated fields show their symbols\n"
    "  disasm PROJECT.llp N\n"
    "                      the same for section N of the project's image, at its\n"
    "                      addresses, with imports and sections named\n"
    "  --help              show this text\n"
    "  --version           show the program's version\n"
    "\n"
    "Exit status: 0 success and no findings, 1 findings or warnings, 2 error (message\n"
    "on stderr).\n"
    "check and build do not need the project's object file.\n";

int PrintLines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) std::cout << line << '\n';
  return lines.empty() ? kClean : kFindings;
}

std::vector<std::string> Findings(const TPE& image) {
  std::vector<std::string> findings;
  image.Validate(findings);
  return findings;
}

int Check(const std::string& path) { return PrintLines(Findings(*LoadProjectFile(path).Image)); }

// As the workbench's load check: the findings, or with none the warnings.
int CheckLoader(const std::string& path) {
  const auto image = LoadProjectFile(path).Image;
  const auto findings = Findings(*image);
  return PrintLines(findings.empty() ? CheckLoading(*image) : findings);
}

int Build(const std::string& path) {
  const auto project = LoadProjectFile(path);
  const int status = PrintLines(Findings(*project.Image));
  if (status == kClean) std::cout << WriteExecutable(*project.Image, path) << '\n';
  return status;
}

void PrintTree(const TCOFFStructure& tree, const TCOFFNode& node, int depth) {
  std::cout << std::string(2 * depth, ' ') << tree.Name(node) << '\t' << tree.Value(node) << '\n';
  const int children = tree.ChildCount(node);
  for (int i = 0; i < children; ++i) PrintTree(tree, tree.Child(node, i), depth + 1);
}

int Coff(const std::string& path) {
  const TCOFF file(path);
  PrintTree(TCOFFStructure(file, file.FileName()), TCOFFStructure::Root(), 0);
  return kClean;
}

[[noreturn]] void NoSection(const std::string& path, const std::string& sectionText) {
  throw TesselError("Нет секции " + sectionText + " в файле " + path);
}

// A section number in decimal; -1 for anything else.
int SectionNumber(const std::string& text) {
  std::size_t used = 0;
  int section = -1;
  try {
    section = std::stoi(text, &used);
  } catch (const std::exception&) {
  }
  return used == text.size() ? section : -1;
}

int Dump(const std::string& path, const std::string& sectionText) {
  const TCOFF file(path);
  const auto found = SectionDumpOf(file, SectionNumber(sectionText));
  if (!found) NoSection(path, sectionText);
  const TSectionDump& dump = *found;
  std::cout << "Начальный адрес " << dump.StartLabel() << '\n'
            << "Конечный адрес " << dump.EndLabel() << '\n'
            << "Размер " << dump.SizeLabel() << '\n';
  if (dump.ShowsFileStart()) std::cout << kNoRawDataNote << '\n';
  std::cout << kDumpHeader << '\n';
  for (std::int64_t row = 0; row < dump.LineCount(); ++row) std::cout << dump.Line(row) << '\n';
  return kClean;
}

int PrintDisassembly(const TDisassembly& disassembly) {
  for (std::uint64_t at = 0; at < disassembly.Size(); at = disassembly.Next(at))
    std::cout << DisassemblyLine(disassembly, disassembly.At(at)) << '\n';
  return kClean;
}

bool IsProjectPath(const std::string& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".llp") == 0;
}

int Disasm(const std::string& path, const std::string& sectionText) {
  const int section = SectionNumber(sectionText);
  if (IsProjectPath(path)) {
    const auto image = LoadProjectFile(path).Image;
    if (section < 0 || section >= image->SectionCount()) NoSection(path, sectionText);
    const auto& header = image->GetSectionHeader(section);
    return PrintDisassembly(TDisassembly(image->GetSectionData(section),
                                         std::uint64_t{image->GetOptionalHeader().ImageBase} + header.VirtualAddress,
                                         std::make_shared<TImageNames>(*image)));
  }
  const TCOFF file(path);
  if (!file.GetSectionHeader(section)) NoSection(path, sectionText);
  return PrintDisassembly(TDisassembly(file.GetSectionData(section), 0, std::make_shared<TRelocationNames>(file, section),
                                       SymbolOffsets(file, section)));
}

int RunCommand(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  if (command == "check" && args.size() == 2) return Check(args[1]);
  if (command == "check" && args.size() == 3 && args[1] == "--loader") return CheckLoader(args[2]);
  if (command == "build" && args.size() == 2) return Build(args[1]);
  if (command == "coff" && args.size() == 2) return Coff(args[1]);
  if (command == "dump" && args.size() == 3) return Dump(args[1], args[2]);
  if (command == "disasm" && args.size() == 3) return Disasm(args[1], args[2]);
  std::cerr << kUsage;
  return kError;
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
  if (args.empty()) {
    std::cerr << kUsage;
    return kError;
  }
  try {
    return RunCommand(args);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
  return kError;
}
