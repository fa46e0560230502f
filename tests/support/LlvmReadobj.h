// What llvm-readobj, a reader of its own, prints of an object file, as
// plain records for the tests to hold the workbench's reading against.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tessel::test {

struct ReadobjSection {
  // The numbers of the section header by llvm-readobj's names: VirtualSize,
  // VirtualAddress, RawDataSize, PointerToRawData, PointerToRelocations,
  // RelocationCount, Characteristics, ...
  std::map<std::string, std::uint64_t> fields;
  struct Relocation {
    std::uint64_t address;
    std::int64_t symbol;  // -1: no symbol table
    std::string type;     // without its IMAGE_REL_I386_ prefix
    std::string symbolName;
  };
  std::vector<Relocation> relocations;
};

struct ReadobjSymbol {
  std::string name;
  std::uint64_t value = 0, storageClass = 0, auxCount = 0;
};

struct Readobj {
  std::vector<ReadobjSection> sections;
  std::vector<ReadobjSymbol> symbols;
};

// The command line that prints the records ReadWithLlvm reads of path.
std::vector<std::string> ReadobjCommand(const std::string& path);
Readobj ReadWithLlvm(const std::string& path);

// The objects llvm-readobj reads whole: those of the corpus but the
// malformed ones and the short import record, which is no COFF object, and
// the objects assembled for the tests.
std::vector<std::string> WellFormedObjects();

}  // namespace tessel::test
