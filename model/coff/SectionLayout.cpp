#include "SectionLayout.h"

#include <algorithm>
#include <bit>

#include "COFFStructure.h"
#include "model/image/PEImage.h"
#include "model/text/Cp1251.h"

namespace tessel {
namespace {

constexpr std::uint32_t kLinkInfo = 0x00000200, kLinkRemove = 0x00000800, kDiscardable = 0x02000000;
constexpr std::uint32_t kInitializedData = 0x00000040, kUninitializedData = IMAGE_SCN_CNT_UNINITIALIZED_DATA;
// What an image section keeps of its pieces' flags: their contents and the memory rights.
constexpr std::uint32_t kKeptFlags = 0xF0000000 | IMAGE_SCN_CNT_CODE | kInitializedData | kUninitializedData;
constexpr std::uint32_t kAlignShift = 20, kAlignMask = 0xF, kDefaultAlignment = 16;
constexpr std::uint32_t kLargestCommonAlignment = 16;
constexpr std::uint8_t kExternalClass = 2;  // IMAGE_SYM_CLASS_EXTERNAL

bool Dropped(const std::string& name, std::uint32_t characteristics) {
  return name == ".drectve" || name.starts_with(".debug") ||
         (characteristics & (kLinkInfo | kLinkRemove | kDiscardable)) != 0;
}

// The text after "$" that orders the pieces of a group; "" for none.
std::string OrderText(const std::string& name) {
  const auto dollar = name.find('$');
  return dollar == std::string::npos ? std::string() : name.substr(dollar + 1);
}

// Code first, then initialized data, then data without file bytes.
int Rank(const TLayoutGroup& group) {
  if ((group.characteristics & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE)) != 0) return 0;
  return group.fileBytes == 0 && group.size > 0 ? 2 : 1;
}

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The image section name a group is known by: cut to the eight bytes of the name field.
std::string ImageSectionName(const std::string& group) { return Cp1251ToUtf8(Utf8ToCp1251(group).substr(0, 8)); }

struct TCandidate {
  int section;
  std::string group, order;
  IMAGE_SECTION_HEADER header;
};

void AddPieces(TLayoutGroup& group, const std::vector<TCandidate>& members) {
  for (const TCandidate& c : members) {
    const bool uninitialized = (c.header.Characteristics & kUninitializedData) != 0;
    const std::uint64_t offset = AlignUp(group.size, PieceAlignment(c.header.Characteristics));
    group.pieces.push_back({c.section, offset, c.header.SizeOfRawData, uninitialized});
    group.size = offset + c.header.SizeOfRawData;
    if (!uninitialized) group.fileBytes = group.size;
    group.characteristics |= c.header.Characteristics & kKeptFlags;
  }
  if (group.fileBytes > 0) group.characteristics &= ~kUninitializedData;
}

// COMMON symbols: external, in no section, their size as their value.
void AddCommons(const TCOFFView& object, TSectionLayout& layout) {
  const std::uint32_t count = object.FileHeader().NumberOfSymbols;
  TLayoutGroup* bss = nullptr;
  for (std::uint64_t k = 0; k < count;) {
    const auto symbol = object.GetSymbol(static_cast<std::uint32_t>(k));
    if (!symbol) break;
    if (symbol->StorageClass == kExternalClass && symbol->SectionNumber == 0 && symbol->Value != 0) {
      if (bss == nullptr) {
        auto found = std::find_if(layout.groups.begin(), layout.groups.end(),
                                  [](const TLayoutGroup& g) { return g.name == kCommonGroup; });
        if (found == layout.groups.end())
          found = layout.groups.insert(layout.groups.end(),
                                       {kCommonGroup, kUninitializedData | 0xC0000000, {}, 0, 0});
        bss = &*found;
      }
      const std::uint64_t size = symbol->Value;
      const std::uint64_t offset = AlignUp(bss->size, std::min<std::uint64_t>(std::bit_floor(size), kLargestCommonAlignment));
      layout.commons[static_cast<std::uint32_t>(k)] = offset;
      bss->size = offset + size;
    }
    k += 1 + symbol->NumberOfAuxSymbols;
  }
}

}  // namespace

std::string GroupNameOf(const std::string& sectionName) {
  std::string name = sectionName.substr(0, sectionName.find('$'));
  if (name.size() > 1 && name[0] == '.') name = name.substr(0, name.find('.', 1));
  return name;
}

std::uint32_t PieceAlignment(std::uint32_t characteristics) {
  const std::uint32_t code = (characteristics >> kAlignShift) & kAlignMask;
  // Codes above 14 (8192 bytes) are not alignments; they are taken as none.
  return code == 0 || code > 14 ? kDefaultAlignment : 1u << (code - 1);
}

std::optional<TSectionLayout::TWhere> TSectionLayout::Where(int s) const {
  const auto found = where_.find(s);
  if (found == where_.end()) return std::nullopt;
  return found->second;
}

TSectionLayout LayOutObject(const TCOFFView& object) {
  TSectionLayout layout;
  std::vector<TCandidate> candidates;
  for (int s = 0; s < object.SectionHeadersInFile(); ++s) {
    const auto header = object.GetSectionHeader(s);
    // Blank-padded names, as the workbench writes them, name the same group as zero-padded ones.
    const std::string name = TrimmedRight(ObjectSectionName(object, *header));
    if (Dropped(name, header->Characteristics) || header->SizeOfRawData == 0)
      layout.dropped.push_back(name);
    else
      candidates.push_back({s, ImageSectionName(GroupNameOf(name)), OrderText(name), *header});
  }
  // Groups in the order their first piece comes; pieces by the text after "$", else as they come.
  std::vector<std::string> order;
  std::map<std::string, std::vector<TCandidate>> members;
  for (const TCandidate& c : candidates) {
    auto& group = members[c.group];
    if (group.empty()) order.push_back(c.group);
    group.push_back(c);
  }
  for (const std::string& name : order) {
    auto& pieces = members[name];
    std::stable_sort(pieces.begin(), pieces.end(), [](const TCandidate& a, const TCandidate& b) { return a.order < b.order; });
    // Pieces without bytes go last, so the group's file bytes end with its last piece that has some.
    std::stable_partition(pieces.begin(), pieces.end(),
                          [](const TCandidate& c) { return (c.header.Characteristics & kUninitializedData) == 0; });
    layout.groups.push_back({name, 0, {}, 0, 0});
    AddPieces(layout.groups.back(), pieces);
  }
  AddCommons(object, layout);
  std::stable_sort(layout.groups.begin(), layout.groups.end(),
                   [](const TLayoutGroup& a, const TLayoutGroup& b) { return Rank(a) < Rank(b); });
  for (std::size_t g = 0; g < layout.groups.size(); ++g)
    for (const TLayoutPiece& piece : layout.groups[g].pieces) layout.where_[piece.section] = {static_cast<int>(g), piece.offset};
  return layout;
}

}  // namespace tessel
