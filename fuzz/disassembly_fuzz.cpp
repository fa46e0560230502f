// Any bytes through the disassembly's view model: as an object file, each
// section with its relocations and symbols; as a project, each image
// section with its imports; and as a section's bytes themselves. Lines are
// made where a scrolled view would ask for them, and the positions it
// steps between must stay in order and inside the section.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "model/coff/COFF.h"
#include "model/disassembly/Disassembly.h"
#include "model/files/Error.h"
#include "model/disassembly/OperandNames.h"
#include "model/image/PEImage.h"
#include "model/project/ProjectFile.h"
#include "model/files/Streams.h"

using namespace tessel;

namespace {

constexpr std::size_t kLines = 40;
constexpr int kSections = 8;

void Check(bool holds) {
  if (!holds) std::abort();
}

// The first lines, the lines around a few positions, and a page up from the end.
void Scroll(const TDisassembly& disassembly) {
  const std::uint64_t size = disassembly.Size();
  if (size == 0) return;
  for (const std::uint64_t at : {std::uint64_t{0}, size / 3, size / 2, size - 1}) {
    const std::uint64_t start = disassembly.StartOf(at);
    Check(start <= at && at < disassembly.Next(start) && disassembly.Next(start) <= size);
    Check(start == 0 || disassembly.Previous(start) < start);
    std::uint64_t last = start;
    for (const TInstruction& instruction : disassembly.From(at, kLines)) {
      Check(instruction.offset >= last && instruction.offset < size && instruction.length >= 1);
      Check(!instruction.target || *instruction.target < size);
      ListingLines(disassembly, instruction);
      last = instruction.offset;
    }
  }
}

void AsObjectFile(const std::uint8_t* data, std::size_t size) {
  const TCOFFView file(std::span(data, size));
  if (!file.IsX86Object()) return;
  for (int i = 0; i < std::min(file.SectionHeadersInFile(), kSections); ++i)
    Scroll(ObjectSectionDisassembly(file, i));
}

void AsProject(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  if (!ReadProjectMagic(stream)) return;
  TPE image;
  try {
    ReadObjectFileName(stream);
    image.LoadFromStream(stream);
  } catch (const TesselError&) {
  }
  const auto names = std::make_shared<TImageNames>(image);
  for (int i = 0; i < std::min(image.SectionCount(), kSections); ++i)
    Scroll(TDisassembly(image.GetSectionData(i), std::uint64_t{image.GetOptionalHeader().ImageBase} +
                                                     image.GetSectionHeader(i).VirtualAddress, names));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AsObjectFile(data, size);
  AsProject(data, size);
  TDisassembly bytes(std::span(data, size), 0x401000);
  Scroll(bytes);
  bytes.ListZeroRuns(true);
  Scroll(bytes);
  return 0;
}
