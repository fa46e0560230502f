/*
 * Lists the folders that libraries are looked for in, and finds libraries there by name: without
 * regard to ASCII case, with ".dll" added to a name that has no dot, and in the program's folder
 * before the system ones. TLibraries lists each folder once and remembers the outcome for each
 * name, misses included, so a repeated import costs no file system work. The export tables it
 * reads are owned by read_ and live as long as it does, which keeps the pointers in TLibrary
 * valid.
 */
#include "LibrarySearch.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "model/files/Error.h"
#include "model/files/FileSnapshot.h"
#include "model/files/Streams.h"
#include "model/text/Cp1251.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// Where distributions install wine's 32-bit Windows libraries.
constexpr const char* kDistributionFolders[] = {
    "/usr/lib/i386-linux-gnu/wine/i386-windows",
    "/usr/lib/wine/i386-windows",
    "/usr/lib32/wine/i386-windows",
    "/opt/wine-stable/lib/wine/i386-windows",
};

bool IsFolder(const fs::path& path) {
  // The error_code overload turns a missing or unreadable path into false rather than an
  // exception.
  std::error_code error;
  return fs::is_directory(path, error);
}

std::string LowerAscii(std::string text) {
  // Only A to Z are lowered; other bytes, such as those of multibyte UTF-8 letters, stay as they
  // are.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::optional<fs::path> WinePrefix() {
  // An empty WINEPREFIX counts as unset; with no HOME either there is no prefix.
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != 0) return fs::path(prefix);
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) return fs::path(home) / ".wine";
  return std::nullopt;
}

}  // namespace

TLibraryFolders LibraryFoldersFor(const std::string& executablePath) {
  TLibraryFolders folders;
  folders.program = fs::absolute(fs::path(executablePath)).parent_path().string();
  if (const auto prefix = WinePrefix()) {
    const fs::path windows = *prefix / "drive_c" / "windows";
    // A 64-bit prefix keeps its 32-bit libraries in syswow64; a 32-bit one has only system32.
    for (const char* name : {"syswow64", "system32"})
      if (IsFolder(windows / name)) {
        folders.system.push_back((windows / name).string());
        // Keeps only the first of syswow64 and system32 that exists.
        break;
      }
  }
  for (const char* folder : kDistributionFolders)
    if (IsFolder(folder)) folders.system.push_back(folder);
  return folders;
}

bool TLibraries::HasSystemFolder() const {
  // Existence is checked at each call, not when the folders were listed.
  for (const auto& folder : folders_.system)
    if (IsFolder(folder)) return true;
  return false;
}

std::string TLibraries::FileIn(const std::string& folder, const std::string& lower) {
  auto listing = listings_.find(folder);
  if (listing == listings_.end()) {
    std::map<std::string, std::string> names;
    std::error_code error;
    // A folder that cannot be read gives a partial or empty listing, which is kept like any other.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      names.emplace(LowerAscii(it->path().filename().string()), it->path().filename().string());
    listing = listings_.emplace(folder, std::move(names)).first;
  }
  const auto file = listing->second.find(lower);
  return file == listing->second.end() ? std::string() : file->second;
}

std::optional<TLibraries::TLibrary> TLibraries::Find(const std::string& name) {
  std::string lower = LowerAscii(Cp1251ToUtf8(name));
  if (lower.find_first_of("/\\") != std::string::npos || lower.empty() || lower == "." || lower == "..")
    return std::nullopt;
  // Only a name with no dot at all gets ".dll": KERNEL32 becomes kernel32.dll, while foo.bar stays
  // as it is. The cache key is the name after this step, so both spellings of a library share one
  // entry.
  if (lower.find('.') == std::string::npos) lower += ".dll";
  if (const auto known = found_.find(lower); known != found_.end()) return known->second;
  std::optional<TLibrary> result;
  std::vector<std::string> order{folders_.program};
  order.insert(order.end(), folders_.system.begin(), folders_.system.end());
  for (const auto& folder : order) {
    const std::string file = FileIn(folder, lower);
    if (file.empty()) continue;
    TLibrary library{(fs::path(folder) / file).string(), nullptr, {}};
    try {
      TFileStream stream(library.path, TFileMode::OpenRead);
      const TFileSnapshot snapshot(stream, {});
      if (!IsX86Image(snapshot.Bytes())) continue;  // a 64-bit library, or no image: the loader looks further
      read_.push_back(std::make_unique<TPEExports>(snapshot.Bytes()));
      library.exports = read_.back().get();
    } catch (const TesselError& e) {
      // A file that fails to read still ends the search: it is returned with no exports and with
      // its error.
      library.error = e.what();
    }
    result = library;
    break;
  }
  // Misses are remembered too, so a library that is not there is not looked for again.
  found_.emplace(lower, result);
  return result;
}

}  // namespace tessel
