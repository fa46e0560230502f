/*
 * Builds the node tree of a COFF object file on demand. A node is only a kind, an index and a sub
 * number, and ChildCount, Child, Parent and Row work out the tree's shape from these plus the file
 * header, section headers and symbol records, read through the view each time. Name, Value and
 * Description turn a node into the text of its row by dispatching on kind to helpers that read one
 * header, relocation or symbol field. The constructor walks the symbol table once to list the
 * records that begin a symbol, skipping auxiliary records, so symbol rows map to record numbers
 * and back by binary search. The only state kept is the copied file header and that list.
 */
#include "COFFStructure.h"

#include <algorithm>
#include <cstddef>

#include "RelocationPatches.h"
#include "model/image/PEImage.h"
#include "model/text/Cp1251.h"
#include "tables/SHints.h"

namespace tessel {

namespace {

// Longer names in the string table are not taken for section names.
constexpr std::uint64_t kLongestSectionName = 256;

using Kind = TCOFFNode::Kind;

// kAuxGroup is the row of a symbol's AUX group, right after its six field rows 0..5, so it equals
// kSymbolFields.
constexpr int kFileHeaderFields = 7, kSectionFields = 10, kSymbolFields = 6, kAuxGroup = 6;
// Row of Characteristics among a section header's ten fields; it is the only field row with
// children, one per set flag.
constexpr std::uint32_t kCharacteristicsField = 9;
// Storage classes that decide which layout AuxChildCount, AuxName and AuxValue give a symbol's
// auxiliary records.
constexpr std::uint8_t kClassExternal = 2, kClassStatic = 3, kClassFile = 103;

// Indexed by field number in the order FileHeaderValue's switch reads the fields.
const std::string_view kFileHeaderNames[kFileHeaderFields] = {
    rsMachine, rsNumberOfSections, rsTimeDateStamp, rsPointerToSymbolTable, rsNumberOfSymbols, rsSizeOfOptionalHeader,
    rsFileCharacteristics};
// Order matches SectionFieldValue: 0 is the name, 7 and 8 the counts shown in decimal, 9
// Characteristics.
const std::string_view kSectionFieldNames[kSectionFields] = {
    rsSectionName,          rsPhysicalAddress,      rsVirtualAddress,      rsSizeOfRawData,       rsPointerToRawData,
    rsPointerToRelocations, rsPointerToLineNumbers, rsNumberOfRelocations, rsNumberOfLineNumbers, rsSectionCharacteristics};
// Indexed by sub % 3 of a RelocationField node, so each relocation has address, symbol index and
// type rows.
const std::string_view kRelocationFieldNames[3] = {rsAddress, rsSymIndex, rsType};
const std::string_view kSymbolFieldNames[kSymbolFields] = {rsSymbolName,   rsValue,        rsSectionNumber,
                                                           rsType,         rsStorageClass, rsNumberOfAuxSymbols};
// Row names of the AUX group for function and static symbols; AuxValue reads the matching value
// for each child.
const char* const kFunctionAuxNames[] = {"Tag", "Size", "Line #", "Next fun"};
const char* const kStaticAuxNames[] = {"Section", "Len", "Relocs", "LineNums"};

std::string Label(std::string_view text) { return std::string(NamePart(text)); }
std::string Decimal(std::uint64_t value) { return std::to_string(value); }

// File bytes as text, one character each, a zero byte shown as a blank.
std::string BytesAsText(std::span<const std::uint8_t> bytes) {
  // Each byte becomes one char before conversion, so an 8-byte name field gives 8 characters, and
  // zeros become blanks instead of ending the string early.
  std::string single(bytes.begin(), bytes.end());
  std::replace(single.begin(), single.end(), '\0', ' ');
  return Cp1251ToUtf8(single);
}

// Reads a little-endian 32- or 16-bit value starting at byte at of the span, through RecordFrom.
std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) { return RecordFrom<le32>(bytes.subspan(at)); }
std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) { return RecordFrom<le16>(bytes.subspan(at)); }

// Only these four machine codes get a name; any other shows its raw value in four hex digits.
std::string MachineText(std::uint16_t machine) {
  switch (machine) {
    case 0x014C: return "IA-32 (014Ch)";
    case 0x0162: return "R3000 (0162h)";
    case 0x0166: return "R4000 (0166h)";
    case 0x0184: return "Alpha (0184h)";
    default: return "Unknown " + HexText(machine, 4) + "h";
  }
}

