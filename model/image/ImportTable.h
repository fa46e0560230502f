// The walk of an image's import table as the loader binds it: descriptor
// after descriptor up to the empty one, each with its library's name and
// its lookup table up to the zero entry, every entry a function by its
// hint/name or by ordinal with its cell in the address table. Read by the
// loader check, which tells what is wrong on the way, and by the
// disassembly's names of the cells. Every read goes through the image's
// memory; tables may point into each other, so the bytes looked at are
// counted against a budget of a few times the image's bytes, which no
// honest table comes near.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/format/PEFormat.h"

namespace tessel {

class TImageMemory;
class TPE;

// A zero-terminated text the table points at.
struct TImportText {
  std::uint64_t rva;
  std::optional<int> section;           // none: no section holds it
  std::optional<std::uint64_t> length;  // none: its section ends before its zero
};

// One nonzero entry of a lookup table and the address table cell the
// loader fills for it.
struct TImportEntry {
  std::uint64_t index;
  std::uint32_t value;  // the ordinal flag and the ordinal, or the RVA of the hint/name
  std::uint64_t cellRva;

  bool ByOrdinal() const { return (value & IMAGE_ORDINAL_FLAG32) != 0; }
  std::uint16_t Ordinal() const { return static_cast<std::uint16_t>(value); }
};

// Walk() calls the hooks in the order the loader reads the table; each
// reader of the table overrides those it needs.
class TImportTableWalk {
 public:
  // Both must outlive the walk.
  TImportTableWalk(const TPE& image, const TImageMemory& memory);
  virtual ~TImportTableWalk() = default;

  void Walk();

 protected:
  const TPE& Image() const { return image_; }
  const TImageMemory& Memory() const { return memory_; }

  // The text at rva, in the section that holds rva; the bytes looked for
  // its zero are spent.
  TImportText Text(std::uint64_t rva);
  // The name of a function whose hint/name lies at hintName: its section
  // holds the hint and at least the name's zero.
  TImportText FunctionName(std::uint32_t hintName);
  // The text's bytes up to its zero or its section's end, at most limit.
  std::string Bytes(const TImportText& text, std::uint64_t limit) const;
  // Whether the budget is spent or Stop was called: the walk stops at its next step.
  bool Stopped() const { return stopped_; }
  // Ends the walk at its next step: what follows says nothing the reader wants.
  void Stop() { stopped_ = true; }

  // The budget ran out, just now.
  virtual void BudgetSpent() {}
  // The descriptors from start reach the end of their section before an empty one.
  virtual void ListRunsOut(std::uint64_t /*start*/, int /*section*/) {}
  // The k-th descriptor, at at, lacks Name or FirstThunk: the loader stops there.
  virtual void ListEnds(int /*k*/, std::uint64_t /*at*/, const IMAGE_IMPORT_DESCRIPTOR& /*d*/) {}
  // The k-th descriptor, at at, names a library; its functions follow.
  virtual void Library(int /*k*/, std::uint64_t /*at*/, const IMAGE_IMPORT_DESCRIPTOR& /*d*/) {}
  // The library's lookup table (its address table without OriginalFirstThunk) starts outside the sections.
  virtual void LookupOutside() {}
  // The lookup table reaches the end of its section before its zero entry.
  virtual void LookupRunsOut(int /*section*/) {}
  virtual void Function(const TImportEntry& /*entry*/) {}
  // The library's functions are walked: how many, or none when the lookup
  // table has no end or the budget ran out in it.
  virtual void LibraryEnd(const IMAGE_IMPORT_DESCRIPTOR& /*d*/, std::optional<std::uint64_t> /*functions*/) {}

 private:
  bool Spend(std::uint64_t bytes);
  TImportText TextIn(std::optional<int> section, std::uint64_t rva);
  std::optional<std::uint64_t> WalkFunctions(const IMAGE_IMPORT_DESCRIPTOR& d);

  const TPE& image_;
  const TImageMemory& memory_;
  std::uint64_t budget_ = 4096;
  bool stopped_ = false;
};

}  // namespace tessel
