#include "RelocationPatches.h"

#include <algorithm>

#include "COFFStructure.h"
#include "model/image/PEImage.h"
#include "model/text/HexText.h"
#include "tables/SHints.h"

namespace tessel {

namespace {

constexpr int kLongestPatch = 4;

// The records to read, [first, end): with the overflow flag and a count of
// FFFFh, the first record holds the real count, itself included.
struct TRecordRange {
  std::uint32_t first, end;
};

TRecordRange RecordsOf(const TCOFFView& file, const IMAGE_SECTION_HEADER& header) {
  if ((header.Characteristics & IMAGE_SCN_LNK_NRELOC_OVFL) == 0 || header.NumberOfRelocations != 0xFFFF)
    return {0, header.NumberOfRelocations};
  const auto counter = file.GetRelocation(header, 0);
  return {1, counter ? std::uint32_t{counter->VirtualAddress} : 0};
}

// How many of the records lie wholly inside the file.
std::size_t RecordsInFile(const TCOFFView& file, const IMAGE_SECTION_HEADER& header, TRecordRange records) {
  if (records.end <= records.first) return 0;
  const auto room =
      file.Bytes(header.PointerToRelocations + std::uint64_t{sizeof(IMAGE_RELOCATION)} * records.first, UINT64_MAX);
  return std::min<std::size_t>(room.size() / sizeof(IMAGE_RELOCATION), records.end - records.first);
}

}  // namespace

int PatchLength(std::uint16_t type) {
  switch (type) {
    case 0x0000: return 0;  // ABSOLUTE
    case 0x0001:            // DIR16
    case 0x0002:            // REL16
    case 0x000A: return 2;  // SECTION
    case 0x000D: return 1;  // SECREL7
    default: return kLongestPatch;
  }
}

TRelocationPatches::TRelocationPatches(const TCOFFView& file, int section) : file_(&file) {
  const auto header = file.GetSectionHeader(section);
  if (!header) return;
  const TRecordRange records = RecordsOf(file, *header);
  // Every record read lies inside the file, so a forged count costs no more than the file's size.
  patches_.reserve(RecordsInFile(file, *header, records));
  for (std::uint32_t n = records.first; n < records.end; ++n) {
    const auto record = file.GetRelocation(*header, n);
    if (!record) break;
    const int length = PatchLength(record->Type);
    if (length == 0) continue;
    // The record's address counts from the section's own address, 0 in object files as a rule.
    patches_.push_back({record->VirtualAddress - header->VirtualAddress, record->VirtualAddress,
                        record->SymbolTableIndex, record->Type, static_cast<std::uint8_t>(length), n});
  }
  // Of relocations at one offset the first in the table comes first. Compilers
  // write tables in order: most need no sorting.
  const auto byOffset = [](const TRelocationPatch& a, const TRelocationPatch& b) { return a.offset < b.offset; };
  if (!std::is_sorted(patches_.begin(), patches_.end(), byOffset))
    std::ranges::sort(patches_, {}, [](const TRelocationPatch& p) { return std::uint64_t{p.offset} << 32 | p.record; });
  const auto sameOffset = [](const TRelocationPatch& a, const TRelocationPatch& b) { return a.offset == b.offset; };
  patches_.erase(std::unique(patches_.begin(), patches_.end(), sameOffset), patches_.end());
}

const TRelocationPatch* TRelocationPatches::At(std::uint64_t offset) const {
  // Offsets are unique and patches at most 4 bytes long: only the last few
  // patches that start at or before the byte can cover it.
  auto it = std::upper_bound(patches_.begin(), patches_.end(), offset,
                             [](std::uint64_t at, const TRelocationPatch& p) { return at < p.offset; });
  for (int i = 0; i < kLongestPatch && it != patches_.begin(); ++i) {
    --it;
    if (offset < std::uint64_t{it->offset} + it->length) return &*it;
  }
  return nullptr;
}

void TRelocationPatches::Cover(std::uint64_t first, std::span<const TRelocationPatch*> bytes) const {
  std::fill(bytes.begin(), bytes.end(), nullptr);
  const std::uint64_t end = first + bytes.size();
  auto it = std::upper_bound(patches_.begin(), patches_.end(), first,
                             [](std::uint64_t at, const TRelocationPatch& p) { return at < p.offset; });
  // Patches that start before the first byte can reach into it; a later
  // patch covers a byte in place of an earlier one, as in At().
  it -= std::min<std::ptrdiff_t>(kLongestPatch, it - patches_.begin());
  for (; it != patches_.end() && it->offset < end; ++it) {
    const std::uint64_t from = std::max<std::uint64_t>(it->offset, first);
    const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t{it->offset} + it->length, end);
    for (std::uint64_t at = from; at < to; ++at) bytes[at - first] = &*it;
  }
}

std::string PatchTargetName(const TCOFFView& file, std::uint32_t symbolIndex) {
  if (symbolIndex >= file.FileHeader().NumberOfSymbols) return kBeyondSymbolTable;
  const auto symbol = file.GetSymbol(symbolIndex);
  return symbol ? TrimmedRight(SymbolName(file, *symbol)) : kBeyondFile;
}

std::string PatchTypeName(std::uint16_t type) {
  const auto name = RelocTypeName(type);
  return name ? std::string(*name) : "типа " + HexText(type, 4);
}

std::string DescribeRelocation(const TCOFFView& file, std::uint32_t address, std::uint32_t symbolIndex,
                               std::uint16_t type) {
  return "Поправка " + PatchTypeName(type) + " по адресу " + HexText(address, 8) + ": символ " +
         PatchTargetName(file, symbolIndex) + " (индекс " + HexText(symbolIndex, 4) + ")";
}

std::string TRelocationPatches::Describe(const TRelocationPatch& patch) const {
  return DescribeRelocation(*file_, patch.address, patch.symbolIndex, patch.type);
}

}  // namespace tessel
