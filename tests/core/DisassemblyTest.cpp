// The disassembly: instruction boundaries against llvm-objdump's on real
// object files, relocated fields and image addresses named, and the same
// instructions however far into a section decoding starts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "GreetImage.h"
#include "HelloImage.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;

namespace {

// One line of a listing: where an instruction begins, how many bytes it
// takes, and whether the disassembler found no instruction there. Lines
// are compared by their place alone: a lone prefix is an instruction to
// llvm-objdump and a byte that decodes to nothing to Zydis.
struct TListed {
  std::uint64_t offset;
  std::size_t length;
  bool unknown;
  bool operator==(const TListed& other) const { return offset == other.offset && length == other.length; }
};

// "" when the listings agree, else their first difference.
std::string FirstDifference(const std::vector<TListed>& actual, const std::vector<TListed>& expected) {
  const auto show = [](const std::vector<TListed>& listing, std::size_t i) {
    if (i >= listing.size()) return std::string("(end)");
    return HexText(static_cast<std::uint32_t>(listing[i].offset), 8) + " length " +
           std::to_string(listing[i].length) + (listing[i].unknown ? " unknown" : "");
  };
  for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i)
    if (i >= actual.size() || i >= expected.size() || !(actual[i] == expected[i]))
      return "Tessel " + show(actual, i) + ", llvm-objdump " + show(expected, i);
  return "";
}

std::size_t BytePairs(const std::string& text) {
  std::istringstream pairs(text);
  std::size_t count = 0;
  for (std::string pair; pairs >> pair;) ++count;
  return count;
}

// The instructions of each code section llvm-objdump disassembles, in its order.
std::vector<std::vector<TListed>> ObjdumpListing(const std::string& path, bool& readable) {
  const auto result = RunCommand({TESSEL_LLVM_OBJDUMP, "-d", "-z", path});
  readable = result.exitCode == 0;
  std::vector<std::vector<TListed>> sections;
  static const std::regex line(R"(^\s*([0-9a-f]+):\s((?:[0-9a-f]{2} ?)+)\s*\t(.*)$)");
  std::istringstream lines(result.output);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    if (text.starts_with("Disassembly of section"))
      sections.emplace_back();
    else if (!sections.empty() && std::regex_match(text, m, line))
      sections.back().push_back(
          {std::stoull(m[1], nullptr, 16), BytePairs(m[2]), m[3].str().starts_with("<unknown>")});
  }
  return sections;
}

// The instruction lines of tessel-cli disasm --all for one section,
// "OFFSET  BYTES  INSTRUCTION"; labels and relocations without an operand left out.
std::vector<TListed> CliListing(const std::string& path, int section) {
  const auto result = RunCommand({TESSEL_CLI, "disasm", "--all", path, std::to_string(section)});
  EXPECT_EQ(result.exitCode, 0) << path << " " << section << ": " << result.output;
  std::vector<TListed> listing;
  std::istringstream lines(result.output);
  static const std::regex instructionLine(R"(^[0-9A-F]{8}  [0-9A-F]{2}.*)");
  for (std::string text; std::getline(lines, text);) {
    if (!std::regex_match(text, instructionLine)) continue;
    const std::string bytesAndText = text.substr(10);
    const auto textAt = bytesAndText.find_first_not_of(" 0123456789ABCDEF");
    listing.push_back({std::stoull(text.substr(0, 8), nullptr, 16), BytePairs(bytesAndText.substr(0, textAt)),
                       bytesAndText.compare(textAt, 3, "db ") == 0});
  }
  return listing;
}

std::vector<int> CodeSections(const TCOFFView& file) {
  std::vector<int> sections;
  for (int i = 0; i < file.SectionHeadersInFile(); ++i)
    if ((file.GetSectionHeader(i)->Characteristics & IMAGE_SCN_CNT_CODE) != 0 && !file.GetSectionData(i).empty())
      sections.push_back(i);
  return sections;
}

