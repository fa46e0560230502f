/*
 * Tests the byte search: FindAll over patterns made from hex or text, the messages of patterns
 * that cannot be read, agreement with a plain scan on random bytes, FindNext and FindPrevious
 * across numbered sections, and hits across search windows and pieces, with progress reports and
 * cancelling. HitsIn runs FindAll on one section numbered 0 and collects the offsets; NaiveHits is
 * the reference they are compared with.
 */
#include <gtest/gtest.h>

#include <random>

#include "model/search/ByteSearch.h"
#include "model/files/Error.h"

using namespace tessel;

namespace {

using TBytes = std::vector<std::uint8_t>;
using TOffsets = std::vector<std::uint64_t>;

TOffsets HitsIn(const TBytes& bytes, const TBytePattern& pattern) {
  TOffsets hits;
  // The single section is numbered 0, so a callback with any other number fails the test.
  FindAll({{0, bytes}}, pattern, [&](int section, std::uint64_t offset) {
    EXPECT_EQ(section, 0);
    hits.push_back(offset);
  });
  return hits;
}

// The starts a byte-by-byte comparison finds: the measure of the fast search.
TOffsets NaiveHits(const TBytes& bytes, const TBytePattern& pattern) {
  TOffsets hits;
  // Tries every start at which the whole pattern still fits, and leaves the any-byte positions to
  // MatchesAt.
  for (std::size_t at = 0; at + pattern.Size() <= bytes.size(); ++at)
    if (pattern.MatchesAt(bytes.data() + at)) hits.push_back(at);
  return hits;
}

// Takes byte values as integers, so the test bytes do not depend on how the source file's text is
// encoded.
TBytes Cp1251(std::initializer_list<int> bytes) { return TBytes(bytes.begin(), bytes.end()); }

// Bytes of a row padded with filler (which matches no pattern below) to size, pieces put at offsets.
TBytes Section(std::size_t size, const std::vector<std::pair<std::size_t, TBytes>>& pieces) {
  // Pieces are copied over the 11h filler; each piece must end within size.
  TBytes bytes(size, 0x11);
  for (const auto& [at, piece] : pieces) std::copy(piece.begin(), piece.end(), bytes.begin() + static_cast<long>(at));
  return bytes;
}

struct TPatternCase {
  const char* what;
  std::function<TBytePattern()> pattern;
  TBytes bytes;
  TOffsets hits;
};

// Both helpers throw TesselError for a pattern they cannot make, as
// BadPatternsSayWhatCouldNotBeRead expects.
TBytePattern Hex(const char* text) { return TBytePattern::FromHex(text); }
TBytePattern Text(const char* text, TTextEncoding encoding, bool ignoreCase) {
  return TBytePattern::FromText(text, encoding, ignoreCase);
}

}  // namespace