// External storage class with bits 4..7 of Type equal to 2; such symbols get the four function aux
// rows, while other external symbols get no aux rows.
bool IsFunction(const IMAGE_SYMBOL& s) { return s.StorageClass == kClassExternal && (s.Type & 0x00F0) == 0x0020; }

}  // namespace

std::string SymbolName(const TCOFFView& file, const IMAGE_SYMBOL& symbol) {
  const std::span<const std::uint8_t> field(symbol.Name);
  // Non-zero first four bytes mean the name is inline; otherwise bytes 4..7 are an offset into the
  // string table.
  if (Le32(field, 0) != 0) return BytesAsText(field);
  // Asks for everything from that offset to the file's end; an empty result means the offset lies
  // outside the file.
  const auto text = file.Bytes(file.StringTableOffset() + Le32(field, 4), UINT64_MAX);
  if (text.empty()) return kBeyondFile;
  const auto end = std::find(text.begin(), text.end(), 0);
  const std::string name = Cp1251ToUtf8(std::span(text.begin(), end));
  return end == text.end() ? name + " " + kBeyondFile : name;  // no terminating zero before the file ends
}

std::string ObjectSectionName(const TCOFFView& file, const IMAGE_SECTION_HEADER& header) {
  const std::string name = SectionNameShown(header.Name);
  // Seven digits fill the field; more could not have been written there.
  constexpr std::size_t kLongestOffset = 7;
  // Only '/' followed by one to seven digits is taken as a string-table offset, so stoull always
  // gets 1..7 digits. '/4' reads from string-table offset 4; '.text' or '/x' comes back unchanged.
  if (name.size() < 2 || name.size() > kLongestOffset + 1 || name[0] != '/' ||
      !std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return name;
  // At most kLongestSectionName bytes are read; an offset outside the file, or no zero byte within
  // them, falls back to the '/' form.
  const auto text = file.Bytes(file.StringTableOffset() + std::stoull(name.substr(1)), kLongestSectionName);
  const auto end = std::find(text.begin(), text.end(), 0);
  if (text.empty() || end == text.end()) return name;
  return Cp1251ToUtf8(std::span(text.begin(), end));
}

TCOFFStructure::TCOFFStructure(const TCOFFView& file, std::string fileName)
    : file_(file), fileName_(std::move(fileName)), header_(file.FileHeader()) {
  // The walk ends at the first record outside the file, so its length is
  // bounded by the file's size, whatever NumberOfSymbols claims.
  const std::uint64_t inFile = file_.Bytes(file_.SymbolTableOffset(), UINT64_MAX).size() / sizeof(IMAGE_SYMBOL);
  // The cap stops a huge NumberOfSymbols from reserving memory the file can't fill; the +1 is for
  // the unreadable record that ends the walk.
  symbols_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(header_.NumberOfSymbols, inFile + 1)));
  // k steps over each symbol's aux records, so symbols_ holds ascending record numbers that begin
  // a symbol. The index is pushed before the read, so the first unreadable record still gets a
  // row, which Value shows as beyond the file, and then the walk stops. Example: 5 records, record
  // 0 with one aux record, then 2, 3 and 4 with none, gives {0, 2, 3, 4}.
  for (std::uint64_t k = 0; k < header_.NumberOfSymbols;) {
    symbols_.push_back(static_cast<std::uint32_t>(k));
    const auto symbol = file_.GetSymbol(static_cast<std::uint32_t>(k));
    if (!symbol) break;
    k += 1 + symbol->NumberOfAuxSymbols;
  }
}

// Zero-based index; callers take an empty result as a header outside the file.
std::optional<IMAGE_SECTION_HEADER> TCOFFStructure::Section(std::uint32_t index) const {
  return file_.GetSectionHeader(static_cast<int>(index));
}

std::optional<IMAGE_SYMBOL> TCOFFStructure::Symbol(std::uint32_t record) const { return file_.GetSymbol(record); }

std::vector<std::string_view> TCOFFStructure::FlagNames(std::uint32_t section) const {
  const auto header = Section(section);
  // No header means no flags, so its Characteristics row then has no children.
  return header ? SectionFlagNames(header->Characteristics) : std::vector<std::string_view>();
}