// Where llvm-objdump gives up on bytes it shows them as one <unknown> line
// of a length of its own choosing; Tessel shows each such byte as a db line.
std::vector<TListed> UnknownBytesOneEach(const std::vector<TListed>& listing) {
  std::vector<TListed> result;
  for (const TListed& line : listing) {
    if (!line.unknown) result.push_back(line);
    for (std::size_t i = 0; line.unknown && i < line.length; ++i) result.push_back({line.offset + i, 1, true});
  }
  return result;
}

std::vector<std::string> ObjectsMadeByOtherTools() {
  auto files = CorpusFiles();
  for (const char* name :
       {"hello.obj", "exit7.obj", "sections.obj", "relocations.obj", "mingw.obj", "gas.obj", "relockinds.obj"})
    files.push_back(FixturePath(name));
  return files;
}

TEST(Disassembly, BoundariesAreLlvmObjdumpsOnEveryCodeSection) {
  int compared = 0;
  for (const std::string& path : ObjectsMadeByOtherTools()) {
    bool readable = false;
    const auto expected = ObjdumpListing(path, readable);
    if (!readable) continue;  // objdump refuses the malformed files the reader takes in clipped
    const TCOFF file(path);
    const auto sections = CodeSections(file);
    ASSERT_EQ(sections.size(), expected.size()) << path;
    for (std::size_t k = 0; k < sections.size(); ++k) {
      EXPECT_EQ(FirstDifference(CliListing(path, sections[k]), UnknownBytesOneEach(expected[k])), "")
          << path << " section " << sections[k];
      ++compared;
    }
  }
  EXPECT_GT(compared, 30);
}

// Decoding from a point shortly before any instruction, as a scrolled view
// does, finds the same instruction as decoding the section from its start.
TEST(Disassembly, AnyInstructionIsFoundFromNearbyAsFromTheStart) {
  for (const std::string& path : ObjectsMadeByOtherTools()) {
    if (ErrorOf([&] { TCOFF{path}; }) != "") continue;  // not an x86 object
    const TCOFF file(path);
    for (const int section : CodeSections(file)) {
      const TDisassembly disassembly = ObjectSectionDisassembly(file, section);
      std::uint64_t before = 0;
      for (std::uint64_t at = 0; at < disassembly.Size(); before = at, at = disassembly.Next(at)) {
        ASSERT_EQ(disassembly.StartOf(at), at) << path << " section " << section;
        ASSERT_EQ(disassembly.StartOf(disassembly.Next(at) - 1), at) << path << " section " << section;
        ASSERT_EQ(disassembly.Previous(at), before) << path << " section " << section;
      }
    }
  }
}

// Random bytes with zero runs short and long: from any offset the listing
// has the instruction starts of a walk from the section's start, and a
// run of 16 zeros or more is one line unless zero runs are listed.
TEST(Disassembly, ListingIsTheSameFromAnyPlace) {
  std::mt19937 random(36);
  std::vector<std::uint8_t> bytes(6000);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  std::fill(bytes.begin() + 1000, bytes.begin() + 1010, 0);
  std::fill(bytes.begin() + 2001, bytes.begin() + 4700, 0);
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "zero runs listed" : "zero runs collapsed");
    TDisassembly disassembly(bytes, 0);
    disassembly.ListZeroRuns(listed);
    std::vector<std::uint64_t> starts;
    for (std::uint64_t at = 0; at < disassembly.Size(); at = disassembly.Next(at)) starts.push_back(at);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::uint64_t end = i + 1 < starts.size() ? starts[i + 1] : disassembly.Size();
      for (std::uint64_t at = starts[i]; at < end; at += 7) ASSERT_EQ(disassembly.StartOf(at), starts[i]) << at;
      ASSERT_EQ(disassembly.StartOf(end - 1), starts[i]);
      ASSERT_EQ(disassembly.Previous(starts[i]), i == 0 ? 0 : starts[i - 1]);
    }
    const auto run = std::find_if(starts.begin(), starts.end(), [](std::uint64_t at) { return at >= 2001; });
    ASSERT_NE(run, starts.end());
    EXPECT_EQ(disassembly.At(*run).text, listed ? "add byte ptr [eax], al" : kZeroRunText);
    EXPECT_EQ(*(run + 1), listed ? *run + 2 : 4700u);
  }
}

