// Read-only access to an x86 COFF object file.
//
// TCOFFView reads records and bytes of a file image in memory, every access
// clipped to the file by TFileBytes. TCOFF adds the file
// itself: kept open and locked shared against writers, and seen through a
// snapshot of its bytes as they were when it was opened.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/bytes/SectionBytes.h"
#include "model/files/FileSnapshot.h"
#include "model/files/Progress.h"
#include "model/files/Streams.h"
#include "model/format/FileBytes.h"
#include "model/format/PEFormat.h"

namespace tessel {

class TCOFFView : public TFileBytes {
 public:
  explicit TCOFFView(std::span<const std::uint8_t> file) : TFileBytes(file) {}

  // Machine 014Ch, no optional header, and the whole file header present.
  bool IsX86Object() const;

  // Valid only for a file that passed IsX86Object.
  IMAGE_FILE_HEADER FileHeader() const;
  std::uint64_t SectionTableOffset() const { return sizeof(IMAGE_FILE_HEADER); }
  std::uint64_t SymbolTableOffset() const { return FileHeader().PointerToSymbolTable; }
  // The string table lies right behind the symbol table.
  std::uint64_t StringTableOffset() const;

  // How many headers of the section table lie whole inside the file: the
  // sections whose headers can be read, from the first on.
  int SectionHeadersInFile() const;
  // None for an index outside the table or a record cut off by the file's end.
  std::optional<IMAGE_SECTION_HEADER> GetSectionHeader(int index) const;
  // The section's raw bytes as far as they lie inside the file.
  std::span<const std::uint8_t> GetSectionData(int index) const;
  std::optional<IMAGE_SYMBOL> GetSymbol(std::uint32_t index) const;
  // Relocation record n of a section; none when it is not wholly in the file.
  std::optional<IMAGE_RELOCATION> GetRelocation(const IMAGE_SECTION_HEADER& section, std::uint32_t n) const;
  // The bytes of that record, as far as they lie inside the file.
  std::span<const std::uint8_t> RelocationBytes(const IMAGE_SECTION_HEADER& section, std::uint32_t n) const;
};

// Another program may rewrite or truncate the object file while a project
// is open (the shared lock binds only programs that ask for it); the
// workbench goes on showing the file as it was opened and cannot be
// brought down by it.
class TCOFF : public TCOFFView {
 public:
  // Fails with "Ошибка при открытии файла P", "Ошибка при отображении
  // файла P" or "P не является COFF-файлом процессора x86"; on failure
  // nothing stays open.
  explicit TCOFF(const std::string& path, const TProgress& progress = {});

  // The object file's name without its folder.
  const std::string& FileName() const { return FileName_; }
  // Whether path names this object file: the file that was read, or
  // whatever file now stands at its path.
  bool IsFile(const std::string& path) const;
  // The files IsFile knows it by: the one read and the one now at its path.
  std::vector<TFileId> FileIds() const;
  // The section's bytes inside the file, as a piece over the snapshot that
  // keeps it (and the file) for as long as the piece lives.
  TSectionBytes SectionPieces(int index) const;

 private:
  class TOpened;
  explicit TCOFF(const std::string& path, std::shared_ptr<const TOpened> opened);

  std::string FileName_;
  std::string Path_;  // absolute
  std::shared_ptr<const TOpened> Opened_;
};

// The last component of a path: everything after its last '/', '\' or ':'.
std::string LastPathComponent(const std::string& path);

}  // namespace tessel