// A file symbol gets one row per aux record, each shown as text. Function and static symbols get
// four rows, all read from their first aux record. Other classes show the AUX row without
// children.
int TCOFFStructure::AuxChildCount(std::uint32_t record) const {
  const auto symbol = Symbol(record);
  if (!symbol || symbol->NumberOfAuxSymbols == 0) return 0;
  if (symbol->StorageClass == kClassFile) return symbol->NumberOfAuxSymbols;
  if (IsFunction(*symbol) || symbol->StorageClass == kClassStatic) return 4;
  return 0;
}

// SectionHeaders and Sections both list one row per declared section; a header outside the file
// gets no field rows and a section without relocations no Relocations row.
int TCOFFStructure::ChildCount(const TCOFFNode& node) const {
  switch (node.kind) {
    case Kind::Root: return 4;
    case Kind::FileHeader: return kFileHeaderFields;
    case Kind::SectionHeaders:
    case Kind::Sections: return static_cast<int>(SectionCount());
    case Kind::SectionHeader: return Section(node.index) ? kSectionFields : 0;
    case Kind::SectionHeaderField:
      return node.sub == kCharacteristicsField ? static_cast<int>(FlagNames(node.index).size()) : 0;
    case Kind::Section: {
      const auto header = Section(node.index);
      return header && header->NumberOfRelocations != 0 ? 1 : 0;
    }
    // Reached only through a Section node whose header was read, since the Section case gives a
    // Relocations child only then; three rows per relocation.
    case Kind::Relocations: return 3 * Section(node.index)->NumberOfRelocations;
    // One row per symbol start, not per record, so aux records get no rows here.
    case Kind::SymbolTable: return static_cast<int>(symbols_.size());
    case Kind::Symbol: {
      const auto symbol = Symbol(node.index);
      // Six field rows, plus the AUX group row when the symbol has aux records.
      return symbol ? kSymbolFields + (symbol->NumberOfAuxSymbols != 0 ? 1 : 0) : 0;
    }
    case Kind::SymbolField: return node.sub == kAuxGroup ? AuxChildCount(node.index) : 0;
    default: return 0;
  }
}

// Inverse of Parent and Row. Field-like children keep the parent's index and put the row in sub;
// header, section and file-header-field rows put it in index.
TCOFFNode TCOFFStructure::Child(const TCOFFNode& node, int row) const {
  const auto r = static_cast<std::uint32_t>(row);
  switch (node.kind) {
    case Kind::Root: {
      constexpr Kind groups[] = {Kind::FileHeader, Kind::SectionHeaders, Kind::Sections, Kind::SymbolTable};
      return {groups[r], 0, 0};
    }
    case Kind::FileHeader: return {Kind::FileHeaderField, r, 0};
    case Kind::SectionHeaders: return {Kind::SectionHeader, r, 0};
    case Kind::SectionHeader: return {Kind::SectionHeaderField, node.index, r};
    case Kind::SectionHeaderField: return {Kind::SectionFlag, node.index, r};
    case Kind::Sections: return {Kind::Section, r, 0};
    case Kind::Section: return {Kind::Relocations, node.index, 0};
    case Kind::Relocations: return {Kind::RelocationField, node.index, r};
    // The row becomes a record number: with symbols_ {0, 2, 3}, row 1 is record 2.
    case Kind::SymbolTable: return {Kind::Symbol, symbols_[r], 0};
    case Kind::Symbol: return {Kind::SymbolField, node.index, r};
    case Kind::SymbolField: return {Kind::AuxField, node.index, r};
    default: return node;
  }
}