// An object assembled by nasm from text, and its first section disassembled.
class AssembledObject {
 public:
  explicit AssembledObject(const std::string& source) {
    std::ofstream(dir_ / "case.asm") << "bits 32\n" << source << "\n";
    const auto nasm = RunCommand({TESSEL_NASM, "-f", "win32", dir_ / "case.asm", "-o", dir_ / "case.obj"});
    if (nasm.exitCode != 0) throw std::runtime_error("nasm: " + nasm.output);
    file_ = std::make_unique<TCOFF>(dir_ / "case.obj");
  }
  TDisassembly Disassembly() const {
    return ObjectSectionDisassembly(*file_, 0);
  }

 private:
  TempDir dir_;
  std::unique_ptr<TCOFF> file_;
};

struct TRelocationCase {
  const char* source;       // the .text section first, its first instruction the one looked at
  const char* instruction;  // as shown
  const char* hint;         // a part of its tooltip
};

const TRelocationCase kRelocationCases[] = {
    {"extern __imp__ExitProcess@4\nsection .text code\ncall [__imp__ExitProcess@4]",
     "call dword ptr [__imp__ExitProcess@4]", "DIR32"},
    {"section .text code\npush msg\nsection .rdata data\nmsg: db 'hi', 0", "push offset msg", "DIR32"},
    {"section .text code\npush msg\nsection .rdata data\ndb 'hi', 0\nmsg: db 'yo', 0", "push offset msg", "DIR32"},
    {"section .text code\npush msg+1\nsection .rdata data\nmsg: db 'hi', 0", "push offset .rdata+1", "DIR32"},
    {"section .text code\npush 3\nsection .rdata data\nmsg: db 'hi', 0", "push 3", ""},
    {"extern _f\nsection .text code\ncall _f", "call _f", "REL32"},
    {"section .text code\nmov eax, [ebx+table]\nsection .data data\ntable: dd 1, 2",
     "mov eax, dword ptr [ebx+table]", "DIR32"},
    {"extern _counter\nsection .text code\nmov dword [_counter+8], 5", "mov dword ptr [_counter+8], 5", "DIR32"},
    {"section .text code\nhere: jmp short here", "jmp here", ""},
    // A symbol of its own at the section's start is not the section's symbol.
    {"section .text code\nfirst: push first\nsecond: push second", "push offset first", "DIR32"},
    {"section .text code\ndb 0FFh, 0FFh", "db 0FFh", ""},
    {"section .text code\ndb 0E8h, 0", "db 0E8h", ""},
};

TEST(Disassembly, RelocatedFieldsShowTheirSymbols) {
  for (const auto& c : kRelocationCases) {
    const AssembledObject object(c.source);
    const auto first = object.Disassembly().At(0);
    EXPECT_EQ(first.text, c.instruction) << c.source;
    EXPECT_NE(first.hint.find(c.hint), std::string::npos) << c.source << " hint: " << first.hint;
    EXPECT_EQ(first.hint.empty(), std::string(c.hint).empty()) << c.source;
  }
}

// A name longer than any first guess at a line's length is printed whole.
TEST(Disassembly, ALongSymbolNameIsPrintedWhole) {
  const std::string name = "_" + std::string(1000, 'n');
  const AssembledObject object("extern " + name + "\nsection .text code\ncall [" + name + "+4]");
  EXPECT_EQ(object.Disassembly().At(0).text, "call dword ptr [" + name + "+4]");
}

TEST(Disassembly, ABranchInsideTheSectionHasItsTarget) {
  const AssembledObject object("section .text code\nback: nop\ncall back\njz back\njmp ahead\nahead: ret");
  const auto listing = object.Disassembly().From(0, 5);
  ASSERT_EQ(listing.size(), 5u);
  EXPECT_FALSE(listing[0].target.has_value());
  EXPECT_EQ(listing[1].target, 0u);
  EXPECT_EQ(listing[2].target, 0u);
  EXPECT_EQ(listing[3].target, listing[4].offset);
}

struct THelloLine {
  std::uint64_t offset;     // in the code section
  std::string instruction;  // with the note after "; "
};

