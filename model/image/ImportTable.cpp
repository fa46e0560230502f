/*
 * Walks the import directory through the image memory, calling the virtual hooks in the order the
 * loader reads descriptors and their lookup entries. Every byte looked at (descriptors, lookup
 * entries, and text scanned for names) is charged to one budget. Once the budget runs out or a
 * hook calls Stop, the later steps return early. Descriptors and entries are read only while they
 * fit inside the section holding their start.
 */
#include "ImportTable.h"

#include <algorithm>

#include "ImageMemory.h"
#include "PEImage.h"

namespace tessel {

// The budget is 4096 plus four times each section's raw size, so 1000h bytes of sections give 4096
// + 4000h.
TImportTableWalk::TImportTableWalk(const TPE& image, const TImageMemory& memory) : image_(image), memory_(memory) {
  for (int i = 0; i < image.SectionCount(); ++i) budget_ += 4 * image.SectionBytes(i).Size();
}

void TImportTableWalk::Walk() {
  const std::uint64_t start = image_.GetOptionalHeader().DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  // A zero import directory address calls no hook at all.
  if (start == 0) return;
  const auto section = memory_.SectionOf(start);
  if (!section) return;
  // Bounded by the section's end and by the budget, whatever the descriptors say.
  for (int k = 0;; ++k) {
    const std::uint64_t at = start + sizeof(IMAGE_IMPORT_DESCRIPTOR) * k;
    // The descriptor must fit wholly in the start's section; descriptors in a following section
    // are not reached.
    if (at + sizeof(IMAGE_IMPORT_DESCRIPTOR) > memory_.End(*section)) {
      ListRunsOut(start, *section);
      return;
    }
    if (!Spend(sizeof(IMAGE_IMPORT_DESCRIPTOR))) return;
    IMAGE_IMPORT_DESCRIPTOR d;
    memory_.Read(*section, at, BytesOf(d));
    if (d.Name == 0 || d.FirstThunk == 0) {
      ListEnds(k, at, d);
      return;
    }
    Library(k, at, d);
    // LibraryEnd follows every Library, even when the functions stopped early; a stopped walk then
    // ends in the next iteration.
    LibraryEnd(d, WalkFunctions(d));
  }
}

std::optional<std::uint64_t> TImportTableWalk::WalkFunctions(const IMAGE_IMPORT_DESCRIPTOR& d) {
  // Without OriginalFirstThunk the loader looks the names up in the address table itself.
  const std::uint64_t lookup = d.OriginalFirstThunk != 0 ? d.OriginalFirstThunk : d.FirstThunk;
  const auto section = memory_.SectionOf(lookup);
  if (!section) {
    LookupOutside();
    return std::nullopt;
  }
  for (std::uint64_t i = 0;; ++i) {
    // Entry i's address-table cell is FirstThunk + 4*i, even when the entries come from
    // OriginalFirstThunk.
    const std::uint64_t at = lookup + 4 * i;
    if (at + 4 > memory_.End(*section)) {
      LookupRunsOut(*section);
      return std::nullopt;
    }
    if (!Spend(4)) return std::nullopt;
    const std::uint32_t entry = memory_.Dword(*section, at);
    // The zero entry's index is the count of functions, so a zero at i = 3 means three.
    if (entry == 0) return i;
    Function({i, entry, std::uint64_t{d.FirstThunk} + 4 * i});
    if (stopped_) return std::nullopt;
  }
}

// A request larger than what remains charges nothing, stops the walk and fires BudgetSpent once,
// because stopped_ then short-circuits every later call.
bool TImportTableWalk::Spend(std::uint64_t bytes) {
  if (stopped_) return false;
  if (bytes <= budget_) {
    budget_ -= bytes;
    return true;
  }
  stopped_ = true;
  BudgetSpent();
  return false;
}

TImportText TImportTableWalk::TextIn(std::optional<int> section, std::uint64_t rva) {
  if (!section) return {rva, std::nullopt, std::nullopt};
  std::uint64_t scanned = 0;
  const auto length = memory_.TextLength(*section, rva, scanned);
  // The text found is returned even when this charge runs the budget out.
  Spend(scanned);
  return {rva, section, length};
}

TImportText TImportTableWalk::Text(std::uint64_t rva) { return TextIn(memory_.SectionOf(rva), rva); }

TImportText TImportTableWalk::FunctionName(std::uint32_t hintName) {
  // A hint/name entry is a 2-byte hint followed by the name, so the section must hold three bytes
  // from hintName, and the text begins two bytes in.
  return TextIn(memory_.SectionHolding(hintName, 3), std::uint64_t{hintName} + 2);
}

std::string TImportTableWalk::Bytes(const TImportText& text, std::uint64_t limit) const {
  if (!text.section) return {};
  // Without a zero the text runs to the section's memory end, whose tail reads as zeros.
  const std::uint64_t length = text.length.value_or(memory_.End(*text.section) - text.rva);
  return memory_.Text(*text.section, text.rva, std::min(length, limit));
}

}  // namespace tessel
