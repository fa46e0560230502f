/*
 * Checks the Windows-1251 conversions both ways: every byte against glibc's iconv and through a
 * round trip, then Russian text, characters the code page lacks, and malformed UTF-8.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include "model/text/Cp1251.h"

using namespace tessel;

namespace {

// glibc's own converter: an independent reading of the code page.
std::string IconvToUtf8(std::uint8_t byte) {
  // Converts one byte with a fresh converter; if iconv fails, the result is an empty string.
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  std::size_t inLeft = 1, outLeft = sizeof out;
  const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  return rc == static_cast<std::size_t>(-1) ? std::string() : std::string(out, outPtr);
}

}  // namespace

TEST(Cp1251, EveryByteAgreesWithIconvAndRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t byte = static_cast<std::uint8_t>(b);
    const std::string utf8 = Cp1251ToUtf8(std::span(&byte, 1));
    if (b != 0x98) {  // 98h has no character
      EXPECT_EQ(utf8, IconvToUtf8(byte)) << "byte " << b;
    }
    // Every byte, 98h included, must return from its UTF-8 form unchanged.
    EXPECT_EQ(Utf8ToCp1251(utf8), std::string(1, static_cast<char>(byte))) << "byte " << b;
  }
}

TEST(Cp1251, RussianTextAndUnrepresentableCharacters) {
  EXPECT_EQ(Utf8ToCp1251("Привет"), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(Cp1251ToUtf8(std::string_view("\xCF\xF0\xE8\xE2\xE5\xF2")), "Привет");
  // A character outside the code page becomes one ?, and so does each malformed sequence, whether
  // a stray FFh or a cut-off two-byte tail.
  EXPECT_EQ(Utf8ToCp1251("a中b"), "a?b");
  EXPECT_EQ(Utf8ToCp1251("x\xFFy\xE2\x82"), "x?y?");  // malformed UTF-8
  EXPECT_EQ(Utf8ToCp1251(""), "");
}
