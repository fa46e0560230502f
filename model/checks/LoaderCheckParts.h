// What the parts of the load check share: the list of warnings they add
// to, and the imports that the walk of the import table found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LibrarySearch.h"
#include "LoaderCheck.h"
#include "model/coff/ObjectPlacement.h"
#include "model/coff/RelocationPatches.h"
#include "model/text/HexText.h"

namespace tessel {

class TCOFFView;
class TPE;

// A forged image could yield a line for every few bytes; nobody reads more.
inline constexpr std::size_t kMaxLoaderWarnings = 1000;

class TWarnings {
 public:
  // rva: of the bytes the line is about, when it names some; expected:
  // what would put them right.
  void Add(const std::string& text, std::optional<std::uint64_t> rva = std::nullopt,
           std::optional<TExpectedBytes> expected = std::nullopt) {
    if (Full()) return;
    if (lines_.size() == kMaxLoaderWarnings) {
      lines_.push_back({kLoaderWarningPrefix + std::string("предупреждений больше ") +
                            std::to_string(kMaxLoaderWarnings) + ", остальные не показаны",
                        std::nullopt, std::nullopt});
      return;
    }
    const bool inImage = rva && *rva <= UINT32_MAX;
    lines_.push_back({kLoaderWarningPrefix + text, inImage ? std::optional(static_cast<std::uint32_t>(*rva)) : std::nullopt,
                      std::move(expected)});
  }
  bool Full() const { return lines_.size() > kMaxLoaderWarnings; }
  std::size_t Count() const { return lines_.size(); }
  std::vector<TLoadWarning> Take() { return std::move(lines_); }

 private:
  std::vector<TLoadWarning> lines_;
};

// One entry of an import lookup table and the address table cell the
// loader fills for it.
struct TImportedFunction {
  std::uint32_t cellRva;
  std::string name;                      // the image's bytes; empty for an import by ordinal
  std::optional<std::uint16_t> ordinal;  // for an import by ordinal
  std::uint32_t nameRva = 0;             // of the name's first letter
};

struct TImportedLibrary {
  std::string name;  // the image's bytes
  std::vector<TImportedFunction> functions;
};

using TImports = std::vector<TImportedLibrary>;

// bytes at rva, when one section's file bytes hold them all: the
// expected bytes of a line, value telling what they are.
std::optional<TExpectedBytes> ExpectedAt(const TPE& image, std::uint64_t rva, std::vector<std::uint8_t> bytes,
                                         std::string value);

// Of candidates, the one closest to name when it is close enough to be a
// slip of the keyboard (at most two letters wrong, left out or added, and
// fewer than a third of the name's); the first of equally close ones.
std::optional<std::string> NearestName(const std::string& name, const std::vector<std::string>& candidates);

// One line for each library found nowhere, each name it does not export
// (with the name it is a slip of the keyboard for written over it as the
// line's fix, when that name fits in its place) and each ordinal it does
// not have; one line in all when no system folder exists to look in.
void ResolveImports(const TPE& image, const TImports& imports, const TLibraryFolders& folders, TWarnings& warnings);

// The image against the object it was made from: one line for each field
// of a relocation that holds what a linker would not have written (one in
// all when every absolute field was written for another ImageBase), for
// each object section that does not fit its image section, for an image
// section granting rights none of its object sections asks for, and for
// an entry point at none of the object's external functions. imports are
// none when the import table is broken: the names it imports are unknown.
// Whether the fields were found written for another ImageBase.
bool CheckAgainstObject(const TPE& image, const TCOFFView& object, const TImports* imports, TWarnings& warnings);

// A relocated field of an object section found in the image, and the value
// a linker writes into it: the first of the values the check accepts.
struct TExpectedField {
  int objectSection;
  TPlacement placement;  // of the object section
  TRelocationPatch patch;
  std::uint32_t value;
  std::uint32_t written;  // what the image holds now
};

// How the check's lines name a relocated field: "поправка DIR32 в 0-й
// секции «.text» по смещению 0000001Ch (символ _scale)".
std::string RelocationFieldText(const TCOFFView& object, int section, const TRelocationPatch& patch);

struct TExpectedFields {
  std::vector<TExpectedField> fields;
  // Relocations of kinds the check does not verify, by object section.
  std::vector<std::pair<int, TRelocationPatch>> unknownKinds;
};

// Every field CheckAgainstObject verifies, found as it finds them, in the
// sections found in the image; lines for what keeps a field from being
// known (a section found twice or nowhere, a name no cell imports).
TExpectedFields ExpectedFields(const TPE& image, const TCOFFView& object, const TImports* imports, TWarnings& warnings);

// "ExitProcess" of "_ExitProcess@4": the 32-bit decoration taken off, as
// a library exports the function a symbol names.
std::string Undecorated(std::string name);
inline constexpr std::string_view kImportCellPrefix = "__imp_";

// The libraries and functions of the image's import table, when the load
// check finds the table sound; none when it does not.
std::optional<TImports> SoundImports(const TPE& image);

}  // namespace tessel