// Rebuilt from the node alone: an AuxField's parent is the AUX row (sub kAuxGroup) and a
// SectionFlag's is the Characteristics row.
TCOFFNode TCOFFStructure::Parent(const TCOFFNode& node) const {
  switch (node.kind) {
    case Kind::FileHeaderField: return {Kind::FileHeader, 0, 0};
    case Kind::SectionHeader: return {Kind::SectionHeaders, 0, 0};
    case Kind::SectionHeaderField: return {Kind::SectionHeader, node.index, 0};
    case Kind::SectionFlag: return {Kind::SectionHeaderField, node.index, kCharacteristicsField};
    case Kind::Section: return {Kind::Sections, 0, 0};
    case Kind::Relocations: return {Kind::Section, node.index, 0};
    case Kind::RelocationField: return {Kind::Relocations, node.index, 0};
    case Kind::Symbol: return {Kind::SymbolTable, 0, 0};
    case Kind::SymbolField: return {Kind::Symbol, node.index, 0};
    case Kind::AuxField: return {Kind::SymbolField, node.index, kAuxGroup};
    // The four groups are children of the root; the root itself also maps to the root.
    default: return Root();
  }
}

// The four groups sit at fixed rows 0..3, header and section nodes at their index, field nodes at
// their sub.
int TCOFFStructure::Row(const TCOFFNode& node) const {
  switch (node.kind) {
    case Kind::Root: return 0;
    case Kind::FileHeader: return 0;
    case Kind::SectionHeaders: return 1;
    case Kind::Sections: return 2;
    case Kind::SymbolTable: return 3;
    case Kind::FileHeaderField:
    case Kind::SectionHeader:
    case Kind::Section: return static_cast<int>(node.index);
    case Kind::Relocations: return 0;
    case Kind::Symbol:
      // symbols_ is ascending, so binary search maps a record back to its row: record 3 in {0, 2,
      // 3} is row 2.
      return static_cast<int>(std::lower_bound(symbols_.begin(), symbols_.end(), node.index) - symbols_.begin());
    default: return static_cast<int>(node.sub);
  }
}

std::string TCOFFStructure::SectionNodeName(std::uint32_t section) const {
  // Sections are numbered from 1 in what is shown, while index stays zero-based.
  const std::string n = Decimal(section + 1);
  const auto header = Section(section);
  const std::string name = header ? ObjectSectionName(file_, *header) : std::string();
  // Both forms, number with name and 'n-я секция', go to NamePart joined by '|', as Label does for
  // resource strings.
  return std::string(NamePart(n + "   " + name + "|" + n + "-я секция"));
}

std::string TCOFFStructure::Name(const TCOFFNode& node) const {
  switch (node.kind) {
    case Kind::Root: return fileName_;
    case Kind::FileHeader: return Label(rsFileHeader);
    case Kind::FileHeaderField: return Label(kFileHeaderNames[node.index]);
    case Kind::SectionHeaders: return Label(rsSectionHeaders);
    case Kind::SectionHeader:
    case Kind::Section: return SectionNodeName(node.index);
    case Kind::SectionHeaderField: return Label(kSectionFieldNames[node.sub]);
    // sub is the position among the set flags, not a bit number.
    case Kind::SectionFlag: return std::string(FlagNames(node.index)[node.sub]);
    case Kind::Sections: return Label(rsSections);
    case Kind::Relocations: return Label(rsRelocation);
    case Kind::RelocationField: return Label(kRelocationFieldNames[node.sub % 3]);
    case Kind::SymbolTable: return Label(rsSymbolTable);
    // A symbol is named by its record number in four hex digits.
    case Kind::Symbol: return HexText(node.index, 4);
    case Kind::SymbolField: return node.sub == kAuxGroup ? "AUX" : Label(kSymbolFieldNames[node.sub]);
    case Kind::AuxField: return AuxName(node.index, node.sub);
  }
  return {};
}

std::string TCOFFStructure::Value(const TCOFFNode& node) const {
  switch (node.kind) {
    case Kind::FileHeaderField: return FileHeaderValue(node.index);
    case Kind::SectionHeader:
    // Header, section and symbol rows are blank unless the record is unreadable, when they show
    // kBeyondFile; the root and group rows have no value.
    case Kind::Section: return Section(node.index) ? std::string() : kBeyondFile;
    case Kind::SectionHeaderField: return SectionFieldValue(node.index, node.sub);
    case Kind::RelocationField: return RelocationValue(node.index, node.sub);
    case Kind::Symbol: return Symbol(node.index) ? std::string() : kBeyondFile;
    case Kind::SymbolField: return SymbolFieldValue(node.index, node.sub);
    case Kind::AuxField: return AuxValue(node.index, node.sub);
    default: return {};
  }
}

