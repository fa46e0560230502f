// The tags of the navigation panel's items, and what each addresses. The
// first hundred sections of each kind carry the classic tags (1-100,
// 200-299, 300-399); later sections carry tags of wider ranges of their
// own, so every section is reachable and no tag means two things.
#pragma once

#include "ui/bases/WindowItem.h"

namespace NavigationTag {
inline constexpr int COFFStructure = 0;
inline constexpr int DOSStub = 101, Signature = 102, FileHeader = 103, OptionalHeader = 104;

using WindowItem::Kind;
using WindowItem::Target;

int Dump(int section);
int SectionHeader(int section);
int Section(int section);
Target Decode(int tag);
}  // namespace NavigationTag
