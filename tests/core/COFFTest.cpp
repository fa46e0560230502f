/*
 * Tests the COFF object reader TCOFF on several fronts. It checks which files it refuses and with
 * what message, what it reads from an assembled object, and how it shares the file it holds open.
 * It also checks that its section headers agree with llvm-readobj, and that malformed corpus files
 * never yield bytes or records beyond the file's end. Constructor failures surface as TesselError
 * messages, which the tests either capture through ErrorOf or catch directly.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "model/PEProject.h"
#include "support/LlvmReadobj.h"
#include "support/Spans.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;

namespace {

// Returns the message of the error thrown while constructing a TCOFF for path; an empty string
// means the file was accepted, as the minimal-header case below expects.
std::string OpenError(const std::string& path) {
  return ErrorOf([&] { TCOFF coff(path); });
}

// Builds a file header with only Machine and SizeOfOptionalHeader set and all else zero, then
// resizes it. The default 20 is the header's own length; 19 truncates it by one byte, and anything
// larger pads it with zeros.
std::vector<std::uint8_t> Header(std::uint16_t machine, std::uint16_t optionalSize, std::size_t size = 20) {
  IMAGE_FILE_HEADER h{};
  h.Machine = machine;
  h.SizeOfOptionalHeader = optionalSize;
  std::vector<std::uint8_t> bytes(BytesOf(h).begin(), BytesOf(h).end());
  bytes.resize(size);
  return bytes;
}

}  // namespace

TEST(TCOFF, RefusesWhatIsNoX86Object) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string prefix;
  };
  // An empty prefix stands for the not-an-x86-COFF message. The empty file fails earlier, at
  // mapping, while a header one byte short, an AMD64 machine and a nonzero optional header size
  // each fail the format check.
  const Case cases[] = {
      {"empty.obj", {}, "Ошибка при отображении файла "},
      {"short.obj", Header(0x014C, 0, 19), ""},
      {"amd64.obj", Header(0x8664, 0), ""},
      {"image.obj", Header(0x014C, 224), ""},
  };
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    WriteAll(path, c.bytes);
    const std::string expected =
        c.prefix.empty() ? path + " не является COFF-файлом процессора x86" : c.prefix + path;
    EXPECT_EQ(OpenError(path), expected) << c.name;
  }
  // A missing path and a directory both fail at opening, before any mapping or format check.
  EXPECT_EQ(OpenError(dir / "missing.obj"), "Ошибка при открытии файла " + (dir / "missing.obj"));
  EXPECT_EQ(OpenError(dir.path().string()), "Ошибка при открытии файла " + dir.path().string());
  // A bare 20-byte i386 header declaring no sections and no optional header is enough to be
  // accepted.
  WriteAll(dir / "minimal.obj", Header(0x014C, 0));
  EXPECT_EQ(OpenError(dir / "minimal.obj"), "");
}

TEST(TCOFF, ReadsAnAssembledObject) {
  const std::string path = FixturePath("sections.obj");
  TCOFF coff(path);
  EXPECT_EQ(coff.FileName(), "sections.obj");
  EXPECT_EQ(coff.FileSize(), std::filesystem::file_size(path));
  EXPECT_EQ(coff.FileHeader().NumberOfSections, 3);
  EXPECT_EQ(SectionNameToStr(coff.GetSectionHeader(2)->Name), ".bss");
  // Indexes past the last header, and negative ones, give an empty result rather than throwing.
  EXPECT_FALSE(coff.GetSectionHeader(3));
  EXPECT_FALSE(coff.GetSectionHeader(-1));
  const auto data = coff.GetSectionData(1);
  const std::string_view greeting = "Привет";  // nasm stores the source's UTF-8 bytes
  EXPECT_EQ(std::string(data.begin(), data.begin() + greeting.size()), greeting);
  const std::uint32_t symbols = coff.FileHeader().NumberOfSymbols;
  // The symbol index bound is exclusive: the last index reads, while NumberOfSymbols itself does
  // not.
  EXPECT_TRUE(coff.GetSymbol(symbols - 1));
  EXPECT_FALSE(coff.GetSymbol(symbols));
}

TEST(TCOFF, FileNameIsTheLastPathComponent) {
  EXPECT_EQ(LastPathComponent("/a/b/x.obj"), "x.obj");
  EXPECT_EQ(LastPathComponent("C:\\w\\x.obj"), "x.obj");
  EXPECT_EQ(LastPathComponent("C:x.obj"), "x.obj");
  EXPECT_EQ(LastPathComponent("x.obj"), "x.obj");
  EXPECT_EQ(LastPathComponent("../../etc/passwd"), "passwd");
}

// While a TCOFF holds the file, another descriptor may take a shared flock but not an exclusive
// one, and an exclusive-mode TFileStream on it throws.
TEST(TCOFF, OthersMayReadButNotWriteWhileOpen) {
  const std::string path = FixturePath("hello.obj");
  TCOFF coff(path);
  const int other = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);
  ::flock(other, LOCK_UN);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  EXPECT_THROW(TFileStream(path, TFileMode::OpenExclusive), TesselError);
  TCOFF second(path);  // a second reader is welcome
}

// Each section header's raw size, raw data pointer, virtual address and characteristics must equal
// llvm-readobj's. The floor of 30 compared files keeps an empty corpus from passing unnoticed.
TEST(TCOFF, AgreesWithLlvmReadobjOnEveryObject) {
  int compared = 0;
  for (const auto& path : WellFormedObjects()) {
    SCOPED_TRACE(path);
    TCOFF coff(path);
    const auto expected = ReadWithLlvm(path).sections;
    ASSERT_EQ(expected.size(), coff.FileHeader().NumberOfSections);
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
      const auto h = coff.GetSectionHeader(i);
      ASSERT_TRUE(h);
      const auto& e = expected[i].fields;
      EXPECT_EQ(h->SizeOfRawData, e.at("RawDataSize")) << i;
      EXPECT_EQ(h->PointerToRawData, e.at("PointerToRawData")) << i;
      EXPECT_EQ(h->VirtualAddress, e.at("VirtualAddress")) << i;
      EXPECT_EQ(h->Characteristics, e.at("Characteristics")) << i;
    }
    ++compared;
  }
  EXPECT_GE(compared, 30);
}

TEST(TCOFF, MalformedObjectsNeverLeadPastTheFile) {
  for (const auto& path : CorpusFiles()) {
    SCOPED_TRACE(path);
    std::unique_ptr<TCOFF> coff;
    try {
      coff = std::make_unique<TCOFF>(path);
    } catch (const TesselError& e) {
      // A corpus file may be refused only with the format message, never with another error.
      EXPECT_NE(std::string(e.what()).find(" не является COFF-файлом процессора x86"), std::string::npos);
      continue;
    }
    // Bytes over the whole file must come back complete, so every section's data can be checked to
    // lie inside it.
    const auto whole = coff->Bytes(0, coff->FileSize());
    ASSERT_EQ(whole.size(), coff->FileSize());
    const auto fh = coff->FileHeader();
    for (int i = 0; i < fh.NumberOfSections; ++i) EXPECT_TRUE(Inside(coff->GetSectionData(i), whole)) << i;
    // Symbols are read only up to 2^20 = 1048576 so a huge declared count cannot stall the test;
    // the calls need only not fault.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(fh.NumberOfSymbols, 1 << 20); ++i) coff->GetSymbol(i);
    // Bytes clips each request to the file. A start at the end gives 0 bytes. A start near 2^64
    // whose end wraps past zero also gives 0. A length of all ones from the last byte gives
    // exactly 1.
    EXPECT_TRUE(coff->Bytes(coff->FileSize(), 1).empty());
    EXPECT_TRUE(coff->Bytes(0xFFFFFFFFFFFFFFF0ull, 0x20).empty());
    EXPECT_EQ(coff->Bytes(coff->FileSize() - 1, 0xFFFFFFFFFFFFFFFFull).size(), 1u);
  }
}

// SectionHeadersInFile counts only headers whose 40 bytes all fit in the file, so the declared
// last header is absent while the one before it still reads.
TEST(TCOFF, TruncatedTablesYieldNoRecords) {
  TCOFF coff(CorpusFile("malformed-truncated-section-table.obj"));
  const int count = coff.FileHeader().NumberOfSections;
  ASSERT_GT(count, 0);
  EXPECT_FALSE(coff.GetSectionHeader(count - 1));  // its 40 bytes are not all in the file
  EXPECT_EQ(coff.SectionHeadersInFile(), count - 1);
  EXPECT_TRUE(coff.GetSectionHeader(coff.SectionHeadersInFile() - 1));
  EXPECT_EQ(TCOFF(CorpusFile("malformed-sections-65535.obj")).SectionHeadersInFile(), 2);  // 100 bytes
  EXPECT_EQ(TCOFF(FixturePath("sections.obj")).SectionHeadersInFile(), 3);
  TCOFF symbols(CorpusFile("malformed-symcount-huge.obj"));
  EXPECT_FALSE(symbols.GetSymbol(symbols.FileHeader().NumberOfSymbols - 1));
}
