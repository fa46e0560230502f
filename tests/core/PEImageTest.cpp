#include <gtest/gtest.h>

#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using tessel::test::ErrorOf;

namespace {

SectionName Name(const char (&text)[9]) {
  SectionName n;
  std::copy_n(text, 8, n.begin());
  // Tests TPE, the editable image model: the defaults of a new image, the standard DOS stub read
  // as a DOS header, and how the section count, the section headers and the data buffers stay in
  // step. It also covers section-name conversion and saving to and loading from a stream,
  // including streams cut short or carrying forged sizes. SampleImage gives each stored value its
  // own setting, so a save followed by a load can be compared byte for byte.
  return n;
}

std::vector<std::uint8_t> Saved(const TPE& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.Bytes();
}

// An image with distinct values everywhere the project file stores something.
TPE SampleImage() {
  TPE image;
  // Part p gets 11111111h × (p + 1), so the section-table part loads back as 55555555h.
  for (int p = 0; p < kPartCount; ++p) image.SetPartOffset(static_cast<TPEPart>(p), 0x11111111u * (p + 1));
  image.SetLfanew(0xA1B2C3D4);
  TDOSStub stub = image.GetDOSStub();
  // A changed byte deep in the stub shows that the stub is saved whole.
  stub[200] = 0x5A;
  image.SetDOSStub(stub);
  image.SetSignature(0x00004550);
  test::EditFileHeader(image, [](IMAGE_FILE_HEADER& h) { h.TimeDateStamp = 0xDEADBEEF; });
  test::EditOptionalHeader(image, [](auto& h) {
    h.ImageBase = 0x400000;
    h.DataDirectory[15].Size = 0x77;
  });
  image.SetSectionCount(3);
  test::NameSection(image, 0, ".text");
  image.SetSectionDataSize(0, 5);
  test::PutBytes(image, 0, 0, {1, 2, 3, 4, 5});
  // Section 1 gets a header but no bytes; section 2 has 3 bytes, of which only the last is
  // nonzero.
  test::EditSectionHeader(image, 1, [](auto& h) { h.VirtualAddress = 0x2000; });  // no bytes
  image.SetSectionDataSize(2, 3);
  test::PutBytes(image, 2, 2, {0xFF});
  return image;
}

}  // namespace

TEST(TPE, NewImageDefaults) {
  const TPE image;
  EXPECT_EQ(image.GetPartSize(ppSectionTable), 0u);
  EXPECT_TRUE(image.GetSectionData(0).empty());
  EXPECT_EQ(image.GetLfanew(), 0u);
  EXPECT_EQ(image.GetSignature(), 0u);
  // Bytes 60 to 63 are the DOS header's e_lfanew: 100h in the standard stub, but 0 by GetLfanew
  // for a new image.
  for (std::size_t i = 0; i < kDOSStubSize; ++i)
    if (i < 60 || i > 63) {
      EXPECT_EQ(image.GetDOSStub()[i], StandardDOSStub[i]) << i;
    }
  for (int p = 0; p < kPartCount; ++p) EXPECT_EQ(image.GetPartOffset(static_cast<TPEPart>(p)), 0u);
  EXPECT_EQ(image.GetFileHeader().SizeOfOptionalHeader, 224);
  EXPECT_EQ(image.GetFileHeader().Machine, 0);
  const auto& oh = image.GetOptionalHeader();
  EXPECT_EQ(oh.MajorLinkerVersion, 1);
  EXPECT_EQ(oh.MinorLinkerVersion, 1);
  EXPECT_EQ(oh.MajorOperatingSystemVersion, 1);
  EXPECT_EQ(oh.MinorOperatingSystemVersion, 0);
  EXPECT_EQ(oh.MajorSubsystemVersion, 4);
  EXPECT_EQ(oh.NumberOfRvaAndSizes, 16u);
  EXPECT_EQ(oh.Magic, 0);
  EXPECT_EQ(oh.ImageBase, 0u);
  // With a 4-byte signature, a 20-byte file header and a 224-byte optional header, 504 leaves 256
  // bytes for the stub.
  EXPECT_EQ(image.GetPartSize(ppDOSStub) + image.GetPartSize(ppSignature) + image.GetPartSize(ppFileHeader) +
                image.GetPartSize(ppOptionalHeader),
            504u);
}

TEST(TPE, StandardStubReadsAsDosHeader) {
  const auto dos = RecordFrom<IMAGE_DOS_HEADER>(StandardDOSStub);
  EXPECT_EQ(dos.e_magic, 0x5A4D);
  EXPECT_EQ(dos.e_cblp, 0x0050);
  EXPECT_EQ(dos.e_cparhdr, 4);
  EXPECT_EQ(dos.e_maxalloc, 0xFFFF);
  EXPECT_EQ(dos.e_sp, 0x00B8);
  EXPECT_EQ(dos.e_lfarlc, 0x0040);
  EXPECT_EQ(dos.e_ovno, 0x001A);
  EXPECT_EQ(dos.e_lfanew, 0x100u);
  const std::string text(StandardDOSStub.begin() + 0x50, StandardDOSStub.begin() + 0x77);
  EXPECT_EQ(text, "This program must be run under Win32\r\n$");
  EXPECT_EQ(StandardDOSStub[0x77], 0x37);
  EXPECT_TRUE(std::all_of(StandardDOSStub.begin() + 0x78, StandardDOSStub.end(), [](auto b) { return b == 0; }));
}