std::string TCOFFStructure::Description(const TCOFFNode& node) const {
  switch (node.kind) {
    // sub / 3 is the relocation number, so its three field rows share one description.
    case Kind::RelocationField: return RelocationDescription(node.index, node.sub / 3);
    case Kind::Symbol:
    case Kind::SymbolField:
    // Every row under a symbol, down to its aux values, shares the symbol's description.
    case Kind::AuxField: return SymbolDescription(node.index);
    default: return {};
  }
}

std::string TCOFFStructure::RelocationDescription(std::uint32_t section, std::uint32_t relocation) const {
  const auto record = file_.RelocationBytes(*Section(section), relocation);
  // A record cut short by the file's end gives no description; otherwise its fields are read at
  // their struct offsets and passed to DescribeRelocation.
  if (record.size() < sizeof(IMAGE_RELOCATION)) return {};
  return DescribeRelocation(file_, Le32(record, offsetof(IMAGE_RELOCATION, VirtualAddress)),
                            Le32(record, offsetof(IMAGE_RELOCATION, SymbolTableIndex)),
                            Le16(record, offsetof(IMAGE_RELOCATION, Type)));
}

// "Символ _main: секция 1 (.text), смещение 00000010": where the symbol
// is, or what kind of symbol it is when it lies in no section.
std::string TCOFFStructure::SymbolDescription(std::uint32_t record) const {
  const auto symbol = Symbol(record);
  if (!symbol) return {};
  // The 8-byte inline name shows zeros as blanks, so it is trimmed on the right.
  const std::string name = "Символ " + TrimmedRight(SymbolName(file_, *symbol)) + ": ";
  switch (symbol->SectionNumber) {
    case -2: return name + "отладочный";
    case -1: return name + "абсолютный, значение " + HexText(symbol->Value, 8);
    case 0:
      // Section 0 with a non-zero Value is a common symbol whose Value is its size; with zero it
      // is defined outside this file.
      return name + (symbol->Value != 0 ? "общий (COMMON), размер " + HexText(symbol->Value, 8)
                                        : std::string("внешний, определён вне этого файла"));
    default: break;
  }
  const int number = symbol->SectionNumber;
  // Section numbers count from 1, so number - 1 is the header index; negative numbers other than
  // -1 and -2 get no header and are shown bare.
  const auto header = number > 0 ? Section(static_cast<std::uint32_t>(number - 1)) : std::nullopt;
  const std::string section =
      std::to_string(number) + (header ? " (" + ObjectSectionName(file_, *header) + ")" : std::string());
  return name + "секция " + section + ", смещение " + HexText(symbol->Value, 8);
}

std::string TCOFFStructure::FileHeaderValue(std::uint32_t field) const {
  const IMAGE_FILE_HEADER& h = header_;
  switch (field) {
    // Field numbers follow kFileHeaderNames; field 6, Characteristics, falls to the default.
    case 0: return MachineText(h.Machine);
    case 1: return Decimal(h.NumberOfSections);
    case 2: return HexText(h.TimeDateStamp, 8) + "h";
    case 3: return HexText(h.PointerToSymbolTable, 8) + "h";
    case 4: return Decimal(h.NumberOfSymbols);
    case 5: return HexText(h.SizeOfOptionalHeader, 8) + "h";
    default: return HexText(h.Characteristics, 4) + "h";
  }
}

std::string TCOFFStructure::SectionFieldValue(std::uint32_t section, std::uint32_t field) const {
  const IMAGE_SECTION_HEADER h = *Section(section);  // field nodes exist only for headers inside the file
  // Slot 0 stands for the name, which case 0 shows as text, so fields 1..6 index the array
  // directly; field 1, labelled as the physical address, shows VirtualSize.
  const std::uint32_t hexFields[] = {0,  h.VirtualSize,          h.VirtualAddress,       h.SizeOfRawData,
                                     h.PointerToRawData, h.PointerToRelocations, h.PointerToLinenumbers};
  switch (field) {
    case 0: return BytesAsText(h.Name);
    case 7: return Decimal(h.NumberOfRelocations);
    case 8: return Decimal(h.NumberOfLinenumbers);
    case kCharacteristicsField: return HexText(h.Characteristics, 4) + "h";
    default: return HexText(hexFields[field], 4) + "h";
  }
}

