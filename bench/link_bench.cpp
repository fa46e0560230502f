// tessel-cli link beside the mingw linker linking the same object to a
// file: 2,000 code sections of 800 bytes, 100 relocations each (DIR32
// and REL32 to the next section), 200,000 in all.
#include <cstring>
#include <filesystem>

#include "BenchSupport.h"
#include "model/PEProject.h"

using namespace tessel;
using namespace tessel::bench;

namespace {

constexpr int kSections = 2000, kRelocationsPerSection = 100;
// 800 / 100 gives 8 bytes a relocation: each 8-byte slot is a 4-byte field the relocation patches,
// then a 4-byte mark.
constexpr std::uint32_t kSectionSize = 800, kFieldSpacing = kSectionSize / kRelocationsPerSection;
constexpr std::uint16_t kDir32 = 0x0006, kRel32 = 0x0014;
constexpr std::uint8_t kStaticClass = 3, kExternalClass = 2;

// Copies the name's bytes with no terminator; the rest of the name stays zero from the
// value-initialisation. Both names used are at most six bytes.
IMAGE_SYMBOL Symbol(const char* name, std::int16_t section, std::uint8_t storageClass, std::uint16_t type) {
  IMAGE_SYMBOL s{};
  std::memcpy(s.Name.data(), name, std::strlen(name));
  s.SectionNumber = section;
  s.StorageClass = storageClass;
  s.Type = type;
  return s;
}

// Each section's bytes differ (its number between the fields), as real code does.
void WriteObject(const std::string& path) {
  using test::AppendRecord;
  std::vector<std::uint8_t> out;
  IMAGE_FILE_HEADER header{};
  header.Machine = IMAGE_FILE_MACHINE_I386;
  header.NumberOfSections = kSections;
  header.NumberOfSymbols = kSections + 1;
  // A 20-byte file header, then 40 bytes per section header: 20 + 40 × 2000 = 80,020.
  const std::uint32_t rawStart = 20 + 40 * kSections;
  const std::uint32_t relocStart = rawStart + kSectionSize * kSections;
  // Relocation records are 10 bytes each: 1,680,020 + 10 × 100 × 2000 puts the symbols at
  // 3,680,020.
  header.PointerToSymbolTable = relocStart + 10 * kRelocationsPerSection * kSections;
  AppendRecord(out, header);
  for (int i = 0; i < kSections; ++i) {
    IMAGE_SECTION_HEADER s{};
    StrToSectionName(".text", s.Name);
    s.SizeOfRawData = kSectionSize;
    s.PointerToRawData = rawStart + kSectionSize * i;
    s.PointerToRelocations = relocStart + 10 * kRelocationsPerSection * i;
    s.NumberOfRelocations = kRelocationsPerSection;
    // Code, readable and executable, aligned to 16 bytes.
    s.Characteristics = 0x60500020;
    AppendRecord(out, s);
  }
  for (int i = 0; i < kSections; ++i)
    for (std::uint32_t at = 0; at < kSectionSize; at += kFieldSpacing) {
      // The mark is the slot's place among all sections' bytes: section 2, slot 8 gives 2 × 800 +
      // 8 = 1608.
      const le32 field = 0, mark = static_cast<std::uint32_t>(i * kSectionSize + at);
      AppendRecord(out, field);
      AppendRecord(out, mark);
    }
  for (int i = 0; i < kSections; ++i)
    for (int k = 0; k < kRelocationsPerSection; ++k) {
      IMAGE_RELOCATION r{};
      r.VirtualAddress = static_cast<std::uint32_t>(k) * kFieldSpacing;
      // Symbol j names section j + 1, so section i relocates against section i + 2, the next one;
      // the last section wraps to symbol 0, the first section.
      r.SymbolTableIndex = static_cast<std::uint32_t>((i + 1) % kSections);
      r.Type = k % 2 == 0 ? kDir32 : kRel32;
      AppendRecord(out, r);
    }
  for (int i = 0; i < kSections; ++i) AppendRecord(out, Symbol(".text", static_cast<std::int16_t>(i + 1), kStaticClass, 0));
  // Symbol index 2000, a function in section 1, is the entry the mingw linker is pointed to.
  AppendRecord(out, Symbol("_start", 1, kExternalClass, 0x20));
  // The string table holds only its own 4-byte size: no long names.
  const le32 noStrings = 4;
  AppendRecord(out, noStrings);
  test::WriteAll(path, out);
}

}  // namespace

int main() {
  TempDir dir;
  const std::string object = dir / "big.obj";
  WriteObject(object);
  const auto [ours, theirs] = BestSecondsOfBoth(
      5,
      [&] {
        std::filesystem::remove(dir / "big.llp");  // a new project each time, as the mingw linker writes a new file
        RunProgram({TESSEL_CLI, "link", object, dir / "big.llp"});
      },
      [&] { RunProgram({TESSEL_MINGW_GCC, "-nostdlib", "-Wl,-e,_start", object, "-o", dir / "big.exe"}); });
  Report("tessel-cli link of 200000 relocations in 2000 sections / the mingw linker", ours / theirs, 1.0);
  return ExitStatus();
}
