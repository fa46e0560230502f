/*
 * Models the image as the loader maps it. Each section's memory span is sorted by where it begins,
 * and a running maximum of span ends lets SectionOf find the section reaching furthest past an
 * address with one binary search, even when spans overlap. Reads take the section's raw bytes and
 * yield zeros past them, so callers may read up to the memory size without leaving the buffer.
 */
#include "ImageMemory.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "PEImage.h"

namespace tessel {

// A zero VirtualSize falls back to the raw size: VirtualSize 0 and SizeOfRawData 200h give 200h.
std::uint64_t MemorySize(const IMAGE_SECTION_HEADER& h) {
  return h.VirtualSize != 0 ? std::uint32_t{h.VirtualSize} : std::uint32_t{h.SizeOfRawData};
}

std::pair<std::uint64_t, std::uint64_t> InMemory(const IMAGE_SECTION_HEADER& h) {
  return {std::uint32_t{h.VirtualAddress}, MemorySize(h)};
}

std::pair<std::uint64_t, std::uint64_t> InFile(const IMAGE_SECTION_HEADER& h) {
  return {std::uint32_t{h.PointerToRawData}, std::uint32_t{h.SizeOfRawData}};
}

// Zero-sized sections are dropped, so they never own an address; equal starts are ordered by
// section index, which makes the order deterministic.
std::vector<TSpan> SortedSpans(const TPE& image,
                               std::pair<std::uint64_t, std::uint64_t> (*place)(const IMAGE_SECTION_HEADER&)) {
  std::vector<TSpan> spans;
  for (int i = 0; i < image.SectionCount(); ++i) {
    const auto [begin, size] = place(image.GetSectionHeader(i));
    if (size > 0) spans.push_back({begin, begin + size, i});
  }
  std::sort(spans.begin(), spans.end(),
            [](const TSpan& a, const TSpan& b) { return std::tie(a.begin, a.section) < std::tie(b.begin, b.section); });
  return spans;
}

// furthest_ is a prefix maximum in which only a strictly larger end replaces the kept span. For
// spans [0,100h), [10h,50h), [60h,70h) it is 0, 0, 0.
TImageMemory::TImageMemory(const TPE& image) : image_(image), spans_(SortedSpans(image, InMemory)) {
  std::size_t furthest = 0;
  for (std::size_t k = 0; k < spans_.size(); ++k) {
    if (spans_[k].end > spans_[furthest].end) furthest = k;
    furthest_.push_back(furthest);
  }
}

// Every span before upper_bound's result begins at or below rva, and only the furthest-ending of
// them can still cover it. For spans [1000h,3000h) and [2000h,2500h) and rva 2800h, the first
// span's end 3000h lies past rva, so the first section is returned.
std::optional<int> TImageMemory::SectionOf(std::uint64_t rva) const {
  const auto after = std::upper_bound(spans_.begin(), spans_.end(), rva,
                                      [](std::uint64_t value, const TSpan& s) { return value < s.begin; });
  if (after == spans_.begin()) return std::nullopt;
  const TSpan& reach = spans_[furthest_[after - spans_.begin() - 1]];
  if (reach.end <= rva) return std::nullopt;
  return reach.section;
}

std::optional<int> TImageMemory::SectionHolding(std::uint64_t rva, std::uint64_t size) const {
  const auto section = SectionOf(rva);
  if (section && rva + size <= End(*section)) return section;
  return std::nullopt;
}

std::uint64_t TImageMemory::Begin(int section) const {
  return std::uint32_t{image_.GetSectionHeader(section).VirtualAddress};
}

std::uint64_t TImageMemory::End(int section) const {
  return Begin(section) + MemorySize(image_.GetSectionHeader(section));
}

// rva must not lie below Begin(section); bytes past the raw data come out as zeros.
void TImageMemory::Read(int section, std::uint64_t rva, std::span<std::uint8_t> out) const {
  const auto data = image_.GetSectionData(section);
  const std::uint64_t offset = rva - Begin(section);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = offset + i < data.size() ? data[offset + i] : 0;
}

std::uint32_t TImageMemory::Dword(int section, std::uint64_t rva) const {
  le32 value;
  Read(section, rva, BytesOf(value));
  return value;
}

std::string TImageMemory::Text(int section, std::uint64_t rva, std::uint64_t length) const {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  Read(section, rva, bytes);
  return std::string(bytes.begin(), bytes.end());
}

// The zero is searched for only in raw bytes below both the raw size and the memory size. For raw
// 100h, memory 200h and rva at offset F0h with no zero, scanned is 10h and the result is 10h.
std::optional<std::uint64_t> TImageMemory::TextLength(int section, std::uint64_t rva, std::uint64_t& scanned) const {
  const auto data = image_.GetSectionData(section);
  const std::uint64_t offset = rva - Begin(section), end = End(section) - Begin(section);
  const std::uint64_t rawEnd = std::min<std::uint64_t>(data.size(), end);
  scanned = 0;
  if (offset < rawEnd) {
    const auto* text = data.data() + offset;
    const void* zero = std::memchr(text, 0, rawEnd - offset);
    if (zero != nullptr) {
      const std::uint64_t length = static_cast<const std::uint8_t*>(zero) - text;
      scanned = length + 1;
      return length;
    }
    scanned = rawEnd - offset;
  }
  if (rawEnd < end) return std::max(rawEnd, offset) - offset;  // the zeros after the raw data end it
  // The raw bytes fill the whole memory size without a zero, so the text runs off the section.
  return std::nullopt;
}

}  // namespace tessel
