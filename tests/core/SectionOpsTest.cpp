/*
 * Checks that the section edit operations stay inside their sections, and how AddressesOf turns a
 * section offset into addresses. Fills, words, import descriptors, strings and copies are clipped,
 * and the returned change's length is the count of bytes actually written. AddressesOf gives an
 * RVA, a VA and a file offset, and leaves empty any that would pass 32 bits. Each test starts from
 * a fresh one-section image filled with EEh, so any byte an operation did not touch still reads
 * EEh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;

namespace {

// An image of one section of size bytes EEh.
TPE Section(std::size_t size) {
  TPE image;
  image.SetSectionCount(1);
  image.ReplaceSectionBytes(0, TSectionBytes::Run(0xEE, size));
  return image;
}

std::vector<std::uint8_t> Bytes(const TPE& image) { return test::SectionBytesOf(image, 0); }

// The change's length is counted after clipping, so it equals the bytes really written and can be
// compared with a count of changed bytes.
std::int64_t Written(const TBytesSwap& change) { return static_cast<std::int64_t>(change.Length()); }

}  // namespace

TEST(SectionOps, ClippingOfFill) {
  struct Case {
    std::size_t size;
    std::uint32_t offset;
    std::uint32_t count;  // as typed; 80000000h and more read as negative
    std::int64_t written;
  };
  // Offset 0Ch with count 10h in a 10h section writes only 10h−0Ch = 4 bytes. These write nothing:
  // an offset at or past the end, a count of zero, an empty section, a negative count (FFFFFFFFh
  // is −1, 80000000h the lowest int32), or an offset whose sum with the count would wrap 32 bits.
  const Case cases[] = {
      {0x10, 0x0C, 0x10, 4},       {0x10, 0, 0x10, 0x10},        {0x10, 0x10, 1, 0},  {0x10, 0xFFFFFFF0, 0x10, 0},
      {0x10, 0, 0xFFFFFFFF, 0},    {0x10, 0, 0x80000000, 0},     {0x10, 0, 0, 0},     {0, 0, 5, 0},
      {0x10, 0x80000000, 0x10, 0},
  };
  for (const auto& c : cases) {
    TPE image = Section(c.size);
    EXPECT_EQ(Written(FillBytes(image, 0, c.offset, static_cast<std::int32_t>(c.count), 0x5A)), c.written) << c.offset;
    const auto bytes = Bytes(image);
    // The EEh background holds no 5Ah, so counting 5Ah bytes checks the reported length against
    // what really changed.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x5A), c.written);
    if (c.written > 0) {
      EXPECT_EQ(bytes[c.offset], 0x5A);
    }
  }
}

TEST(SectionOps, WordDescriptorAndStringAreCutAtTheEnd) {
  TPE words = Section(0x10);
  // Only 2 of the 4 bytes fit at 0Eh, and little-endian order puts the low bytes 44h and 33h
  // there.
  EXPECT_EQ(Written(InsertWord(words, 0, 0x0E, 0x11223344)), 2);
  auto bytes = Bytes(words);
  EXPECT_EQ(bytes[0x0E], 0x44);
  EXPECT_EQ(bytes[0x0F], 0x33);
  EXPECT_EQ(bytes[0x0D], 0xEE);

  TPE big = Section(24);
  IMAGE_IMPORT_DESCRIPTOR d{};
  d.OriginalFirstThunk = 0x2040;
  d.TimeDateStamp = 0x11111111;
  d.ForwarderChain = 0;
  d.Name = 0x2060;
  d.FirstThunk = 0x2000;
  EXPECT_EQ(Written(InsertImportDescriptor(big, 0, 0, d)), 20);
  bytes = Bytes(big);
  EXPECT_EQ(RecordFrom<IMAGE_IMPORT_DESCRIPTOR>(bytes).Name, 0x2060u);
  // Byte 8 is the zero ForwarderChain after two 4-byte fields, and byte 20 keeps EEh because the
  // 20-byte descriptor ends just before it.
  EXPECT_EQ(bytes[8], 0);
  EXPECT_EQ(bytes[20], 0xEE);
  EXPECT_EQ(Written(InsertImportDescriptor(big, 0, 18, d)), 6);  // only the leading bytes fit

  TPE text = Section(0x20);
  // Twelve characters plus a terminating zero make 13. At 1Bh only 20h−1Bh = 5 bytes fit, and the
  // zero is dropped.
  EXPECT_EQ(Written(InsertString(text, 0, 0, "kernel32.dll")), 13);
  EXPECT_EQ(Bytes(text)[12], 0);
  EXPECT_EQ(Written(InsertString(text, 0, 0x1B, "kernel32.dll")), 5);
  bytes = Bytes(text);
  EXPECT_EQ(std::string(bytes.begin() + 0x1B, bytes.end()), "kerne");  // no zero byte
  EXPECT_EQ(Written(InsertString(text, 0, 0x20, "x")), 0);
}

TEST(SectionOps, CopyIsClippedToBothSectionsAndToTheObjectFile) {
  TPE image = Section(0x100);
  std::vector<std::uint8_t> bytes(0x40);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  const TSectionBytes coff = image.AddedBytes(bytes);
  // The COFF section declares 40h bytes, so from source offset 10h only 30h remain and the count
  // of 100h is cut to 30h. Because bytes[i] = i, the first copied byte reads 10h.
  EXPECT_EQ(Written(CopyBytes(image, 0, 0, coff, 0x40, 0x10, 0x100)), 0x30);
  bytes = Bytes(image);
  EXPECT_EQ(bytes[0], 0x10);
  EXPECT_EQ(bytes[0x2F], 0x3F);
  EXPECT_EQ(bytes[0x30], 0xEE);
  EXPECT_EQ(Written(CopyBytes(image, 0, 0, coff, 0x40, 0x41, 1)), 0);     // source offset beyond the COFF section
  EXPECT_EQ(Written(CopyBytes(image, 0, 0xF8, coff, 0x40, 0, 0x40)), 8);  // clipped to the image section
  // The header declares 0x80 bytes, but the file holds only 0x40 of them.
  EXPECT_EQ(Written(CopyBytes(image, 0, 0, coff, 0x80, 0x20, 0x60)), 0x20);
  // Source offset 50h is within the declared 80h but past the 40h bytes held, so nothing is
  // copied.
  EXPECT_EQ(Written(CopyBytes(image, 0, 0, coff, 0x80, 0x50, 0x10)), 0);
}

TEST(SectionOps, AddressesOfAByte) {
  struct Case {
    std::uint32_t offset, virtualAddress, pointerToRawData, imageBase;
    std::optional<std::uint32_t> rva, va, fileOffset;
  };
  // Each address is its base plus the offset, and it is empty when that sum passes FFFFFFFFh.
  // FFFFFFF0h + 10h has no RVA and therefore no VA. FFFFF000h + 1010h overflows only the VA, and
  // FFFFFFF8h + 10h the file offset. 80000001h + 7FFFFFFFh overflows only the file offset.
  const Case cases[] = {
      {0x1234, 0x1000, 0x400, 0x400000, 0x2234, 0x402234, 0x1634},
      {0, 0, 0, 0, 0, 0, 0},
      {0xF, 0xFFFFFFF0, 0xFFFFFFF0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},  // the last 32-bit address
      {0x10, 0xFFFFFFF0, 0x200, 0x400000, std::nullopt, std::nullopt, 0x210},
      {0x10, 0x1000, 0xFFFFFFF8, 0xFFFFF000, 0x1010, std::nullopt, std::nullopt},
      {0x7FFFFFFF, 0x80000000, 0x80000001, 0, 0xFFFFFFFF, 0xFFFFFFFF, std::nullopt},
  };
  for (const auto& c : cases) {
    IMAGE_SECTION_HEADER section{};
    section.VirtualAddress = c.virtualAddress;
    section.PointerToRawData = c.pointerToRawData;
    IMAGE_OPTIONAL_HEADER optional{};
    optional.ImageBase = c.imageBase;
    const TByteAddresses at = AddressesOf(c.offset, section, optional);
    EXPECT_EQ(at.offset, c.offset);
    EXPECT_EQ(at.rva, c.rva) << std::hex << c.offset << ' ' << c.virtualAddress;
    EXPECT_EQ(at.va, c.va) << std::hex << c.offset << ' ' << c.imageBase;
    EXPECT_EQ(at.fileOffset, c.fileOffset) << std::hex << c.offset << ' ' << c.pointerToRawData;
  }
}
