// What stops an image that passes validation from loading or running: the
// layout the loader maps, the entry point, the data directories, the import
// table and absolute calls through cells outside the image. Validation
// judges the headers alone; this check follows the addresses into the
// sections' bytes, as a loader would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LibrarySearch.h"

namespace tessel {

class TCOFFView;
class TPE;

inline constexpr const char* kLoaderWarningPrefix = "Предупреждение: ";

// What the check compares the image with besides itself.
struct TLoadCheckInputs {
  // The project's object file: every relocation of its sections that were
  // copied into the image is verified. None: no relocation is.
  const TCOFFView* object = nullptr;
  // Where the libraries the image imports are looked for.
  TLibraryFolders libraries;
};

// Bytes the check expected where it found others, when writing them in
// one place of a section's file bytes puts the line right: its quick fix.
struct TExpectedBytes {
  int section;
  std::uint64_t offset;  // in the section
  std::vector<std::uint8_t> bytes;
  std::string value;  // as the person is asked about it: "00000000h", "«ExitProcess»"

  bool operator==(const TExpectedBytes&) const = default;
};

// One line of the load check and, when it is about bytes of the image (a
// relocated field, a table, the entry point), their RVA: where to look;
// and the bytes that put it right, when there is one such write.
struct TLoadWarning {
  std::string text;
  std::optional<std::uint32_t> rva;
  std::optional<TExpectedBytes> expected;

  bool operator==(const TLoadWarning&) const = default;
};

// One line per obstacle, each beginning with kLoaderWarningPrefix; none for
// an image a loader would map, bind and start. Reads only inside the
// image's buffers, the object file and the libraries' files, and its work
// is bounded by their sizes, whatever the addresses in them say.
std::vector<TLoadWarning> CheckLoadingPlaces(const TPE& image, const TLoadCheckInputs& inputs);
// The lines of CheckLoadingPlaces alone.
std::vector<std::string> CheckLoading(const TPE& image, const TLoadCheckInputs& inputs);
std::vector<std::string> WarningTexts(const std::vector<TLoadWarning>& warnings);

// The quick fix of an import line of the load check: the bytes the line
// expects, found by the same check; none for a line that has no one value
// to write (a library found nowhere, a name another library exports).
std::optional<TExpectedBytes> ExpectedImportBytes(const TPE& image, const TLibraryFolders& libraries,
                                                  const std::string& line);

}  // namespace tessel
