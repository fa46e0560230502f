// The names a disassembly gives its operands. In an object file a field
// that a relocation patches stands for the relocation's symbol; in the
// image an address is named by the import whose address table cell it is,
// by the section and offset it falls in, or marked as outside the image.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Disassembly.h"
#include "model/coff/RelocationPatches.h"

namespace tessel {

class TPE;

inline constexpr const char* kOutsideSections = "вне секций образа: обращение вызовет сбой";

class TRelocationNames : public TOperandNames {
 public:
  // The file must outlive the names.
  TRelocationNames(const TCOFFView& file, int section) : file_(file), patches_(file, section) {}

  // "__imp__ExitProcess@4", ".rdata+0": the symbol, and the field's value
  // added to it where it is not zero or the symbol is a section's.
  std::optional<std::string> FieldName(std::uint64_t offset, int size, std::uint32_t value) const override;
  std::string PatchHint(std::uint64_t offset, std::uint64_t size) const override;

 private:
  bool IsSectionSymbol(std::uint32_t index) const;

  const TCOFFView& file_;
  TRelocationPatches patches_;
};

// The offsets in an object file's section that its symbols mark: where
// functions and labels begin, known starts of instructions.
std::vector<std::uint64_t> SymbolOffsets(const TCOFFView& file, int section);

class TImageNames : public TOperandNames {
 public:
  // Takes what it needs from the image as it is now: the image base, the
  // sections' places and names, the import address table's cells.
  explicit TImageNames(const TPE& image);

  // "kernel32.dll!ExitProcess", ".rdata+10h" or kOutsideSections.
  std::string AddressNote(std::uint64_t address, bool mustBeMapped) const override;

 private:
  struct TPlace {
    std::uint64_t begin, end;
    std::string name;
  };
  std::uint64_t imageBase_;
  std::vector<TPlace> sections_;
  std::map<std::uint64_t, std::string> imports_;  // by the RVA of their address table cell
};

}  // namespace tessel
