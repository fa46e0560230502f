#include "ByteSearch.h"

#include <algorithm>
#include <string>

#include "model/files/Error.h"
#include "model/text/Cp1251.h"
#include "model/text/HexText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessel {
namespace {

constexpr TPatternByte kAnyByte{true, 0, 0};

TPatternByte Exactly(std::uint8_t byte) { return {false, byte, byte}; }

[[noreturn]] void Unreadable(const std::string& message) { throw TesselError(message); }

// The letter of the other case, for the Latin and Cyrillic alphabets; any
// other character is its own.
char32_t OtherCase(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return c ^ 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;  // Ѐ..Џ
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;  // А..Я
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  if (c == 0x0490 || c == 0x0491) return c ^ 1;  // Ґ ґ
  return c;
}

std::uint8_t Cp1251ByteOrFail(char32_t c) {
  const auto byte = Cp1251ByteOf(c);
  if (!byte) Unreadable(NoCp1251CharacterMessage(c));
  return *byte;
}

void AppendUtf16Unit(char16_t unit, char16_t otherCase, std::vector<TPatternByte>& bytes) {
  bytes.push_back({false, static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(otherCase)});
  bytes.push_back({false, static_cast<std::uint8_t>(unit >> 8), static_cast<std::uint8_t>(otherCase >> 8)});
}

// A character in the encoding; the other case of a letter differs from it
// in one byte only in both encodings, so one pair of bytes per place holds
// both cases.
void AppendCharacter(char32_t c, char32_t otherCase, TTextEncoding encoding, std::vector<TPatternByte>& bytes) {
  if (encoding == TTextEncoding::Cp1251) {
    const std::uint8_t byte = Cp1251ByteOrFail(c);
    bytes.push_back({false, byte, Cp1251ByteOf(otherCase).value_or(byte)});
  } else if (c < 0x10000) {
    AppendUtf16Unit(static_cast<char16_t>(c), static_cast<char16_t>(otherCase), bytes);
  } else {
    const char32_t above = c - 0x10000;  // a surrogate pair, no case
    AppendUtf16Unit(static_cast<char16_t>(0xD800 + (above >> 10)), static_cast<char16_t>(0xD800 + (above >> 10)), bytes);
    AppendUtf16Unit(static_cast<char16_t>(0xDC00 + (above & 0x3FF)), static_cast<char16_t>(0xDC00 + (above & 0x3FF)),
                    bytes);
  }
}

// How often a byte of the pattern is likely to match a byte of a section:
// the rarest make the best anchors. Zeros and FFh fill much of real files.
int Commonness(const TPatternByte& b) {
  if (b.any) return 3;
  if (b.first != b.second) return 2;
  return b.first == 0x00 || b.first == 0xFF ? 1 : 0;
}

// Two places of the pattern looked at first, far apart where they can be
// (neighbouring bytes of real files go together): a start where both
// match is then verified whole. One place when the pattern has only one
// known byte.
struct TAnchors {
  std::size_t first, second;
};

TAnchors AnchorsOf(const std::vector<TPatternByte>& bytes) {
  int best = 3;
  for (const TPatternByte& b : bytes) best = std::min(best, Commonness(b));
  std::size_t first = 0;
  while (Commonness(bytes[first]) != best) ++first;
  int next = 3;
  for (std::size_t i = first + 1; i < bytes.size(); ++i) next = std::min(next, Commonness(bytes[i]));
  for (std::size_t i = 0; i < first; ++i) next = std::min(next, Commonness(bytes[i]));
  if (next == 3) return {first, first};
  std::size_t second = bytes.size() - 1;
  while (second == first || Commonness(bytes[second]) != next) --second;
  return {first, second};
}

// Every start in window (of starts + pattern size - 1 bytes) from which the
// pattern matches, by its anchors sixteen starts at a time.
template <class OnHit>
void ScanWindow(const std::uint8_t* window, std::size_t starts, const TBytePattern& pattern, TAnchors anchors,
                OnHit&& onHit) {
  std::size_t at = 0;
#if defined(__SSE2__)
  const TPatternByte& a = pattern.Bytes()[anchors.first];
  const TPatternByte& b = pattern.Bytes()[anchors.second];
  const __m128i a1 = _mm_set1_epi8(static_cast<char>(a.first)), a2 = _mm_set1_epi8(static_cast<char>(a.second));
  const __m128i b1 = _mm_set1_epi8(static_cast<char>(b.first)), b2 = _mm_set1_epi8(static_cast<char>(b.second));
  auto matches = [](const std::uint8_t* p, __m128i v1, __m128i v2) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, v1), _mm_cmpeq_epi8(bytes, v2));
  };
  for (; at + 16 <= starts; at += 16) {
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(matches(window + at + anchors.first, a1, a2), matches(window + at + anchors.second, b1, b2))));
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(mask));
      if (pattern.MatchesAt(window + start)) onHit(start);
    }
  }
