/*
 * Converts between section indexes and panel tags, and decodes any tag into the window kind and
 * the section it addresses.
 */
#include "NavigationTag.h"

namespace NavigationTag {
namespace {

constexpr int kClassicCount = 100;
constexpr int kWideBase = 100000;  // tags of sections from the 101st on: kind * kWideBase + index

// Sections 0 to 99 use classicBase + section; from 100 on the tag is wideKind * 100000 + section,
// so SectionHeader(120) is 200120.
int Tag(int classicBase, int wideKind, int section) {
  return section < kClassicCount ? classicBase + section : wideKind * kWideBase + section;
}

}  // namespace

// The dump tag of section 0 is 1, which leaves tag 0 for COFFStructure.
int Dump(int section) { return Tag(1, 1, section); }
int SectionHeader(int section) { return Tag(200, 2, section); }
int Section(int section) { return Tag(300, 3, section); }

Target Decode(int tag) {
  if (tag == COFFStructure) return {Kind::COFFStructure, 0};
  if (tag >= 1 && tag <= 100) return {Kind::Dump, tag - 1};
  if (tag == DOSStub) return {Kind::DOSStub, 0};
  if (tag == Signature) return {Kind::Signature, 0};
  if (tag == FileHeader) return {Kind::FileHeader, 0};
  if (tag == OptionalHeader) return {Kind::OptionalHeader, 0};
  if (tag >= 200 && tag <= 299) return {Kind::SectionHeader, tag - 200};
  if (tag >= 300 && tag <= 399) return {Kind::Section, tag - 300};
  const int kind = tag / kWideBase, index = tag % kWideBase;
  // Tag 100050 fails here: index 50 already has a classic tag, so no section ever gets two tags.
  if (tag < kWideBase || index < kClassicCount || index > 0xFFFF) return {};
  if (kind == 1) return {Kind::Dump, index};
  if (kind == 2) return {Kind::SectionHeader, index};
  if (kind == 3) return {Kind::Section, index};
  return {};
}

}  // namespace NavigationTag
