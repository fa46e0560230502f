/*
 * Tests TSavedBytes, which copies a span of bytes into a store and gives it back whole through
 * CopyTo. Small inputs stay in memory, runs of one repeated value cost no file, and other bytes go
 * to a scratch file that never shows up by name in the scratch folder. TKeeper builds the same
 * store from pieces handed over in order. Spill moves what is held in memory out to the file. The
 * tests also cover progress reports, moves, CanKeep's answers and a scratch folder that cannot be
 * created.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/bytes/ByteBuffer.h"
#include "model/bytes/SavedBytes.h"
#include "support/TestSupport.h"

using namespace tessel;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Bytes that repeat no value for long: what code or compressed data looks like.
void FillVaried(std::span<std::uint8_t> bytes, std::uint64_t seed) {
  // A xorshift generator where each step fills the next eight bytes, so lengths that are not a
  // multiple of 8 also work.
  std::uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
  for (std::size_t at = 0; at < bytes.size(); at += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The last step copies only the bytes that remain, for example 5 of them for a length of 40
    // MiB + 5.
    std::memcpy(bytes.data() + at, &state, std::min<std::size_t>(8, bytes.size() - at));
  }
}

std::vector<std::uint8_t> Varied(std::size_t size, std::uint64_t seed = 1) {
  std::vector<std::uint8_t> bytes(size);
  FillVaried(bytes, seed);
  return bytes;
}

// Stretches of varied bytes and of repeated values, none of them aligned.
std::vector<std::uint8_t> Mixed(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::size_t at = 0;
  for (std::uint64_t piece = 0; at < size; ++piece) {
    // A piece's length is 1 + piece·7919 mod 3 MiB, so it is never zero and never aligned. Piece 0
    // is 1 byte and piece 1 is 7920 bytes.
    const std::size_t length = std::min(size - at, static_cast<std::size_t>(1 + piece * 7919 % (3 * kMiB)));
    const auto stretch = std::span(bytes).subspan(at, length);
    // Even pieces are varied and odd pieces repeat the value piece mod 256, so neighbouring pieces
    // never merge into one run.
    if (piece % 2 == 0)
      FillVaried(stretch, piece);
    else
      std::memset(stretch.data(), static_cast<int>(piece % 256), length);
    at += length;
  }
  return bytes;
}

}  // namespace

TEST(SavedBytes, KeepsEveryKindOfRunExactlyAndLeavesNoNamedFile) {
  struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
    // The most MemoryUsed may report. Inputs up to 64 KiB may be held whole, while larger varied
    // or uniform inputs must stay within 4096 bytes.
    std::uint64_t memoryAtMost;
  };
  const Case cases[] = {
      {"empty", [] { return std::vector<std::uint8_t>{}; }, 0},
      {"small", [] { return Varied(100); }, 100},
      {"small, at the memory bound", [] { return Varied(64 << 10); }, 64 << 10},
      {"just over the memory bound", [] { return Varied((64 << 10) + 1); }, 4096},
      {"large uniform", [] { return std::vector<std::uint8_t>(40 * kMiB + 3, 0xCC); }, 4096},
      {"large zero-filled", [] { return std::vector<std::uint8_t>(40 * kMiB); }, 4096},
      {"large varied", [] { return Varied(40 * kMiB + 5); }, 4096},
      {"mixed runs", [] { return Mixed(40 * kMiB + 11); }, 64 << 10},
      {"uniform then a short varied tail",
       [] {
         auto bytes = std::vector<std::uint8_t>(20 * kMiB + 7, 0);
         FillVaried(std::span(bytes).last(7), 3);
         return bytes;
       },
       4096},
  };
  test::TempDir scratch;
  test::ScratchFolderAt folder(scratch.path().string());
  test::ProgressReports reports;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = c.make();
    // Progress is checked only for inputs larger than kProgressChunk, and it must climb steadily
    // to the full size.
    const auto saved = TSavedBytes::Keep(bytes, reports.Recorder());
    if (bytes.size() > kProgressChunk) {
      EXPECT_EQ(reports.SteadyTo(bytes.size()), "");
    }
    // Reset so that the reports of the keep and of the copy back are checked separately.
    reports = {};
    EXPECT_EQ(saved.Size(), bytes.size());
    EXPECT_LE(saved.MemoryUsed(), c.memoryAtMost);
    // The folder stays empty even for the cases whose bytes went to the scratch file.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));

    // Filling with 0x5A first means any byte that CopyTo leaves unwritten shows up, even in the
    // zero-filled case.
    std::vector<std::uint8_t> back(bytes.size(), 0x5A);
    saved.CopyTo(back, reports.Recorder());
    if (bytes.size() > kProgressChunk) {
      EXPECT_EQ(reports.SteadyTo(bytes.size()), "");
    }
    reports = {};
    EXPECT_TRUE(back == bytes);
  }
}

// Handed over a mebibyte at a time, as an edit that overwrites each piece
// right after keeps them, the bytes come back alike and cost what kept
// whole they cost.
TEST(SavedBytes, KeptPieceByPieceAsKeptWhole) {
  test::TempDir scratch;
  test::ScratchFolderAt folder(scratch.path().string());
  // 1000 bytes arrive as a single piece. 9 MiB + 11 arrive as ten pieces, the last one 11 bytes
  // long.
  for (const auto& bytes : {Varied(1000), Mixed(9 * kMiB + 11)}) {
    // The keeper is told the total size before the first piece arrives.
    TSavedBytes::TKeeper keeper(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += kMiB)
      keeper.Add(std::span(bytes).subspan(at, std::min(kMiB, bytes.size() - at)));
    const TSavedBytes pieces = keeper.Done(), whole = TSavedBytes::Keep(bytes);
    EXPECT_EQ(pieces.Size(), bytes.size());
    EXPECT_EQ(pieces.MemoryUsed(), whole.MemoryUsed());
    std::vector<std::uint8_t> back(bytes.size(), 0x5A);
    pieces.CopyTo(back);
    EXPECT_TRUE(back == bytes);
  }
}

TEST(SavedBytes, KeepsAGibibyteInBoundedMemory) {
  // Every block a stretch of its own beside varied ones: the most records.
  constexpr std::size_t kSize = std::size_t{1} << 30, kBlock = 4096;
  const TByteBuffer buffer(kSize), backBuffer(kSize);
  const std::span<std::uint8_t> bytes(buffer.data(), kSize), back(backBuffer.data(), kSize);
  for (std::size_t block = 0; block < kSize / kBlock; ++block) {
    const auto stretch = bytes.subspan(block * kBlock, kBlock);
    if (block % 3 == 0)
      FillVaried(stretch, block);
    else
      std::memset(stretch.data(), static_cast<int>(block % 251), kBlock);
  }
  const auto saved = TSavedBytes::Keep(bytes);
  // Even at the most records, the store must stay under 64 MiB of memory.
  EXPECT_LT(saved.MemoryUsed(), std::uint64_t{64} << 20);
  saved.CopyTo(back);
  EXPECT_EQ(std::memcmp(back.data(), bytes.data(), kSize), 0);
}

TEST(SavedBytes, MovesTheBytesAndLeavesNothingBehind) {
  const auto big = Mixed(3 * kMiB), small = Varied(10, 9);
  TSavedBytes first = TSavedBytes::Keep(big);
  TSavedBytes second(std::move(first));
  // A moved-from store is left empty: its size is 0 and it uses no memory.
  EXPECT_EQ(first.Size(), 0u);
  EXPECT_EQ(first.MemoryUsed(), 0u);
  first.CopyTo({});  // an empty one copies nothing, and needs no room

  TSavedBytes third = TSavedBytes::Keep(small);
  // Move assignment drops the small bytes and takes over the big ones, leaving second empty.
  third = std::move(second);
  EXPECT_EQ(second.Size(), 0u);
  std::vector<std::uint8_t> back(big.size());
  third.CopyTo(back);
  EXPECT_TRUE(back == big);
  EXPECT_EQ(TSavedBytes().Size(), 0u);
}

TEST(SavedBytes, TellsWhenItCannotKeep) {
  EXPECT_TRUE(TSavedBytes::CanKeep(0));
  EXPECT_TRUE(TSavedBytes::CanKeep(kMiB));
  // No store can take the largest possible size.
  EXPECT_FALSE(TSavedBytes::CanKeep(std::numeric_limits<std::uint64_t>::max()));

  test::TempDir scratch;
  const std::string missing = scratch / "gone";
  test::ScratchFolderAt folder(missing);
  // With the folder missing, only sizes that can stay in memory can still be kept.
  EXPECT_FALSE(TSavedBytes::CanKeep(kMiB));
  EXPECT_TRUE(TSavedBytes::CanKeep(100));  // kept in memory
  EXPECT_EQ(test::ErrorOf([] { TSavedBytes::Keep(Varied(kMiB)); }),
            "Cannot create file " + missing + ": нет такого файла или папки");
  // Repeated values need no file.
  const std::vector<std::uint8_t> zeros(4 * kMiB);
  std::vector<std::uint8_t> back(zeros.size(), 1);
  // Four MiB of zeros are kept as a run, so the missing folder does not matter.
  TSavedBytes::Keep(zeros).CopyTo(back);
  EXPECT_TRUE(back == zeros);
}

TEST(SavedBytes, SpillsWhatItKeepsInMemoryAndStillGivesEveryByteBack) {
  struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
  };
  const Case cases[] = {
      {"empty", [] { return std::vector<std::uint8_t>{}; }},
      {"small", [] { return Varied(100); }},
      {"at the memory bound", [] { return Varied(64 << 10); }},
      {"stretches and a few literals",
       [] {
         auto bytes = std::vector<std::uint8_t>(8 * kMiB, 0x90);
         FillVaried(std::span(bytes).subspan(kMiB, 1000), 5);
         return bytes;
       }},
      {"mixed runs", [] { return Mixed(20 * kMiB + 11); }},
  };
  test::TempDir scratch;
  test::ScratchFolderAt folder(scratch.path().string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = c.make();
    auto saved = TSavedBytes::Keep(bytes);
    // After a spill nothing is held in memory, and a second Spill finds nothing to move.
    saved.Spill();
    EXPECT_EQ(saved.MemoryUsed(), 0u);
    saved.Spill();  // nothing left to move
    std::vector<std::uint8_t> back(bytes.size(), 0x5A);
    saved.CopyTo(back);
    EXPECT_TRUE(back == bytes);
    // A spilled store still reads back in full after being moved.
    const TSavedBytes moved(std::move(saved));
    std::fill(back.begin(), back.end(), 0x5A);
    moved.CopyTo(back);
    EXPECT_TRUE(back == bytes);
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// A history of thousands of steps must not run out of file handles.
TEST(SavedBytes, ManySpilledObjectsShareOneFileHandle) {
  // Counts the open descriptors through the Linux /proc/self/fd listing.
  const auto openFiles = [] {
    const std::filesystem::directory_iterator handles("/proc/self/fd");
    return std::distance(begin(handles), end(handles));
  };
  const auto before = openFiles();
  std::vector<TSavedBytes> kept;
  for (int i = 0; i < 3000; ++i) {
    kept.push_back(TSavedBytes::Keep(Varied(64, static_cast<std::uint64_t>(i))));
    kept.back().Spill();
  }
  kept.push_back(TSavedBytes::Keep(Varied(kMiB, 7)));  // big: in the file from the start
  // 3000 spilled stores plus a large one may add at most one open handle.
  EXPECT_LE(openFiles(), before + 1);
  for (int i : {0, 1234, 2999}) {
    std::vector<std::uint8_t> back(64);
    kept[static_cast<std::size_t>(i)].CopyTo(back);
    EXPECT_TRUE(back == Varied(64, static_cast<std::uint64_t>(i))) << i;
  }
}

TEST(SavedBytes, KeepsItsBytesInMemoryWhenTheyCannotSpill) {
  test::TempDir scratch;
  const std::string missing = scratch / "gone";
  test::ScratchFolderAt folder(missing);
  const auto bytes = Varied(1000, 4);
  auto saved = TSavedBytes::Keep(bytes);
  const std::uint64_t memory = saved.MemoryUsed();
  // The failed spill leaves the bytes in memory, at the same cost and still readable.
  EXPECT_EQ(test::ErrorOf([&] { saved.Spill(); }), "Cannot create file " + missing + ": нет такого файла или папки");
  EXPECT_EQ(saved.MemoryUsed(), memory);
  std::vector<std::uint8_t> back(bytes.size());
  saved.CopyTo(back);
  EXPECT_TRUE(back == bytes);
}
