// The imports bound as the loader binds them: each library looked for in
// the loader's folders, each name and ordinal in its export table.
#include <algorithm>
#include <numeric>

#include "LoaderCheckParts.h"
#include "model/text/Cp1251.h"

namespace tessel {
namespace {

constexpr std::size_t kMostWrongLetters = 2;
// Longer names are no one's slip of the keyboard; comparing them would only cost time.
constexpr std::size_t kLongestComparedName = 256;

// Levenshtein distance: letters changed, left out or added.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string Quoted(const std::string& bytes) { return "«" + Cp1251ToUtf8(bytes) + "»"; }

// The libraries most programs import from, looked in after the image's own.
constexpr const char* kCommonLibraries[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
                                            "shell32.dll",  "msvcrt.dll", "comctl32.dll", "comdlg32.dll",
                                            "ole32.dll",    "ws2_32.dll", "ntdll.dll"};

// Another library that exports name: one the image imports from, else a
// common one of the loader's folders.
std::optional<std::string> ExporterOf(const std::string& name, const std::string& importer, const TImports& imports,
                                      TLibraries& libraries) {
  std::vector<std::string> candidates;
  for (const TImportedLibrary& other : imports) candidates.push_back(other.name);
  candidates.insert(candidates.end(), std::begin(kCommonLibraries), std::end(kCommonLibraries));
  const auto own = libraries.Find(importer);
  for (const std::string& candidate : candidates) {
    const auto library = libraries.Find(candidate);
    if (library && library->exports != nullptr && library->path != own->path && library->exports->HasName(name))
      return candidate;
  }
  return std::nullopt;
}

// Where the library's address table starts, as far as it was read.
std::optional<std::uint64_t> FirstCell(const TImportedLibrary& library) {
  if (library.functions.empty()) return std::nullopt;
  return library.functions.front().cellRva;
}

// The nearest name in the place of the name it is a slip for, padded with
// zeros to that name's length, when it is no longer: the name's own zero
// and what follows it stay as they are.
std::optional<TExpectedBytes> NameWrittenOver(const TPE& image, const TImportedFunction& function,
                                              const std::string& nearest) {
  if (nearest.size() > function.name.size()) return std::nullopt;
  std::vector<std::uint8_t> bytes(function.name.size(), 0);
  std::copy(nearest.begin(), nearest.end(), bytes.begin());
  return ExpectedAt(image, function.nameRva, std::move(bytes), Quoted(nearest));
}

}  // namespace

std::optional<std::string> NearestName(const std::string& name, const std::vector<std::string>& candidates) {
  if (name.size() > kLongestComparedName) return std::nullopt;
  std::optional<std::string> nearest;
  std::size_t best = std::min(kMostWrongLetters + 1, (name.size() + 2) / 3);
  for (const auto& candidate : candidates) {
    const std::size_t apart = candidate.size() > name.size() ? candidate.size() - name.size() : name.size() - candidate.size();
    if (apart >= best) continue;
    const std::size_t distance = EditDistance(name, candidate);
    if (distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

void ResolveImports(const TPE& image, const TImports& imports, const TLibraryFolders& folders, TWarnings& warnings) {
  TLibraries libraries(folders);
  if (imports.empty()) return;
  if (!libraries.HasSystemFolder()) {
    warnings.Add("папки системных библиотек wine не найдены: импортируемые функции не сверены с библиотеками");
    return;
  }
  for (const TImportedLibrary& imported : imports) {
    if (warnings.Full()) return;
    const auto library = libraries.Find(imported.name);
    if (!library) {
      warnings.Add("библиотека " + Quoted(imported.name) +
                       " не найдена ни в папке программы, ни среди системных библиотек wine",
                   FirstCell(imported));
      continue;
    }
    if (library->exports == nullptr) {
      warnings.Add("библиотеку " + Quoted(imported.name) + " (" + library->path + ") не удалось прочитать: " +
                       library->error,
                   FirstCell(imported));
      continue;
    }
    const TPEExports& exports = *library->exports;
    const std::string of = "библиотека " + Quoted(imported.name) + " не экспортирует ";
    for (const TImportedFunction& function : imported.functions) {
      if (function.ordinal) {
        if (!exports.HasOrdinal(*function.ordinal))
          warnings.Add(of + "функцию с порядковым номером " + HexText(*function.ordinal, 4) + "h", function.cellRva);
      } else if (!exports.HasName(function.name)) {
        const auto exporter = ExporterOf(function.name, imported.name, imports, libraries);
        const auto nearest = NearestName(function.name, exports.Names());
        warnings.Add(of + "функцию " + Quoted(function.name) +
                         (exporter  ? ": её экспортирует библиотека " + Quoted(*exporter)
                          : nearest ? " (возможно, " + Cp1251ToUtf8(*nearest) + ")"
                                    : std::string()),
                     function.cellRva, exporter || !nearest ? std::nullopt : NameWrittenOver(image, function, *nearest));
      }
    }
  }
}

}  // namespace tessel
