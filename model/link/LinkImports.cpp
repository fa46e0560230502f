// «Составить таблицу импорта»: each name the object imports found in a
// library by the load check's own search, and the import table written
// into a section of its own: descriptors and their zero terminator, lookup
// and address tables with their zero entries, hint/name entries with the
// library's real hints, library names; jmp [cell] stubs in a code section
// for functions the object calls directly.
#include <algorithm>
#include <map>

#include "LinkerParts.h"
#include "model/checks/LoaderCheckParts.h"
#include "model/coff/COFFStructure.h"
#include "model/coff/RelocationPatches.h"
#include "model/coff/SectionLayout.h"
#include "model/image/SectionOps.h"

namespace tessel {
namespace {

constexpr std::uint8_t kExternalClass = 2;  // IMAGE_SYM_CLASS_EXTERNAL
constexpr std::uint32_t kImportFlags = 0xC0000040;  // initialized data, read, write: the loader fills the cells
constexpr std::uint32_t kStubFlags = 0x60000020;    // code, read, execute
constexpr std::uint32_t kCellSize = 4, kDescriptorSize = sizeof(IMAGE_IMPORT_DESCRIPTOR);

// The libraries a linker names by default, in the order it looks in them.
constexpr const char* kDefaultLibraries[] = {"kernel32.dll", "user32.dll", "gdi32.dll",
                                             "advapi32.dll", "shell32.dll", "msvcrt.dll"};
// Libraries that export many of the same names as the default ones, which a person may prefer.
constexpr const char* kOtherExporters[] = {"kernelbase.dll", "ntdll.dll", "ucrtbase.dll", "comctl32.dll"};

struct TImportedName {
  std::string function;  // undecorated, the file's bytes
  std::string symbol;    // as the object names it
  bool called = false;   // some relocation names the plain symbol: it needs a stub
};

bool IsImportable(const IMAGE_SYMBOL& symbol) {
  return symbol.StorageClass == kExternalClass && symbol.SectionNumber == 0 && symbol.Value == 0;
}

// Whether some symbol is an external the object does not define; when
// none is, no relocation need be read to know the object imports nothing.
bool NamesUndefinedExternals(const TCOFFView& object) {
  const std::uint32_t count = object.FileHeader().NumberOfSymbols;
  for (std::uint32_t i = 0; i < count;) {
    const auto symbol = object.GetSymbol(i);
    if (!symbol) return false;  // the table ends with the file
    if (IsImportable(*symbol)) return true;
    i += 1 + symbol->NumberOfAuxSymbols;
  }
  return false;
}

// The names the object's kept sections import, in the order they are met.
std::vector<TImportedName> ImportedNames(const TCOFFView& object) {
  std::vector<TImportedName> names;
  if (!NamesUndefinedExternals(object)) return names;
  std::map<std::string, std::size_t> known;
  const TSectionLayout layout = LayOutObject(object);
  for (const TLayoutGroup& group : layout.groups)
    for (const TLayoutPiece& piece : group.pieces) {
      const TRelocationPatches patches(object, piece.section);
      for (const TRelocationPatch& patch : patches.All()) {
        const auto symbol = object.GetSymbol(patch.symbolIndex);
        if (!symbol || !IsImportable(*symbol)) continue;
        const std::string name = TrimmedRight(SymbolName(object, *symbol));
        const bool cell = name.starts_with(kImportCellPrefix);
        const std::string function = Utf8ToCp1251(Undecorated(cell ? name.substr(kImportCellPrefix.size()) : name));
        auto [at, added] = known.emplace(function, names.size());
        if (added) names.push_back({function, name});
        if (!cell) names[at->second].called = true;
      }
    }
  return names;
}

struct TLibraryImports {
  std::string name;
  const TPEExports* exports;
  std::vector<std::size_t> functions;  // indexes into the imported names
};

class TLibraryChoice {
 public:
  TLibraryChoice(TLibraries& libraries, const std::vector<std::string>& chosen) {
    if (!libraries.HasSystemFolder())
      throw TesselError("Папки системных библиотек wine не найдены: импортируемые функции негде искать");
    for (const std::string& name : chosen) {
      const auto library = libraries.Find(Utf8ToCp1251(name));
      if (!library) throw TesselError("Библиотека «" + name + "» не найдена ни в папке программы, ни среди системных библиотек wine");
      Add(Utf8ToCp1251(name), *library);
    }
    for (const char* name : kDefaultLibraries)
      if (const auto library = libraries.Find(name)) Add(name, *library);
  }

