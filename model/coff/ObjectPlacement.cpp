#include "ObjectPlacement.h"

#include <string.h>  // memmem: linear in its text whatever the pattern

#include <algorithm>
#include <utility>

#include "COFFStructure.h"
#include "RelocationPatches.h"
#include "model/image/PEImage.h"
#include "model/text/Cp1251.h"

namespace tessel {
namespace {

constexpr std::uint32_t kUninitializedData = 0x00000080;
// The search may meet bytes that occur almost everywhere (zeros, forged
// patterns): its work is counted against a budget of a few passes over the
// image for each byte of the two files, which no honest pair comes near.
std::uint64_t Budget(const TPE& image, const TCOFFView& object) {
  std::uint64_t bytes = object.FileSize();
  for (int i = 0; i < image.SectionCount(); ++i) bytes += image.SectionBytes(i).Size();
  return 16 * bytes + (std::uint64_t{1} << 26);
}

// The runs of the section's first size bytes that no relocation patches, [begin, end).
TObjectPlacement::TRuns KeptRuns(const TRelocationPatches& patches, std::size_t size) {
  TObjectPlacement::TRuns runs;
  std::size_t begin = 0;
  for (const TRelocationPatch& patch : patches.All()) {
    if (patch.offset >= size) break;
    if (patch.offset > begin) runs.emplace_back(begin, patch.offset);
    begin = std::max<std::size_t>(begin, std::uint64_t{patch.offset} + patch.length);
  }
  if (begin < size) runs.emplace_back(begin, size);
  return runs;
}

}  // namespace

TObjectPlacement::TObjectPlacement(const TPE& image, const TCOFFView& object)
    : image_(image),
      object_(object),
      budget_(Budget(image, object)),
      layout_(LayOutObject(object)),
      located_(static_cast<std::size_t>(std::max(0, object.SectionHeadersInFile()))) {}

const std::vector<TPlacement>& TObjectPlacement::Places(int s) {
  // A section whose header the file lacks is found nowhere.
  if (s < 0 || static_cast<std::size_t>(s) >= located_.size()) return nowhere_;
  std::optional<std::vector<TPlacement>>& known = located_[static_cast<std::size_t>(s)];
  if (!known) known = Search(s);
  return *known;
}

const TRelocationPatches& TObjectPlacement::Patches(int s) {
  auto known = patches_.find(s);
  if (known == patches_.end()) known = patches_.emplace(s, TRelocationPatches(object_, s)).first;
  return known->second;
}

std::optional<TPlacement> TObjectPlacement::Place(int s) {
  const std::vector<TPlacement>& places = Places(s);
  if (places.size() != 1) return std::nullopt;
  return places[0];
}

bool TObjectPlacement::Spend(std::uint64_t bytes) {
  if (bytes > budget_) {
    budget_ = 0;
    return false;
  }
  budget_ -= bytes;
  return true;
}

std::vector<TPlacement> TObjectPlacement::Search(int s) {
  const auto header = object_.GetSectionHeader(s);
  if (!header) return {};
  const auto bytes =
      (header->Characteristics & kUninitializedData) != 0 ? std::span<const std::uint8_t>() : object_.GetSectionData(s);
  const auto kept = KeptRuns(Patches(s), bytes.size());
  auto named = ByRule(s);
  if (named.empty() || (!kept.empty() && !Matches(bytes, kept, named[0]))) named = ByName(ObjectSectionName(object_, *header));
  if (kept.empty()) return named;
  // Where its name says comes first: a few bytes of data may well recur in code.
  if (!named.empty() && Matches(bytes, kept, named[0])) return named;
  // The longest run of kept bytes is looked for; each place it occurs is then compared whole.
  const auto anchor = *std::max_element(kept.begin(), kept.end(), [](auto a, auto b) {
    return a.second - a.first < b.second - b.first;
  });
  const std::uint64_t anchorLength = anchor.second - anchor.first;
  std::vector<TPlacement> places;
  for (int i = 0; i < image_.SectionCount() && places.size() < 2; ++i) {
    const auto data = image_.GetSectionData(i);
    if (data.size() < bytes.size() || !Spend(data.size())) continue;
    const std::uint64_t last = data.size() - bytes.size();  // the last place the section fits
    for (std::uint64_t from = anchor.first; from <= last + anchor.first && places.size() < 2;) {
      const void* hit = memmem(data.data() + from, last + anchorLength + anchor.first - from,
                               bytes.data() + anchor.first, anchorLength);
      if (hit == nullptr) break;
      const std::uint64_t at = static_cast<const std::uint8_t*>(hit) - data.data();
      if (!Spend(bytes.size())) return {};
      const std::uint64_t place = at - anchor.first;
      if (Matches(bytes, kept, {i, place})) places.push_back({i, place});
      from = at + 1;
    }
  }
  return places;
}

bool TObjectPlacement::Matches(std::span<const std::uint8_t> bytes, const TRuns& kept, const TPlacement& placement) const {
  const auto data = image_.GetSectionData(placement.section);
  if (placement.offset > data.size() || data.size() - placement.offset < bytes.size()) return false;
  return std::all_of(kept.begin(), kept.end(), [&](auto run) {
    return std::equal(bytes.begin() + run.first, bytes.begin() + run.second, data.begin() + placement.offset + run.first);
  });
}

std::vector<TPlacement> TObjectPlacement::ByRule(int s) const {
  const auto where = layout_.Where(s);
  if (!where) return {};
  auto place = ByName(layout_.groups[static_cast<std::size_t>(where->group)].name);
  if (!place.empty()) place[0].offset = where->offset;
  return place;
}

std::optional<TPlacement> TObjectPlacement::CommonPlace(std::uint32_t symbolIndex) const {
  const auto common = layout_.commons.find(symbolIndex);
  const auto bss = std::find_if(layout_.groups.begin(), layout_.groups.end(),
                                [](const TLayoutGroup& g) { return g.name == kCommonGroup; });
  if (common == layout_.commons.end() || bss == layout_.groups.end()) return std::nullopt;
  const auto place = ByName(bss->name);
  if (place.empty()) return std::nullopt;
  return TPlacement{place[0].section, common->second};
}

std::vector<TPlacement> TObjectPlacement::ByName(const std::string& name) const {
  for (int i = 0; i < image_.SectionCount(); ++i)
    if (SectionNameShown(image_.GetSectionHeader(i).Name) == name) return {{i, 0}};
  return {};
}

}  // namespace tessel
