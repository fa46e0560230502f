// Where a program loader finds the libraries an image imports, and what
// they export: the executable's own folder first, then wine's 32-bit
// system libraries.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PEExports.h"

namespace tessel {

struct TLibraryFolders {
  std::string program;              // the executable's own folder, searched first
  std::vector<std::string> system;  // then these, in order
};

// The folders of this machine for the executable at executablePath: its
// folder; the wine prefix's (WINEPREFIX, else ~/.wine) drive_c/windows/
// syswow64, or system32 in a 32-bit prefix that has no syswow64; then the
// distribution's folders of wine's 32-bit Windows libraries. Only system
// folders that exist are listed.
TLibraryFolders LibraryFoldersFor(const std::string& executablePath);

// The libraries of the folders, each file read once.
class TLibraries {
 public:
  explicit TLibraries(TLibraryFolders folders) : folders_(std::move(folders)) {}

  // Some system folder exists: without one no import can be judged.
  bool HasSystemFolder() const;

  struct TLibrary {
    std::string path;
    // None when the file could not be read; error says why.
    const TPEExports* exports = nullptr;
    std::string error;
  };
  // The first 32-bit x86 image of that name in the folders, the name
  // compared without regard to case and given ".dll" when it has no
  // extension, as Windows does; none when there is none. The name is the
  // image's bytes; one with a folder in it is never found.
  std::optional<TLibrary> Find(const std::string& name);

 private:
  // The file in folder whose name is lower in lower case, or "".
  std::string FileIn(const std::string& folder, const std::string& lower);

  TLibraryFolders folders_;
  std::map<std::string, std::map<std::string, std::string>> listings_;  // folder -> lower-case name -> name
  std::map<std::string, std::optional<TLibrary>> found_;              // by lower-case library name
  std::vector<std::unique_ptr<TPEExports>> read_;
};

}  // namespace tessel
