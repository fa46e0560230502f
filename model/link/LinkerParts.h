// What the linker's steps share: sizes and alignment, the 2 GiB bound of
// an image, lists of names in a message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Linker.h"
#include "model/files/Error.h"
#include "model/image/PEImage.h"
#include "model/text/Cp1251.h"

namespace tessel {

inline constexpr int kMaxImageSections = 0xFFFF;
// Beyond this an image's addresses and sizes no longer fit the signed
// 32-bit values a loader takes them as.
inline constexpr std::uint64_t kLargestImage = 0x80000000;

inline std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Where the section table of sections headers ends, rounded up to the file alignment.
inline std::uint32_t HeadersSize(int sections, std::uint32_t fileAlignment) {
  return static_cast<std::uint32_t>(
      AlignUp(kStandardPartOffsets[ppSectionTable] + std::uint64_t{sizeof(IMAGE_SECTION_HEADER)} * sections, fileAlignment));
}

inline void CheckImageSize(std::uint64_t end) {
  if (end > kLargestImage)
    throw TesselError("Образ вышел бы больше 2 ГиБ: его адреса дошли бы до " + std::to_string(end) + " байт");
}

// "a, b, c", the first few of many and how many more.
template <class Item>
std::string JoinedNames(const std::vector<Item>& items, std::string Item::*name, std::size_t most = 10) {
  std::string text;
  for (std::size_t k = 0; k < items.size() && k < most; ++k) text += (k == 0 ? "" : ", ") + items[k].*name;
  if (items.size() > most) text += " и ещё " + std::to_string(items.size() - most);
  return text;
}

// "секция 0 «.text»", a line of what a step overwrites.
inline std::string SectionLine(const TPE& image, int index) {
  return "секция " + std::to_string(index) + " «" +
         Cp1251ToUtf8(TrimmedRight(SectionNameToStr(image.GetSectionHeader(index).Name))) + "»";
}

// Where the next section goes: past every section's memory, and past
// every section's file bytes.
struct TSectionEnds {
  std::uint32_t rva;
  std::uint32_t filePos;
};
TSectionEnds SectionEnds(const TPE& image);

// Adds a section of these bytes at SectionEnds, its memory as long as them.
void AppendSection(TPE& image, const std::string& name, std::uint32_t characteristics, std::span<const std::uint8_t> bytes);

// The header fields that follow from the sections: SizeOfHeaders (with
// the sections' file bytes moved up when the table outgrows it), SizeOfCode,
// SizeOfInitializedData, SizeOfUninitializedData, BaseOfCode, BaseOfData,
// SizeOfImage.
void FinishSizeFields(TPE& image);

}  // namespace tessel
