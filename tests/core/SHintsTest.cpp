/*
 * Checks the lookups over the section and COFF name tables: cutting a hint down to its name part,
 * naming the set bits of section flags, and naming storage classes and relocation types, where a
 * value with no name gives an empty result.
 */
#include <gtest/gtest.h>

#include "tables/SHints.h"

using namespace tessel;

TEST(SHints, NameParts) {
  EXPECT_EQ(NamePart(SectionFlagHints[0]), "CODE");
  EXPECT_EQ(NamePart("no bar"), "no bar");
  EXPECT_EQ(NamePart("a|b|c"), "a");
  EXPECT_EQ(NamePart(rsNumberOfAuxSymbols), "NumberOfAuxSmbols");
}

TEST(SHints, FlagNamesInTableOrder) {
  using Names = std::vector<std::string_view>;
  // Names come out in table order, not in the order the bits are joined, and the 0x00300000
  // alignment bits add none.
  EXPECT_EQ(SectionFlagNames(0x20 | 0x20000000 | 0x40000000), (Names{"CODE", "MEM_EXECUTE", "MEM_READ"}));
  EXPECT_EQ(SectionFlagNames(0x40 | 0x40000000 | 0x80000000 | 0x00300000),
            (Names{"INITIALIZED_DATA", "MEM_READ", "MEM_WRITE"}));
  EXPECT_EQ(SectionFlagNames(0x00F01000), Names{});  // alignment and 1000h have no name
  // Setting every bit still gives only the 12 named flags.
  EXPECT_EQ(SectionFlagNames(0xFFFFFFFF).size(), 12u);
}

TEST(SHints, StorageClassAndRelocationNames) {
  // The null entries mark gaps in the class numbers: 19 to 99, and everything above 105.
  const std::pair<int, const char*> classes[] = {{0, "NULL"},   {2, "EXTERNAL"}, {18, "BIT_FIELD"}, {19, nullptr},
                                                 {99, nullptr}, {100, "BLOCK"}, {103, "FILE"},     {105, "WEAK_EXTERNAL"},
                                                 {106, nullptr}, {0xFF, nullptr}};
  for (auto [value, name] : classes) {
    const auto got = StorageClassName(static_cast<std::uint8_t>(value));
    if (name) {
      EXPECT_EQ(got, name) << value;
    } else {
      EXPECT_FALSE(got) << value;
    }
  }
  EXPECT_EQ(RelocTypeName(0x0014), "REL32");
  EXPECT_EQ(RelocTypeName(0x0000), "ABSOLUTE");
  EXPECT_EQ(RelocTypeName(0x000B), "SECREL");
  for (std::uint16_t t : {0x0003, 0x0008, 0x000C, 0xFFFF}) EXPECT_FALSE(RelocTypeName(t)) << t;
}
