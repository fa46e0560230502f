// Any bytes as an object file, laid out as the linker lays it out: the
// layout keeps every piece inside its group at its alignment, and the
// layout step either fails with the program's own error or makes sections
// whose memory holds their file bytes, and its relocations then apply or
// fail the same way. Work and memory stay bounded by the file's size.
#include <cstdint>
#include <cstdlib>

#include "model/coff/COFF.h"
#include "model/coff/SectionLayout.h"
#include "model/files/Error.h"
#include "model/image/PEImage.h"
#include "model/link/Linker.h"

using namespace tessel;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckLayout(const TCOFFView& object, const TSectionLayout& layout) {
  for (const TLayoutGroup& group : layout.groups) {
    Require(!group.pieces.empty() || group.name == kCommonGroup);
    std::uint64_t end = 0;
    for (const TLayoutPiece& piece : group.pieces) {
      Require(piece.offset >= end);
      Require(piece.offset % PieceAlignment(object.GetSectionHeader(piece.section)->Characteristics) == 0);
      end = piece.offset + piece.size;
    }
    Require(end <= group.size && group.fileBytes <= group.size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TCOFFView object(std::span<const std::uint8_t>(data, size));
  if (!object.IsX86Object()) return 0;
  CheckLayout(object, LayOutObject(object));
  TPE image;
  try {
    LayOutSections(image, object, {});
  } catch (const TesselError&) {
    return 0;
  }
  for (int i = 0; i < image.SectionCount(); ++i)
    Require(image.GetSectionHeader(i).SizeOfRawData <= image.GetSectionHeader(i).VirtualSize);
  try {
    ApplyRelocations(image, object);
  } catch (const TesselError&) {
  }
  return 0;
}