TEST(Disassembly, ImageOperandsNameImportsSectionsAndFaults) {
  TPE image;
  examples::ComposeHelloImage(TCOFF(FixturePath("hello.obj")), image);
  // jmp 401000h and call dword ptr [500000h] past the program's end, in its padding
  PutBytes(image, 0, 0x25, {0xE9, 0xD6, 0xFF, 0xFF, 0xFF, 0xFF, 0x15, 0x00, 0x00, 0x50, 0x00});
  const auto code = image.GetSectionData(0);
  const std::uint64_t base = examples::kImageBase + examples::kCodeRva;
  const TDisassembly disassembly(code, base, std::make_shared<TImageNames>(image));
  const THelloLine expected[] = {
      {0x02, "call dword ptr [402000h] ; kernel32.dll!GetStdHandle"},
      {0x0A, "push 403014h ; .data+14h"},
      {0x11, "push 403000h ; .data+0"},
      {0x1F, "call dword ptr [402008h] ; kernel32.dll!ExitProcess"},
      {0x25, "jmp 401000h ; .text+0"},
      {0x2A, std::string("call dword ptr [500000h] ; ") + kOutsideSections},
  };
  for (const auto& line : expected) {
    const auto instruction = disassembly.At(line.offset);
    EXPECT_EQ(instruction.text + (instruction.note.empty() ? "" : " ; " + instruction.note), line.instruction);
  }
  EXPECT_EQ(disassembly.At(0x25).target, 0u);
  EXPECT_EQ(DisassemblyLine(disassembly, disassembly.At(0x1F)),
            "0040101F  FF 15 08 20 40 00" + std::string(44 - 17, ' ') +
                "  call dword ptr [402008h] ; kernel32.dll!ExitProcess");
}

// hello's import section: the descriptor at 20h, the lookup table at 50h,
// ExitProcess's hint/name at A0h and its cell, the third, at 402008h.
constexpr std::uint32_t kDescriptor = 0x20, kExitProcessLookup = 0x58, kExitProcessHintName = 0xA0;
constexpr std::uint64_t kExitProcessCell = 0x402008;

struct TImportNameCase {
  const char* what;
  std::function<void(TPE&)> change;
  std::string note;  // what the cell is called
};

