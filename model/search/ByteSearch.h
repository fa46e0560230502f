// Finding bytes in sections: a pattern of hex bytes with "??" for any byte,
// or a text in Windows-1251 or UTF-16LE, either case of a letter matching
// when asked; every place it starts, overlapping places too.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/bytes/SectionBytes.h"
#include "model/files/Progress.h"

namespace tessel {

enum class TTextEncoding { Cp1251, Utf16LE };

// One byte of a pattern: any byte, or one of two (the same one twice when
// the byte has no other case).
struct TPatternByte {
  bool any;
  std::uint8_t first, second;
  bool Matches(std::uint8_t byte) const { return any || byte == first || byte == second; }
};

class TBytePattern {
 public:
  // Hex bytes as ReadHexBytes reads them, "??" for any byte. Input that is
  // no such pattern fails with a message naming what could not be read.
  static TBytePattern FromHex(std::string_view text);
  // The text (UTF-8) in the encoding; with ignoreCase a Latin or Cyrillic
  // letter matches in either case. A character the encoding lacks fails.
  static TBytePattern FromText(std::string_view utf8, TTextEncoding encoding, bool ignoreCase);

  std::size_t Size() const { return bytes_.size(); }
  const std::vector<TPatternByte>& Bytes() const { return bytes_; }
  // Whether the pattern starts at `at`, which holds at least Size() bytes.
  bool MatchesAt(const std::uint8_t* at) const;

 private:
  explicit TBytePattern(std::vector<TPatternByte> bytes);

  std::vector<TPatternByte> bytes_;
};

// The searches read the sections a window of kSearchWindow bytes at a
// time: section bytes in pieces are put together a window at a time, never
// whole, and progress is reported after each window and cancelling asked
// between them, so that a search holds little and the window stays alive.
inline constexpr std::uint64_t kSearchWindow = std::uint64_t{1} << 20;

// The bytes of one section that a search looks through: a block in memory,
// or section bytes, which must outlive the search.
class TSearchedSection {
 public:
  TSearchedSection(int index, std::span<const std::uint8_t> bytes) : index_(index), size_(bytes.size()), block_(bytes) {}
  TSearchedSection(int index, const TSectionBytes& bytes) : index_(index), size_(bytes.Size()), pieces_(&bytes) {}

  int Index() const { return index_; }
  std::uint64_t Size() const { return size_; }
  // [offset, offset + count) clipped to the section, in one block: in place
  // where it lies in one, else read into scratch.
  std::span<const std::uint8_t> Window(std::uint64_t offset, std::uint64_t count,
                                       std::vector<std::uint8_t>& scratch) const;

 private:
  int index_;
  std::uint64_t size_;
  std::span<const std::uint8_t> block_;
  const TSectionBytes* pieces_ = nullptr;
};

// Whether the search ran to its end.
enum class TSearchEnd { Whole, Cancelled };

// A place the pattern starts: a section's index and the offset in it.
struct TSearchHit {
  int section;
  std::uint64_t offset;
  bool operator==(const TSearchHit&) const = default;
};

// A pattern longer than every section fails with a message saying so.

// Calls onHit with every place the pattern lies whole in a section,
// section by section in the order given, offsets rising.
TSearchEnd FindAll(const std::vector<TSearchedSection>& sections, const TBytePattern& pattern,
                   const std::function<void(int section, std::uint64_t offset)>& onHit,
                   const TProgress& progress = {}, const std::function<bool()>& cancelled = {});

// The first place at or after from, in the order of the sections given;
// none when there is none or the search was cancelled. A section not
// among them is before them all.
std::optional<TSearchHit> FindNext(const std::vector<TSearchedSection>& sections, const TBytePattern& pattern,
                                   TSearchHit from, const TProgress& progress = {},
                                   const std::function<bool()>& cancelled = {});
// The last place before `before`, likewise; a section not among them is after them all.
std::optional<TSearchHit> FindPrevious(const std::vector<TSearchedSection>& sections, const TBytePattern& pattern,
                                       TSearchHit before, const TProgress& progress = {},
                                       const std::function<bool()>& cancelled = {});

}  // namespace tessel
