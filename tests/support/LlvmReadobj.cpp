/*
 * Runs llvm-readobj on an object file and parses its indented text output into sections,
 * relocations and symbols. It also lists the object files the tests expect it to read. The parser
 * tracks which top-level block it is in, and each field line fills the record appended last.
 */
#include "LlvmReadobj.h"

#include <filesystem>
#include <regex>
#include <sstream>

#include "TestSupport.h"

namespace tessel::test {

std::vector<std::string> ReadobjCommand(const std::string& path) {
  return {TESSEL_READOBJ, "--sections", "--relocations", "--symbols", path};
}

Readobj ReadWithLlvm(const std::string& path) {
  const auto result = RunCommand(ReadobjCommand(path));
  Readobj out;
  std::istringstream in(result.output);
  // Fields sit four spaces in, in hex or decimal; stoull with base 0 reads both.
  const std::regex field(R"(^    (\w+): (0x[0-9A-F]+|\d+)$)");
  const std::regex characteristics(R"(^    Characteristics \[ \((0x[0-9A-F]+)\))");
  const std::regex relocationSection(R"(^  Section \((\d+)\))");
  const std::regex relocation(R"(^    (0x[0-9A-F]+) IMAGE_REL_I386_(\S+) (.*) \((-?\d+)\)$)");
  const std::regex symbolField(R"(^    (Name|Value|StorageClass|AuxSymbolCount): (.*)$)");
  std::string part;
  std::size_t relocationsOf = 0;
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    // Lines before the first block header are skipped, because part stays empty until then.
    if (line == "Sections [" || line == "Relocations [" || line == "Symbols [") part = line;
    if (part == "Sections [") {
      if (line == "  Section {") out.sections.emplace_back();
      if (std::regex_match(line, m, field)) out.sections.back().fields[m[1]] = std::stoull(m[2], nullptr, 0);
      if (std::regex_search(line, m, characteristics))
        out.sections.back().fields["Characteristics"] = std::stoull(m[1], nullptr, 0);
    } else if (part == "Relocations [") {
      // llvm-readobj numbers sections from 1, hence the minus one below; at throws for a number
      // that has no section.
      if (std::regex_search(line, m, relocationSection)) relocationsOf = std::stoul(m[1]);
      if (std::regex_match(line, m, relocation))
        out.sections.at(relocationsOf - 1)
            .relocations.push_back({std::stoull(m[1], nullptr, 0), std::stoll(m[4]), m[2], m[3]});
    } else if (part == "Symbols [") {
      if (line == "  Symbol {") out.symbols.emplace_back();
      if (!std::regex_match(line, m, symbolField)) continue;
      auto& s = out.symbols.back();
      const std::string value = m[2];
      if (m[1] == "Name") s.name = value;
      if (m[1] == "Value") s.value = std::stoull(value);
      if (m[1] == "AuxSymbolCount") s.auxCount = std::stoull(value);
      // The class is printed as a name with its number in parentheses, e.g.
      // "IMAGE_SYM_CLASS_EXTERNAL (0x2)": parsing from "0x2)" in base 16 gives 2 and stops at the
      // parenthesis.
      if (m[1] == "StorageClass") s.storageClass = std::stoull(value.substr(value.find("(0x") + 1), nullptr, 16);
    }
  }
  return out;
}

std::vector<std::string> WellFormedObjects() {
  std::vector<std::string> files;
  for (const auto& path : CorpusFiles()) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.find("malformed") == std::string::npos && name != "coff-short-import-code")
      files.push_back(path);
  }
  // The fixtures come after the sorted corpus files, in this order.
  for (const char* fixture : {"hello.obj", "sections.obj", "mingw.obj", "gas.obj"})
    files.push_back(FixturePath(fixture));
  return files;
}

}  // namespace tessel::test
