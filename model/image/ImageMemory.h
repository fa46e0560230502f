// The image as the loader maps it: each section's bytes at its address and
// zeros after them up to its size in memory. Read by the loader check and
// by the disassembly's names of addresses; every read stays inside the
// image's buffers, whatever the addresses say.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/format/PEFormat.h"

namespace tessel {

class TPE;

// The size a section takes in memory: its VirtualSize, or its raw size when
// that is zero, as the loader reads it.
std::uint64_t MemorySize(const IMAGE_SECTION_HEADER& h);

// Where each section lies, half-open, in memory or in the file.
struct TSpan {
  std::uint64_t begin, end;
  int section;
};

// A section's place and size in memory, and in the file.
std::pair<std::uint64_t, std::uint64_t> InMemory(const IMAGE_SECTION_HEADER& h);
std::pair<std::uint64_t, std::uint64_t> InFile(const IMAGE_SECTION_HEADER& h);

// The sections that take room, ordered by where they begin.
std::vector<TSpan> SortedSpans(const TPE& image,
                               std::pair<std::uint64_t, std::uint64_t> (*place)(const IMAGE_SECTION_HEADER&));

class TImageMemory {
 public:
  explicit TImageMemory(const TPE& image);

  // The sections that take room in memory, by address.
  const std::vector<TSpan>& Spans() const { return spans_; }

  // The section whose memory holds rva; of several, the one reaching furthest.
  std::optional<int> SectionOf(std::uint64_t rva) const;
  // The section that holds all of [rva, rva + size): if the one reaching
  // furthest from rva does not, none does.
  std::optional<int> SectionHolding(std::uint64_t rva, std::uint64_t size) const;

  std::uint64_t Begin(int section) const;
  std::uint64_t End(int section) const;

  // The bytes from rva on; the caller keeps them inside the section.
  void Read(int section, std::uint64_t rva, std::span<std::uint8_t> out) const;
  std::uint32_t Dword(int section, std::uint64_t rva) const;
  // length bytes from rva on, as text of the image's bytes.
  std::string Text(int section, std::uint64_t rva, std::uint64_t length) const;

  // The length of the zero-terminated text at rva, or none when the section
  // ends before its zero. scanned tells how many raw bytes were looked at.
  std::optional<std::uint64_t> TextLength(int section, std::uint64_t rva, std::uint64_t& scanned) const;

 private:
  const TPE& image_;
  std::vector<TSpan> spans_;
  std::vector<std::size_t> furthest_;  // furthest_[k]: of spans_[0..k], the one ending last
};

}  // namespace tessel
