// The linker the person can watch: three steps that each write one part of
// an image made from one object, as a linker would, and that the person
// may also do by hand. The sections are laid out by the rule the load
// check finds them by (SectionLayout); the import table is composed from
// the libraries the load check binds against; every relocated field gets
// the value the relocation check expects (ExpectedFields). A step that
// cannot do its work fails with a TesselError in Russian and changes
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/checks/LibrarySearch.h"
#include "model/checks/LoaderCheckParts.h"

namespace tessel {

class TCOFFView;
class TPE;

inline constexpr std::uint32_t kDefaultImageBase = 0x400000;
inline constexpr std::uint32_t kDefaultSectionAlignment = 0x1000;
inline constexpr std::uint32_t kDefaultFileAlignment = 0x200;
inline constexpr std::uint16_t kSubsystemWindowsGui = 2;
inline constexpr const char* kImportSectionName = ".idata";
inline constexpr const char* kStubSectionName = ".itext";

struct TLinkOptions {
  std::string entry;  // the entry symbol; "" for the one external function the object defines
  std::uint32_t imageBase = kDefaultImageBase;
  std::optional<std::uint16_t> subsystem;  // none: console, unless the entry symbol is a WinMain
  // Looked in first for an imported name, before the default libraries.
  std::vector<std::string> libraries;
};

// The object's external functions, where a program may start.
std::vector<std::string> EntryCandidates(const TCOFFView& object);

// «Разместить секции объекта»: replaces every section and the headers by
// the object's sections laid out, with the headers that follow. The names
// of the sections a linker drops.
std::vector<std::string> LayOutSections(TPE& image, const TCOFFView& object, const TLinkOptions& options);

// «Составить таблицу импорта»: an import section (and one of jmp stubs for
// direct calls, when there are any) after the image's other sections,
// replacing the ones an earlier run made; the Import and IAT directory
// entries. How many functions are imported.
std::size_t ComposeImports(TPE& image, const TCOFFView& object, TLibraries& libraries, const TLinkOptions& options);

// Each name the object imports and the libraries that export it: first
// the one ComposeImports takes with these options (when a chosen or
// default library exports it), then the others of the chosen and default
// libraries and of those that export many of the same names (kernelbase,
// ntdll, ucrtbase). Where a name has several, the person may name another
// library among the options.
struct TImportExporters {
  std::string function;
  std::vector<std::string> libraries;  // none: no library exports it
};
std::vector<TImportExporters> ImportExporters(const TCOFFView& object, TLibraries& libraries, const TLinkOptions& options);

// «Применить поправки»: every relocated field of the object's sections
// found in the image. How many fields changed.
std::size_t ApplyRelocations(TPE& image, const TCOFFView& object);

// The quick fix of a load check line: the relocated field the line says
// holds a value no linker writes, with the value expected; none for any
// other line.
std::optional<TExpectedField> WrongFieldOfLine(const TPE& image, const TCOFFView& object, const std::string& line);
// The expected value written into its field.
void WriteExpectedValue(TPE& image, const TExpectedField& field);
// The quick fix of an import line (ExpectedImportBytes): its bytes written.
void WriteExpectedBytes(TPE& image, const TExpectedBytes& expected);

// «Скомпоновать всё»: the three in turn.
struct TLinkReport {
  std::vector<std::string> dropped;
  std::size_t imports = 0;
  std::size_t fieldsChanged = 0;
};
TLinkReport LinkObject(TPE& image, const TCOFFView& object, TLibraries& libraries, const TLinkOptions& options);

// What each step would overwrite of the person's own work: a line for
// each section (layout), for each import section or directory entry
// (imports), for each relocated field that holds neither the object's
// bytes nor the linker's value (relocations). None for an empty image.
std::vector<std::string> LayoutOverwrites(const TPE& image);
std::vector<std::string> ImportOverwrites(const TPE& image);
std::vector<std::string> RelocationOverwrites(const TPE& image, const TCOFFView& object);

// The one place the linker writes section bytes: bytes at offset of
// section index, which holds them.
void PutSectionBytes(TPE& image, int index, std::uint64_t offset, std::span<const std::uint8_t> bytes);

}  // namespace tessel
