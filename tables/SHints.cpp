/*
 * Maps COFF numbers to display names over the parallel tables in SHints.h, returning none where a
 * table has no entry.
 */
#include "SHints.h"

namespace tessel {

// Text before the first '|'; text without a bar is returned whole.
std::string_view NamePart(std::string_view text) {
  const auto bar = text.find('|');
  return bar == std::string_view::npos ? text : text.substr(0, bar);
}

// Each table flag with any bit set in characteristics adds its name; bits outside the twelve table
// values add nothing.
std::vector<std::string_view> SectionFlagNames(std::uint32_t characteristics) {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < SectionFlagValues.size(); ++i)
    if ((characteristics & SectionFlagValues[i]) != 0) names.push_back(NamePart(SectionFlagHints[i]));
  return names;
}

std::optional<std::string_view> StorageClassName(std::uint8_t storageClass) {
  if (storageClass < StorageClassNames.size()) return StorageClassNames[storageClass];
  // Classes 100 to 105 index the second table at storageClass - 100; classes 19 to 99 and above
  // 105 have no name.
  if (storageClass >= 100 && storageClass - 100u < SpecialStorageClassNames.size())
    return SpecialStorageClassNames[storageClass - 100];
  return std::nullopt;
}

// Linear search, since the relocation types are not contiguous; index i of the values pairs with
// index i of the names.
std::optional<std::string_view> RelocTypeName(std::uint16_t type) {
  for (std::size_t i = 0; i < RelocTypeValues.size(); ++i)
    if (RelocTypeValues[i] == type) return RelocTypeNames[i];
  return std::nullopt;
}

}  // namespace tessel
