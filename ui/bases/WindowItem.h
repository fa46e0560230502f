// What a child window shows: one part of the project, as an item of the
// navigation panel addresses it. The panel's tags encode these.
#pragma once

namespace WindowItem {
enum class Kind { None, COFFStructure, Dump, DOSStub, Signature, FileHeader, OptionalHeader, SectionHeader, Section };
struct Target {
  Kind kind = Kind::None;
  int index = 0;  // the section, for dumps, section headers and sections
  bool operator==(const Target&) const = default;
};
}  // namespace WindowItem