#endif
  for (; at < starts; ++at)
    if (pattern.MatchesAt(window + at)) onHit(at);
}

}  // namespace

TBytePattern::TBytePattern(std::vector<TPatternByte> bytes) : bytes_(std::move(bytes)) {
  if (bytes_.empty()) Unreadable("Образец пуст");
  if (std::ranges::all_of(bytes_, [](const TPatternByte& b) { return b.any; }))
    Unreadable("Образец из одних «??» совпадает везде: нужен хотя бы один известный байт");
}

TBytePattern TBytePattern::FromHex(std::string_view text) {
  std::vector<TPatternByte> bytes;
  const std::string error = ReadHexBytes(
      text, [&bytes](std::uint8_t byte) { bytes.push_back(Exactly(byte)); }, [&bytes] { bytes.push_back(kAnyByte); });
  if (!error.empty()) Unreadable(error);
  return TBytePattern(std::move(bytes));
}

TBytePattern TBytePattern::FromText(std::string_view utf8, TTextEncoding encoding, bool ignoreCase) {
  std::vector<TPatternByte> bytes;
  for (const char32_t c : Utf8ToUnicode(utf8)) AppendCharacter(c, ignoreCase ? OtherCase(c) : c, encoding, bytes);
  return TBytePattern(std::move(bytes));
}

bool TBytePattern::MatchesAt(const std::uint8_t* at) const {
  for (std::size_t i = 0; i < bytes_.size(); ++i)
    if (!bytes_[i].Matches(at[i])) return false;
  return true;
}

std::span<const std::uint8_t> TSearchedSection::Window(std::uint64_t offset, std::uint64_t count,
                                                       std::vector<std::uint8_t>& scratch) const {
  if (offset >= size_) return {};
  count = std::min(count, size_ - offset);
  return pieces_ ? pieces_->View(offset, count, scratch) : block_.subspan(offset, count);
}

namespace {

std::uint64_t StartsIn(const TSearchedSection& section, const TBytePattern& pattern) {
  return section.Size() >= pattern.Size() ? section.Size() - pattern.Size() + 1 : 0;
}

void CheckFits(const std::vector<TSearchedSection>& sections, const TBytePattern& pattern) {
  if (std::ranges::none_of(sections, [&](const TSearchedSection& s) { return StartsIn(s, pattern) > 0; }))
    Unreadable("Образец длиной " + std::to_string(pattern.Size()) +
               " байт длиннее каждой из секций, в которых идёт поиск");
}

// One search's reading of section bytes a window at a time: progress over
// all the starts it is to look at, cancelling between windows.
class TPiecewiseScan {
 public:
  TPiecewiseScan(const TBytePattern& pattern, std::uint64_t total, const TProgress& progress,
                 const std::function<bool()>& cancelled)
      : pattern_(pattern), anchors_(AnchorsOf(pattern.Bytes())), total_(total), progress_(progress),
        cancelled_(cancelled) {}

  // The starts [from, to) of a section, rising; onHit returns whether to go
  // on. False when stopped by onHit or cancelled.
  bool Scan(const TSearchedSection& section, std::uint64_t from, std::uint64_t to,
            const std::function<bool(std::uint64_t offset)>& onHit) {
    const std::size_t size = pattern_.Size();
    for (std::uint64_t offset = from; offset < to;) {
      if (cancelled_ && cancelled_()) {
        cancelledNow_ = true;
        return false;
      }
      const std::uint64_t count = std::min(kSearchWindow, to - offset);
      bool goOn = true;
      ScanWindow(section.Window(offset, count + size - 1, window_).data(), static_cast<std::size_t>(count), pattern_,
                 anchors_, [&](std::size_t start) {
                   if (goOn) goOn = onHit(offset + start);
                 });
      offset += count;
      done_ += count;
      if (progress_) progress_(done_, total_);
      if (!goOn) return false;
    }
    return true;
  }
  bool Cancelled() const { return cancelledNow_; }

