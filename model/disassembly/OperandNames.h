// The names a disassembly gives its operands. In an object file a field
// that a relocation patches stands for the relocation's symbol; in the
// image an address is named by the import whose address table cell it is,
// by the section and offset it falls in, or marked as outside the image.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Disassembly.h"
#include "model/coff/RelocationPatches.h"

namespace tessel {

class TPE;

inline constexpr const char* kOutsideSections = "вне секций образа: обращение вызовет сбой";

class TRelocationNames : public TOperandNames {
 public:
  // The file must outlive the names.
  TRelocationNames(const TCOFFView& file, int section);

  // "__imp__ExitProcess@4", "_counter+8", "rva _gv": the symbol, the
  // field's value added to it where it is not zero, and the relocation's
  // kind where the field receives something else than an address. A
  // section's symbol gives way to the symbol defined at that place.
  std::optional<TFieldName> FieldName(std::uint64_t offset, int size, std::uint32_t value) const override;
  // The symbols of the section, its own symbol unlisted.
  std::vector<TLabel> Labels() const override;
  std::vector<TStrayPatch> PatchesIn(std::uint64_t begin, std::uint64_t end, const std::string& why) const override;
  std::string PatchHint(std::uint64_t offset, std::uint64_t size) const override;

 private:
  // The symbol's name and the addend, with a section's symbol replaced by the symbol at that place.
  std::string TargetWithAddend(std::uint32_t index, std::int32_t addend) const;

  const TCOFFView& file_;
  int section_;
  TRelocationPatches patches_;
  // The first symbol that is not a section's at each place: by section number and value.
  std::map<std::pair<int, std::uint32_t>, std::string> places_;
};

// Whether a symbol record is a section's own: static, at 0, with the
// section-definition record after it, and named as its section is.
bool IsSectionSymbol(const TCOFFView& file, const IMAGE_SYMBOL& symbol);

// The bytes of an object file's section to decode, and what of them the
// file lacks: nothing for an uninitialized section (its bytes are not in
// the file), those before the file's end for a section it cuts.
struct TSectionCode {
  std::span<const std::uint8_t> bytes;
  std::string missing;  // a sentence; empty when the section is whole
};
TSectionCode SectionCode(const TCOFFView& file, int section);

// The disassembly of an object file's section: its bytes in the file, its
// relocations and symbols, and a notice of the bytes the file lacks.
TDisassembly ObjectSectionDisassembly(const TCOFFView& file, int section);

// A part of an image's import table: a descriptor, a lookup table's entry,
// an address table's cell, and what it is for.
struct TImportTablePart {
  std::uint64_t size;
  std::string text;  // «Импорт kernel32.dll!ExitProcess: ячейка таблицы адресов»
};

class TImageNames : public TOperandNames {
 public:
  // Takes what it needs from the image as it is now: the image base, the
  // sections' places and names, the import table's parts. section: the one
  // whose offsets PatchHint is asked of; none for an image read by address only.
  explicit TImageNames(const TPE& image, std::optional<int> section = std::nullopt);

  // "kernel32.dll!ExitProcess", ".rdata+10h" or kOutsideSections.
  std::string AddressNote(std::uint64_t address, bool mustBeMapped) const override;
  // The parts of the import table among the bytes: «Импорт
  // kernel32.dll!ExitProcess: ячейка таблицы адресов», its lookup table's
  // entry, a library's descriptor.
  std::string PatchHint(std::uint64_t offset, std::uint64_t size) const override;

 private:
  struct TPlace {
    std::uint64_t begin, end;
    std::string name;
  };
  std::uint64_t imageBase_;
  std::optional<std::uint64_t> sectionRva_;
  std::vector<TPlace> sections_;
  std::map<std::uint64_t, std::string> imports_;  // by the RVA of their address table cell
  std::map<std::uint64_t, TImportTablePart> importParts_;  // by RVA
};

// An image section's names with the symbols and the relocations of the
// object it was made from: each object section found in it
// (TObjectPlacement) brings its symbols, at their places in the image
// section, and its relocations, described where they patch it.
class TPlacedSymbolNames : public TImageNames {
 public:
  TPlacedSymbolNames(const TPE& image, const TCOFFView& object, int section);

  // The symbols of the object's sections placed in the image section, each section's own unlisted.
  std::vector<TLabel> Labels() const override { return labels_; }
  // The object's relocations that patch the bytes, as the object's views
  // describe them, then the import table's parts.
  std::string PatchHint(std::uint64_t offset, std::uint64_t size) const override;

 private:
  // An object section's relocations where it lies in the image section.
  struct TPlacedPatches {
    std::uint64_t offset, size;
    TRelocationPatches patches;
  };
  std::vector<TLabel> labels_;
  std::vector<TPlacedPatches> placed_;
};

// The names of an image's section, by the object the image was made from when there is one.
std::shared_ptr<const TOperandNames> ImageSectionNames(const TPE& image, int section, const TCOFFView* object);

// The disassembly of an image's section at its VA, named by the image and,
// when there is one, by the object the image was made from.
TDisassembly ImageSectionDisassembly(const TPE& image, int section, const TCOFFView* object);

}  // namespace tessel
