// The COFF structure tree of an object file: file header, section headers
// with their flags, relocations, and symbols with their auxiliary records.
// Nodes are small ids; names, values and children are worked out when
// asked, so a file of hundreds of thousands of symbols costs no object per
// field. Every byte is read through the view's checked access: a record
// that reaches beyond the file shows kBeyondFile instead of its value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "COFF.h"
#include "model/text/HexText.h"

namespace tessel {

inline constexpr const char* kBeyondFile = "(за пределами файла)";
inline constexpr const char* kBeyondSymbolTable = "(за пределами таблицы символов)";

// A symbol's name: its 8 name bytes, a zero byte shown as a blank, or, when
// they begin with four zero bytes, its long name from the string table.
std::string SymbolName(const TCOFFView& file, const IMAGE_SYMBOL& symbol);

// The name of an object's section as shown, without padding: a name longer
// than eight bytes is "/" and the decimal offset of the name in the string
// table (gcc's ".text.unlikely", ".text$start"); a "/" name that leads
// nowhere in the string table is shown as it is.
std::string ObjectSectionName(const TCOFFView& file, const IMAGE_SECTION_HEADER& header);

struct TCOFFNode {
  enum class Kind : std::uint8_t {
    Root,
    FileHeader,
    FileHeaderField,     // index: field
    SectionHeaders,
    SectionHeader,       // index: section
    SectionHeaderField,  // index: section, sub: field
    SectionFlag,         // index: section, sub: the sub-th flag that is set
    Sections,
    Section,             // index: section
    Relocations,         // index: section
    RelocationField,     // index: section, sub: 3 * relocation + field
    SymbolTable,
    Symbol,              // index: record
    SymbolField,         // index: record, sub: field
    AuxField,            // index: record, sub: child of the AUX group
  };
  Kind kind = Kind::Root;
  std::uint32_t index = 0;
  std::uint32_t sub = 0;

  bool operator==(const TCOFFNode&) const = default;
  // The node in one number: kind, sub (below 2^24) and index.
  std::uint64_t Key() const {
    return std::uint64_t{static_cast<std::uint8_t>(kind)} << 56 | std::uint64_t{sub} << 32 | index;
  }
};

class TCOFFStructure {
 public:
  // The view must outlive the structure.
  TCOFFStructure(const TCOFFView& file, std::string fileName);

  static TCOFFNode Root() { return {}; }
  int ChildCount(const TCOFFNode& node) const;
  TCOFFNode Child(const TCOFFNode& node, int row) const;
  // The parent and the node's row in it; none for the root.
  TCOFFNode Parent(const TCOFFNode& node) const;
  int Row(const TCOFFNode& node) const;

  std::string Name(const TCOFFNode& node) const;
  std::string Value(const TCOFFNode& node) const;
  // What a row stands for beyond its name and value, for a screen reader:
  // a relocation's rows what it patches, a symbol's rows what it names;
  // empty for the other rows.
  std::string Description(const TCOFFNode& node) const;

 private:
  std::uint32_t SectionCount() const { return header_.NumberOfSections; }
  std::optional<IMAGE_SECTION_HEADER> Section(std::uint32_t index) const;
  std::optional<IMAGE_SYMBOL> Symbol(std::uint32_t record) const;
  // The names of the flags set in the section's Characteristics.
  std::vector<std::string_view> FlagNames(std::uint32_t section) const;
  int AuxChildCount(std::uint32_t record) const;
  std::string SectionNodeName(std::uint32_t section) const;
  std::string FileHeaderValue(std::uint32_t field) const;
  std::string SectionFieldValue(std::uint32_t section, std::uint32_t field) const;
  std::string RelocationValue(std::uint32_t section, std::uint32_t sub) const;
  std::string SymbolFieldValue(std::uint32_t record, std::uint32_t field) const;
  std::string AuxValue(std::uint32_t record, std::uint32_t child) const;
  std::string AuxName(std::uint32_t record, std::uint32_t child) const;
  std::string RelocationDescription(std::uint32_t section, std::uint32_t relocation) const;
  std::string SymbolDescription(std::uint32_t record) const;

  const TCOFFView& file_;
  std::string fileName_;
  IMAGE_FILE_HEADER header_;
  // Record indexes of the symbols that are not auxiliary records, in table
  // order; a record that lies beyond the file ends the list.
  std::vector<std::uint32_t> symbols_;
};

}  // namespace tessel
