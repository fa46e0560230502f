#include "LoaderCheck.h"

#include <algorithm>
#include <array>
#include <optional>

#include "LoaderCheckParts.h"
#include "model/image/ImageMemory.h"
#include "model/image/ImportTable.h"
#include "model/image/PEImage.h"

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
                   " не кратен SectionAlignment " + Hex32(alignment), h.VirtualAddress);
    if (MemorySize(h) > 0 && h.VirtualAddress < headersSize)
      warnings.Add("адреса " + SectionNumberAndName(image, i) + " начинаются с RVA " + Hex32(h.VirtualAddress) +
                   " внутри заголовков образа (SizeOfHeaders " + Hex32(headersSize) + ")", h.VirtualAddress);
  }
  ForEachOverlap(memory.Spans(), [&](int a, int b, std::uint64_t at) {
    warnings.Add("адреса " + SectionNumberAndName(image, a) + " и " + SectionNumberAndName(image, b) +
                 " пересекаются с RVA " + Hex32(at), at);
  });
  ForEachOverlap(SortedSpans(image, InFile), [&](int a, int b, std::uint64_t at) {
    warnings.Add("данные " + SectionNumberAndName(image, a) + " и " + SectionNumberAndName(image, b) +
                 " пересекаются в файле со смещения " + Hex32(at),
                 image.GetSectionHeader(b).VirtualAddress + (at - image.GetSectionHeader(b).PointerToRawData));
  });
}

