// Section bytes as pieces: random edits with undo and redo against plain
// byte arrays, and what pieces promise beyond equal bytes.
#include <gtest/gtest.h>

#include <random>

#include "support/EditSequence.h"
#include "support/TestSupport.h"

using namespace tessel;
using tessel::test::TEditSequence;

namespace {

TEST(SectionBytesTest, RandomEditsUndoAndRedoMatchPlainBytes) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 random(seed);
    TEditSequence sequence;
    std::string steps;  // what was done, to find a failure again
    for (int step = 0; step < 250; ++step) {
      const unsigned choice = random() % 10;
      if (choice < 2) {
        sequence.Undo();
        steps += "undo\n";
      } else if (choice < 3) {
        sequence.Redo();
        steps += "redo\n";
      } else {
        const unsigned kind = random() % TEditSequence::kKinds;
        const std::uint32_t a = random(), b = random();
        const auto value = static_cast<std::uint8_t>(random());
        sequence.Edit(kind, a, b, value);
        steps += "edit " + std::to_string(kind) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                 std::to_string(value) + "\n";
      }
      const std::string difference = sequence.Difference();
      ASSERT_EQ(difference, "") << "seed " << seed << ", after\n" << steps;
    }
  }
}

// A fill of the largest section is one piece, and taking it back restores
// the pieces before it: nothing of the section's size is allocated.
TEST(SectionBytesTest, FillOfAnySizeIsOnePiece) {
  TPE image;
  image.SetSectionCount(1);
  image.SetSectionDataSize(0, kMaxSectionSize);
  WriteClipped(image, 0, 0x100, std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_EQ(image.SectionBytes(0).PieceCount(), 3u);

  TBytesSwap fill = FillBytes(image, 0, 0, static_cast<std::int32_t>(kMaxSectionSize), 0xAB);
  EXPECT_EQ(fill.Length(), kMaxSectionSize);
  EXPECT_EQ(image.SectionBytes(0).PieceCount(), 1u);
  EXPECT_EQ(image.SectionBytes(0).At(kMaxSectionSize - 1), 0xAB);

  fill.Swap(image);
  EXPECT_EQ(image.SectionBytes(0).PieceCount(), 3u);
  EXPECT_EQ(image.SectionBytes(0).Copy(0xFF, 5), (std::vector<std::uint8_t>{0, 1, 2, 3, 0}));
  fill.Swap(image);
  EXPECT_EQ(image.SectionBytes(0).At(0x101), 0xAB);
}

// Bytes typed one after another lie one after another in the added bytes:
// a run of typing stays one piece however long it is.
TEST(SectionBytesTest, TypingRunIsOnePiece) {
  TPE image;
  image.SetSectionCount(1);
  image.SetSectionDataSize(0, 4096);
  for (std::uint32_t offset = 16; offset < 16 + 1000; ++offset)
    WriteClipped(image, 0, offset, std::vector<std::uint8_t>{static_cast<std::uint8_t>(offset)});
  EXPECT_EQ(image.SectionBytes(0).PieceCount(), 3u);  // zeros, typed, zeros
  EXPECT_EQ(image.SectionBytes(0).At(16 + 999), static_cast<std::uint8_t>(16 + 999));
}

// Edits far apart leave as many pieces, and a page anywhere among them
// reads as the plain bytes do.
TEST(SectionBytesTest, PageAmongManyPieces) {
  TPE image;
  image.SetSectionCount(1);
  image.SetSectionDataSize(0, 1 << 20);
  std::vector<std::uint8_t> plain(1 << 20);
  for (std::uint32_t offset = 5; offset + 3 <= plain.size(); offset += 97) {
    FillBytes(image, 0, offset, 3, static_cast<std::uint8_t>(offset));
    std::fill_n(plain.begin() + offset, 3, static_cast<std::uint8_t>(offset));
  }
  EXPECT_GT(image.SectionBytes(0).PieceCount(), 20000u);
  for (std::uint64_t page : {std::uint64_t{0}, std::uint64_t{4093}, plain.size() - 512}) {
    const auto read = image.SectionBytes(0).Copy(page, 512);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), plain.begin() + static_cast<std::ptrdiff_t>(page))) << page;
  }
}

// A window of the bytes is the source's own where one piece holds it all,
// and a copy in the reader's buffer where it spans pieces or a run.
TEST(SectionBytesTest, ViewIsInPlaceWithinAPieceAndReadAcrossPieces) {
  TPE image;
  image.SetSectionCount(1);
  std::vector<std::uint8_t> plain(3 << 20);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i % 251);
  image.ReplaceSectionBytes(0, image.AddedBytes(plain));
  FillBytes(image, 0, 1 << 20, 10, 0xEE);  // a run between two pieces of the source
  std::fill_n(plain.begin() + (1 << 20), 10, 0xEE);
  const TSectionBytes& bytes = image.SectionBytes(0);
  ASSERT_EQ(bytes.PieceCount(), 3u);
  struct Case {
    std::uint64_t offset, length;
    bool inScratch;
  };
  const Case cases[] = {{0, 4096, false}, {(1 << 20) - 6, 20, true},  {(1 << 20) + 2, 4, true},
                        {(1 << 20) + 10, 1 << 20, false}, {0, plain.size(), true}, {5, 0, false}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> scratch;
    const auto view = bytes.View(c.offset, c.length, scratch);
    EXPECT_TRUE(std::equal(view.begin(), view.end(), plain.begin() + static_cast<std::ptrdiff_t>(c.offset),
                           plain.begin() + static_cast<std::ptrdiff_t>(c.offset + c.length)))
        << c.offset;
    EXPECT_EQ(view.size(), c.length) << c.offset;
    EXPECT_EQ(!scratch.empty() && view.data() == scratch.data(), c.inScratch) << c.offset;
  }
}

// A project loaded in place writes its sections' stored bytes file to
// file; the edits over them come from memory, in order.
TEST(SectionBytesTest, StoredBytesAndEditsSaveInOrder) {
  TPE image;
  image.SetSectionCount(1);
  std::vector<std::uint8_t> plain(3 << 20);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i % 251);
  image.ReplaceSectionBytes(0, image.AddedBytes(plain));
  const std::string path = testing::TempDir() + "/stored.llp";
  TMemoryStream project;
  image.SaveToStream(project);
  test::WriteAll(path, project.Bytes());
  TPE loaded;
  auto file = std::make_shared<TFileStream>(path, TFileMode::OpenRead);
  loaded.LoadInPlace(file);
  FillBytes(loaded, 0, 1 << 20, 10, 0xEE);
  std::fill_n(plain.begin() + (1 << 20), 10, 0xEE);
  TMemoryStream saved;
  loaded.SaveToStream(saved);
  const auto& bytes = saved.Bytes();
  ASSERT_GE(bytes.size(), plain.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), bytes.end() - static_cast<std::ptrdiff_t>(plain.size())));
}

}  // namespace