 private:
  const TBytePattern& pattern_;
  TAnchors anchors_;
  std::uint64_t total_, done_ = 0;
  const TProgress& progress_;
  const std::function<bool()>& cancelled_;
  bool cancelledNow_ = false;
  std::vector<std::uint8_t> window_;  // a window of pieces put together
};

// Where a place lies in the order of the sections given: a section not among them counts as missing.
std::optional<std::size_t> PositionOf(const std::vector<TSearchedSection>& sections, int section) {
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (sections[i].Index() == section) return i;
  return std::nullopt;
}

}  // namespace

TSearchEnd FindAll(const std::vector<TSearchedSection>& sections, const TBytePattern& pattern,
                   const std::function<void(int section, std::uint64_t offset)>& onHit, const TProgress& progress,
                   const std::function<bool()>& cancelled) {
  CheckFits(sections, pattern);
  std::uint64_t total = 0;
  for (const TSearchedSection& section : sections) total += StartsIn(section, pattern);
  TPiecewiseScan scan(pattern, total, progress, cancelled);
  for (const TSearchedSection& section : sections) {
    scan.Scan(section, 0, StartsIn(section, pattern), [&](std::uint64_t offset) {
      onHit(section.Index(), offset);
      return true;
    });
    if (scan.Cancelled()) return TSearchEnd::Cancelled;
  }
  return TSearchEnd::Whole;
}

std::optional<TSearchHit> FindNext(const std::vector<TSearchedSection>& sections, const TBytePattern& pattern,
                                   TSearchHit from, const TProgress& progress,
                                   const std::function<bool()>& cancelled) {
  CheckFits(sections, pattern);
  const auto position = PositionOf(sections, from.section);
  const std::size_t first = position.value_or(0);
  const auto startOf = [&](std::size_t i) { return position && i == first ? from.offset : 0; };
  std::uint64_t total = 0;
  for (std::size_t i = first; i < sections.size(); ++i)
    total += StartsIn(sections[i], pattern) - std::min(startOf(i), StartsIn(sections[i], pattern));
  TPiecewiseScan scan(pattern, total, progress, cancelled);
  for (std::size_t i = first; i < sections.size() && !scan.Cancelled(); ++i) {
    std::optional<TSearchHit> hit;
    scan.Scan(sections[i], startOf(i), StartsIn(sections[i], pattern), [&](std::uint64_t offset) {
      hit = TSearchHit{sections[i].Index(), offset};
      return false;
    });
    if (hit) return hit;
  }
  return std::nullopt;
}

std::optional<TSearchHit> FindPrevious(const std::vector<TSearchedSection>& sections, const TBytePattern& pattern,
                                       TSearchHit before, const TProgress& progress,
                                       const std::function<bool()>& cancelled) {
  CheckFits(sections, pattern);
  const auto position = PositionOf(sections, before.section);
  const std::size_t last = position ? *position + 1 : sections.size();
  const auto endOf = [&](std::size_t i) {
    return position && i == *position ? std::min(before.offset, StartsIn(sections[i], pattern))
                                      : StartsIn(sections[i], pattern);
  };
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < last; ++i) total += endOf(i);
  TPiecewiseScan scan(pattern, total, progress, cancelled);
  // Windows from the end backwards, each read forwards: its last hit is the one.
  for (std::size_t i = last; i-- > 0;) {
    for (std::uint64_t end = endOf(i); end > 0 && !scan.Cancelled();) {
      const std::uint64_t start = end > kSearchWindow ? end - kSearchWindow : 0;
      std::optional<TSearchHit> hit;
      scan.Scan(sections[i], start, end, [&](std::uint64_t offset) {
        hit = TSearchHit{sections[i].Index(), offset};
        return true;
      });
      if (hit) return hit;
      end = start;
    }
  }
  return std::nullopt;
}

}  // namespace tessel
