// Where an object file's sections lie in an image made from it. A section
// is found by its bytes with the relocated fields left out: where the
// linker's layout rule (SectionLayout) puts it, or at the start of the
// image section of its name, when they lie there; else where they occur in
// the image exactly once. A section without bytes of its own outside
// those fields is taken to lie where the rule puts it, else at the start
// of the image section of its name.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "COFF.h"
#include "RelocationPatches.h"
#include "SectionLayout.h"

namespace tessel {

class TPE;

// Where an object section's bytes lie in the image.
struct TPlacement {
  int section;           // of the image
  std::uint64_t offset;  // in its raw data
};

class TObjectPlacement {
 public:
  // Runs of a section's bytes, [begin, end).
  using TRuns = std::vector<std::pair<std::size_t, std::size_t>>;

  // The image and the object must outlive the placement.
  TObjectPlacement(const TPE& image, const TCOFFView& object);

  // Up to two places of the object's section s, looked for once; none
  // when the search has spent its budget.
  const std::vector<TPlacement>& Places(int s);
  // The one place of section s; none when it is found nowhere or more than once.
  std::optional<TPlacement> Place(int s);
  // The relocations of the object's section s, read once.
  const TRelocationPatches& Patches(int s);
  // Whether the search stopped: the sections' bytes match the image's in too many places.
  bool Stopped() const { return budget_ == 0; }
  // Where the layout rule puts the COMMON symbol of that index, when the
  // image has the section it goes to.
  std::optional<TPlacement> CommonPlace(std::uint32_t symbolIndex) const;

 private:
  std::vector<TPlacement> Search(int s);
  // Whether the kept runs of the section's bytes lie at placement.
  bool Matches(std::span<const std::uint8_t> bytes, const TRuns& kept, const TPlacement& placement) const;
  std::vector<TPlacement> ByName(const std::string& name) const;
  std::vector<TPlacement> ByRule(int s) const;
  bool Spend(std::uint64_t bytes);

  const TPE& image_;
  const TCOFFView& object_;
  std::uint64_t budget_;
  TSectionLayout layout_;
  // By section, looked up for every relocated field: once searched, its places.
  std::vector<std::optional<std::vector<TPlacement>>> located_;
  const std::vector<TPlacement> nowhere_;
  std::map<int, TRelocationPatches> patches_;
};

}  // namespace tessel