TEST(ByteSearch, FindsEveryPlaceOfEachKindOfPattern) {
  const TBytes hello1251 = Cp1251({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2});  // Привет
  const TBytes shouting1251 = Cp1251({0xCF, 0xD0, 0xC8, 0xC2, 0xC5, 0xD2});  // ПРИВЕТ
  // Two UTF-16LE code units, low byte first; yozhOther16 is the same two letters with each
  // letter's case swapped.
  const TBytes yozh16 = {0x01, 0x04, 0x36, 0x04};                         // Ёж
  const TBytes yozhOther16 = {0x51, 0x04, 0x16, 0x04};                    // ёЖ
  // In "wildcard first", the 5Ah at 0 has no byte before it, so the hits are 6 and 18; in
  // "wildcard last", the one at 19 has no byte after it. In "wildcards inside", offset 30 has only
  // three bytes between E8h and C3h. In the last case, 'a',1 fails because the high byte of the
  // code unit differs.
  const std::vector<TPatternCase> cases = {
      {"at offset 0", [] { return Hex("4D 5A"); }, {0x4D, 0x5A, 0x90, 0x00}, {0}},
      {"at the end", [] { return Hex("90 00"); }, Section(40, {{38, {0x90, 0x00}}}), {38}},
      {"across a row", [] { return Hex("01020304"); }, Section(48, {{14, {1, 2, 3, 4}}}), {14}},
      {"overlapping", [] { return Hex("AA AA"); }, {0xAA, 0xAA, 0xAA}, {0, 1}},
      {"0x prefixes", [] { return Hex("0x4D 0X5a90"); }, Section(20, {{3, {0x4D, 0x5A, 0x90}}}), {3}},
      {"blanks of all kinds", [] { return Hex(" 4D\t5A\n90\r\n"); }, Section(20, {{3, {0x4D, 0x5A, 0x90}}}), {3}},
      {"wildcard first", [] { return Hex("?? 5A"); }, Section(20, {{0, {0x5A}}, {7, {0x5A}}, {19, {0x5A}}}), {6, 18}},
      {"wildcard last", [] { return Hex("5A??"); }, Section(20, {{0, {0x5A}}, {7, {0x5A}}, {19, {0x5A}}}), {0, 7}},
      {"wildcards inside", [] { return Hex("E8 ?? ?? ?? ?? C3"); },
       Section(64, {{10, {0xE8, 1, 2, 3, 4, 0xC3}}, {30, {0xE8, 1, 2, 3, 0xC3}}, {58, {0xE8, 0, 0, 0, 0, 0xC3}}}),
       {10, 58}},
      {"a byte anywhere in a long section", [] { return Hex("7F"); }, Section(100, {{0, {0x7F}}, {33, {0x7F}}, {99, {0x7F}}}),
       {0, 33, 99}},
      {"none", [] { return Hex("4D 5A"); }, {0x5A, 0x4D}, {}},
      {"Windows-1251 text", [] { return Text("Привет", TTextEncoding::Cp1251, false); },
       Section(40, {{2, hello1251}, {20, shouting1251}}), {2}},
      {"Windows-1251 text in either case", [] { return Text("пРиВет", TTextEncoding::Cp1251, true); },
       Section(40, {{2, hello1251}, {20, shouting1251}}), {2, 20}},
      {"Latin text in either case", [] { return Text("MZ", TTextEncoding::Cp1251, true); },
       Section(20, {{1, {'M', 'Z'}}, {5, {'m', 'z'}}, {9, {'M', 'z'}}, {13, {'N', 'Z'}}}), {1, 5, 9}},
      {"UTF-16LE text", [] { return Text("Ёж", TTextEncoding::Utf16LE, false); },
       Section(40, {{4, yozh16}, {17, yozhOther16}}), {4}},
      {"UTF-16LE text in either case", [] { return Text("Ёж", TTextEncoding::Utf16LE, true); },
       Section(40, {{4, yozh16}, {17, yozhOther16}}), {4, 17}},
      {"UTF-16LE Latin in either case", [] { return Text("a", TTextEncoding::Utf16LE, true); },
       Section(20, {{2, {'a', 0}}, {6, {'A', 0}}, {10, {'a', 1}}}), {2, 6}},
  };
  for (const TPatternCase& c : cases) EXPECT_EQ(HitsIn(c.bytes, c.pattern()), c.hits) << c.what;
}

