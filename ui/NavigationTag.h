// The tags of the navigation panel's items, and what each addresses. The
// first hundred sections of each kind carry the classic tags (1-100,
// 200-299, 300-399); later sections carry tags of wider ranges of their
// own, so every section is reachable and no tag means two things.
#pragma once

namespace NavigationTag {
inline constexpr int COFFStructure = 0;
inline constexpr int DOSStub = 101, Signature = 102, FileHeader = 103, OptionalHeader = 104;

enum class Kind { None, COFFStructure, Dump, DOSStub, Signature, FileHeader, OptionalHeader, SectionHeader, Section };
// What an item addresses: the part of the project a window shows.
struct Target {
  Kind kind = Kind::None;
  int index = 0;  // the section, for dumps, section headers and sections
  bool operator==(const Target&) const = default;
};

int Dump(int section);
int SectionHeader(int section);
int Section(int section);
Target Decode(int tag);
}  // namespace NavigationTag
