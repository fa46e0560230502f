/*
 * Checks two hex text helpers. HexText pads a value with leading zeros up to the digit count but
 * never cuts a wider value. SignedHexText shows a negative value as its 32-bit two's complement.
 * ParseHex accepts only a run of hex digits, with no sign, prefix or space.
 */
#include <gtest/gtest.h>

#include "model/text/HexText.h"

using namespace tessel;

TEST(HexText, PadsToDigitsAndShowsWiderValuesWhole) {
  EXPECT_EQ(HexText(20, 8), "00000014");
  EXPECT_EQ(HexText(332, 4), "014C");
  // 65536 needs five digits, so the count of 4 is a minimum and not a cut.
  EXPECT_EQ(HexText(65536, 4), "10000");
  EXPECT_EQ(SignedHexText(-3, 2), "FFFFFFFD");
}

TEST(ParseHex, ReadsDigitsOfEitherCaseOnly) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
    int significant;
  };
  const Case cases[] = {
      {"14", 0x14, 2},
      {"c0300040", 0xC0300040, 8},
      {"00000000", 0, 0},
      {"000000012", 0x12, 2},          // leading zeros are not significant
      {"123456789", 0x23456789, 9},    // the low 32 bits, and a width that tells they were cut
      {"", std::nullopt, 0},
      {" 20", std::nullopt, 0},
      {"20 ", std::nullopt, 0},
      {"+20", std::nullopt, 0},
      {"-1", std::nullopt, 0},
      {"0x20", std::nullopt, 0},
      {"XYZ", std::nullopt, 0},
      {"\xD0\x90", std::nullopt, 0},  // a Cyrillic letter
  };
  for (const Case& c : cases) {
    const auto number = ParseHex(c.text);
    ASSERT_EQ(number.has_value(), c.value.has_value()) << c.text;
    // A rejected text has no value or width to compare, so only the presence check above applies
    // to it.
    if (!number) continue;
    EXPECT_EQ(number->value, *c.value) << c.text;
    EXPECT_EQ(number->significantDigits, c.significant) << c.text;
  }
}