  // The first library that exports the function; a message naming it and the nearest exported names when none does.
  std::size_t ExporterOf(const TImportedName& imported) const {
    for (std::size_t k = 0; k < order_.size(); ++k)
      if (order_[k].exports->HasName(imported.function)) return k;
    std::vector<std::string> nearest;
    for (const auto& library : order_)
      if (const auto name = NearestName(imported.function, library.exports->Names()))
        nearest.push_back(Cp1251ToUtf8(*name) + " (" + Cp1251ToUtf8(library.name) + ")");
    std::string names;
    for (const auto& library : order_) names += (names.empty() ? "" : ", ") + Cp1251ToUtf8(library.name);
    throw TesselError("Функцию «" + Cp1251ToUtf8(imported.function) + "» (символ " + imported.symbol +
                      ") объектный файл не определяет, и её не экспортирует ни одна из библиотек: " + names +
                      (nearest.empty() ? std::string() : ". Похожие имена: " + Joined(nearest)));
  }

  // The names of the libraries that export the function, the one ExporterOf takes first.
  std::vector<std::string> ExportersOf(const TImportedName& imported) const {
    std::vector<std::string> names;
    for (const auto& library : order_)
      if (library.exports->HasName(imported.function)) names.push_back(Cp1251ToUtf8(library.name));
    return names;
  }

  // Looked in after the others: where ExportersOf finds alternatives, never where ExporterOf binds.
  void AddOthers(TLibraries& libraries) {
    for (const char* name : kOtherExporters)
      if (const auto library = libraries.Find(name)) Add(name, *library);
  }

  const std::string& Name(std::size_t k) const { return order_[k].name; }
  const TPEExports& Exports(std::size_t k) const { return *order_[k].exports; }

 private:
  static std::string Joined(const std::vector<std::string>& texts) {
    std::string text;
    for (const auto& t : texts) text += (text.empty() ? "" : ", ") + t;
    return text;
  }
  void Add(const std::string& name, const TLibraries::TLibrary& library) {
    if (library.exports == nullptr) return;
    for (const auto& known : order_)
      if (known.path == library.path) return;
    order_.push_back({name, library.path, library.exports});
  }