TEST(TPE, FileHeaderStoresEveryFieldButTheSectionCount) {
  TPE image;
  image.SetSectionCount(2);
  image.SetSectionDataSize(1, 16);
  IMAGE_FILE_HEADER header{};
  header.Machine = IMAGE_FILE_MACHINE_I386;
  // SetFileHeader ignores this count. The count reads back as 2, the number of section records.
  header.NumberOfSections = 40;  // a count the section records do not have
  header.TimeDateStamp = 0x12345678;
  header.PointerToSymbolTable = 0x99;
  header.NumberOfSymbols = 7;
  header.SizeOfOptionalHeader = 0xE0;
  header.Characteristics = 0x0103;
  image.SetFileHeader(header);
  header.NumberOfSections = 2;
  EXPECT_TRUE(std::ranges::equal(BytesOf(image.GetFileHeader()), BytesOf(header)));
  EXPECT_EQ(image.SectionCount(), 2);
  EXPECT_EQ(image.GetSectionData(1).size(), 16u);
  // Past the count, GetSectionData gives an empty buffer while GetSectionHeader throws
  // out_of_range.
  EXPECT_TRUE(image.GetSectionData(39).empty());
  EXPECT_THROW(image.GetSectionHeader(2), std::out_of_range);
}

TEST(TPE, SectionCountGrowsWithZeroHeadersAndShrinksKeepingTheRest) {
  TPE image;
  image.SetSectionCount(3);
  EXPECT_EQ(image.GetFileHeader().NumberOfSections, 3);
  // 120 is 3 × 40-byte section headers.
  EXPECT_EQ(image.GetPartSize(ppSectionTable), 120u);
  for (int i = 0; i < 3; ++i) {
    const auto bytes = BytesOf(image.GetSectionHeader(i));
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b == 0; }));
    EXPECT_TRUE(image.GetSectionData(i).empty());
  }
  test::NameSection(image, 0, "keep");
  image.SetSectionDataSize(0, 2);
  test::PutBytes(image, 0, 1, {9});
  image.SetSectionDataSize(1, 4);
  image.SetSectionCount(1);
  EXPECT_EQ(image.GetFileHeader().NumberOfSections, 1);
  // Names shorter than 8 characters are padded with spaces.
  EXPECT_EQ(SectionNameToStr(image.GetSectionHeader(0).Name), "keep    ");
  EXPECT_EQ(image.GetSectionData(0)[1], 9);
  EXPECT_TRUE(image.GetSectionData(1).empty());
  image.SetSectionCount(2);  // the re-added section starts empty again
  EXPECT_TRUE(image.GetSectionData(1).empty());
  EXPECT_EQ(image.GetSectionHeader(1).SizeOfRawData, 0u);
}