TEST(ByteSearch, BadPatternsSayWhatCouldNotBeRead) {
  const std::vector<std::pair<std::function<TBytePattern()>, std::string>> cases = {
      {[] { return Hex("4D 5G"); }, "Не удалось прочитать «5G» как шестнадцатеричные байты"},
      {[] { return Hex("MZ"); }, "Не удалось прочитать «MZ» как шестнадцатеричные байты"},
      {[] { return Hex("0x"); }, "Не удалось прочитать «0x» как шестнадцатеричные байты"},
      {[] { return Hex(""); }, "Образец пуст"},
      {[] { return Hex("  \t"); }, "Образец пуст"},
      {[] { return Text("", TTextEncoding::Utf16LE, true); }, "Образец пуст"},
      {[] { return Hex("?"); }, "Одиночный «?» в «?»: любой байт обозначается «??»"},
      {[] { return Hex("4D ?5"); }, "Одиночный «?» в «?5»: любой байт обозначается «??»"},
      {[] { return Hex("4D 5"); }, "Нечётное число цифр в «5»: у каждого байта две цифры"},
      {[] { return Hex("4D5A9"); }, "Нечётное число цифр в «4D5A9»: у каждого байта две цифры"},
      {[] { return Hex("?? ??"); }, "Образец из одних «??» совпадает везде: нужен хотя бы один известный байт"},
      {[] { return Text("日", TTextEncoding::Cp1251, false); }, "Знака «日» нет в кодировке Windows-1251"},
  };
  // ADD_FAILURE runs only when make returns without throwing; an exception of another type escapes
  // the loop and fails the test.
  for (const auto& [make, message] : cases) {
    try {
      make();
      ADD_FAILURE() << "no error for " << message;
    } catch (const TesselError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

TEST(ByteSearch, APatternLongerThanEverySectionIsAnError) {
  const TBytes four = {1, 2, 3, 4}, two = {1, 2};
  const auto pattern = Hex("01 02 03 04 05");
  // The 5-byte pattern is longer than both sections (4 and 2 bytes), so FindAll throws instead of
  // finding nothing.
  try {
    FindAll({{0, four}, {1, two}}, pattern, [](int, std::uint64_t) {});
    ADD_FAILURE();
  } catch (const TesselError& e) {
    EXPECT_STREQ(e.what(), "Образец длиной 5 байт длиннее каждой из секций, в которых идёт поиск");
  }
  // Longer than some: those are skipped and the others searched.
  std::vector<std::pair<int, std::uint64_t>> hits;
  // Section 3, with 2 bytes, is too short and is skipped; in section 5, bytes 02 03 start at
  // offset 1.
  FindAll({{3, two}, {5, four}}, Hex("02 03"), [&](int section, std::uint64_t offset) { hits.emplace_back(section, offset); });
  EXPECT_EQ(hits, (std::vector<std::pair<int, std::uint64_t>>{{5, 1}}));
}

TEST(ByteSearch, AgreesWithAByteByByteComparisonOnRandomBytes) {
  // Few distinct bytes, so that every kind of pattern hits often.
  std::mt19937 random(34);
  TBytes bytes(100000);
  // Each byte is one of seven values; the literal spells out its last value, 0, itself.
  for (auto& b : bytes) b = static_cast<std::uint8_t>("aAbB\xC0\xE0\x00"[random() % 7]);
  for (const char* hex : {"61", "00 61", "61 ?? 41", "?? ?? 62 00", "C0 E0 ?? ??", "00 00 00", "41 61 41 61 ?? 00"}) {
    const auto pattern = Hex(hex);
    EXPECT_EQ(HitsIn(bytes, pattern), NaiveHits(bytes, pattern)) << hex;
  }
  for (const char* text : {"ab", "Аа", "bА", "aaBa"}) {
    for (const auto encoding : {TTextEncoding::Cp1251, TTextEncoding::Utf16LE}) {
      const auto pattern = Text(text, encoding, true);
      const auto hits = HitsIn(bytes, pattern);
      EXPECT_EQ(hits, NaiveHits(bytes, pattern)) << text;
      // In Windows-1251, each text must also hit at least once, so the agreement cannot come only
      // from two empty lists; UTF-16LE texts need not hit.
      EXPECT_TRUE(encoding != TTextEncoding::Cp1251 || !hits.empty()) << text;
    }
  }
}

// Section numbers 2, 5 and 7 are not contiguous, so the functions must follow the list's order,
// not the numbers.
TEST(ByteSearch, NextAndPreviousFollowTheOrderOfTheSections) {
  const TBytes first = {0xAA, 0x00, 0xAA}, none = {0x00, 0x00}, last = {0xAA};
  const std::vector<TSearchedSection> sections = {{2, first}, {5, none}, {7, last}};
  const auto pattern = Hex("AA");
  using THit = std::optional<TSearchHit>;
  // FindNext includes the starting place ({2,0} gives {2,0}). Past a section's end it moves to the
  // next section, and section 5, which has no hit, is skipped. From {7,1} there is none. A place
  // in an unlisted section, {9,0}, gives the first hit of the first section.
  const std::vector<std::pair<TSearchHit, THit>> next = {
      {{2, 0}, TSearchHit{2, 0}}, {{2, 1}, TSearchHit{2, 2}}, {{2, 3}, TSearchHit{7, 0}},
      {{5, 0}, TSearchHit{7, 0}}, {{7, 1}, std::nullopt},     {{9, 0}, TSearchHit{2, 0}}};
  for (const auto& [from, hit] : next)
    EXPECT_EQ(FindNext(sections, pattern, from), hit) << from.section << ":" << from.offset;
  // FindPrevious finds only before the place: {2,2} gives {2,0}, and {2,0} gives none. {5,9},
  // beyond that section's 2 bytes, still gives {2,2}. From the unlisted {9,0} it gives the last
  // hit of all, {7,0}.
  const std::vector<std::pair<TSearchHit, THit>> previous = {
      {{7, 0}, TSearchHit{2, 2}}, {{2, 2}, TSearchHit{2, 0}}, {{2, 0}, std::nullopt},
      {{7, 1}, TSearchHit{7, 0}}, {{5, 9}, TSearchHit{2, 2}}, {{9, 0}, TSearchHit{7, 0}}};
  for (const auto& [before, hit] : previous)
    EXPECT_EQ(FindPrevious(sections, pattern, before), hit) << before.section << ":" << before.offset;
}

// Bytes of a source of their own, as section bytes.
TSectionBytes OwnPiece(const TBytes& bytes) {
  // The bytes are copied into a buffer owned by a shared source, so each piece has a source of its
  // own.
  TByteBuffer buffer(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer.data());
  return TSectionBytes::Of(std::make_shared<TBufferSource>(std::move(buffer)));
}

TEST(ByteSearch, HitsAcrossWindowsAndPiecesReportProgressAndCancelBetweenThem) {
  // Two and a half windows of zeros with a hit across each boundary between windows.
  TBytes bytes(kSearchWindow * 5 / 2, 0);
  // The first hit has two bytes on each side of the first boundary, and the second has one byte
  // before the next boundary. The last hit starts at size - 4, the last start where the pattern
  // fits.
  const TOffsets across = {kSearchWindow - 2, 2 * kSearchWindow - 1, bytes.size() - 4};
  // The same bytes as section bytes: runs of zeros, each hit's halves in pieces of their own.
  TSectionBytes pieces = TSectionBytes::Zeros(bytes.size());
  for (const std::uint64_t at : across) {
    const TBytes first = {0x12, 0x34}, second = {0x56, 0x78};
    std::copy(first.begin(), first.end(), bytes.begin() + static_cast<long>(at));
    std::copy(second.begin(), second.end(), bytes.begin() + static_cast<long>(at + 2));
    pieces.Replace(at, 2, OwnPiece(first));
    pieces.Replace(at + 2, 2, OwnPiece(second));
  }
  const auto pattern = Hex("12 34 56 78");
  // The same content as one block and as pieced section bytes; both must give the same hits and
  // reports.
  const std::pair<const char*, TSearchedSection> forms[] = {{"block", {0, bytes}}, {"pieces", {0, pieces}}};
  for (const auto& [form, section] : forms) {
    std::vector<std::uint64_t> reported;
    std::uint64_t total = 0;
    TOffsets hits;
    EXPECT_EQ(FindAll({section}, pattern, [&](int, std::uint64_t offset) { hits.push_back(offset); },
                      [&](std::uint64_t done, std::uint64_t of) {
                        reported.push_back(done);
                        total = of;
                      }),
              TSearchEnd::Whole)
        << form;
    EXPECT_EQ(hits, across) << form;
    // The total is the number of starts where a 4-byte pattern fits: size - 4 + 1.
    EXPECT_EQ(total, bytes.size() - 3) << form;
    // Progress is reported after each full window and once at the end with the total: w, 2w,
    // total.
    EXPECT_EQ(reported, (std::vector<std::uint64_t>{kSearchWindow, 2 * kSearchWindow, total})) << form;

    // Step by step forwards and backwards, the same places.
    TOffsets forwards, backwards;
    // FindNext steps on from hit + 1, because it includes its starting place. FindPrevious steps
    // back from the hit itself, because it finds only before its place.
    for (auto hit = FindNext({section}, pattern, {0, 0}); hit; hit = FindNext({section}, pattern, {0, hit->offset + 1}))
      forwards.push_back(hit->offset);
    for (auto hit = FindPrevious({section}, pattern, {0, bytes.size()}); hit; hit = FindPrevious({section}, pattern, *hit))
      backwards.insert(backwards.begin(), hit->offset);
    EXPECT_EQ(forwards, across) << form;
    EXPECT_EQ(backwards, across) << form;

    hits.clear();
    int asked = 0;
    // The cancel check returns false on its first call and true on the second, so only the first
    // window's hit is found and FindAll ends with Cancelled.
    EXPECT_EQ(FindAll({section}, pattern, [&](int, std::uint64_t offset) { hits.push_back(offset); }, {},
                      [&] { return ++asked > 1; }),
              TSearchEnd::Cancelled)
        << form;
    EXPECT_EQ(hits, TOffsets{kSearchWindow - 2}) << form;  // the first window's starts, not one more
  }
}
