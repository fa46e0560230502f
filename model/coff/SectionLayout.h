// How a linker lays an object's sections out in image sections, worked
// out from the object alone: sections grouped by the name before "$"
// (sorted by what follows it, pieces without file bytes last) and GNU
// names by their first part (".text.unlikely" joins ".text"), each piece
// at its own alignment,
// uninitialized data and COMMON symbols last in ".bss", and the sections a
// linker drops left out. The linker lays out by this rule, and the search
// for an object section in an image tries the place it gives first, so
// that pieces without bytes, or with bytes that recur, are found where
// the rule put them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "COFF.h"

namespace tessel {

// The group COMMON symbols go to.
inline constexpr const char* kCommonGroup = ".bss";

// One object section in its group.
struct TLayoutPiece {
  int section;
  std::uint64_t offset;  // from the start of the group
  std::uint64_t size;
  bool uninitialized;    // no bytes in the object file
};

// One image section to be: the object sections it holds, in order.
struct TLayoutGroup {
  std::string name;               // as the image section's name, at most eight characters
  std::uint32_t characteristics;  // merged from the pieces: contents and memory rights only
  std::vector<TLayoutPiece> pieces;
  std::uint64_t size = 0;       // in memory, COMMON symbols included
  std::uint64_t fileBytes = 0;  // up to the end of its last piece with bytes
};

struct TSectionLayout {
  std::vector<TLayoutGroup> groups;  // code first, then initialized data, then uninitialized
  std::vector<std::string> dropped;  // names of the sections a linker leaves out
  // Where each COMMON symbol (by its index) lies: in the group of
  // uninitialized data, from its start.
  std::map<std::uint32_t, std::uint64_t> commons;

  // The group and offset of object section s; none for a dropped one.
  struct TWhere {
    int group;
    std::uint64_t offset;
  };
  std::optional<TWhere> Where(int s) const;

 private:
  friend TSectionLayout LayOutObject(const TCOFFView& object);
  std::map<int, TWhere> where_;
};

// The group a section of that name joins: the part before "$", and of a
// GNU name (".text.unlikely") the part before its second dot.
std::string GroupNameOf(const std::string& sectionName);

// The alignment an object section asks for (its IMAGE_SCN_ALIGN flags),
// 16 bytes when it names none.
std::uint32_t PieceAlignment(std::uint32_t characteristics);

// Reads every section header and symbol inside the file; work is bounded
// by its size whatever its counts say.
TSectionLayout LayOutObject(const TCOFFView& object);

}  // namespace tessel