TEST(Disassembly, ImportCellsAreNamedAsFarAsTheTableGoes) {
  constexpr int kIdata = 1;
  const std::string longName(300, 'B');
  const TImportNameCase cases[] = {
      {"as composed", [](TPE&) {}, "kernel32.dll!ExitProcess"},
      {"by ordinal", [](TPE& i) { InsertWord(i, kIdata, kExitProcessLookup, 0x80000007); }, "kernel32.dll!#7"},
      {"no lookup table: the address table's entries are read",
       [&](TPE& i) {
         InsertWord(i, kIdata, kExitProcessLookup, 0x80000007);
         InsertWord(i, kIdata, kDescriptor, 0);  // OriginalFirstThunk
       },
       "kernel32.dll!ExitProcess"},
      {"the function's name outside the sections", [](TPE& i) { InsertWord(i, kIdata, kExitProcessLookup, 0x9000); },
       "kernel32.dll!?"},
      {"the library's name outside the sections", [](TPE& i) { InsertWord(i, kIdata, kDescriptor + 12, 0x9000); },
       "?!ExitProcess"},
      {"a name without its zero, cut at the section's end",
       [&](TPE& i) {
         EditSectionHeader(i, 1, [](IMAGE_SECTION_HEADER& h) { h.VirtualSize = 0x200; });
         InsertWord(i, kIdata, kExitProcessLookup, 0x21F0);
         InsertString(i, kIdata, 0x1F2, std::string(14, 'A'));  // its zero falls past the section
       },
       "kernel32.dll!" + std::string(14, 'A')},
      {"the hint at the section's end, the name in the next: read on, as memory goes on",
       [](TPE& i) { InsertWord(i, kIdata, kExitProcessLookup, 0x2FFE); }, "kernel32.dll!Hello from Tessel!\r\n"},
      {"a long name, cut", [&](TPE& i) { InsertString(i, kIdata, kExitProcessHintName + 2, longName); },
       "kernel32.dll!" + longName.substr(0, 256)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPE image;
    examples::ComposeHelloImage(TCOFF(FixturePath("hello.obj")), image);
    c.change(image);
    EXPECT_EQ(TImageNames(image).AddressNote(kExitProcessCell, true), c.note);
  }
}

TEST(Disassembly, CliPrintsAnObjectsAndAProjectsSection) {
  TempDir dir;
  TPE image;
  examples::ComposeHelloImage(TCOFF(FixturePath("hello.obj")), image);
  const std::string project = SaveProjectBeside(dir / "hello", "hello.obj", image, "hello.llp");
  const auto inImage = RunCommand({TESSEL_CLI, "disasm", project, "0"});
  EXPECT_EQ(inImage.exitCode, 0);
  // The object beside the project labels the place its .text was copied to.
  EXPECT_TRUE(inImage.output.starts_with("_start:\n00401000  6A F5")) << inImage.output;
  EXPECT_NE(inImage.output.find("0040101F  FF 15 08 20 40 00"), std::string::npos) << inImage.output;
  EXPECT_NE(inImage.output.find("call dword ptr [402008h] ; kernel32.dll!ExitProcess\n"), std::string::npos);
  const auto inObject = RunCommand({TESSEL_CLI, "disasm", dir / "hello/hello.obj", "0"});
  EXPECT_TRUE(inObject.output.starts_with("_start:\n00000000  6A F5" + std::string(44 - 5, ' ') + "  push -0Bh\n"))
      << inObject.output;
  // The same call as in the image, its cell named by the relocation that the composing patched.
  EXPECT_NE(inObject.output.find("0000001F  FF 15 00 00 00 00" + std::string(44 - 17, ' ') +
                                 "  call dword ptr [__imp__ExitProcess@4]\n"),
            std::string::npos)
      << inObject.output;
  std::filesystem::remove(dir / "hello/hello.obj");
  const auto withoutObject = RunCommand({TESSEL_CLI, "disasm", project, "0"});
  EXPECT_EQ(withoutObject.exitCode, 0);
  EXPECT_TRUE(withoutObject.output.starts_with("00401000  6A F5")) << withoutObject.output;
  const auto missing = RunCommand({TESSEL_CLI, "disasm", project, "7"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.output, "Нет секции 7 в файле " + project + "\n");
}

// greet.obj's functions each have a code section, copied one after the
// other into the image's .text: each symbol is a label where its section
// was found, _start at the entry point, and _start's call of _Say, a
// relocation the object leaves open, is named by its target.
TEST(Disassembly, AnImageSectionShowsTheObjectsSymbolsWhereItsSectionsLie) {
  const TCOFF object(FixturePath("greet.obj"));
  TPE image;
  examples::ComposeGreetImage(object, image);
  const TDisassembly code = ImageSectionDisassembly(image, 0, &object);
  std::map<std::string, std::uint64_t> labels;
  std::vector<std::string> calls;
  for (std::uint64_t at = 0; at < code.Size(); at = code.Next(at)) {
    const TInstruction instruction = code.At(at);
    for (const std::string& label : instruction.labels) labels.emplace(label, at);
    if (instruction.text.starts_with("call ") && !instruction.text.starts_with("call dword ptr"))
      calls.push_back(instruction.text);
  }
  const std::uint64_t entry = image.GetOptionalHeader().AddressOfEntryPoint - image.GetSectionHeader(0).VirtualAddress;
  EXPECT_EQ(labels, (std::map<std::string, std::uint64_t>{{"_Say", 0}, {"_start", entry}}));
  EXPECT_EQ(calls, std::vector<std::string>{"call _Say"});
  // Without the object the image alone has no symbols.
  EXPECT_TRUE(ImageSectionDisassembly(image, 0, nullptr).At(entry).labels.empty());
  // Nor does a section where none of the object's sections lies.
  EXPECT_TRUE(ImageSectionDisassembly(image, 2, &object).At(0).labels.empty());
}

// The bytes of an image section are hinted, as the object's are, by the
// object's relocations where its sections lie in the image, and by the
// parts of the import table they hold.
TEST(Disassembly, AnImageSectionsBytesTellTheRelocationAndTheImportThatConcernThem) {
  const TCOFF object(FixturePath("hello.obj"));
  TPE image;
  examples::ComposeHelloImage(object, image);
  const auto code = ImageSectionNames(image, 0, &object);
  const TRelocationPatches patches(object, 0);
  ASSERT_TRUE(patches.At(0x21));
  const std::string call = patches.Describe(*patches.At(0x21));
  EXPECT_NE(call.find("__imp__ExitProcess@4"), std::string::npos) << call;
  struct Case {
    std::uint64_t offset, size;
    std::string hint;
  };
  const auto idata = ImageSectionNames(image, 1, &object);
  const std::string cell = "Импорт kernel32.dll!ExitProcess: ячейка таблицы адресов";
  const Case inCode[] = {{0x21, 1, call}, {0x1F, 6, call}, {0x1F, 2, ""}};
  const Case inImports[] = {
      {8, 1, cell},
      {0x0B, 1, cell},
      {4, 8, "Импорт kernel32.dll!WriteFile: ячейка таблицы адресов\n" + cell},
      {kExitProcessLookup + 3, 1, "Импорт kernel32.dll!ExitProcess: таблица поиска"},
      {kDescriptor, 1, "Импорт kernel32.dll: дескриптор"},
      {kExitProcessHintName, 1, ""},
  };
  for (const Case& c : inCode) EXPECT_EQ(code->PatchHint(c.offset, c.size), c.hint) << c.offset;
  for (const Case& c : inImports) EXPECT_EQ(idata->PatchHint(c.offset, c.size), c.hint) << c.offset;
  EXPECT_EQ(ImageSectionNames(image, 1, nullptr)->PatchHint(8, 1), cell);  // the imports need no object
  EXPECT_EQ(TImageNames(image).PatchHint(8, 1), "");                      // nor offsets without a section
}

// Each instruction alone, as written for a reader and for an assembler
// that reads it back: hexadecimal numbers begin with a digit, in one style;
// widened immediates are signed; size prefixes without a sized operand show.
struct TTextCase {
  std::vector<std::uint8_t> bytes;
  const char* text;
};

TEST(Disassembly, InstructionsReadAsAnAssemblerReadsThem) {
  const TTextCase cases[] = {
      {{0xB0, 0x0A}, "mov al, 0Ah"},
      {{0x88, 0xE0}, "mov al, ah"},
      {{0xB1, 0x0B}, "mov cl, 0Bh"},
      {{0x80, 0xC2, 0x0C}, "add dl, 0Ch"},
      {{0x83, 0xC8, 0x0A}, "or eax, 0Ah"},
      {{0x66, 0x0F, 0x3A, 0x0E, 0xC1, 0xAA}, "pblendw xmm0, xmm1, 0AAh"},
      {{0xE8, 0x97, 0x04, 0xEF, 0xBE}, "call 0BEEF049Ch"},
      {{0xC7, 0x04, 0x24, 0xF5, 0xFF, 0xFF, 0xFF}, "mov dword ptr [esp], 0FFFFFFF5h"},
      {{0x6A, 0xF5}, "push -0Bh"},
      {{0x68, 0xF5, 0xFF, 0xFF, 0xFF}, "push 0FFFFFFF5h"},
      {{0x83, 0xE4, 0xF0}, "and esp, -10h"},
      {{0x3C, 0xF5}, "cmp al, 0F5h"},
      {{0x83, 0xF8, 0x06}, "cmp eax, 6"},
      {{0x8B, 0x44, 0x52, 0x01}, "mov eax, dword ptr [edx+edx*2+1]"},
      {{0x8B, 0x45, 0xF8}, "mov eax, dword ptr [ebp-8]"},
      {{0x8B, 0x80, 0x00, 0x01, 0x00, 0x00}, "mov eax, dword ptr [eax+100h]"},
      {{0xA1, 0x00, 0x20, 0x40, 0x00}, "mov eax, dword ptr [402000h]"},
      {{0x64, 0xA1, 0x00, 0x00, 0x00, 0x00}, "mov eax, dword ptr fs:[0]"},
      {{0xC3}, "ret"},
      {{0x66, 0xC3}, "retw"},
      {{0x66, 0xC2, 0x04, 0x00}, "retw 4"},
      {{0x6A, 0x07}, "push 7"},
      {{0x66, 0x6A, 0x07}, "pushw 7"},
      {{0x0F, 0xA0}, "push fs"},
      {{0x66, 0x0F, 0xA0}, "pushw fs"},
      {{0x66, 0x0F, 0xA1}, "popw fs"},
      {{0x66, 0x50}, "push ax"},
      {{0xE2, 0x0E}, "loop 10h"},
      {{0x67, 0xE2, 0x0E}, "loopw 11h"},
      {{0x0F, 0x1F, 0x00}, "nop dword ptr [eax]"},
      {{0x0F, 0x1F, 0x44, 0x00, 0x00}, "nop dword ptr [eax+eax*1]"},
      {{0xFF}, "db 0FFh"},
  };
  for (const auto& c : cases) {
    const TDisassembly disassembly(c.bytes, 0);
    EXPECT_EQ(disassembly.At(0).text, c.text) << InstructionBytes(disassembly, disassembly.At(0));
  }
}

// Thread-relative operands are no addresses of the image, however small.
TEST(Disassembly, ThreadBlockReadsGetNoFaultNote) {
  TPE image;
  examples::ComposeHelloImage(TCOFF(FixturePath("hello.obj")), image);
  const std::uint8_t code[] = {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00, 0x65, 0xA1, 0x18, 0x00, 0x00, 0x00,
                               0xA1, 0x00, 0x00, 0x00, 0x00};
  const TDisassembly disassembly(code, examples::kImageBase + examples::kCodeRva, std::make_shared<TImageNames>(image));
  EXPECT_EQ(disassembly.At(0).note, "");
  EXPECT_EQ(disassembly.At(6).note, "");
  EXPECT_EQ(disassembly.At(12).note, kOutsideSections);
}

// Where the instruction begins on a line: after the offset, the bytes and their blanks.
constexpr std::size_t kInstructionColumn = 8 + 2 + 44 + 2;

TEST(Disassembly, LabelsNameSymbolsAndTargetsInTheSection) {
  const AssembledObject object(
      "global _start@0\nsection .text code\n_start@0: call weigh\njl _start@0\nret\n"
      "weigh: nop\njmp weigh+1\nret\nsection .data data\nrounds: dd 3\nsection .text\nmov eax, [rounds]");
  std::vector<std::string> lines;
  const TDisassembly disassembly = object.Disassembly();
  for (std::uint64_t at = 0; at < disassembly.Size(); at = disassembly.Next(at))
    for (const std::string& line : ListingLines(disassembly, disassembly.At(at)))
      lines.push_back(line.back() == ':' ? line : line.substr(kInstructionColumn));
  const std::vector<std::string> expected = {"_start@0:", "call weigh", "jl _start@0", "ret", "weigh:", "nop",
                                             "jmp weigh+1", "ret", "mov eax, dword ptr [rounds]"};
  EXPECT_EQ(lines, expected);
}

// The gas object: an RVA and a section offset on operand fields say what
// they receive; an address on bytes no operand holds has a line of its own.
TEST(Disassembly, RelocationKindsAndStrayRelocationsShow) {
  const auto result = RunCommand({TESSEL_CLI, "disasm", FixturePath("relockinds.obj"), "0"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* expected : {"  mov eax, rva gv\n", "  mov eax, dword ptr [eax+secrel tlsvar]\n",
                               "0000000C  ; Поправка DIR32 по адресу 0000000C: символ .data (индекс 0006) — не на поле операнда\n"})
    EXPECT_NE(result.output.find(expected), std::string::npos) << expected << "\n" << result.output;
}

// An object of nasm's with its file edited: the section header's fields
// and the first relocation record of .text.
class ForgedObject {
 public:
  ForgedObject() {
    std::ofstream(dir_ / "case.asm") << "bits 32\nsection .text code\nstart: mov eax, [value]\nmov ecx, 1\nret\n"
                                        "section .data data\nvalue: dd 5\nsection .bss bss\nresb 32\n";
    const auto nasm = RunCommand({TESSEL_NASM, "-f", "win32", dir_ / "case.asm", "-o", dir_ / "case.obj"});
    if (nasm.exitCode != 0) throw std::runtime_error("nasm: " + nasm.output);
    bytes_ = ReadAll(dir_ / "case.obj");
  }
  IMAGE_SECTION_HEADER Header(int section) const {
    return RecordFrom<IMAGE_SECTION_HEADER>(std::span(bytes_).subspan(HeaderAt(section)));
  }
  void EditHeader(int section, const std::function<void(IMAGE_SECTION_HEADER&)>& edit) {
    IMAGE_SECTION_HEADER header = Header(section);
    edit(header);
    std::memcpy(bytes_.data() + HeaderAt(section), &header, sizeof header);
  }
  void MoveFirstRelocation(std::uint32_t to) {
    InsertWordAt(Header(0).PointerToRelocations, to);
  }
  void Cut(std::size_t size) { bytes_.resize(size); }
  std::size_t Size() const { return bytes_.size(); }
  CommandResult Disasm(int section) const {
    WriteAll(dir_ / "forged.obj", bytes_);
    return RunCommand({TESSEL_CLI, "disasm", dir_ / "forged.obj", std::to_string(section)});
  }

 private:
  static std::size_t HeaderAt(int section) {
    return sizeof(IMAGE_FILE_HEADER) + sizeof(IMAGE_SECTION_HEADER) * section;
  }
  void InsertWordAt(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  TempDir dir_;
  std::vector<std::uint8_t> bytes_;
};

struct TMissingBytesCase {
  const char* what;
  std::function<void(ForgedObject&)> forge;
  int section;
  bool code;            // whether the lines of what is there come before the message
  std::string message;  // on stderr, after them
};

TEST(Disassembly, MissingBytesAreSaidAndEndWithStatus2) {
  const TMissingBytesCase cases[] = {
      {"raw data past the end of the file",
       [](ForgedObject& o) { o.EditHeader(0, [&](IMAGE_SECTION_HEADER& h) { h.PointerToRawData = o.Size() + 100; }); },
       0, false, "Байты секции с 0 по 0Ah лежат за концом файла"},
      {"the file cut inside .text",
       [](ForgedObject& o) { o.Cut(o.Header(0).PointerToRawData + 6); }, 0, true,
       "Байты секции с 6 по 0Ah лежат за концом файла"},
      {"a size past the end of the file",
       [](ForgedObject& o) { o.EditHeader(0, [](IMAGE_SECTION_HEADER& h) { h.SizeOfRawData = 0x7FFFFFFF; }); }, 0, true,
       "по 7FFFFFFEh лежат за концом файла"},
      {"uninitialized data", [](ForgedObject&) {}, 2, false,
       "У секции нет байтов в файле: это неинициализированные данные, дизассемблировать нечего"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgedObject object;
    c.forge(object);
    const auto result = object.Disasm(c.section);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.output.ends_with(c.message + "\n")) << result.output;
    EXPECT_EQ(result.output.find("00000000  A1 00 00 00 00") != std::string::npos, c.code) << result.output;
    EXPECT_EQ(result.output.find("\n") + 1 == result.output.size(), !c.code) << result.output;
  }
}

TEST(Disassembly, RelocationsOffTheOperandsKeepALine) {
  ForgedObject moved;
  moved.MoveFirstRelocation(0);  // from the displacement at 1 onto the opcode
  const auto off = moved.Disasm(0);
  EXPECT_EQ(off.exitCode, 0);
  EXPECT_NE(off.output.find("00000000  A1 00 00 00 00" + std::string(44 - 14, ' ') + "  mov eax, dword ptr [0]\n"
                            "00000000  ; Поправка DIR32 по адресу 00000000: символ .data"),
            std::string::npos)
      << off.output;
  ForgedObject past;
  past.MoveFirstRelocation(0x40);
  const auto beyond = past.Disasm(0);
  EXPECT_TRUE(beyond.output.ends_with("— за концом секции\n")) << beyond.output;
  EXPECT_NE(beyond.output.find("\n00000040  ; Поправка DIR32"), std::string::npos) << beyond.output;
}

}  // namespace