void CheckEntryPoint(const TPE& image, const TImageMemory& memory, TWarnings& warnings) {
  const std::uint32_t entry = image.GetOptionalHeader().AddressOfEntryPoint;
  const std::string what = "точка входа RVA " + Hex32(entry);
  const auto section = memory.SectionOf(entry);
  if (!section) {
    warnings.Add(what + " лежит вне секций", entry);
    return;
  }
  if ((image.GetSectionHeader(*section).Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0)
    warnings.Add(what + " лежит в " + SectionNumberAndName(image, *section) + " без права исполнения (флаг 20000000h)",
                 entry);
  std::array<std::uint8_t, kEntryBytes> code{};
  const auto count = std::min<std::uint64_t>(kEntryBytes, memory.End(*section) - entry);
  memory.Read(*section, entry, std::span(code).first(count));
  if (std::all_of(code.begin(), code.end(), [](std::uint8_t b) { return b == 0; }))
    warnings.Add("по точке входа RVA " + Hex32(entry) + " в " + SectionNumberAndName(image, *section) +
                 " одни нули: код программы туда не вставлен", entry);
}

void CheckDirectories(const TPE& image, const TImageMemory& memory, TWarnings& warnings) {
  const IMAGE_OPTIONAL_HEADER& oh = image.GetOptionalHeader();
  for (int d = 0; d < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++d) {
    const std::uint64_t rva = oh.DataDirectory[d].VirtualAddress, size = oh.DataDirectory[d].Size;
    if (rva == 0 || d == IMAGE_DIRECTORY_ENTRY_SECURITY) continue;
    if (d == IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT && rva + size <= oh.SizeOfHeaders) continue;
    if (!memory.SectionHolding(rva, std::max<std::uint64_t>(size, 1)))
      warnings.Add("каталог данных " + std::to_string(d) + " (RVA " + Hex32(rva) + ", размер " + Hex32(size) +
                   ") не лежит целиком в одной секции", rva);
  }
}

// Tells what stops the loader binding the import table, walked as it
// binds it: the end of the descriptor list, each library's name, its
// lookup table and the hint/name of every entry, and an address table as
// long as the lookup table.
class TImportCheck : public TImportTableWalk {
 public:
  TImportCheck(const TPE& image, const TImageMemory& memory, TWarnings& warnings)
      : TImportTableWalk(image, memory), warnings_(warnings) {}

  // Walks the table; true when it is sound: no line was added.
  bool Run() {
    const std::size_t before = warnings_.Count();
    Walk();
    return warnings_.Count() == before;
  }

  // The libraries and functions walked, with their names; only for a table
  // that Run found sound, whose every name ends inside its section.
  TImports Imports() && { return std::move(imports_); }

 private:
  static std::string DescriptorText(int k, std::uint64_t at) {
    return "дескриптора импорта " + std::to_string(k) + " (RVA " + Hex32(at) + ")";
  }

  void BudgetSpent() override {
    warnings_.Add("проверка таблицы импорта остановлена: её элементы много раз ссылаются на одни и те же байты");
  }

  void ListRunsOut(std::uint64_t start, int section) override {
    warnings_.Add("список дескрипторов импорта с RVA " + Hex32(start) + " доходит до конца " +
                  SectionNumberAndName(Image(), section) + " без пустого завершающего дескриптора", start);
  }

  void ListEnds(int k, std::uint64_t at, const IMAGE_IMPORT_DESCRIPTOR& d) override {
    const auto bytes = BytesOf(d);
    if (TellLostEnd(at)) return;
    if (std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }))
      warnings_.Add("у " + DescriptorText(k, at) +
                    " поле Name или FirstThunk равно нулю: на нём загрузчик заканчивает список", at);
    else if (k == 0)
      warnings_.Add("таблица импорта по RVA " + Hex32(at) + " пуста: её первый дескриптор нулевой", at);
  }

  void Library(int k, std::uint64_t at, const IMAGE_IMPORT_DESCRIPTOR& d) override {
    if (TellLostEnd(at)) return;
    Remember(d.Name, "имя библиотеки");
    Remember(d.OriginalFirstThunk, "таблица поиска");
    Remember(d.FirstThunk, "таблица адресов");
    descriptor_ = DescriptorText(k, at);
    firstThunk_ = d.FirstThunk;
    lookupRva_ = d.OriginalFirstThunk;
    const TImportText name = Text(d.Name);
    CheckTextEnd("имя библиотеки (Name " + Hex32(d.Name) + ") " + descriptor_, name);
    lookup_ = (d.OriginalFirstThunk != 0 ? "таблицы поиска (OriginalFirstThunk " + Hex32(d.OriginalFirstThunk)
                                         : "таблицы адресов (FirstThunk " + Hex32(d.FirstThunk)) +
              ") " + descriptor_;
    told_ = false;
    imports_.push_back({Bytes(name, name.length.value_or(0)), {}});
  }

  void LookupOutside() override {
    warnings_.Add("начало " + lookup_ + " лежит вне секций", lookupRva_ != 0 ? lookupRva_ : firstThunk_);
  }

  void LookupRunsOut(int section) override {
    warnings_.Add("у " + lookup_ + " нет нулевого элемента до конца " + SectionNumberAndName(Image(), section),
                  lookupRva_ != 0 ? lookupRva_ : firstThunk_);
  }

  // Of bad entries only the first is told: the rest of a broken table says nothing new.
  void Function(const TImportEntry& entry) override {
    const auto cell = static_cast<std::uint32_t>(entry.cellRva);
    auto& functions = imports_.back().functions;
    if (entry.ByOrdinal()) {
      functions.push_back({cell, {}, entry.Ordinal(), 0});
      return;
    }
    if (told_) return;
    if (AddressTableEndsAt(entry.cellRva)) {
      const std::uint64_t end = lookupRva_ + 4 * entry.index;
      warnings_.Add("у " + lookup_ + " нет нулевого элемента: он должен быть по RVA " + Hex32(end) +
                        ", где кончается таблица адресов (FirstThunk " + Hex32(firstThunk_) + ")",
                    end, ZeroEntryAt(end));
      Stop();
      return;
    }
    const std::string element = "элемент " + std::to_string(entry.index) + " " + lookup_;
    const TImportText name = FunctionName(entry.value);
    if (!name.section) {
      warnings_.Add(element + " указывает на RVA " + Hex32(entry.value) + " вне секций образа", entry.cellRva);
      told_ = true;
      return;
    }
    Remember(entry.value, "имя функции");
    told_ = !CheckTextEnd("имя функции по RVA " + Hex32(name.rva) + ", на которое указывает " + element + ",", name);
    functions.push_back({cell, Bytes(name, name.length.value_or(0)), std::nullopt, static_cast<std::uint32_t>(name.rva)});
  }

  void LibraryEnd(const IMAGE_IMPORT_DESCRIPTOR& d, std::optional<std::uint64_t> functions) override {
    if (Stopped()) return;
    if (functions == 0)
      warnings_.Add("у " + descriptor_ + " нет ни одной функции: первый элемент его таблицы поиска нулевой", lookupRva_);
    if (d.OriginalFirstThunk == 0) return;
    const std::string addresses = "таблицы адресов (FirstThunk " + Hex32(d.FirstThunk) + ") " + descriptor_;
    const auto section = Memory().SectionOf(d.FirstThunk);
    if (!section)
      warnings_.Add("начало " + addresses + " лежит вне секций", d.FirstThunk);
    else if (functions && d.FirstThunk + 4 * (*functions + 1) > Memory().End(*section))
      warnings_.Add("у " + addresses + " нет места для " + std::to_string(*functions + 1) + " элементов до конца " +
                    SectionNumberAndName(Image(), *section),
                    d.FirstThunk);
    else if (functions > 0 && Memory().Dword(*section, d.FirstThunk + 4 * *functions) != 0)
      warnings_.Add("у " + addresses + " нет нулевого элемента: он должен быть по RVA " +
                        Hex32(d.FirstThunk + 4 * *functions) + ", где кончается таблица поиска",
                    d.FirstThunk + 4 * *functions, ZeroEntryAt(d.FirstThunk + 4 * *functions));
  }

  // The zero entry that ends a lookup or address table, written at rva.
  std::optional<TExpectedBytes> ZeroEntryAt(std::uint64_t rva) const {
    return ExpectedAt(Image(), rva, std::vector<std::uint8_t>(4, 0), "00000000h");
  }

  // Whether the address table of a lookup table of its own has its zero
  // entry at cell, where the lookup table has none. A zero first cell says
  // rather that the address table is not there.
  bool AddressTableEndsAt(std::uint64_t cell) const {
    if (lookupRva_ == 0 || cell == firstThunk_) return false;
    const auto section = Memory().SectionOf(cell);
    return section && cell + 4 <= Memory().End(*section) && Memory().Dword(*section, cell) == 0;
  }

  // Whether the descriptor at at lies over a table or name the list points
  // at: the list has lost its empty end there, and every line about this
  // "descriptor" would only describe that table's bytes. Ends the walk.
  bool TellLostEnd(std::uint64_t at) {
    const auto start = StartWithin(at, sizeof(IMAGE_IMPORT_DESCRIPTOR));
    if (!start) return false;
    warnings_.Add("список дескрипторов импорта не завершён нулевым дескриптором: он должен быть по RVA " + Hex32(at) +
                  ", а там лежит " + *start, at);
    Stop();
    return true;
  }

  // What of the tables walked so far starts in the bytes [at, at + size).
  std::optional<std::string> StartWithin(std::uint64_t at, std::uint64_t size) const {
    for (const auto& [rva, what] : starts_)
      if (rva >= at && rva < at + size) return what + " с RVA " + Hex32(rva);
    return std::nullopt;
  }

  void Remember(std::uint32_t rva, const char* what) {
    if (rva != 0 && starts_.size() < kRememberedStarts) starts_.emplace_back(rva, what);
  }

  // Tells a zero-terminated text that lies outside the sections or has no
  // zero before its section's end; whether it ends. Nothing is told once
  // the budget is spent: the walk stops.
  bool CheckTextEnd(const std::string& what, const TImportText& text) {
    if (!text.section) {
      warnings_.Add(what + " лежит вне секций", text.rva);
      return false;
    }
    if (Stopped()) return false;
    if (!text.length)
      warnings_.Add(what + " не завершено нулём до конца " + SectionNumberAndName(Image(), *text.section), text.rva);
    return text.length.has_value();
  }

  TWarnings& warnings_;
  std::string descriptor_, lookup_;  // the descriptor walked and its lookup table, in the genitive
  std::uint32_t firstThunk_ = 0, lookupRva_ = 0;  // of the descriptor walked; lookupRva_ 0 without OriginalFirstThunk
  bool told_ = false;
  // Where the names and tables walked begin: a descriptor there means the list has lost its end.
  static constexpr std::size_t kRememberedStarts = 4096;
  std::vector<std::pair<std::uint64_t, std::string>> starts_;
  TImports imports_;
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
    warnings.Add(line, firstAt);
  }
}

}  // namespace

