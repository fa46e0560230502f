/*
 * Tests ByteCopyText's three copy formats and PastedBytes reading text back into bytes. Each case
 * lists the expected text, or the expected bytes and error, and a round trip checks that every
 * byte value survives each format.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/text/ByteCopy.h"

using namespace tessel;

namespace {

// Byte i at index i, so Counting(256) holds every byte value once.
std::vector<std::uint8_t> Counting(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

}  // namespace

TEST(ByteCopy, WritesEachFormatSixteenBytesALine) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    TByteCopyFormat format;
    std::string text;
  };
  // Hex and CArray break the line after 16 bytes, as the 17-byte cases show. An empty CArray still
  // writes its declaration with a count of 0. Text turns each byte into its UTF-8 character, so
  // three bytes that become two-byte letters make 10 bytes out of 7; the expected string takes an
  // explicit length because it holds a zero byte.
  const Case cases[] = {
      {{0x4D, 0x5A, 0x90, 0x00}, TByteCopyFormat::Hex, "4D 5A 90 00"},
      {{}, TByteCopyFormat::Hex, ""},
      {{0xFF}, TByteCopyFormat::Hex, "FF"},
      {Counting(17), TByteCopyFormat::Hex, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10"},
      {Counting(16), TByteCopyFormat::Hex, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
      {{0x4D, 0x5A}, TByteCopyFormat::CArray, "unsigned char bytes[2] = {\n  0x4D, 0x5A\n};\n"},
      {{}, TByteCopyFormat::CArray, "unsigned char bytes[0] = {\n};\n"},
      {Counting(17), TByteCopyFormat::CArray,
       "unsigned char bytes[17] = {\n"
       "  0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,\n"
       "  0x10\n};\n"},
      {{'M', 'Z', 0xCF, 0xF0, 0xE8, 0x00, 0x0A}, TByteCopyFormat::Text, std::string("MZ\xD0\x9F\xD1\x80\xD0\xB8\0\n", 10)},
  };
  for (const Case& c : cases) EXPECT_EQ(ByteCopyText(c.bytes, c.format), c.text) << c.text;
}

TEST(PastedBytes, ReadsHexAsItIsWrittenAndTextInWindows1251) {
  struct Case {
    const char* text;
    TByteCopyFormat format;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  const Case cases[] = {
      {"4D 5A 90 00", TByteCopyFormat::Hex, {0x4D, 0x5A, 0x90, 0x00}, ""},
      {"4d5a\n9000\r\n", TByteCopyFormat::Hex, {0x4D, 0x5A, 0x90, 0x00}, ""},
      {"0x4D, 0X5a,0x90,\t00,", TByteCopyFormat::Hex, {0x4D, 0x5A, 0x90, 0x00}, ""},
      {"unsigned char bytes[2] = {\n  0x4D, 0x5A\n};\n", TByteCopyFormat::Hex, {0x4D, 0x5A}, ""},
      {"{ 0x4D }", TByteCopyFormat::CArray, {0x4D}, ""},
      {" \n, ", TByteCopyFormat::Hex, {}, ""},
      {"4D 5G", TByteCopyFormat::Hex, {}, "Не удалось прочитать «5G» как шестнадцатеричные байты"},
      {"Привет, мир", TByteCopyFormat::Hex, {}, "Не удалось прочитать «Привет» как шестнадцатеричные байты"},
      {"4D ?? 5A", TByteCopyFormat::Hex, {}, "Не удалось прочитать «??» как шестнадцатеричные байты"},
      {"4D 5A9", TByteCopyFormat::Hex, {}, "Нечётное число цифр в «5A9»: у каждого байта две цифры"},
      {"0x", TByteCopyFormat::Hex, {}, "Не удалось прочитать «0x» как шестнадцатеричные байты"},
      // A long group is named by its start, cut between characters.
      {"00000000000000000000000000000ЖЖ", TByteCopyFormat::Hex, {},
       "Не удалось прочитать «00000000000000000000000000000Ж…» как шестнадцатеричные байты"},
      {"MZ Ж\n", TByteCopyFormat::Text, {'M', 'Z', ' ', 0xC6, '\n'}, ""},
      {"4D", TByteCopyFormat::Text, {'4', 'D'}, ""},
      {"ok 日", TByteCopyFormat::Text, {}, "Знака «日» нет в кодировке Windows-1251"},
  };
  for (const Case& c : cases) {
    const TPastedBytes pasted = PastedBytes(c.text, c.format);
    EXPECT_EQ(pasted.bytes, c.bytes) << c.text;
    EXPECT_EQ(pasted.error, c.error) << c.text;
  }
}

// Every byte, copied in each form, pastes back as itself.
TEST(PastedBytes, EveryCopyPastesBack) {
  // All 256 values, including 0, line feed and the byte that maps to a C1 control, must come back
  // unchanged in each format.
  const std::vector<std::uint8_t> bytes = Counting(256);
  for (const TByteCopyFormat format : {TByteCopyFormat::Hex, TByteCopyFormat::CArray, TByteCopyFormat::Text}) {
    const TPastedBytes pasted = PastedBytes(ByteCopyText(bytes, format), format);
    EXPECT_EQ(pasted.error, "");
    EXPECT_EQ(pasted.bytes, bytes);
  }
}
