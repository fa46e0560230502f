/*
 * Tests for WriteExecutable, which writes a TPE image to the path of its project file with the
 * extension changed to .exe. Headers go at fixed offsets and each section's bytes go at its
 * PointerToRawData, in section order. The file ends at the last byte any section writes, and any
 * gap is zeros. An existing file is replaced, and a failure to create the file is reported with
 * its path.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;

namespace {

// Appends one section whose raw data lies at pointer, is size bytes long and holds fill in every
// byte.
void AddSection(TPE& image, std::uint32_t pointer, std::uint32_t size, std::uint8_t fill) {
  const int index = image.SectionCount();
  image.SetSectionCount(static_cast<std::uint16_t>(index + 1));
  test::EditSectionHeader(image, index, [&](auto& h) { h.PointerToRawData = pointer; });
  image.SetSectionDataSize(index, size);
  test::FillSection(image, index, fill);
}

bool AllEqual(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to, std::uint8_t value) {
  return std::all_of(bytes.begin() + from, bytes.begin() + to, [&](auto b) { return b == value; });
}

}  // namespace

TEST(WriteExecutable, HeadersAtFixedPlacesSectionsAtTheirPointers) {
  TempDir dir;
  TPE image;
  for (int p = 0; p < kPartCount; ++p) image.SetPartOffset(static_cast<TPEPart>(p), 0x9999);  // ignored
  image.SetSignature(IMAGE_NT_SIGNATURE);
  EditFileHeader(image, [](IMAGE_FILE_HEADER& h) { h.Machine = IMAGE_FILE_MACHINE_I386; });
  EditOptionalHeader(image, [&](auto& h) { h.ImageBase = 0x12345678; });
  AddSection(image, 0x400, 0x200, 0xCC);
  const std::string exe = WriteExecutable(image, dir / "demo.llp");
  EXPECT_EQ(exe, dir / "demo.exe");
  const auto bytes = ReadAll(exe);
  // 0x600 is the section's pointer 0x400 plus its size 0x200.
  ASSERT_EQ(bytes.size(), 0x600u);
  EXPECT_TRUE(std::equal(StandardDOSStub.begin(), StandardDOSStub.begin() + 60, bytes.begin()));
  // The offsets follow from the header sizes: the signature sits at 256, the 20-byte file header
  // at 260, the 224-byte optional header at 280, and the section table at 504.
  EXPECT_EQ(std::vector(bytes.begin() + 256, bytes.begin() + 260), (std::vector<std::uint8_t>{'P', 'E', 0, 0}));
  EXPECT_EQ(RecordFrom<IMAGE_FILE_HEADER>(std::span(bytes).subspan(260)).Machine, 0x014C);
  EXPECT_EQ(RecordFrom<IMAGE_OPTIONAL_HEADER>(std::span(bytes).subspan(280)).ImageBase, 0x12345678u);
  EXPECT_EQ(RecordFrom<IMAGE_SECTION_HEADER>(std::span(bytes).subspan(504)).PointerToRawData, 0x400u);
  // 0x220 is the table's end, 504 plus one 40-byte header, so the gap up to the section is
  // zero-filled.
  EXPECT_TRUE(AllEqual(bytes, 0x220, 0x400, 0));
  EXPECT_TRUE(AllEqual(bytes, 0x400, 0x600, 0xCC));
}

TEST(WriteExecutable, LaterSectionsOverwriteEarlierOnesAndLengthIsTheLastByte) {
  TempDir dir;
  TPE image;
  AddSection(image, 0x300, 0x20, 0x11);
  AddSection(image, 0x300, 0x10, 0x22);
  AddSection(image, 0x9000, 0, 0x33);  // no bytes: does not lengthen the file
  const auto bytes = ReadAll(WriteExecutable(image, dir / "demo"));
  // The length comes from the first section (0x300 plus 0x20), because the second covers only its
  // first 0x10 bytes.
  ASSERT_EQ(bytes.size(), 0x320u);
  EXPECT_TRUE(AllEqual(bytes, 0x300, 0x310, 0x22));
  EXPECT_TRUE(AllEqual(bytes, 0x310, 0x320, 0x11));
  EXPECT_TRUE(std::filesystem::exists(dir / "demo.exe"));
}

TEST(WriteExecutable, NoSectionsEndsWithTheHeadersAndRewritesIdentically) {
  TempDir dir;
  TPE image;
  const std::string exe = dir / "x.exe";
  WriteAll(exe, std::vector<std::uint8_t>(5000, 0xEE));  // replaced, not patched
  WriteExecutable(image, dir / "x.llp");
  const auto first = ReadAll(exe);
  // With no sections, the file stops where the section table would begin.
  EXPECT_EQ(first.size(), 504u);
  WriteExecutable(image, dir / "x.llp");
  EXPECT_EQ(ReadAll(exe), first);
}

TEST(WriteExecutable, UncreatableFileIsReportedWithItsPath) {
  TempDir dir;
  std::filesystem::create_directory(dir / "x.exe");
  EXPECT_EQ(ErrorOf([&] { WriteExecutable(TPE(), dir / "x.llp"); }),
            "Cannot create file " + (dir / "x.exe") + ": это папка");
}