  struct TKnown {
    std::string name, path;
    const TPEExports* exports;
  };
  std::vector<TKnown> order_;
};

// The hint the loader tries first: the name's place in the export name table.
std::uint16_t HintOf(const TPEExports& exports, const std::string& name) {
  const auto& names = exports.Names();
  const auto at = std::find(names.begin(), names.end(), name);
  return static_cast<std::uint16_t>(std::min<std::ptrdiff_t>(at - names.begin(), 0xFFFF));
}

// The import section's bytes are sized to hold everything put into them.
void PutBytes(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::span<const std::uint8_t> put) {
  std::copy(put.begin(), put.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

void PutWord(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint32_t value) {
  const le32 word = value;
  PutBytes(bytes, at, BytesOf(word));
}

void PutText(std::vector<std::uint8_t>& bytes, std::uint64_t at, const std::string& text) {
  PutBytes(bytes, at, ZeroTerminated(text));
}

// The import section's bytes for the libraries, at rva; the VA of each name's cell.
std::vector<std::uint8_t> ImportBytes(const std::vector<TLibraryImports>& libraries, const std::vector<TImportedName>& names,
                                      std::uint32_t rva, std::uint32_t imageBase, std::vector<std::uint32_t>& cells,
                                      IMAGE_DATA_DIRECTORY& addressTable) {
  std::uint64_t tables = 0;
  for (const auto& library : libraries) tables += (library.functions.size() + 1) * kCellSize;
  const std::uint64_t lookups = (libraries.size() + 1) * kDescriptorSize, addresses = lookups + tables;
  std::uint64_t hintNames = addresses + tables, size = hintNames;
  for (const auto& library : libraries)
    for (const std::size_t f : library.functions) size += AlignUp(2 + names[f].function.size() + 1, 2);
  std::uint64_t libraryNames = size;
  for (const auto& library : libraries) size += library.name.size() + 1;
  CheckImageSize(rva + size);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  addressTable = {static_cast<std::uint32_t>(rva + addresses), static_cast<std::uint32_t>(tables)};
  cells.assign(names.size(), 0);
  std::uint64_t table = 0;
  for (std::size_t k = 0; k < libraries.size(); ++k) {
    const TLibraryImports& library = libraries[k];
    IMAGE_IMPORT_DESCRIPTOR d{};
    d.OriginalFirstThunk = static_cast<std::uint32_t>(rva + lookups + table);
    d.Name = static_cast<std::uint32_t>(rva + libraryNames);
    d.FirstThunk = static_cast<std::uint32_t>(rva + addresses + table);
    PutBytes(bytes, k * kDescriptorSize, BytesOf(d));
    PutText(bytes, libraryNames, library.name);
    libraryNames += library.name.size() + 1;
    for (const std::size_t f : library.functions) {
      const auto hintName = static_cast<std::uint32_t>(rva + hintNames);
      PutWord(bytes, lookups + table, hintName);
      PutWord(bytes, addresses + table, hintName);
      cells[f] = static_cast<std::uint32_t>(imageBase + rva + addresses + table);
      const std::uint16_t hint = HintOf(*library.exports, names[f].function);
      bytes[static_cast<std::size_t>(hintNames)] = static_cast<std::uint8_t>(hint);
      bytes[static_cast<std::size_t>(hintNames + 1)] = static_cast<std::uint8_t>(hint >> 8);
      PutText(bytes, hintNames + 2, names[f].function);
      hintNames += AlignUp(2 + names[f].function.size() + 1, 2);
      table += kCellSize;
    }
    table += kCellSize;  // the zero entry that ends both tables
  }
  return bytes;
}

std::vector<std::uint8_t> StubBytes(const std::vector<TImportedName>& names, const std::vector<std::uint32_t>& cells) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t f = 0; f < names.size(); ++f) {
    if (!names[f].called) continue;
    const std::uint32_t cell = cells[f];
    bytes.insert(bytes.end(), {0xFF, 0x25, static_cast<std::uint8_t>(cell), static_cast<std::uint8_t>(cell >> 8),
                               static_cast<std::uint8_t>(cell >> 16), static_cast<std::uint8_t>(cell >> 24), 0xCC, 0xCC});
  }
  return bytes;
}

bool IsImportSection(const IMAGE_SECTION_HEADER& h) {
  const std::string name = TrimmedRight(SectionNameToStr(h.Name));
  return name == kImportSectionName || name == kStubSectionName;
}

// The import sections of an earlier run, when they are the image's last.
void DropEarlierImportSections(TPE& image) {
  int count = image.SectionCount();
  while (count > 0 && IsImportSection(image.GetSectionHeader(count - 1))) --count;
  for (int i = 0; i < count; ++i)
    if (IsImportSection(image.GetSectionHeader(i)))
      throw TesselError("В образе уже есть " + SectionNumberAndName(image, i) +
                        " не в конце таблицы секций: удалите её или переименуйте, чтобы таблица импорта встала после всех секций");
  image.SetSectionCount(static_cast<std::uint16_t>(count));
}

}  // namespace

std::size_t ComposeImports(TPE& image, const TCOFFView& object, TLibraries& libraries, const TLinkOptions& options) {
  const std::vector<TImportedName> names = ImportedNames(object);
  std::vector<TLibraryImports> imports;
  if (!names.empty()) {
    const TLibraryChoice choice(libraries, options.libraries);
    std::map<std::size_t, std::size_t> slot;  // chosen library -> its place in imports
    for (std::size_t f = 0; f < names.size(); ++f) {
      const std::size_t k = choice.ExporterOf(names[f]);
      auto [at, added] = slot.emplace(k, imports.size());
      if (added) imports.push_back({choice.Name(k), &choice.Exports(k), {}});
      imports[at->second].functions.push_back(f);
    }
  }
  DropEarlierImportSections(image);
  IMAGE_OPTIONAL_HEADER oh = image.GetOptionalHeader();
  oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT] = {};
  oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT] = {};
  if (imports.empty()) {
    image.SetOptionalHeader(oh);
    FinishSizeFields(image);
    return 0;
  }
  const TSectionEnds ends = SectionEnds(image);
  std::vector<std::uint32_t> cells;
  IMAGE_DATA_DIRECTORY addressTable{};
  const auto idata = ImportBytes(imports, names, ends.rva, oh.ImageBase, cells, addressTable);
  oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT] = {ends.rva, static_cast<std::uint32_t>((imports.size() + 1) * kDescriptorSize)};
  oh.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT] = addressTable;
  image.SetOptionalHeader(oh);
  AppendSection(image, kImportSectionName, kImportFlags, idata);
  const auto stubs = StubBytes(names, cells);
  if (!stubs.empty()) AppendSection(image, kStubSectionName, kStubFlags, stubs);
  FinishSizeFields(image);
  return names.size();
}

std::vector<TImportExporters> ImportExporters(const TCOFFView& object, TLibraries& libraries, const TLinkOptions& options) {
  const std::vector<TImportedName> names = ImportedNames(object);
  std::vector<TImportExporters> rows;
  if (names.empty()) return rows;
  TLibraryChoice choice(libraries, options.libraries);
  choice.AddOthers(libraries);
  for (const TImportedName& name : names) rows.push_back({Cp1251ToUtf8(name.function), choice.ExportersOf(name)});
  return rows;
}

std::vector<std::string> ImportOverwrites(const TPE& image) {
  std::vector<std::string> lines;
  for (int i = 0; i < image.SectionCount(); ++i)
    if (IsImportSection(image.GetSectionHeader(i))) lines.push_back(SectionLine(image, i));
  const auto& directories = image.GetOptionalHeader().DataDirectory;
  for (const auto& [entry, name] : {std::pair{IMAGE_DIRECTORY_ENTRY_IMPORT, "Import"}, std::pair{IMAGE_DIRECTORY_ENTRY_IAT, "IAT"}})
    if (directories[entry].VirtualAddress != 0 || directories[entry].Size != 0)
      lines.push_back(std::string("элемент каталога ") + name + " (RVA " + Hex32(directories[entry].VirtualAddress) + ")");
  return lines;
}

}  // namespace tessel