std::optional<TExpectedBytes> ExpectedAt(const TPE& image, std::uint64_t rva, std::vector<std::uint8_t> bytes,
                                         std::string value) {
  for (int i = 0; i < image.SectionCount(); ++i) {
    const IMAGE_SECTION_HEADER& h = image.GetSectionHeader(i);
    if (rva >= h.VirtualAddress && rva + bytes.size() <= std::uint64_t{h.VirtualAddress} + h.SizeOfRawData &&
        rva + bytes.size() <= std::uint64_t{h.VirtualAddress} + MemorySize(h))
      return TExpectedBytes{i, rva - h.VirtualAddress, std::move(bytes), std::move(value)};
  }
  return std::nullopt;
}

std::optional<TExpectedBytes> ExpectedImportBytes(const TPE& image, const TLibraryFolders& libraries,
                                                  const std::string& line) {
  // Import lines do not depend on the object: the relocations are not walked.
  for (TLoadWarning& warning : CheckLoadingPlaces(image, {nullptr, libraries}))
    if (warning.text == line) return std::move(warning.expected);
  return std::nullopt;
}

std::optional<TImports> SoundImports(const TPE& image) {
  TWarnings warnings;
  const TImageMemory memory(image);
  TImportCheck walk(image, memory, warnings);
  if (!walk.Run()) return std::nullopt;
  return std::move(walk).Imports();
}