TEST(TPE, SectionDataSizeKeepsLeadingBytes) {
  TPE image;
  image.SetSectionCount(1);
  image.SetSectionDataSize(0, 4);
  test::PutBytes(image, 0, 0, {1, 2, 3, 4});
  image.SetSectionDataSize(0, 6);
  EXPECT_EQ(std::vector(image.GetSectionData(0).begin(), image.GetSectionData(0).end()),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0}));
  image.SetSectionDataSize(0, 2);
  EXPECT_EQ(std::vector(image.GetSectionData(0).begin(), image.GetSectionData(0).end()),
            (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(image.GetSectionHeader(0).SizeOfRawData, 2u);
  image.SetSectionDataSize(0, 0);
  EXPECT_TRUE(image.GetSectionData(0).empty());
  EXPECT_EQ(image.GetSectionHeader(0).SizeOfRawData, 0u);
}

TEST(TPE, HugeSectionSizeFailsWithoutChangingTheSection) {
  TPE image;
  image.SetSectionCount(1);
  image.SetSectionDataSize(0, 3);
  test::PutBytes(image, 0, 0, {7});
  for (std::uint32_t size : {0x80000000u, 0xFFFFFFFFu}) {
    // Sizes from 80000000h up fail as out of memory and leave the section's size and bytes as they
    // were.
    EXPECT_EQ(ErrorOf([&] { image.SetSectionDataSize(0, size); }), "Out of memory") << size;
    EXPECT_EQ(image.GetSectionHeader(0).SizeOfRawData, 3u);
    EXPECT_EQ(image.GetSectionData(0)[0], 7);
  }
}

TEST(TPE, PartOffsetsAreStoredUnchecked) {
  TPE image;
  for (std::uint32_t value : {0u, 1u, 0x1F8u, 0xFFFFFFFFu}) {
    image.SetPartOffset(ppOptionalHeader, value);
    EXPECT_EQ(image.GetPartOffset(ppOptionalHeader), value);
  }
}

TEST(SectionName, TextAndField) {
  struct Case {
    std::string text;
    SectionName field;
    std::string readBack;
  };
  // Empty text becomes 8 spaces, nine characters are cut to eight, and Cyrillic text takes one
  // byte per letter and reads back the same.
  const Case cases[] = {
      {"", Name("        "), "        "},
      {".text", Name(".text   "), ".text   "},
      {"ninechars", Name("ninechar"), "ninechar"},
      {"Секция", Name("\xD1\xE5\xEA\xF6\xE8\xFF  "), "Секция  "},
  };
  for (const auto& c : cases) {
    SectionName field;
    field.fill(0xEE);
    StrToSectionName(c.text, field);
    EXPECT_EQ(field, c.field) << c.text;
    EXPECT_EQ(SectionNameToStr(field), c.readBack) << c.text;
  }
  // Reading stops at the first zero byte; eight nonzero bytes are read whole.
  EXPECT_EQ(SectionNameToStr(Name(".bss\0\0\0\0")), ".bss");
  EXPECT_EQ(SectionNameToStr(Name("a\0bcdefg")), "a");
  EXPECT_EQ(SectionNameToStr(Name("exactly8")), "exactly8");
}

TEST(TPE, SaveAndLoadRestoreEveryByte) {
  const TPE original = SampleImage();
  const auto bytes = Saved(original);
  // 524 bytes come before the section table, then 3 × 40 header bytes and the 5 + 3 data bytes.
  EXPECT_EQ(bytes.size(), 524u + 3 * 40 + 5 + 3);
  TPE loaded;
  // The 7 sections held before the load are all replaced, as the byte-equal resave shows.
  loaded.SetSectionCount(7);  // replaced whole
  TMemoryStream stream(bytes);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(Saved(loaded), bytes);
  EXPECT_EQ(loaded.GetPartOffset(ppSectionTable), 0x55555555u);
  EXPECT_EQ(loaded.GetLfanew(), 0xA1B2C3D4u);
  EXPECT_EQ(loaded.GetSectionData(2)[2], 0xFF);
  EXPECT_TRUE(loaded.GetSectionData(1).empty());
}

TEST(TPE, LoadStoppingAnywhereLeavesAConsistentImage) {
  const auto bytes = Saved(SampleImage());
  // Every prefix shorter than the full save must fail. The image is still left with at most 3
  // sections, each buffer sized to its SizeOfRawData and nothing past the count.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TPE image;
    TMemoryStream stream(std::vector(bytes.begin(), bytes.begin() + cut));
    EXPECT_EQ(ErrorOf([&] { image.LoadFromStream(stream); }), "Stream read error") << cut;
    const int count = image.GetFileHeader().NumberOfSections;
    EXPECT_LE(count, 3);
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(image.GetSectionData(i).size(), image.GetSectionHeader(i).SizeOfRawData) << cut;
    EXPECT_TRUE(image.GetSectionData(count).empty());
  }
}

// A size that no buffer can have is out of memory, as in the editor; a
// smaller one that the stream does not hold is a read error. Neither
// allocates anything.
TEST(TPE, ForgedSectionSizeFailsBeforeAllocating) {
  auto bytes = Saved(SampleImage());
  // SizeOfRawData lies 16 bytes into a section header, after the 8-byte name, VirtualSize and
  // VirtualAddress.
  const std::size_t firstSizeField = 524 + 16;  // SizeOfRawData of section 0
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x7FFFFFFFu, "Stream read error"}, {0x80000000u, "Out of memory"}, {0xFFFFFFF0u, "Out of memory"}};
  for (const auto& [forged, message] : cases) {
    auto copy = bytes;
    const le32 size = forged;
    std::memcpy(copy.data() + firstSizeField, &size, 4);
    TMemoryStream stream(copy);
    TPE image;
    EXPECT_EQ(ErrorOf([&] { image.LoadFromStream(stream); }), message);
    EXPECT_EQ(image.GetFileHeader().NumberOfSections, 0);
  }
}

TEST(TPE, HeaderWritesLeaveTheRawSizeToTheBuffer) {
  TPE image;
  image.SetSectionCount(1);
  image.SetSectionDataSize(0, 4);
  // SetSectionHeader takes every field from the header except SizeOfRawData, which stays the
  // buffer's size.
  IMAGE_SECTION_HEADER header = image.GetSectionHeader(0);
  header.SizeOfRawData = 0x10000;  // a writer that forgets the size is kept to the buffer
  header.VirtualSize = 0x1234;
  image.SetSectionHeader(0, header);
  EXPECT_EQ(image.GetSectionHeader(0).VirtualSize, 0x1234u);
  EXPECT_EQ(image.GetSectionHeader(0).SizeOfRawData, 4u);
  image.SetSectionDataSize(0, 0x20);  // copies the buffer's 4 bytes, whatever any header said
  EXPECT_EQ(image.GetSectionData(0).size(), 0x20u);
}
