/*
 * Turns a section index of one of three kinds into a panel tag, and any tag back into a kind and
 * index. Indices below 100 fall in each kind's classic range; larger ones become wideKind * 100000
 * + index. Decode tries the fixed tags first, then the classic ranges, then the wide form.
 */
#include "NavigationTag.h"

namespace NavigationTag {
namespace {

constexpr int kClassicCount = 100;
constexpr int kWideBase = 100000;  // tags of sections from the 101st on: wideKind * kWideBase + index

// The tags of the items of one kind of section, both ways.
struct TSectionTags {
  Kind kind;
  int classicBase;  // the tag of the first section
  int wideKind;
};

constexpr TSectionTags kDumpTags{Kind::Dump, 1, 1};
constexpr TSectionTags kSectionHeaderTags{Kind::SectionHeader, 200, 2};
constexpr TSectionTags kSectionTags{Kind::Section, 300, 3};
constexpr TSectionTags kAllSectionTags[] = {kDumpTags, kSectionHeaderTags, kSectionTags};

int Tag(const TSectionTags& tags, int section) {
  // For example, SectionHeader(5) gives 205 and SectionHeader(150) gives 200150.
  return section < kClassicCount ? tags.classicBase + section : tags.wideKind * kWideBase + section;
}

}  // namespace

int Dump(int section) { return Tag(kDumpTags, section); }
int SectionHeader(int section) { return Tag(kSectionHeaderTags, section); }
int Section(int section) { return Tag(kSectionTags, section); }

Target Decode(int tag) {
  if (tag == COFFStructure) return {Kind::COFFStructure, 0};
  if (tag == DOSStub) return {Kind::DOSStub, 0};
  if (tag == Signature) return {Kind::Signature, 0};
  if (tag == FileHeader) return {Kind::FileHeader, 0};
  if (tag == OptionalHeader) return {Kind::OptionalHeader, 0};
  for (const TSectionTags& tags : kAllSectionTags)
    if (tag >= tags.classicBase && tag < tags.classicBase + kClassicCount) return {tags.kind, tag - tags.classicBase};
  const int wideKind = tag / kWideBase, index = tag % kWideBase;
  // A wide tag is rejected when its index is below 100 or above 0xFFFF, so each section has
  // exactly one tag. For example, 200050 decodes to nothing.
  if (tag < kWideBase || index < kClassicCount || index > 0xFFFF) return {};
  for (const TSectionTags& tags : kAllSectionTags)
    if (tags.wideKind == wideKind) return {tags.kind, index};
  return {};
}

}  // namespace NavigationTag
