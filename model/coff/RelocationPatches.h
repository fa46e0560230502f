// Which bytes of an object-file section its relocations patch, and what
// each relocation names: its type and its symbol.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "COFF.h"

namespace tessel {

struct TRelocationPatch {
  std::uint32_t offset;  // the first patched byte, from the start of the section
  std::uint32_t address;  // the record's VirtualAddress, as the structure view shows it
  std::uint32_t symbolIndex;
  std::uint16_t type;
  std::uint8_t length;
  std::uint32_t record;  // its number in the section's relocation table
};

// How many bytes a relocation of this x86 type patches: 4 for the 32-bit
// types and for types without a known width, 2 for the 16-bit ones, 1 for
// SECREL7 and none for ABSOLUTE, which the linker skips.
int PatchLength(std::uint16_t type);
// "DIR32", or "типа 0015" for a type without a name.
std::string PatchTypeName(std::uint16_t type);
// The name of the symbol of that index, or why there is none: kBeyondSymbolTable, kBeyondFile.
std::string PatchTargetName(const TCOFFView& file, std::uint32_t symbolIndex);
// "Поправка DIR32 по адресу 0000001C: символ _ExitProcess@4 (индекс 0009)":
// a relocation record as every view of the object tells it.
std::string DescribeRelocation(const TCOFFView& file, std::uint32_t address, std::uint32_t symbolIndex,
                               std::uint16_t type);

class TRelocationPatches {
 public:
  TRelocationPatches() = default;  // a section without relocations
  // Reads the section's relocation records up to the first one outside the
  // file. The view must outlive the patches.
  TRelocationPatches(const TCOFFView& file, int section);

  // By offset.
  const std::vector<TRelocationPatch>& All() const { return patches_; }
  // The patch that covers the byte at offset from the section's start, or none.
  const TRelocationPatch* At(std::uint64_t offset) const;
  // At() of each byte from offset first on, one entry of bytes each: a
  // whole line of a dump with one search.
  void Cover(std::uint64_t first, std::span<const TRelocationPatch*> bytes) const;
  // DescribeRelocation of the patch's record.
  std::string Describe(const TRelocationPatch& patch) const;
  std::string TargetName(std::uint32_t symbolIndex) const { return PatchTargetName(*file_, symbolIndex); }

 private:

  const TCOFFView* file_ = nullptr;
  // By offset; of relocations at the same offset only the first in the file.
  std::vector<TRelocationPatch> patches_;
};

}  // namespace tessel
