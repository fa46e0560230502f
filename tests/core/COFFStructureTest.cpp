/*
 * Tests the COFF object viewer's three parts against llvm-readobj output, corpus files and
 * hand-built objects: the structure tree (TCOFFStructure), the map of bytes that relocations patch
 * (TRelocationPatches) and the hex dump of a section (TSectionDump). The tree's root has four
 * group rows: file header, section headers, sections with their relocations, and symbol table.
 * Helpers find nodes by name and parse the tree's text values back into numbers so they can be
 * compared with llvm-readobj's numbers. SyntheticObject builds small files byte by byte, so one
 * unusual layout can be tested at a time. Some tests also check that every row's description
 * matches the description of the relocation patch or symbol behind it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "model/PEProject.h"
#include "support/LlvmReadobj.h"
#include "support/TestSupport.h"
#include "tables/SHints.h"

using namespace tessel;
using namespace tessel::test;
using Kind = TCOFFNode::Kind;

namespace {

// The children of a node by name, for walking the tree like a reader of it.
TCOFFNode ChildNamed(const TCOFFStructure& tree, const TCOFFNode& node, const std::string& name) {
  for (int i = 0; i < tree.ChildCount(node); ++i)
    if (tree.Name(tree.Child(node, i)) == name) return tree.Child(node, i);
  // On a miss this records a non-fatal failure and returns the parent node itself, so later
  // lookups keep running on a real node instead of crashing.
  ADD_FAILURE() << "no child " << name << " under " << tree.Name(node);
  return node;
}

// Rows under the root, as the tests use them: 0 is FILE_HEADER, 1 the section headers, 2 the
// sections with their relocations, 3 SYMBOL_TABLE.
TCOFFNode Group(const TCOFFStructure& tree, int row) { return tree.Child(TCOFFStructure::Root(), row); }

std::string FieldValue(const TCOFFStructure& tree, const TCOFFNode& node, const std::string& name) {
  return tree.Value(ChildNamed(tree, node, name));
}

// Drops one trailing 'h' and parses the rest as hex, so "0000h" gives 0 and "60500020h" gives
// 0x60500020. std::stoull throws on empty or non-hex text, which fails the calling test.
std::uint64_t HexValue(std::string text) {
  if (!text.empty() && text.back() == 'h') text.pop_back();
  return std::stoull(text, nullptr, 16);
}

// If the text is all spaces, find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
// string is erased.
std::string TrimRight(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// CompareWithLlvm skips the relocation count and row checks for sections with this Characteristics
// bit set, because NumberOfRelocations does not hold the real count there.
constexpr std::uint32_t kRelocationOverflow = 0x01000000;  // the count lives in the first record

// Every relocation that llvm-readobj lists patches the bytes at its address
// and is described with its type and symbol.
void ComparePatchesWithLlvm(const TCOFFView& file, const Readobj& expected) {
  // The patch map is built per section index, matching llvm-readobj's section order.
  for (std::size_t i = 0; i < expected.sections.size(); ++i) {
    const TRelocationPatches patches(file, static_cast<int>(i));
    for (const auto& r : expected.sections[i].relocations) {
      // ABSOLUTE relocations patch no bytes, so no patch is expected at their address.
      if (r.type == "ABSOLUTE") continue;
      const TRelocationPatch* patch = patches.At(r.address);
      ASSERT_TRUE(patch) << i << " " << r.address;
      EXPECT_EQ(patch->address, r.address);
      // Descriptions are compared only for types the tool can name and for relocations where
      // llvm-readobj resolved a symbol (negative index means none).
      if (!RelocTypeName(patch->type) || r.symbol < 0) continue;
      EXPECT_EQ(patches.Describe(*patch), "Поправка " + r.type + " по адресу " +
                                              HexText(static_cast<std::uint32_t>(r.address), 8) + ": символ " +
                                              r.symbolName + " (индекс " +
                                              HexText(static_cast<std::uint32_t>(r.symbol), 4) + ")");
    }
  }
}

// Builds the tree for one corpus file and checks each section header, relocation row and primary
// symbol against llvm-readobj, field by field.
void CompareWithLlvm(const std::string& path) {
  SCOPED_TRACE(path);
  const TCOFF file(path);
  const TCOFFStructure tree(file, file.FileName());
  const Readobj expected = ReadWithLlvm(path);
  ComparePatchesWithLlvm(file, expected);

  const TCOFFNode headers = Group(tree, 1), sections = Group(tree, 2);
  ASSERT_EQ(tree.ChildCount(headers), static_cast<int>(expected.sections.size()));
  for (int i = 0; i < tree.ChildCount(headers); ++i) {
    const TCOFFNode node = tree.Child(headers, i);
    const auto& e = expected.sections[i].fields;
    // PhysicalAddress and VirtualSize share one header field in COFF, so the tree's
    // PhysicalAddress is compared with llvm-readobj's VirtualSize.
    EXPECT_EQ(HexValue(FieldValue(tree, node, "PhysicalAddress")), e.at("VirtualSize")) << i;
    EXPECT_EQ(HexValue(FieldValue(tree, node, "VirtualAddress")), e.at("VirtualAddress")) << i;
    EXPECT_EQ(HexValue(FieldValue(tree, node, "SizeOfRawData")), e.at("RawDataSize")) << i;
    EXPECT_EQ(HexValue(FieldValue(tree, node, "PointerToRawData")), e.at("PointerToRawData")) << i;
    EXPECT_EQ(HexValue(FieldValue(tree, node, "PointerToRelocations")), e.at("PointerToRelocations")) << i;
    EXPECT_EQ(HexValue(FieldValue(tree, node, "Characteristics")), e.at("Characteristics")) << i;
    // NumberOfRelocations is shown in decimal, unlike the hex fields above, so it is parsed with
    // base 10.
    const std::uint64_t count = std::stoull(FieldValue(tree, node, "NumberOfRelocations"));
    if ((e.at("Characteristics") & kRelocationOverflow) != 0) continue;
    EXPECT_EQ(count, e.at("RelocationCount")) << i;
    const TCOFFNode section = tree.Child(sections, i);
    // A section node has exactly one child, the RELOCATION group, when it has relocations, and
    // none otherwise.
    ASSERT_EQ(tree.ChildCount(section), count == 0 ? 0 : 1);
    if (count == 0) continue;
    const TCOFFNode relocations = tree.Child(section, 0);
    // Each relocation takes three consecutive rows: address at 3r, symbol index at 3r+1 and type
    // at 3r+2. For example, 3 relocations give 9 rows.
    ASSERT_EQ(tree.ChildCount(relocations), static_cast<int>(3 * count));
    for (std::size_t r = 0; r < count; ++r) {
      EXPECT_EQ(HexValue(tree.Value(tree.Child(relocations, 3 * r))), expected.sections[i].relocations.at(r).address);
      const std::int64_t symbol = expected.sections[i].relocations.at(r).symbol;
      if (symbol >= 0) {
        EXPECT_EQ(HexValue(tree.Value(tree.Child(relocations, 3 * r + 1))), std::uint64_t(symbol));
      }
    }
  }

  const TCOFFNode symbols = Group(tree, 3);
  // The symbol group lists only primary records, with auxiliary records nested under them, so its
  // row count equals llvm-readobj's symbol count.
  ASSERT_EQ(tree.ChildCount(symbols), static_cast<int>(expected.symbols.size()));
  for (int k = 0; k < tree.ChildCount(symbols); ++k) {
    const TCOFFNode node = tree.Child(symbols, k);
    const ReadobjSymbol& e = expected.symbols[k];
    // The Name field keeps its padding to eight characters, so it is trimmed before comparing.
    EXPECT_EQ(TrimRight(FieldValue(tree, node, "Name")), e.name) << k;
    EXPECT_EQ(HexValue(FieldValue(tree, node, "Value")), e.value) << k;
    EXPECT_EQ(HexValue(FieldValue(tree, node, "NumberOfAuxSmbols")), e.auxCount) << k;
    const std::string storage = FieldValue(tree, node, "StorageClass");
    const auto name = StorageClassName(static_cast<std::uint8_t>(e.storageClass));
    // Storage classes with a known name are shown by that name, and any other class as two hex
    // digits, e.g. "FF".
    EXPECT_EQ(storage, name ? std::string(*name) : HexText(static_cast<std::uint32_t>(e.storageClass), 2)) << k;
  }
}

// Every node, depth first, at most limit of them.
int WalkAll(const TCOFFStructure& tree, const TCOFFNode& node, int limit,
            const std::function<void(const TCOFFNode&)>& visit) {
  // Returns how many nodes it visited. The limit caps how far the walk goes, so a malformed file
  // that yields a huge tree still ends in bounded time.
  visit(node);
  int seen = 1;
  // Each child is given only what remains of the budget (limit - seen), and the loop stops once
  // the budget is spent.
  for (int i = 0; i < tree.ChildCount(node) && seen < limit; ++i)
    seen += WalkAll(tree, tree.Child(node, i), limit - seen, visit);
  return seen;
}

// A small object file laid out by hand: one section, the symbols the
// structure view treats specially, and a string table.
class SyntheticObject {
 public:
  // Writes an i386 file header claiming one section, followed by that section's header. Later
  // Append calls add bytes right after these, so pointers set by StartRelocations and StartSymbols
  // are simply the current size.
  SyntheticObject() {
    IMAGE_FILE_HEADER header{};
    header.Machine = IMAGE_FILE_MACHINE_I386;
    header.NumberOfSections = 1;
    Append(header);
    IMAGE_SECTION_HEADER section{};
    StrToSectionName(".text", section.Name);
    // Zeroes the name bytes after ".text", so the eight-byte Name field holds zeros past the text.
    // The tree still shows the field padded with spaces (".text   ").
    section.Name[5] = section.Name[6] = section.Name[7] = 0;
    // The tree splits this value into three flag children (CODE first, MEM_READ third), as the
    // trivial corpus file's .text shows.
    section.Characteristics = 0x60500020;
    // No raw data pointer is set, and the size is checked later as shown text ("12345h").
    section.SizeOfRawData = 0x12345;
    Append(section);
  }
  template <class Record>
  void Append(const Record& r) { AppendRecord(bytes, r); }
  // Every symbol built here has Value 0x1234, which the description checks rely on.
  IMAGE_SYMBOL Symbol(const char* name, std::int16_t section, std::uint16_t type, std::uint8_t storage,
                      std::uint8_t aux) {
    IMAGE_SYMBOL s{};
    // Copies at most eight characters with no terminator, so an eight-character name such as
    // "absolute" fills the field with no trailing zero.
    std::copy_n(name, std::min<std::size_t>(8, std::strlen(name)), s.Name.begin());
    s.Value = 0x1234;
    s.SectionNumber = section;
    s.Type = type;
    s.StorageClass = storage;
    s.NumberOfAuxSymbols = aux;
    return s;
  }
  // Sets the section's relocation table to start at the current end and hold count records.
  void StartRelocations(std::uint16_t count) {
    // Reads the section header back out of the buffer, changes it and writes it back in place. The
    // relocation records must be appended right after this call.
    IMAGE_SECTION_HEADER section = RecordFrom<IMAGE_SECTION_HEADER>(std::span(bytes).subspan(sizeof(IMAGE_FILE_HEADER)));
    section.PointerToRelocations = static_cast<std::uint32_t>(bytes.size());
    section.NumberOfRelocations = count;
    std::memcpy(bytes.data() + sizeof(IMAGE_FILE_HEADER), &section, sizeof section);
  }
  // Sets the header's symbol table to start at the current end and hold count records.
  void StartSymbols(std::uint32_t count) {
    // Same read, change and write-back for the file header. Symbols appended next form the table,
    // and the COFF string table must follow immediately after the count records.
    IMAGE_FILE_HEADER header = RecordFrom<IMAGE_FILE_HEADER>(bytes);
    header.PointerToSymbolTable = static_cast<std::uint32_t>(bytes.size());
    header.NumberOfSymbols = count;
    std::memcpy(bytes.data(), &header, sizeof header);
  }
  std::vector<std::uint8_t> bytes;
};

}  // namespace

TEST(COFFStructure, TreeAndRelocationPatchesAgreeWithLlvmReadobj) {
  const auto files = WellFormedObjects();
  // Guards against an empty or missing corpus, which would make the loop pass without testing
  // anything.
  ASSERT_GE(files.size(), 30u);
  for (const auto& path : files) CompareWithLlvm(path);
}

TEST(COFFStructure, ShapeNamesAndNumberFormats) {
  const TCOFF file(CorpusFile("trivial-object-test.coff-i386"));
  const TCOFFStructure tree(file, file.FileName());
  const TCOFFNode root = TCOFFStructure::Root();
  // The root is named after the file name passed to the TCOFFStructure constructor.
  EXPECT_EQ(tree.Name(root), "trivial-object-test.coff-i386");
  ASSERT_EQ(tree.ChildCount(root), 4);
  EXPECT_EQ(tree.Name(Group(tree, 0)), "FILE_HEADER");
  EXPECT_EQ(tree.Name(Group(tree, 3)), "SYMBOL_TABLE");
  // Machine is shown as a name with its hex code; other header fields are shown in hex with an 'h'
  // suffix, or in decimal for counts.
  EXPECT_EQ(FieldValue(tree, Group(tree, 0), "Machine"), "IA-32 (014Ch)");
  EXPECT_EQ(FieldValue(tree, Group(tree, 0), "SizeOfOptionalHeader"), "00000000h");
  EXPECT_EQ(FieldValue(tree, Group(tree, 0), "NumberOfSymbols"), "8");
  const TCOFFNode text = tree.Child(Group(tree, 1), 0);
  // Section nodes are named by their 1-based index, three spaces and the section name.
  EXPECT_EQ(tree.Name(text), "1   .text");
  EXPECT_EQ(tree.Name(tree.Child(Group(tree, 2), 1)), "2   .data");
  EXPECT_EQ(tree.ChildCount(tree.Child(Group(tree, 2), 1)), 0);  // no relocations
  EXPECT_EQ(FieldValue(tree, text, "VirtualAddress"), "0000h");
  const TCOFFNode flags = ChildNamed(tree, text, "Characteristics");
  EXPECT_EQ(tree.Value(flags), "60500020h");
  ASSERT_EQ(tree.ChildCount(flags), 3);
  EXPECT_EQ(tree.Name(tree.Child(flags, 0)), "CODE");
  EXPECT_EQ(tree.Name(tree.Child(flags, 2)), "MEM_READ");
  const TCOFFNode relocations = tree.Child(tree.Child(Group(tree, 2), 0), 0);
  EXPECT_EQ(tree.Name(relocations), "RELOCATION");
  // Three relocations in .text, three rows each.
  ASSERT_EQ(tree.ChildCount(relocations), 9);
  EXPECT_EQ(tree.Name(tree.Child(relocations, 3)), "Address");
  EXPECT_EQ(tree.Value(tree.Child(relocations, 5)), "REL32");
  // After the .text symbol at index 0 with one auxiliary record comes record 2.
  EXPECT_EQ(tree.Name(tree.Child(Group(tree, 3), 1)), "0002");
  // Each row of a relocation is described as the dump describes the bytes it patches.
  const TRelocationPatches patches(file, 0);
  for (int row = 0; row < tree.ChildCount(relocations); ++row) {
    // row - row % 3 is the address row of the triple that holds this row; for example, row 7 maps
    // to row 6.
    const TCOFFNode address = tree.Child(relocations, row - row % 3);
    const TRelocationPatch* patch = patches.At(HexValue(tree.Value(address)));
    ASSERT_TRUE(patch) << row;
    EXPECT_EQ(tree.Description(tree.Child(relocations, row)), patches.Describe(*patch)) << row;
  }
  // Group nodes such as RELOCATION and Characteristics have an empty description; only rows tied
  // to one relocation or symbol have one.
  EXPECT_EQ(tree.Description(relocations), "");
  EXPECT_EQ(tree.Description(flags), "");
  // Parents and rows lead back to where the children came from.
  for (const TCOFFNode& node : {tree.Child(relocations, 7), tree.Child(flags, 1), tree.Child(Group(tree, 3), 3)}) {
    // Parent() and Row() must undo Child(), for relocation rows, flag rows and symbol rows alike.
    EXPECT_EQ(tree.Child(tree.Parent(node), tree.Row(node)), node);
  }
}

TEST(COFFStructure, RelocationTypesWithoutAName) {
  const TCOFF file(CorpusFile("relocs.obj.coff-i386"));
  const TCOFFStructure tree(file, file.FileName());
  const TCOFFNode relocations = tree.Child(tree.Child(Group(tree, 2), 0), 0);
  std::vector<std::string> types;
  // Starts at 2 and steps by 3 to read only the type row of each relocation triple.
  for (int i = 2; i < tree.ChildCount(relocations); i += 3) types.push_back(tree.Value(tree.Child(relocations, i)));
  const std::vector<std::string> expected = {"ABSOLUTE", "DIR16", "REL16", "DIR32", "DIR32NB", "SEG12",
                                             "SECTION",  "SECREL", "",     "",      "REL32"};  // TOKEN, SECREL7
  // The two types the tool has no name for show an empty value in the tree.
  EXPECT_EQ(types, expected);
}

TEST(COFFStructure, SymbolsAuxiliaryRecordsAndLongNames) {
  SyntheticObject object;
  // Nine records: .file plus 2 aux (0-2), _func plus 1 aux (3-4), then neg, fn, the long name and
  // absolute (5-8).
  object.StartSymbols(9);
  object.Append(object.Symbol(".file", -2, 0, 103, 2));
  IMAGE_SYMBOL fileName1{}, fileName2{};
  std::copy_n("source_file_name_i", 18, BytesOf(fileName1).begin());
  // 18 bytes, the size of one symbol record: "s.c" followed by 15 zero bytes.
  std::copy_n("s.c\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 18, BytesOf(fileName2).begin());
  object.Append(fileName1);
  object.Append(fileName2);
  object.Append(object.Symbol("_func", 1, 0x20, 2, 1));  // record 3: a function
  IMAGE_SYMBOL functionAux{};
  // A function's aux record, written as four little-endian 32-bit values in the order Tag, Size,
  // Line # and Next fun.
  const le32 tag = 7, size = 0x40, line = 3, next = 0;
  std::memcpy(BytesOf(functionAux).data(), &tag, 4);
  std::memcpy(BytesOf(functionAux).data() + 4, &size, 4);
  std::memcpy(BytesOf(functionAux).data() + 8, &line, 4);
  std::memcpy(BytesOf(functionAux).data() + 12, &next, 4);
  object.Append(functionAux);
  object.Append(object.Symbol("neg", -3, 0, 0xFF, 0));  // record 5
  object.Append(object.Symbol("fn", 1, 0, 101, 0));     // record 6
  // A name whose first four bytes are zero takes the next four as an offset into the string table.
  IMAGE_SYMBOL longName = object.Symbol("", 0, 0, 2, 0);
  // Offset 4 is the first byte after the string table's four-byte size, where the long name
  // starts.
  const le32 offset = 4;
  std::memcpy(longName.Name.data() + 4, &offset, 4);
  object.Append(longName);                                      // record 7
  object.Append(object.Symbol("absolute", -1, 0, 6, 0));        // record 8: eight characters, no zero
  // The 4-byte size field plus 22 characters and their terminating zero (sizeof name is 23).
  const le32 stringTableSize = 4 + 23;
  object.Append(stringTableSize);
  const char name[] = "a_rather_long_symbol_1";
  object.bytes.insert(object.bytes.end(), name, name + sizeof name);

  const TCOFFView file(object.bytes);
  ASSERT_TRUE(file.IsX86Object());
  const TCOFFStructure tree(file, "synthetic.obj");
  const TCOFFNode symbols = Group(tree, 3);
  std::vector<std::string> names;
  for (int i = 0; i < tree.ChildCount(symbols); ++i) names.push_back(tree.Name(tree.Child(symbols, i)));
  EXPECT_EQ(names, (std::vector<std::string>{"0000", "0003", "0005", "0006", "0007", "0008"}));

  const TCOFFNode fileSymbol = tree.Child(symbols, 0);
  EXPECT_EQ(FieldValue(tree, fileSymbol, "SectionNumber"), "SYM_DEBUG");
  EXPECT_EQ(FieldValue(tree, fileSymbol, "StorageClass"), "FILE");
  const TCOFFNode fileAux = ChildNamed(tree, fileSymbol, "AUX");
  ASSERT_EQ(tree.ChildCount(fileAux), 2);
  EXPECT_EQ(tree.Name(tree.Child(fileAux, 0)), "1AUX");
  EXPECT_EQ(tree.Value(tree.Child(fileAux, 0)), "source_file_name_i");
  // Zero bytes in a file-name aux record are shown as spaces, so the 18-byte field keeps its
  // width.
  EXPECT_EQ(tree.Value(tree.Child(fileAux, 1)), "s.c" + std::string(15, ' '));

  const TCOFFNode function = tree.Child(symbols, 1);
  const TCOFFNode functionAuxNode = ChildNamed(tree, function, "AUX");
  EXPECT_EQ(FieldValue(tree, functionAuxNode, "Tag"), "00000007");
  EXPECT_EQ(FieldValue(tree, functionAuxNode, "Size"), "00000040");
  EXPECT_EQ(FieldValue(tree, functionAuxNode, "Line #"), "00000003");
  EXPECT_EQ(FieldValue(tree, functionAuxNode, "Next fun"), "00000000");
  // A positive section number is shown as two hex digits.
  EXPECT_EQ(FieldValue(tree, function, "SectionNumber"), "01");

  const TCOFFNode negative = tree.Child(symbols, 2);
  // Section -3 has no special name, so it is shown as its sign-extended 32-bit hex value.
  EXPECT_EQ(FieldValue(tree, negative, "SectionNumber"), "FFFFFFFD");
  EXPECT_EQ(FieldValue(tree, negative, "StorageClass"), "FF");
  // Six field rows and no AUX group, because its NumberOfAuxSymbols is 0.
  EXPECT_EQ(tree.ChildCount(negative), 6);  // no AUX group
  EXPECT_EQ(FieldValue(tree, tree.Child(symbols, 3), "StorageClass"), "FUNCTION");
  EXPECT_EQ(FieldValue(tree, tree.Child(symbols, 4), "Name"), "a_rather_long_symbol_1");
  // Because this undefined external has a nonzero Value, its description below calls it common,
  // with a size.
  EXPECT_EQ(FieldValue(tree, tree.Child(symbols, 4), "SectionNumber"), "SYM_UNDEFINED");
  EXPECT_EQ(FieldValue(tree, tree.Child(symbols, 5), "Name"), "absolute");
  EXPECT_EQ(FieldValue(tree, tree.Child(symbols, 5), "SectionNumber"), "SYM_ABSOLUTE");

  // A symbol's rows, its fields and auxiliary records too, tell what it names.
  const std::pair<int, const char*> described[] = {
      {0, "Символ .file: отладочный"},
      {1, "Символ _func: секция 1 (.text), смещение 00001234"},
      {2, "Символ neg: секция -3, смещение 00001234"},
      {4, "Символ a_rather_long_symbol_1: общий (COMMON), размер 00001234"},  // undefined, with a size
      {5, "Символ absolute: абсолютный, значение 00001234"},
  };
  for (const auto& [row, text] : described) {
    const TCOFFNode symbol = tree.Child(symbols, row);
    EXPECT_EQ(tree.Description(symbol), text);
    EXPECT_EQ(tree.Description(tree.Child(symbol, 0)), text);
  }
  EXPECT_EQ(tree.Description(tree.Child(functionAuxNode, 1)), "Символ _func: секция 1 (.text), смещение 00001234");
  EXPECT_EQ(tree.Description(symbols), "");

  const TCOFFNode section = tree.Child(Group(tree, 1), 0);
  EXPECT_EQ(tree.Name(section), "1   .text");
  EXPECT_EQ(FieldValue(tree, section, "SizeOfRawData"), "12345h");
  // The raw Name field shows the zero padding as spaces.
  EXPECT_EQ(FieldValue(tree, section, "Name"), ".text   ");
}

// A section's name as it is shown: "/" and a decimal offset lead to the
// string table, other names lose their padding, and a name that leads
// nowhere is shown as the header holds it; the raw Name field keeps it.
TEST(COFFStructure, SectionNamesFromTheStringTable) {
  struct Case {
    const char* field;
    const char* shown;
  };
  const Case cases[] = {
      {"/4", ".text.unlikely"},
      {"/04", ".text.unlikely"},
      {".text  ", ".text"},
      {"/19", "/19"},            // its text has no zero before the file ends
      {"/9999999", "/9999999"},  // past the end of the file
      {"/4x", "/4x"},
      {"/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    SyntheticObject object;
    // Clears the ".text" the constructor wrote, so each case's name stands alone in the eight
    // bytes.
    std::fill_n(object.bytes.begin() + sizeof(IMAGE_FILE_HEADER), 8, 0);
    std::copy_n(c.field, std::strlen(c.field), object.bytes.begin() + sizeof(IMAGE_FILE_HEADER));
    object.StartSymbols(0);
    // ".text.unlikely" plus its zero takes offsets 4 to 18, so "/19" points at "abc". That text is
    // written without its zero and ends the file, which is why "/19" cannot be resolved and is
    // shown as is.
    const char strings[] = ".text.unlikely\0abc";  // "abc" ends the file without its zero
    // The table size counts the four size bytes and the 18 string bytes, leaving out the literal's
    // final zero.
    object.Append(le32(4 + sizeof strings - 1));
    object.bytes.insert(object.bytes.end(), strings, strings + sizeof strings - 1);

    const TCOFFView file(object.bytes);
    EXPECT_EQ(ObjectSectionName(file, *file.GetSectionHeader(0)), c.shown);
    const TCOFFStructure tree(file, "names.obj");
    const TCOFFNode section = tree.Child(Group(tree, 1), 0);
    EXPECT_EQ(tree.Name(section), std::string("1   ") + c.shown);
    // The raw field keeps what the header holds, whether or not the name was resolved.
    EXPECT_EQ(TrimRight(FieldValue(tree, section, "Name")), TrimRight(c.field));
  }
}

TEST(COFFStructure, MalformedFilesShowMarkersAndStayInside) {
  struct Case {
    const char* file;
    Kind where;  // a node of this kind carries the marker
  };
  const Case cases[] = {
      {"malformed-symtab-past-eof.obj", Kind::Symbol},
      {"malformed-symcount-huge.obj", Kind::SymbolField},
      {"malformed-longname-past-strtab.obj", Kind::SymbolField},
      {"malformed-reloc-wrap.obj", Kind::RelocationField},
      {"malformed-sections-65535.obj", Kind::SectionHeader},
      {"malformed-truncated-section-table.obj", Kind::SectionHeader},
      {"malformed-aux-past-end.obj", Kind::SymbolField},
      {"malformed-unterminated-longname.obj", Kind::SymbolField},
      {"malformed-truncated-2048.obj", Kind::RelocationField},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const TCOFF file(CorpusFile(c.file));
    const TCOFFStructure tree(file, file.FileName());
    bool marked = false;
    // 300000 bounds the walk for files whose counts claim far more records than exist.
    const int seen = WalkAll(tree, TCOFFStructure::Root(), 300000, [&](const TCOFFNode& node) {
      const std::string value = tree.Value(node);
      // The marker must appear on a node of the expected kind, not just anywhere in the tree.
      if (node.kind == c.where && value.find("(за пределами ") != std::string::npos) marked = true;
    });
    EXPECT_TRUE(marked) << seen << " nodes seen";
  }
}

TEST(SectionDump, LinesOfFullPartialAndEmptySections) {
  const std::vector<std::uint8_t> bytes = {0x0A, 0x41, 0xC0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7E};
  // Only the first 16 bytes are given, with a declared size of 16, so the line is complete.
  const TSectionDump sixteen(std::span<const std::uint8_t>(bytes).first(16), 16, 0);
  ASSERT_EQ(sixteen.LineCount(), 1);
  // Layout: 8-digit offset, three spaces, sixteen "XX " cells starting at column 11, three spaces,
  // then one character per byte starting at column 62. 0x0A and zero bytes show as spaces, 0xC0
  // shows as its CP1251 letter.
  EXPECT_EQ(sixteen.Line(0), "00000000   0A 41 C0 20 00 00 00 00 00 00 00 00 00 00 00 00     AА             ");
  const TSectionDump seventeen(bytes, 17, 0);
  ASSERT_EQ(seventeen.LineCount(), 2);
  EXPECT_EQ(seventeen.Line(1), "00000010   7E " + std::string(15 * 3, ' ').replace(0, 45, [] {
              std::string cells;
              for (int i = 0; i < 15; ++i) cells += "?? ";
              return cells;
            }()) + "   ~" + std::string(15, '?'));
  const TSectionDump empty({}, 0, 300);
  ASSERT_EQ(empty.LineCount(), 1);
  EXPECT_EQ(empty.Line(0).substr(11, 48), [] {
    std::string cells;
    for (int i = 0; i < 16; ++i) cells += "?? ";
    return cells;
  }());
  EXPECT_EQ(empty.StartLabel(), "300  [0000012C]");
  EXPECT_EQ(empty.EndLabel(), "300  [0000012C]");
  EXPECT_EQ(empty.SizeLabel(), "0  [00000000]");
  // Counted in characters, the header's columns stand where the lines have them.
  const auto column = [](const std::string& utf8, const char* text) {
    const std::size_t at = utf8.find(text);
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so the result is a column in
    // characters, not bytes.
    return at - std::count_if(utf8.begin(), utf8.begin() + at, [](char c) { return (c & 0xC0) == 0x80; });
  };
  EXPECT_EQ(column(kDumpHeader, "00"), 11u);
  EXPECT_EQ(column(kDumpHeader, "0123456789ABCDEF"), 62u);
  EXPECT_EQ(sixteen.Line(0).find("0A"), 11u);
  // Appended to what the buffer holds; every byte's character as the code page has it.
  std::vector<std::uint8_t> high(16);
  // Sixteen bytes from 90h upward in steps of 7, all above ASCII, so the character column tests
  // the code page conversion.
  for (int i = 0; i < 16; ++i) high[i] = static_cast<std::uint8_t>(0x90 + 7 * i);  // 90h, 97h, ..., FBh
  std::string reused = "kept";
  // AppendLine adds to the end of the string it is given and leaves the existing "kept" in place.
  TSectionDump(high, 16, 0).AppendLine(0, reused);
  EXPECT_EQ(reused, "kept00000000   90 97 9E A5 AC B3 BA C1 C8 CF D6 DD E4 EB F2 F9    " + Cp1251ToUtf8(high));
}

TEST(SectionDump, LabelsAndLastLine) {
  const std::vector<std::uint8_t> bytes(100, 0x30);
  const TSectionDump dump(bytes, 100, 140);
  EXPECT_EQ(dump.StartLabel(), "140  [0000008C]");
  EXPECT_EQ(dump.EndLabel(), "240  [000000F0]");
  EXPECT_EQ(dump.SizeLabel(), "100  [00000064]");
  ASSERT_EQ(dump.LineCount(), 7);
  EXPECT_EQ(dump.Line(6).substr(0, 23), "00000060   30 30 30 30 ");
  EXPECT_EQ(dump.Line(6).substr(23, 3), "?? ");
  // A negative size gives no lines at all.
  EXPECT_EQ(TSectionDump({}, -16, 0).LineCount(), 0);
  // Declared bytes that the file does not hold are marked apart from those past the section.
  const TSectionDump cut(std::span<const std::uint8_t>(bytes).first(2), 4, 0);
  EXPECT_EQ(cut.Line(0).substr(11, 12), "30 30 -- -- ");
}

// A cursor stands on the bytes the header declares, of which the file may
// hold fewer; a point on a line is on the byte whose cell or character it
// is on, or the one before it.
TEST(SectionDump, BytesACursorStandsOn) {
  const std::vector<std::uint8_t> bytes(20, 0x30);
  // ByteCount is the declared size, and HeldBytes is clipped to both that size and the buffer.
  EXPECT_EQ(TSectionDump(bytes, 18, 0x200).ByteCount(), 18u);
  EXPECT_EQ(TSectionDump(bytes, 18, 0x200).HeldBytes(0, 40).size(), 18u);
  const TSectionDump cut(bytes, 40, 0x200);  // the file ends first
  EXPECT_EQ(cut.ByteCount(), 40u);
  // The buffer holds 20 bytes, so asking for bytes 4 to 40 yields 20 - 4 = 16.
  EXPECT_EQ(cut.HeldBytes(4, 40).size(), 16u);
  // The span points into the given buffer, not into a copy.
  EXPECT_EQ(cut.HeldBytes(4, 6).data(), bytes.data() + 4);
  EXPECT_EQ(cut.HeldBytes(4, 6).size(), 2u);
  EXPECT_TRUE(cut.HeldBytes(25, 30).empty());
  EXPECT_EQ(TSectionDump(bytes, -16, 0x200).ByteCount(), 0u);
  // A negative file start is reported as its unsigned 32-bit value.
  EXPECT_EQ(TSectionDump(bytes, 18, -0x200).FileStart(), 0xFFFFFE00u);
  // Cell i spans columns 11+3i to 13+3i, so columns 0 to 13 give byte 0 and 14 gives byte 1.
  // Columns past the last cell clamp to 15. The character area starts at column 62 (byte 0) and
  // also clamps at 15.
  const std::pair<int, int> columns[] = {{0, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 1}, {56, 15}, {58, 15},
                                         {61, 15}, {62, 0}, {77, 15}, {90, 15}};
  for (const auto& [column, byte] : columns) EXPECT_EQ(TSectionDump::ByteOfLineNear(column), byte) << column;
}

TEST(SectionDump, SignedLabels) {
  const TSectionDump before({}, 0x100, -256);
  // Labels print the value as signed decimal and its 32-bit pattern in hex, so start -256 plus
  // size 100h ends at 0.
  EXPECT_EQ(before.StartLabel(), "-256  [FFFFFF00]");
  EXPECT_EQ(before.EndLabel(), "0  [00000000]");
  EXPECT_EQ(before.SizeLabel(), "256  [00000100]");
  // A size of 80000000h is negative as int32: the end label is 16 - 2147483648, and no lines are
  // produced.
  const TSectionDump huge({}, std::int32_t(0x80000000u), 16);
  EXPECT_EQ(huge.SizeLabel(), "-2147483648  [80000000]");
  EXPECT_EQ(huge.EndLabel(), "-2147483632  [80000010]");
  EXPECT_EQ(huge.LineCount(), 0);
}

TEST(SectionDump, SectionWithoutRawDataShowsTheFileStart) {
  const TCOFF file(FixturePath("sections.obj"));
  const auto bss = SectionDumpOf(file, 2);
  ASSERT_TRUE(bss);
  EXPECT_TRUE(bss->ShowsFileStart());
  // With no raw data, the dump shows the file's own start; 4C 01 is the little-endian i386 Machine
  // value.
  EXPECT_EQ(bss->Line(0).substr(0, 17), "00000000   4C 01 ");  // the file header's Machine
  EXPECT_FALSE(SectionDumpOf(file, 0)->ShowsFileStart());
  EXPECT_FALSE(TSectionDump({}, 0, 0).ShowsFileStart());
}

TEST(SectionDump, PatchedBytesAndWhatPatchesThem) {
  // .data: 42, then a dd of an external at 4 and a dd of .data at 8.
  const TCOFF file(FixturePath("relocations.obj"));
  const TSectionDump data = *SectionDumpOf(file, 1);
  std::vector<int> expected;
  // Columns 23 to 33 cover the cells of bytes 4 to 7, including the spaces between them. Column 34
  // is left out, so the two dwords form separate bands.
  for (int column = 23; column <= 33; ++column) expected.push_back(column);  // bytes 4 to 7, one band
  for (int column = 35; column <= 45; ++column) expected.push_back(column);  // bytes 8 to 11, apart from it
  // In the character area, bytes 4 to 11 are contiguous: columns 62+4 to 62+11.
  for (int column = 66; column <= 73; ++column) expected.push_back(column);
  EXPECT_EQ(data.PatchedColumns(0), expected);
  EXPECT_EQ(data.PatchAt(0, 24), "Поправка DIR32 по адресу 00000004: символ _ExitProcess@4 (индекс 0007)");
  EXPECT_EQ(data.PatchAt(0, 73), "Поправка DIR32 по адресу 00000008: символ .data (индекс 0004)");
  // Columns outside every band have no patch.
  for (int column : {5, 20, 34, 46, 65, 74}) EXPECT_EQ(data.PatchAt(0, column), "") << column;
  EXPECT_EQ(data.LinePatchNames(0), "Поправка DIR32 по адресу 00000004: символ _ExitProcess@4 (индекс 0007); "
                                    "Поправка DIR32 по адресу 00000008: символ .data (индекс 0004)");
  EXPECT_EQ(data.LinePatchNames(1), "");  // past the section
  EXPECT_TRUE(TSectionDump({}, 16, 0).PatchedColumns(0).empty());
}

TEST(RelocationPatches, BytesPatchedByEachType) {
  // One relocation of each x86 type, 7 bytes apart: ABSOLUTE at 3 patches
  // nothing, DIR16 at 0Ah two bytes, ..., SECREL7 at 42h one, REL32 at 49h four.
  // The second file holds the same behind a count that overflowed into its first record.
  struct Patch {
    std::uint32_t offset;
    int length;
  };
  const Patch expected[] = {{0x0A, 2}, {0x11, 2}, {0x18, 4}, {0x1F, 4}, {0x26, 4},
                            {0x2D, 2}, {0x34, 4}, {0x3B, 4}, {0x42, 1}, {0x49, 4}};
  for (const char* name : {"relocs.obj.coff-i386", "many-relocs.obj-i386"}) {
    SCOPED_TRACE(name);
    const TCOFF file(CorpusFile(name));
    const TRelocationPatches patches(file, 0);
    // For every byte from 0 to 5Fh, a patch is returned exactly when some expected range covers
    // the byte, and it is the patch of that range.
    for (std::uint32_t byte = 0; byte < 0x60; ++byte) {
      const auto covering = std::find_if(std::begin(expected), std::end(expected), [byte](const Patch& p) {
        return byte >= p.offset && byte < p.offset + p.length;
      });
      const TRelocationPatch* patch = patches.At(byte);
      ASSERT_EQ(patch != nullptr, covering != std::end(expected)) << byte;
      if (patch) {
        EXPECT_EQ(patch->offset, covering->offset) << byte;
      }
    }
    for (std::uint32_t first = 0; first < 0x50; ++first) {  // a line's worth at each start
      std::array<const TRelocationPatch*, 16> line;
      // Cover fills one dump line's 16 slots in one call and must agree with 16 separate At calls.
      patches.Cover(first, line);
      for (std::uint32_t j = 0; j < 16; ++j) EXPECT_EQ(line[j], patches.At(first + j)) << first << "+" << j;
    }
  }
  const TCOFF file(CorpusFile("relocs.obj.coff-i386"));
  const TRelocationPatches patches(file, 0);
  // A type with no name is described by its number in four hex digits.
  EXPECT_EQ(patches.Describe(*patches.At(0x3B)), "Поправка типа 000C по адресу 0000003B: символ foo (индекс 0002)");
}

TEST(RelocationPatches, SymbolsOutsideTheTableOrTheFile) {
  SyntheticObject object;
  object.StartRelocations(3);  // the third record would lie beyond the file's end
  // Record fields are address, symbol index and type: DIR32 at 10h patches 10h to 13h.
  object.Append(IMAGE_RELOCATION{0x10, 5, 0x0006});
  object.Append(IMAGE_RELOCATION{0x20, 0, 0x0002});
  // The symbol table starts at the file's end, so index 0 lies past the file, and index 5 is also
  // past the two-symbol table.
  object.StartSymbols(2);  // two symbols claimed at the file's end, none there
  const TCOFFView file(object.bytes);
  const TRelocationPatches patches(file, 0);
  EXPECT_EQ(patches.Describe(*patches.At(0x13)),
            "Поправка DIR32 по адресу 00000010: символ (за пределами таблицы символов) (индекс 0005)");
  EXPECT_EQ(patches.Describe(*patches.At(0x21)), "Поправка REL16 по адресу 00000020: символ (за пределами файла) (индекс 0000)");
  // REL16 patches only two bytes, 20h and 21h.
  EXPECT_EQ(patches.At(0x22), nullptr);
}

TEST(RelocationPatches, TableOutOfOrderAndOffsetsTwice) {
  // Of two relocations at one offset the first in the table patches it, wherever the table puts them.
  SyntheticObject object;
  object.StartRelocations(5);
  // Duplicates at 20h and 10h come later in the table; the earlier records, with symbols 1 and 2,
  // keep those offsets.
  for (const IMAGE_RELOCATION record : {IMAGE_RELOCATION{0x20, 1, 0x0006}, IMAGE_RELOCATION{0x10, 2, 0x0006},
                                        IMAGE_RELOCATION{0x20, 3, 0x0014}, IMAGE_RELOCATION{0x08, 4, 0x0001},
                                        IMAGE_RELOCATION{0x10, 5, 0x0014}})
    object.Append(record);
  const TCOFFView file(object.bytes);
  const TRelocationPatches patches(file, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> offsetAndSymbol;
  for (const TRelocationPatch& patch : patches.All()) offsetAndSymbol.emplace_back(patch.offset, patch.symbolIndex);
  // All() lists patches sorted by offset, with one entry per offset.
  EXPECT_EQ(offsetAndSymbol, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x08, 4}, {0x10, 2}, {0x20, 1}}));
  // record is the index in the relocation table of the record that made the patch.
  EXPECT_EQ(patches.At(0x21)->record, 0u);
}
