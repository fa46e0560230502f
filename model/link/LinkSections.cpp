// Sections as the linker's steps add them, the header fields that follow
// from them, and the one place the linker writes section bytes.
#include <algorithm>

#include "LinkerParts.h"
#include "model/image/ImageEdits.h"

namespace tessel {
namespace {

// This flag decides whether FinishSizeFields counts a non-code section's file bytes as initialized
// data or its memory as uninitialized data.
constexpr std::uint32_t kInitializedData = 0x00000040;

// Either the code-content flag or the execute flag makes a section code, so an executable data
// section adds to SizeOfCode.
bool IsCode(const IMAGE_SECTION_HEADER& h) {
  return (h.Characteristics & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE)) != 0;
}

// An alignment of zero falls back to the default, which keeps AlignUp from dividing by zero in a
// blank header.
std::uint32_t Alignment(std::uint32_t value, std::uint32_t fallback) { return value == 0 ? fallback : value; }

}  // namespace

void PutSectionBytes(TPE& image, int index, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const std::uint64_t size = image.SectionBytes(index).Size();
  // Testing the offset first keeps size - offset from wrapping: in a 0x200-byte section, offset
  // 0x1F0 leaves 0x10 bytes, so 0x20 bytes throw.
  if (offset > size || size - offset < bytes.size())
    throw TesselError("Байты не помещаются в " + SectionNumberAndName(image, index));
  TBytesSwap(image, index, offset, image.AddedBytes(bytes));
}

TSectionEnds SectionEnds(const TPE& image) {
  const IMAGE_OPTIONAL_HEADER& oh = image.GetOptionalHeader();
  // SizeOfHeaders 0x400 with alignment 0x1000 gives 0x1000, the start for an image without
  // sections.
  std::uint64_t rva = AlignUp(oh.SizeOfHeaders, Alignment(oh.SectionAlignment, kDefaultSectionAlignment));
  std::uint64_t filePos = oh.SizeOfHeaders;
  for (int i = 0; i < image.SectionCount(); ++i) {
    const IMAGE_SECTION_HEADER& h = image.GetSectionHeader(i);
    // Whichever of VirtualSize and SizeOfRawData reaches further counts: a section at 0x1000
    // holding 0x1234 bytes ends at 0x3000.
    rva = std::max<std::uint64_t>(rva, AlignUp(std::uint64_t{h.VirtualAddress} + std::max<std::uint32_t>(h.VirtualSize, h.SizeOfRawData),
                                               Alignment(oh.SectionAlignment, kDefaultSectionAlignment)));
    // Only sections with file bytes move the file end.
    if (h.SizeOfRawData != 0) filePos = std::max<std::uint64_t>(filePos, std::uint64_t{h.PointerToRawData} + h.SizeOfRawData);
  }
  // Both ends are checked before narrowing, so a value past 2 GiB throws instead of being cut to
  // 32 bits.
  CheckImageSize(rva);
  CheckImageSize(filePos);
  return {static_cast<std::uint32_t>(rva), static_cast<std::uint32_t>(filePos)};
}

void AppendSection(TPE& image, const std::string& name, std::uint32_t characteristics, std::span<const std::uint8_t> bytes) {
  const int index = image.SectionCount();
  if (index >= kMaxImageSections) throw TesselError("В образе нет места для ещё одной секции");
  const TSectionEnds ends = SectionEnds(image);
  const std::uint32_t fileAlignment = Alignment(image.GetOptionalHeader().FileAlignment, kDefaultFileAlignment);
  const std::uint64_t raw = AlignUp(bytes.size(), fileAlignment);
  // Every size check comes before the first change, so a section that would pass the bound leaves
  // the image as it was.
  CheckImageSize(ends.rva + AlignUp(bytes.size(), Alignment(image.GetOptionalHeader().SectionAlignment, kDefaultSectionAlignment)));
  CheckImageSize(AlignUp(ends.filePos, fileAlignment) + raw);
  IMAGE_SECTION_HEADER h{};
  StrToSectionName(name, h.Name);
  h.VirtualSize = static_cast<std::uint32_t>(raw);  // at least the file bytes, as validation wants
  h.VirtualAddress = ends.rva;
  h.PointerToRawData = static_cast<std::uint32_t>(AlignUp(ends.filePos, fileAlignment));
  h.Characteristics = characteristics;
  // The count grows first so that index is a section the setters accept; the data size is set
  // before PutSectionBytes so that its room check passes.
  image.SetSectionCount(static_cast<std::uint16_t>(index + 1));
  image.SetSectionHeader(index, h);
  image.SetSectionDataSize(index, static_cast<std::uint32_t>(raw));
  PutSectionBytes(image, index, 0, bytes);
}

void FinishSizeFields(TPE& image) {
  IMAGE_OPTIONAL_HEADER oh = image.GetOptionalHeader();
  const std::uint32_t fileAlignment = Alignment(oh.FileAlignment, kDefaultFileAlignment);
  const std::uint32_t sectionAlignment = Alignment(oh.SectionAlignment, kDefaultSectionAlignment);
  const std::uint32_t headers = HeadersSize(image.SectionCount(), fileAlignment);
  // When the growing section table outgrows SizeOfHeaders, sections with file bytes move up by the
  // difference: headers 0x400 needing 0x600 move a section at 0x400 to 0x600.
  if (headers > oh.SizeOfHeaders) {
    const std::uint32_t shift = headers - oh.SizeOfHeaders;
    for (int i = 0; i < image.SectionCount(); ++i) {
      IMAGE_SECTION_HEADER h = image.GetSectionHeader(i);
      if (h.SizeOfRawData == 0) continue;
      CheckImageSize(std::uint64_t{h.PointerToRawData} + shift + h.SizeOfRawData);
      h.PointerToRawData = h.PointerToRawData + shift;
      image.SetSectionHeader(i, h);
    }
    oh.SizeOfHeaders = headers;
  }
  // Totals and bases are cleared and summed again, so a second run gives the same fields.
  oh.SizeOfCode = oh.SizeOfInitializedData = oh.SizeOfUninitializedData = 0;
  oh.BaseOfCode = oh.BaseOfData = 0;
  std::uint64_t end = AlignUp(oh.SizeOfHeaders, sectionAlignment);
  for (int i = 0; i < image.SectionCount(); ++i) {
    const IMAGE_SECTION_HEADER& h = image.GetSectionHeader(i);
    end = std::max<std::uint64_t>(end, AlignUp(std::uint64_t{h.VirtualAddress} + h.VirtualSize, sectionAlignment));
    if (IsCode(h)) {
      oh.SizeOfCode = oh.SizeOfCode + h.SizeOfRawData;
      // The first section of each kind in table order becomes its base, not the one at the lowest
      // address.
      if (oh.BaseOfCode == 0) oh.BaseOfCode = h.VirtualAddress;
      continue;
    }
    if ((h.Characteristics & kInitializedData) != 0)
      oh.SizeOfInitializedData = oh.SizeOfInitializedData + h.SizeOfRawData;
    else
      oh.SizeOfUninitializedData = oh.SizeOfUninitializedData + static_cast<std::uint32_t>(AlignUp(h.VirtualSize, fileAlignment));
    if (oh.BaseOfData == 0) oh.BaseOfData = h.VirtualAddress;
  }
  CheckImageSize(end);
  oh.SizeOfImage = static_cast<std::uint32_t>(end);
  image.SetOptionalHeader(oh);
}

}  // namespace tessel