std::vector<TLoadWarning> CheckLoadingPlaces(const TPE& image, const TLoadCheckInputs& inputs) {
  TWarnings warnings;
  const TImageMemory memory(image);
  CheckHeaders(image, warnings);
  CheckSectionLayout(image, memory, warnings);
  CheckEntryPoint(image, memory, warnings);
  CheckDirectories(image, memory, warnings);
  TImportCheck walk(image, memory, warnings);
  // Names of a broken table are not worth looking up: its own lines come first.
  const bool importsSound = walk.Run();
  const TImports imports = importsSound ? std::move(walk).Imports() : TImports{};
  ResolveImports(image, imports, inputs.libraries, warnings);
  const bool anotherBase =
      inputs.object != nullptr && CheckAgainstObject(image, *inputs.object, importsSound ? &imports : nullptr, warnings);
  // Cells written for another ImageBase lie outside the image: that line already says why.
  if (!anotherBase) CheckAbsoluteCalls(image, warnings);
  return warnings.Take();
}

std::vector<std::string> CheckLoading(const TPE& image, const TLoadCheckInputs& inputs) {
  return WarningTexts(CheckLoadingPlaces(image, inputs));
}

std::vector<std::string> WarningTexts(const std::vector<TLoadWarning>& warnings) {
  std::vector<std::string> texts;
  texts.reserve(warnings.size());
  for (const TLoadWarning& warning : warnings) texts.push_back(warning.text);
  return texts;
}

}  // namespace tessel
