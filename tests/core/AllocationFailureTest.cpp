// Every change of section bytes meets a failed allocation at each point
// where it allocates, one after the other, and must then leave the image
// as it was: the history never records a change that was half made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "support/EditSequence.h"

// The replacements below pair malloc with free; the compiler, seeing free
// reach memory from operator new, cannot know that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

// Allocations left before the next one fails; negative: none fails.
long gAllocationsLeft = -1;

}  // namespace

void* operator new(std::size_t size) {
  if (gAllocationsLeft == 0) throw std::bad_alloc();
  if (gAllocationsLeft > 0) --gAllocationsLeft;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tessel {
namespace {

std::vector<std::uint8_t> Saved(const TPE& image) {
  TMemoryStream saved;
  image.SaveToStream(saved);
  return saved.Bytes();
}

// Runs change with the n-th allocation failing, for n = 0, 1, ... until it
// succeeds; after each failure the image must be as before.
void FailEachAllocation(TPE& image, const std::function<void(TPE&)>& change) {
  for (long n = 0;; ++n) {
    const auto before = Saved(image);
    gAllocationsLeft = n;
    try {
      change(image);
      gAllocationsLeft = -1;
      return;
    } catch (const std::exception&) {
      gAllocationsLeft = -1;
    }
    ASSERT_EQ(Saved(image), before) << "allocation " << n;
  }
}

// An image whose sections have a few pieces each, and an object section to copy from.
TPE PiecedImage() {
  TPE image;
  image.SetSectionCount(3);
  for (int s = 0; s < 3; ++s) {
    image.SetSectionDataSize(s, 4096);
    FillBytes(image, s, 100, 50, 0x11);
    WriteClipped(image, s, 300, std::vector<std::uint8_t>{1, 2, 3, 4});
  }
  return image;
}

TEST(AllocationFailureTest, EveryChangeLeavesTheImageWhenMemoryFails) {
  TPE image = PiecedImage();
  const TSectionBytes object = image.AddedBytes(std::vector<std::uint8_t>(1000, 0x5A));
  const std::vector<std::pair<const char*, std::function<TBytesSwap(TPE&)>>> changes = {
      {"fill", [](TPE& i) { return FillBytes(i, 0, 120, 400, 0x77); }},
      {"copy", [&](TPE& i) { return CopyBytes(i, 1, 50, object, 1000, 10, 500); }},
      {"typing", [](TPE& i) { return WriteClipped(i, 2, 301, std::vector<std::uint8_t>{9}); }},
      {"insert", [](TPE& i) { return InsertWord(i, 0, 4094, 0x12345678); }},
      {"grow", [](TPE& i) { return TBytesSwap::Resize(i, 1, 9000); }},
      {"cut", [](TPE& i) { return TBytesSwap::Resize(i, 2, 200); }},
  };
  for (const auto& named : changes) {
    const auto& change = named.second;
    SCOPED_TRACE(named.first);
    TBytesSwap made;
    FailEachAllocation(image, [&](TPE& i) { made = change(i); });
    FailEachAllocation(image, [&](TPE& i) { made.Swap(i); });  // undo
    FailEachAllocation(image, [&](TPE& i) { made.Swap(i); });  // redo
  }
}

TEST(AllocationFailureTest, SectionCountChangesLeaveTheImageWhenMemoryFails) {
  TPE image = PiecedImage();
  TDroppedSections dropped;
  FailEachAllocation(image, [&](TPE& i) { dropped = TDroppedSections::SetCount(i, 1); });
  EXPECT_EQ(image.SectionCount(), 1);
  FailEachAllocation(image, [&](TPE& i) { dropped.PutBack(i); });
  EXPECT_EQ(image.SectionCount(), 3);
  EXPECT_EQ(image.SectionBytes(2).At(302), 3);
}

}  // namespace
}  // namespace tessel
