// Any bytes as an object file: the checked accessors must stay inside them.
#include <cstdint>
#include <cstdlib>

#include "model/coff/COFF.h"
#include "support/Spans.h"

using namespace tessel;
using tessel::test::Inside;

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const TCOFFView coff(file);
  if (!coff.IsX86Object()) return 0;
  const auto header = coff.FileHeader();
  for (int i = 0; i < header.NumberOfSections; ++i) {
    const auto section = coff.GetSectionHeader(i);
    if (!section) break;  // the rest of the table lies beyond the file
    Require(Inside(coff.GetSectionData(i), file));
    Require(Inside(coff.Bytes(section->PointerToRelocations,
                              std::uint64_t{section->NumberOfRelocations} * sizeof(IMAGE_RELOCATION)),
                   file));
  }
  for (std::uint32_t i = 0; i < header.NumberOfSymbols; ++i)
    if (!coff.GetSymbol(i)) break;
  Require(Inside(coff.Bytes(coff.StringTableOffset(), 0xFFFFFFFF), file));
  return 0;
}
