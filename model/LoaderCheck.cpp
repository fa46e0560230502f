#include "LoaderCheck.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <tuple>

#include "Cp1251.h"
#include "ImageMemory.h"
#include "LoaderCheckParts.h"
#include "PEImage.h"

namespace tessel {
namespace {

// A program's first instruction lies in these bytes; all zero means no code was put there.
constexpr std::uint64_t kEntryBytes = 16;

void CheckHeaders(const TPE& image, TWarnings& warnings) {
  const std::uint16_t magic = image.GetOptionalHeader().Magic;
  if (magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
    warnings.Add("поле Magic дополнительного заголовка равно " + HexText(magic, 4) +
                 "h, а 32-разрядный образ загружается только с 010Bh");
  const std::uint16_t optionalSize = image.GetFileHeader().SizeOfOptionalHeader;
  if (optionalSize != sizeof(IMAGE_OPTIONAL_HEADER))
    warnings.Add("поле SizeOfOptionalHeader файлового заголовка равно " + HexText(optionalSize, 4) +
                 "h вместо 00E0h: загрузчик будет искать таблицу секций не там, где она записана");
}

// Each pair of spans that share bytes, found in one pass over the sorted
// spans: a span overlaps the one that reaches furthest before it.
template <class Report>
void ForEachOverlap(const std::vector<TSpan>& spans, Report report) {
  const TSpan* reach = nullptr;
  for (const TSpan& span : spans) {
    if (reach != nullptr && span.begin < reach->end)
      report(std::min(reach->section, span.section), std::max(reach->section, span.section), span.begin);
    if (reach == nullptr || span.end > reach->end) reach = &span;
  }
}

void CheckSectionLayout(const TPE& image, const TImageMemory& memory, TWarnings& warnings) {
  const IMAGE_OPTIONAL_HEADER& oh = image.GetOptionalHeader();
  const std::uint32_t alignment = oh.SectionAlignment, headersSize = oh.SizeOfHeaders;
  for (int i = 0; i < image.SectionCount(); ++i) {
    const IMAGE_SECTION_HEADER& h = image.GetSectionHeader(i);
    if (alignment != 0 && h.VirtualAddress % alignment != 0)
      warnings.Add("RVA " + Hex32(h.VirtualAddress) + " " + SectionNumberAndName(image, i) +
                   " не кратен SectionAlignment " + Hex32(alignment));
    if (MemorySize(h) > 0 && h.VirtualAddress < headersSize)
      warnings.Add("адреса " + SectionNumberAndName(image, i) + " начинаются с RVA " + Hex32(h.VirtualAddress) +
                   " внутри заголовков образа (SizeOfHeaders " + Hex32(headersSize) + ")");
  }
  ForEachOverlap(memory.Spans(), [&](int a, int b, std::uint64_t at) {
    warnings.Add("адреса " + SectionNumberAndName(image, a) + " и " + SectionNumberAndName(image, b) +
                 " пересекаются с RVA " + Hex32(at));
  });
  ForEachOverlap(SortedSpans(image, InFile), [&](int a, int b, std::uint64_t at) {
    warnings.Add("данные " + SectionNumberAndName(image, a) + " и " + SectionNumberAndName(image, b) +
                 " пересекаются в файле со смещения " + Hex32(at));
  });
}

void CheckEntryPoint(const TPE& image, const TImageMemory& memory, TWarnings& warnings) {
  const std::uint32_t entry = image.GetOptionalHeader().AddressOfEntryPoint;
  const std::string what = "точка входа RVA " + Hex32(entry);
  const auto section = memory.SectionOf(entry);
  if (!section) {
    warnings.Add(what + " лежит вне секций");
    return;
  }
  if ((image.GetSectionHeader(*section).Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0)
    warnings.Add(what + " лежит в " + SectionNumberAndName(image, *section) + " без права исполнения (флаг 20000000h)");
  std::array<std::uint8_t, kEntryBytes> code{};
  const auto count = std::min<std::uint64_t>(kEntryBytes, memory.End(*section) - entry);
  memory.Read(*section, entry, std::span(code).first(count));
  if (std::all_of(code.begin(), code.end(), [](std::uint8_t b) { return b == 0; }))
    warnings.Add("по точке входа RVA " + Hex32(entry) + " в " + SectionNumberAndName(image, *section) +
                 " одни нули: код программы туда не вставлен");
}

void CheckDirectories(const TPE& image, const TImageMemory& memory, TWarnings& warnings) {
  const IMAGE_OPTIONAL_HEADER& oh = image.GetOptionalHeader();
  for (int d = 0; d < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++d) {
    const std::uint64_t rva = oh.DataDirectory[d].VirtualAddress, size = oh.DataDirectory[d].Size;
    if (rva == 0 || d == IMAGE_DIRECTORY_ENTRY_SECURITY) continue;
    if (d == IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT && rva + size <= oh.SizeOfHeaders) continue;
    if (!memory.SectionHolding(rva, std::max<std::uint64_t>(size, 1)))
      warnings.Add("каталог данных " + std::to_string(d) + " (RVA " + Hex32(rva) + ", размер " + Hex32(size) +
                   ") не лежит целиком в одной секции");
  }
}

// Walks the import table as the loader binds it: descriptor after
// descriptor up to the empty one, each with its library name, its lookup
// table up to the zero entry and the hint/name of every entry, and an
// address table as long as the lookup table. Tables may point into each
// other, so the bytes looked at are counted against a budget of a few
// times the image's bytes, which no honest table comes near.
class TImportCheck {
 public:
  TImportCheck(const TPE& image, const TImageMemory& memory, TWarnings& warnings)
      : image_(image), memory_(memory), warnings_(warnings) {
    for (int i = 0; i < image.SectionCount(); ++i) budget_ += 4 * image.GetSectionData(i).size();
  }

  // Walks the table; true when it is sound: no line was added.
  bool Run() {
    const std::size_t before = warnings_.Count();
    Walk();
    return warnings_.Count() == before;
  }

  // The libraries and functions walked, with their names; only for a table
  // that Run found sound, whose every name ends inside its section.
  TImports Imports() const {
    TImports imports;
    for (const TWalkedDescriptor& d : walked_) {
      TImportedLibrary library{TextAt(d.name), {}};
      for (std::size_t i = 0; i < d.entries.size(); ++i) {
        const std::uint32_t cell = d.firstThunk + static_cast<std::uint32_t>(4 * i), entry = d.entries[i];
        if ((entry & IMAGE_ORDINAL_FLAG32) != 0)
          library.functions.push_back({cell, {}, static_cast<std::uint16_t>(entry)});
        else
          library.functions.push_back({cell, TextAt(entry + 2), std::nullopt});
      }
      imports.push_back(std::move(library));
    }
    return imports;
  }

 private:
  // A descriptor as the walk found it: where its name lies, its address
  // table and the entries of its lookup table.
  struct TWalkedDescriptor {
    std::uint32_t name, firstThunk;
    std::vector<std::uint32_t> entries;
  };

  std::string TextAt(std::uint64_t rva) const {
    const int section = *memory_.SectionOf(rva);
    std::uint64_t scanned = 0;
    return memory_.Text(section, rva, memory_.TextLength(section, rva, scanned).value_or(0));
  }

  void Walk() {
    const IMAGE_DATA_DIRECTORY& directory = image_.GetOptionalHeader().DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const std::uint64_t start = directory.VirtualAddress;
    if (start == 0) return;
    const auto section = memory_.SectionOf(start);
    if (!section) return;  // the directory's own line says so
    for (int k = 0; !warnings_.Full(); ++k) {
      const std::uint64_t at = start + sizeof(IMAGE_IMPORT_DESCRIPTOR) * k;
      if (at + sizeof(IMAGE_IMPORT_DESCRIPTOR) > memory_.End(*section)) {
        warnings_.Add("список дескрипторов импорта с RVA " + Hex32(start) + " доходит до конца " +
                      SectionNumberAndName(image_, *section) + " без пустого завершающего дескриптора");
        return;
      }
      if (!Spend(sizeof(IMAGE_IMPORT_DESCRIPTOR))) return;
      IMAGE_IMPORT_DESCRIPTOR d;
      memory_.Read(*section, at, BytesOf(d));
      if (d.Name == 0 || d.FirstThunk == 0) {
        ReportEnd(k, at, d);
        return;
      }
      CheckDescriptor(DescriptorText(k, at), d);
    }
  }

  static std::string DescriptorText(int k, std::uint64_t at) {
    return "дескриптора импорта " + std::to_string(k) + " (RVA " + Hex32(at) + ")";
  }

  bool Spend(std::uint64_t bytes) {
    if (stopped_) return false;
    if (bytes <= budget_) {
      budget_ -= bytes;
      return true;
    }
    stopped_ = true;
    warnings_.Add("проверка таблицы импорта остановлена: её элементы много раз ссылаются на одни и те же байты");
    return false;
  }

  // The loader stops at the first descriptor without Name or FirstThunk.
  void ReportEnd(int k, std::uint64_t at, const IMAGE_IMPORT_DESCRIPTOR& d) {
    const auto bytes = BytesOf(d);
    if (std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }))
      warnings_.Add("у " + DescriptorText(k, at) +
                    " поле Name или FirstThunk равно нулю: на нём загрузчик заканчивает список");
    else if (k == 0)
      warnings_.Add("таблица импорта по RVA " + Hex32(at) + " пуста: её первый дескриптор нулевой");
  }

  void CheckDescriptor(const std::string& descriptor, const IMAGE_IMPORT_DESCRIPTOR& d) {
    CheckText("имя библиотеки (Name " + Hex32(d.Name) + ") " + descriptor, d.Name);
    // Without OriginalFirstThunk the loader looks the names up in the address table itself.
    const bool separateLookup = d.OriginalFirstThunk != 0;
    const std::string lookup = (separateLookup ? "таблицы поиска (OriginalFirstThunk " + Hex32(d.OriginalFirstThunk)
                                               : "таблицы адресов (FirstThunk " + Hex32(d.FirstThunk)) +
                               ") " + descriptor;
    TWalkedDescriptor& walked = walked_.emplace_back(TWalkedDescriptor{d.Name, d.FirstThunk, {}});
    const auto entries =
        CheckLookupTable(lookup, separateLookup ? d.OriginalFirstThunk : d.FirstThunk, walked.entries);
    if (entries == 0)
      warnings_.Add("у " + descriptor + " нет ни одной функции: первый элемент его таблицы поиска нулевой");
    if (!separateLookup) return;
    const std::string addresses = "таблицы адресов (FirstThunk " + Hex32(d.FirstThunk) + ") " + descriptor;
    const auto section = memory_.SectionOf(d.FirstThunk);
    if (!section)
      warnings_.Add("начало " + addresses + " лежит вне секций");
    else if (entries && d.FirstThunk + 4 * (*entries + 1) > memory_.End(*section))
      warnings_.Add("у " + addresses + " нет места для " + std::to_string(*entries + 1) + " элементов до конца " +
                    SectionNumberAndName(image_, *section));
  }

  // A zero-terminated text inside one section.
  void CheckText(const std::string& what, std::uint64_t rva) {
    const auto section = memory_.SectionOf(rva);
    if (!section) {
      warnings_.Add(what + " лежит вне секций");
      return;
    }
    CheckTextEnd(what, *section, rva);
  }

  // Looks for the zero that ends the text at rva before the end of section,
  // and tells what has none. Whether the text ends there; none once the
  // bytes looked at are over the budget.
  std::optional<bool> CheckTextEnd(const std::string& what, int section, std::uint64_t rva) {
    std::uint64_t scanned = 0;
    const bool ends = memory_.TextLength(section, rva, scanned).has_value();
    if (!Spend(scanned)) return std::nullopt;
    if (!ends) warnings_.Add(what + " не завершено нулём до конца " + SectionNumberAndName(image_, section));
    return ends;
  }

  // The number of entries before the zero one, or none when the table does
  // not lie in a section or has no end there. table names it in the
  // genitive. Of bad entries only the first is told: the rest of a broken
  // table says nothing new.
  std::optional<std::uint64_t> CheckLookupTable(const std::string& table, std::uint64_t rva,
                                                std::vector<std::uint32_t>& entries) {
    const auto section = memory_.SectionOf(rva);
    if (!section) {
      warnings_.Add("начало " + table + " лежит вне секций");
      return std::nullopt;
    }
    bool told = false;
    for (std::uint64_t i = 0;; ++i) {
      const std::uint64_t at = rva + 4 * i;
      if (at + 4 > memory_.End(*section)) {
        warnings_.Add("у " + table + " нет нулевого элемента до конца " + SectionNumberAndName(image_, *section));
        return std::nullopt;
      }
      if (!Spend(4)) return std::nullopt;
      const std::uint32_t entry = memory_.Dword(*section, at);
      if (entry == 0) return i;
      entries.push_back(entry);
      if ((entry & IMAGE_ORDINAL_FLAG32) != 0 || told) continue;
      const std::string element = "элемент " + std::to_string(i) + " " + table;
      const auto hintName = memory_.SectionHolding(entry, 3);  // a hint and at least the zero of a name
      if (!hintName) {
        warnings_.Add(element + " указывает на RVA " + Hex32(entry) + " вне секций образа");
        told = true;
        continue;
      }
      const auto named = CheckTextEnd(
          "имя функции по RVA " + Hex32(entry + 2) + ", на которое указывает " + element + ",", *hintName, entry + 2);
      if (!named) return std::nullopt;
      told = !*named;
    }
  }

  const TPE& image_;
  const TImageMemory& memory_;
  TWarnings& warnings_;
  std::uint64_t budget_ = 4096;
  bool stopped_ = false;
  std::vector<TWalkedDescriptor> walked_;
};

bool IsIndirectCall(std::uint8_t opcode, std::uint8_t modrm) {
  return (opcode == 0xFF) & ((modrm == 0x15) | (modrm == 0x25));
}

constexpr std::size_t kBlock = 4096;

// Whether FF 15 or FF 25 begins at one of the kBlock positions from block
// on (kBlock + 1 bytes are read). A loop of fixed length without branches,
// which the compiler turns into vector instructions: most blocks are passed
// over at the speed of memory, whatever their bytes.
bool BlockHasIndirectCall(const std::uint8_t* block) {
  std::uint8_t any = 0;
  for (std::size_t i = 0; i < kBlock; ++i) any |= IsIndirectCall(block[i], block[i + 1]);
  return any != 0;
}

// call [cell] and jmp [cell] take a 32-bit absolute cell address, which
// the program gets from a relocation of the object file: left as the
// object file has it, the cell lies outside the image and the program
// faults there. One line per section: its first such instruction and how
// many there are.
void CheckAbsoluteCalls(const TPE& image, TWarnings& warnings) {
  const IMAGE_OPTIONAL_HEADER& oh = image.GetOptionalHeader();
  const std::uint64_t imageBase = oh.ImageBase, imageEnd = imageBase + oh.SizeOfImage;
  for (int i = 0; i < image.SectionCount() && !warnings.Full(); ++i) {
    const IMAGE_SECTION_HEADER& h = image.GetSectionHeader(i);
    if ((h.Characteristics & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE)) == 0) continue;
    const auto data = image.GetSectionData(i);
    std::uint64_t count = 0, firstAt = 0;
    std::string firstInstruction;
    constexpr std::size_t kLength = 6;  // FF, the ModRM byte 15h or 25h, the cell address
    for (std::size_t at = 0; at + kLength <= data.size(); ++at) {
      if (at % kBlock == 0 && at + kBlock < data.size() && !BlockHasIndirectCall(data.data() + at)) {
        at += kBlock - 1;
        continue;
      }
      if (!IsIndirectCall(data[at], data[at + 1])) continue;
      const std::uint8_t modrm = data[at + 1];
      const std::uint64_t cell = RecordFrom<le32>(data.subspan(at + 2));
      if (cell >= imageBase && cell + 4 <= imageEnd) continue;
      if (count++ == 0) {
        firstAt = std::uint64_t{h.VirtualAddress} + at;
        firstInstruction = (modrm == 0x15 ? "call [" : "jmp [") + Hex32(cell) + "]";
      }
    }
    if (count == 0) continue;
    std::string line = "команда " + firstInstruction + " по RVA " + Hex32(firstAt) + " в " +
                       SectionNumberAndName(image, i) + " берёт адрес из ячейки вне образа (ImageBase " +
                       Hex32(imageBase) + ", SizeOfImage " + Hex32(oh.SizeOfImage) + ")";
    if (count > 1) line += "; таких команд в секции: " + std::to_string(count);
    warnings.Add(line);
  }
}

}  // namespace

std::vector<std::string> CheckLoading(const TPE& image, const TLoadCheckInputs& inputs) {
  TWarnings warnings;
  const TImageMemory memory(image);
  CheckHeaders(image, warnings);
  CheckSectionLayout(image, memory, warnings);
  CheckEntryPoint(image, memory, warnings);
  CheckDirectories(image, memory, warnings);
  TImportCheck walk(image, memory, warnings);
  // Names of a broken table are not worth looking up: its own lines come first.
  const TImports imports = walk.Run() ? walk.Imports() : TImports{};
  ResolveImports(imports, inputs.libraries, warnings);
  if (inputs.object != nullptr) CheckRelocations(image, *inputs.object, imports, warnings);
  CheckAbsoluteCalls(image, warnings);
  return warnings.Take();
}

}  // namespace tessel