std::string TCOFFStructure::RelocationValue(std::uint32_t section, std::uint32_t sub) const {
  // sub packs relocation and field: sub 7 is relocation 2, field 1, the symbol index.
  const auto record = file_.RelocationBytes(*Section(section), sub / 3);
  if (record.size() < sizeof(IMAGE_RELOCATION)) return kBeyondFile;
  // Only the field shown is read: a listing asks for the three one at a time,
  // and copying the packed record whole each time cost it a quarter of its time.
  switch (sub % 3) {
    case 0: return HexText(Le32(record, offsetof(IMAGE_RELOCATION, VirtualAddress)), 8);
    case 1: return HexText(Le32(record, offsetof(IMAGE_RELOCATION, SymbolTableIndex)), 8);
    // A type RelocTypeName doesn't know shows as empty.
    default: return std::string(RelocTypeName(Le16(record, offsetof(IMAGE_RELOCATION, Type))).value_or(""));
  }
}

std::string TCOFFStructure::SymbolFieldValue(std::uint32_t record, std::uint32_t field) const {
  const IMAGE_SYMBOL s = *Symbol(record);  // field nodes exist only for records inside the file
  switch (field) {
    // Field numbers follow kSymbolFieldNames.
    case 0: return SymbolName(file_, s);
    case 1: return HexText(s.Value, 8);
    case 2:
      switch (s.SectionNumber) {
        case -2: return "SYM_DEBUG";
        case -1: return "SYM_ABSOLUTE";
        case 0: return "SYM_UNDEFINED";
        default: return SignedHexText(s.SectionNumber, 2);
      }
    case 3: return HexText(s.Type, 4);
    case 4: {
      const auto name = StorageClassName(s.StorageClass);
      return name ? std::string(*name) : HexText(s.StorageClass, 2);
    }
    case 5: {
      // Widened to 64 bits so the sum can't wrap: record 9 with 2 aux records in a 10-record table
      // ends at 12 > 10 and is flagged.
      const bool pastTable = std::uint64_t{record} + 1 + s.NumberOfAuxSymbols > header_.NumberOfSymbols;
      return HexText(s.NumberOfAuxSymbols, 2) + (pastTable ? std::string(" ") + kBeyondSymbolTable : "");
    }
    default: return {};
  }
}

std::string TCOFFStructure::AuxName(std::uint32_t record, std::uint32_t child) const {
  const IMAGE_SYMBOL s = *Symbol(record);
  // A file symbol's aux rows are numbered 1AUX, 2AUX and on; other symbols have four children, so
  // child is 0..3.
  if (s.StorageClass == kClassFile) return Decimal(child + 1) + "AUX";
  return IsFunction(s) ? kFunctionAuxNames[child] : kStaticAuxNames[child];
}

std::string TCOFFStructure::AuxValue(std::uint32_t record, std::uint32_t child) const {
  const IMAGE_SYMBOL s = *Symbol(record);
  // A file symbol's child k reads record + 1 + k; function and static symbols always read their
  // first aux record.
  const std::uint32_t auxRecord = record + 1 + (s.StorageClass == kClassFile ? child : 0);
  // The second test catches a record number that wrapped past 2^32 - 1 when adding.
  if (auxRecord >= header_.NumberOfSymbols || auxRecord <= record) return kBeyondSymbolTable;
  const auto aux = file_.GetSymbol(auxRecord);
  if (!aux) return kBeyondFile;
  const auto bytes = BytesOf(*aux);
  if (s.StorageClass == kClassFile) return BytesAsText(bytes);
  // Function aux rows are the four 32-bit words at offsets 0, 4, 8 and 12, in row order.
  if (IsFunction(s)) return HexText(Le32(bytes, 4 * child), 8);
  // Static aux: child 0 is the signed 16-bit value at offset 12, child 1 the 32-bit value at 0,
  // children 2 and 3 the 16-bit values at 4 and 6.
  switch (child) {
    case 0: return SignedHexText(static_cast<std::int16_t>(Le16(bytes, 12)), 2);
    case 1: return HexText(Le32(bytes, 0), 8);
    case 2: return HexText(Le16(bytes, 4), 2);
    default: return HexText(Le16(bytes, 6), 2);
  }
}

}  // namespace tessel
