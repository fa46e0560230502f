// The fixed rules an image must pass before it may be written as an
// executable. Every rule runs; each failure is one finding, in rule order.
#include <bit>
#include <string>
#include <vector>

#include "PEImage.h"
#include "model/text/HexText.h"

namespace tessel {
namespace {

using enum TFindingField;

// Exactly one set bit means a power of two, so zero always fails. With low 0x200 and high 0x10000,
// the value 0x1000 passes, 0x300 fails because it has two bits set, and 0x100 fails because it is
// below low.
bool IsPowerOfTwoWithin(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
  return std::popcount(value) == 1 && value >= low && value <= high;
}

// Indexed by part number, in the same order as kOffsetFields and kStandardPartOffsets. The loop in
// Findings pairs entries of these arrays by index, so reordering one array alone gives a finding
// the wrong text or field.
constexpr const char* kOffsetMessages[kPartCount] = {
    "Неверное файловое смещение DOS-заглушки",
    "Неверное файловое смещение PE-сигнатуры",
    "Неверное файловое смещение файлового заголовка",
    "Неверное файловое смещение дополнительного заголовка",
    "Неверное файловое смещение таблицы секций",
};
constexpr TFindingField kOffsetFields[kPartCount] = {DOSStubOffset, SignatureOffset, FileHeaderOffset,
                                                     OptionalHeaderOffset, SectionTableOffset};

}  // namespace

// Every check runs whatever earlier checks found, so findings come out in the order the checks
// appear below. A finding about one section carries that section's index. Every other finding
// carries -1.
std::vector<TFinding> TPE::Findings() const {
  std::vector<TFinding> findings;
  auto check = [&findings](bool failed, TFindingField field, std::string text, int section = -1) {
    if (failed) findings.push_back({std::move(text), field, section});
  };
  const IMAGE_FILE_HEADER& fh = FileHeader;
  const IMAGE_OPTIONAL_HEADER& oh = OptionalHeader;
  const std::uint32_t fileAlignment = oh.FileAlignment;
  const std::uint32_t sectionAlignment = oh.SectionAlignment;
  const std::uint32_t sizeOfHeaders = oh.SizeOfHeaders;

  // Each part's offset must equal its standard offset exactly; one finding is made for each part
  // that differs.
  for (int part = 0; part < kPartCount; ++part)
    check(PartOffsets[part] != kStandardPartOffsets[part], kOffsetFields[part], kOffsetMessages[part]);
  check(GetLfanew() != 0x100, Lfanew, "Неверное поле e_lfanew в MZ-заголовке DOS-заглушки");
  check(Signature != IMAGE_NT_SIGNATURE, TFindingField::Signature, "Неверная сигнатура PE-файла");
  check(fh.Machine != IMAGE_FILE_MACHINE_I386, Machine, "Неверный тип процессора");
  check(fh.NumberOfSections == 0, NumberOfSections, "Проект EXE-файла не содержит ни одной секции");
  check((fh.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE) == 0, Characteristics,
        "Проект не является образом исполняемого файла");
  check(oh.AddressOfEntryPoint < 0x1000, AddressOfEntryPoint, "Неверный адрес точки входа");
  check(oh.ImageBase < 0x400000, ImageBase,
        "Ваше приложение не запустится под Windows 9X (поле ImageBase слишком мало)");
  check(!IsPowerOfTwoWithin(sectionAlignment, 0x200, 0x10000000), SectionAlignment, "Неверное поле SectionAlignment");
  check(!IsPowerOfTwoWithin(fileAlignment, 0x200, 0x10000), FileAlignment, "Неверное поле FileAlignment");
  const std::uint32_t tableEnd = PartOffsets[ppSectionTable] + GetPartSize(ppSectionTable);  // 32-bit sum
  // The zero test comes first, so the modulo after it never divides by zero. With FileAlignment
  // 0x200 and a section table ending at 0x1F0, SizeOfHeaders 0x200 passes, 0x1E0 fails for being
  // too small, and 0x300 fails for not being a multiple of the alignment.
  check(fileAlignment == 0 || tableEnd > sizeOfHeaders || sizeOfHeaders % fileAlignment != 0, SizeOfHeaders,
        "Неверный суммарный размер заголовков");
  check(oh.Subsystem == 0 || oh.Subsystem > IMAGE_SUBSYSTEM_WINDOWS_CUI, Subsystem, "Неверная подсистема пользовательского интерфейса");
  // Each of the four reserve and commit sizes below must be at least 0x1000.
  check(oh.SizeOfStackReserve < 0x1000, SizeOfStackReserve, "Неверный размер резервируемой под стек памяти");
  check(oh.SizeOfHeapReserve < 0x1000, SizeOfHeapReserve, "Неверный размер резервируемой под кучу памяти");
  check(oh.SizeOfStackCommit < 0x1000, SizeOfStackCommit, "Неверный размер связываемой под стек памяти");
  check(oh.SizeOfHeapCommit < 0x1000, SizeOfHeapCommit, "Неверный размер связываемой под кучу памяти");
  const IMAGE_DATA_DIRECTORY& imports = oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // Both the address and the size of the import directory must be nonzero.
  check(imports.VirtualAddress == 0 || imports.Size == 0, ImportDirectory, "Отсутствуют сведения о таблице импорта");

  // Holds the highest end over all sections rather than the last section's end, so the order of
  // the section headers does not matter.
  std::uint32_t imageEnd = 0;
  for (int i = 0; i < SectionCount(); ++i) {
    const IMAGE_SECTION_HEADER& h = SectionHeaders[i];
    const std::uint32_t raw = h.SizeOfRawData, pointer = h.PointerToRawData, virtualSize = h.VirtualSize;
    // A section with file bytes must start at or after SizeOfHeaders. Every pointer must also be a
    // multiple of FileAlignment, and a pointer of 0 is a multiple, so an empty section with
    // pointer 0 passes. With SizeOfHeaders 0x400, raw 0x200 at pointer 0x100 fails.
    check(fileAlignment == 0 || (raw != 0 && sizeOfHeaders > pointer) || pointer % fileAlignment != 0,
          SectionPointerToRawData, "Неверное файловое смещение " + SectionNumberAndName(*this, i), i);
    // Uninitialized data has no bytes in the file: there the cause is the raw size, not the virtual one.
    const bool uninitialized = (h.Characteristics & IMAGE_SCN_CNT_UNINITIALIZED_DATA) != 0;
    check(raw > virtualSize, SectionVirtualSize,
          "Виртуальный размер меньше реального для " + SectionNumberAndName(*this, i) +
              (uninitialized ? ": секция помечена как неинициализированные данные (флаг 00000080h), но занимает в файле " +
                                   Hex32(raw) + " байт; у такой секции SizeOfRawData и PointerToRawData равны нулю"
                             : std::string()),
          i);
    const std::uint32_t end = h.VirtualAddress + virtualSize;  // 32-bit sum
    if (end > imageEnd) imageEnd = end;
  }
  // SizeOfImage must reach the highest section end and be a multiple of SectionAlignment. With
  // alignment 0x1000 and imageEnd 0x3200, the value 0x4000 passes, while 0x3000 and 0x3800 fail.
  check(sectionAlignment == 0 || oh.SizeOfImage < imageEnd || oh.SizeOfImage % sectionAlignment != 0, SizeOfImage,
        "Неверный размер исполняемого образа");
  return findings;
}

// Keeps only the texts of the findings and drops their fields and sections; an empty list means
// every rule passed.
void TPE::Validate(std::vector<std::string>& lines) const {
  lines.clear();
  // The temporary vector lives for the whole loop, so each text is moved out of it rather than
  // copied.
  for (TFinding& finding : Findings()) lines.push_back(std::move(finding.text));
}

}  // namespace tessel
