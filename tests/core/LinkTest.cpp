// The linker's steps and tessel-cli link: objects made here by nasm and
// mingw gcc, each linked, found clean by the load check, built, and run
// under wine beside the mingw linker's program of the same object.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "model/PEProject.h"
#include "model/coff/SectionLayout.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;

namespace {

using Lines = std::vector<std::string>;

// Writes text to path through a temporary stream, replacing any file there.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Direct calls through stubs, .data, .bss and a COMMON symbol; exits with 42.
constexpr const char* kNasmProgram = R"(
global _start
extern _ExitProcess@4, _GetStdHandle@4, _WriteFile@20
common _counter 4
section .data
msg db "Hello from the linker", 13, 10
len equ $ - msg
section .bss
written resd 1
section .text
_start:
  inc dword [_counter]
  inc dword [_counter]
  push -11
  call _GetStdHandle@4
  push 0
  push written
  push len
  push msg
  push eax
  call _WriteFile@20
  mov eax, [_counter]
  add eax, 40
  push eax
  call _ExitProcess@4
)";

// Assembles source with nasm into name.obj in dir. The format defaults to win32, and the
// wrong-machine case passes win64. A failure is recorded without stopping the test, and the
// object's path is returned either way.
std::string Assemble(const TempDir& dir, const std::string& name, const std::string& source,
                     const std::string& format = "win32") {
  WriteText(dir / (name + ".asm"), source);
  const auto nasm = RunCommand({TESSEL_NASM, "-f", format, dir / (name + ".asm"), "-o", dir / (name + ".obj")});
  EXPECT_EQ(nasm.exitCode, 0) << nasm.output;
  return dir / (name + ".obj");
}

// The same as Assemble, for sources in GNU as syntax, run through mingw's assembler.
std::string AssembleGas(const TempDir& dir, const std::string& name, const std::string& source) {
  WriteText(dir / (name + ".s"), source);
  const auto as = RunCommand({TESSEL_MINGW_AS, dir / (name + ".s"), "-o", dir / (name + ".obj")});
  EXPECT_EQ(as.exitCode, 0) << as.output;
  return dir / (name + ".obj");
}

// The load check's -O2 program: a jump table in .rdata, .text.unlikely, .data, .bss, kernel32 and user32.
std::string CompileOptimised(const TempDir& dir) {
  // Compiles tests/data/optimised.c from the source tree; -c stops after the object, which our
  // linker then links.
  const auto gcc = RunCommand({TESSEL_MINGW_GCC, "-O2", "-c", std::string(TESSEL_SOURCE_DIR) + "/tests/data/optimised.c",
                               "-o", dir / "optimised.obj"});
  EXPECT_EQ(gcc.exitCode, 0) << gcc.output;
  return dir / "optimised.obj";
}

// Runs the tessel CLI with args after its own path.
CommandResult Cli(const std::vector<std::string>& args) {
  std::vector<std::string> argv{TESSEL_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv);
}

CommandResult RunUnderWine(const TempDir& dir, const std::string& exe) {
  // Runs exe with dir as its working folder. WINEDEBUG=-all keeps wine's own messages out of the
  // output compared below.
  return RunCommand({TESSEL_WINE, exe}, dir.path().string(), {"WINEDEBUG=-all"});
}

// make builds the object in the test's folder, and entry is given both to our linker's --entry and
// to mingw's -e.
struct TProgram {
  const char* name;
  std::string (*make)(const TempDir&);
  const char* entry;
  std::vector<std::string> libraries;  // for the mingw linker
};

// Lets gtest print the parameter by its name in failure messages.
void PrintTo(const TProgram& program, std::ostream* out) { *out << program.name; }

class LinkedProgram : public testing::TestWithParam<TProgram> {};

TEST_P(LinkedProgram, IsCleanAndRunsAsTheMingwLinkersProgram) {
  const TProgram& program = GetParam();
  TempDir dir;
  const std::string object = program.make(dir);
  // The project goes to linked.llp, and build below is expected to write linked.exe beside it,
  // which the run under wine uses.
  const auto link = Cli({"link", object, dir / "linked.llp", "--entry", program.entry});
  ASSERT_EQ(link.exitCode, 0) << link.output;
  // A clean load check prints nothing at all and exits with 0.
  const auto check = Cli({"check", "--loader", dir / "linked.llp"});
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_EQ(check.output, "");
  const auto build = Cli({"build", dir / "linked.llp"});
  ASSERT_EQ(build.exitCode, 0) << build.output;

  // -nostdlib links only the object and the listed import libraries, with no C runtime, so both
  // programs start at the same entry with the same code.
  std::vector<std::string> mingw{TESSEL_MINGW_GCC, "-nostdlib", "-Wl,-e," + std::string(program.entry), object};
  for (const std::string& library : program.libraries) mingw.push_back("-l" + library);
  mingw.insert(mingw.end(), {"-o", dir / "mingw.exe"});
  const auto reference = RunCommand(mingw);
  ASSERT_EQ(reference.exitCode, 0) << reference.output;

  const auto ours = RunUnderWine(dir, dir / "linked.exe");
  const auto theirs = RunUnderWine(dir, dir / "mingw.exe");
  EXPECT_EQ(ours.exitCode, theirs.exitCode) << ours.output;
  EXPECT_EQ(ours.output, theirs.output);
  // An empty output would let two silent programs match, so ours must print something.
  EXPECT_NE(ours.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Link, LinkedProgram,
    testing::Values(TProgram{"Nasm", [](const TempDir& d) { return Assemble(d, "nasm", kNasmProgram); }, "_start", {"kernel32"}},
                    TProgram{"GccO2TwoLibraries", CompileOptimised, "_start@0", {"kernel32", "user32"}}),
    [](const testing::TestParamInfo<TProgram>& info) { return std::string(info.param.name); });

// Lays out the -O2 object's sections as groups and the nasm object's COMMON symbol in .bss, by the
// same rule the checks use.
TEST(Link, LaysOutGnuPiecesAndCommonsByTheRuleTheChecksUse) {
  TempDir dir;
  const TCOFF object(CompileOptimised(dir));
  const TSectionLayout layout = LayOutObject(object);
  Lines groups;
  for (const TLayoutGroup& group : layout.groups) groups.push_back(group.name);
  // .eh_frame's group is cut to eight characters, the size of a section header's Name field, and
  // .bss, having no file bytes, comes last.
  EXPECT_EQ(groups, (Lines{".text", ".data", ".rdata", ".eh_fram", ".bss"}));
  // .text.unlikely joins .text after it, at its own alignment.
  ASSERT_EQ(layout.groups[0].pieces.size(), 2u);
  // PieceAlignment reads the alignment from the piece's section characteristics, and the piece's
  // offset within the group must be a multiple of it.
  EXPECT_EQ(layout.groups[0].pieces[1].offset % PieceAlignment(object.GetSectionHeader(layout.groups[0].pieces[1].section)->Characteristics), 0u);
  EXPECT_TRUE(layout.groups[4].pieces[0].uninitialized);
  EXPECT_EQ(layout.groups[4].fileBytes, 0u);

  const TCOFF nasm(Assemble(dir, "nasm", kNasmProgram));
  const TSectionLayout commons = LayOutObject(nasm);
  // The nasm object has one COMMON symbol, _counter, and the map gives its offset within .bss.
  ASSERT_EQ(commons.commons.size(), 1u);
  EXPECT_EQ(commons.commons.begin()->second, 4u);  // after written, the .bss section's own dword
}

TEST(Link, GroupNamesJoinDollarAndGnuPieces) {
  const std::pair<const char*, const char*> cases[] = {
      {".text", ".text"}, {".text$mn", ".text"}, {".text.unlikely", ".text"}, {".rdata$zzz", ".rdata"},
      {".data.rel.ro", ".data"}, {"CODE", "CODE"}, {".", "."}};
  // The cases show a name cut at its first '$', or at a '.' after its first character. A name with
  // neither, such as CODE or ".", stays whole.
  for (const auto& [name, group] : cases) EXPECT_EQ(GroupNameOf(name), group) << name;
}

TEST(Link, EachStepChangesOnlyItsPartAndRelocationsReportTheirCount) {
  TempDir dir;
  const TCOFF object(CompileOptimised(dir));
  TLibraries libraries(FixtureLibraries());
  TPE image;
  // Lays out the five groups of the test above as the image's first sections.
  const auto dropped = LayOutSections(image, object, {});
  EXPECT_EQ(image.SectionCount(), 5);
  // Importing adds one section, the sixth, for this object's kernel32 and user32 functions.
  EXPECT_EQ(ComposeImports(image, object, libraries, {}), 5u);
  EXPECT_EQ(image.SectionCount(), 6);
  // ApplyRelocations returns how many fields it changed.
  const std::size_t changed = ApplyRelocations(image, object);
  EXPECT_GT(changed, 20u);
  EXPECT_EQ(ApplyRelocations(image, object), 0u);  // a second run finds every field written
  // The check, given the object, finds nothing once imports are composed and every field is
  // relocated.
  EXPECT_EQ(CheckLoading(image, {&object, FixtureLibraries()}), Lines{});
  // Composing again replaces its own sections instead of adding more.
  EXPECT_EQ(ComposeImports(image, object, libraries, {}), 5u);
  EXPECT_EQ(image.SectionCount(), 6);
  EXPECT_EQ(ImportOverwrites(image).size(), 3u);  // the section and two directory entries
  // Nothing would be overwritten, because every field already holds the value relocation writes.
  EXPECT_EQ(RelocationOverwrites(image, object), Lines{});
}

TEST(Link, AFieldTypedByHandIsListedBeforeItIsOverwritten) {
  TempDir dir;
  const TCOFF object(CompileOptimised(dir));
  TLibraries libraries(FixtureLibraries());
  TPE image;
  LinkObject(image, object, libraries, {});
  // The patch's offset in object section 0 is used unchanged in image section 0, where .text
  // starts at offset 0.
  const TRelocationPatches patches(object, 0);
  InsertWord(image, 0, patches.All()[0].offset, 0x12345678);
  // The one changed field is listed with the value typed there, and applying relocations then
  // restores exactly that field.
  const auto lines = RelocationOverwrites(image, object);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("записано 12345678h"), std::string::npos) << lines[0];
  EXPECT_EQ(ApplyRelocations(image, object), 1u);
}

// Bytes put at rva of the image, over what lies there.
void PutAt(TPE& image, std::uint32_t rva, const std::vector<std::uint8_t>& bytes) {
  for (int i = 0; i < image.SectionCount(); ++i) {
    const IMAGE_SECTION_HEADER& h = image.GetSectionHeader(i);
    if (rva >= h.VirtualAddress && rva < h.VirtualAddress + h.SizeOfRawData) return PutSectionBytes(image, i, rva - h.VirtualAddress, bytes);
  }
  FAIL() << "RVA " << rva << " lies in no section";
}

// Gives the text's bytes without a terminating zero, so bytes written over a name keep what
// follows them.
std::vector<std::uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

// Where text first lies in the image's sections.
std::uint32_t RvaOfText(const TPE& image, const std::string& text) {
  for (int i = 0; i < image.SectionCount(); ++i) {
    const auto data = image.GetSectionData(i);
    const auto at = std::search(data.begin(), data.end(), text.begin(), text.end());
    if (at != data.end()) return image.GetSectionHeader(i).VirtualAddress + static_cast<std::uint32_t>(at - data.begin());
  }
  ADD_FAILURE() << text << " lies in no section";
  return 0;
}

struct TImportSlip {
  const char* what;
  // Spoils the table of the one library the nasm program imports from: GetStdHandle, WriteFile, ExitProcess,
  // its lookup table just before its address table.
  std::function<void(TPE&, const TImportedLibrary&)> spoil;
  std::string value;  // what the quick fix offers; "" for a line with nothing to write
};

TEST(Link, AnImportLineWithOneExpectedValueIsPutRightByItsBytes) {
  // Each spoil breaks one thing. The four bytes before the first address cell are the lookup
  // table's zero entry, and the four after the third cell are the address table's zero entry.
  // Writing GetStdHandle one byte late leaves its first letter doubled. MessageBoxA is exported by
  // user32 and not by this library, so no one value fits. Eight letters over kernel32 leave
  // nowhere1 followed by the name's remaining bytes.
  const std::vector<TImportSlip> cases = {
      {"a lookup table without its zero entry",
       [](TPE& image, const TImportedLibrary& library) { PutAt(image, library.functions[0].cellRva - 4, {1, 2, 0, 0}); },
       "00000000h"},
      {"an address table without its zero entry",
       [](TPE& image, const TImportedLibrary& library) { PutAt(image, library.functions[2].cellRva + 4, {1, 2, 0, 0}); },
       "00000000h"},
      {"a name mistyped", [](TPE& image, const TImportedLibrary& library) { PutAt(image, library.functions[2].nameRva + 10, TextBytes("z")); },
       "«ExitProcess»"},
      {"a name with a letter more", [](TPE& image, const TImportedLibrary& library) { PutAt(image, library.functions[0].nameRva + 1, TextBytes("GetStdHandle")); },
       "«GetStdHandle»"},
      {"a name another library exports",
       [](TPE& image, const TImportedLibrary& library) { PutAt(image, library.functions[2].nameRva, TextBytes("MessageBoxA")); }, ""},
      {"a library found nowhere", [](TPE& image, const TImportedLibrary& library) { PutAt(image, RvaOfText(image, library.name), TextBytes("nowhere1")); },
       ""},
  };
  TempDir dir;
  const TCOFF object(Assemble(dir, "nasm", kNasmProgram));
  for (const TImportSlip& slip : cases) {
    SCOPED_TRACE(slip.what);
    TLibraries libraries(FixtureLibraries());
    TPE image;
    LinkObject(image, object, libraries, {});
    const auto imports = SoundImports(image);
    // Makes sure the indexes 0 to 2 used by the spoils exist.
    ASSERT_TRUE(imports && imports->size() == 1 && imports->front().functions.size() == 3);
    slip.spoil(image, imports->front());
    const auto lines = CheckLoadingPlaces(image, {&object, FixtureLibraries()});
    ASSERT_FALSE(lines.empty());
    const auto expected = ExpectedImportBytes(image, FixtureLibraries(), lines.front().text);
    // The bytes the check attaches to its first line must be the ones ExpectedImportBytes derives
    // from that line's text alone.
    EXPECT_EQ(expected, lines.front().expected) << lines.front().text;
    if (slip.value.empty()) {
      EXPECT_EQ(expected, std::nullopt) << lines.front().text;
      continue;
    }
    ASSERT_TRUE(expected) << lines.front().text;
    EXPECT_EQ(expected->value, slip.value);
    // Writing the offered bytes must leave the image clean, which proves the one value was the
    // right one.
    WriteExpectedBytes(image, *expected);
    EXPECT_EQ(CheckLoading(image, {&object, FixtureLibraries()}), Lines{});
  }
}

// SECTION and SECREL fields: the 1-based number of the target's image
// section and the target's offset in it, as the check expects them and as
// the mingw linker writes them. The program exits with the four fields
// packed two bits each, so both programs tell their values under wine.
// gas's .secidx and .secrel32 make the two kinds.
TEST(Link, SectionAndSectionOffsetFieldsAreTheMingwLinkersValues) {
  constexpr const char* kSource = R"(
  .text
  .globl _start
_start:
  movzwl idxData, %eax
  movzwl idxRdata, %ecx
  shll $2, %ecx
  orl %ecx, %eax
  movl relData, %ecx
  shll $2, %ecx
  orl %ecx, %eax
  movl relRdata, %ecx
  shll $4, %ecx
  orl %ecx, %eax
  pushl %eax
  call _ExitProcess@4
  .data
  .long 0, 0
dataTarget:
  .long 7
  .section .rdata,"dr"
  .long 0
rdataTarget:
  .long 9
idxData:
  .secidx dataTarget
  .word 0
idxRdata:
  .secidx rdataTarget
  .word 0
relData:
  .secrel32 dataTarget
relRdata:
  .secrel32 rdataTarget
)";
  TempDir dir;
  const std::string path = AssembleGas(dir, "secrel", kSource);
  const TCOFF object(path);
  TLibraries libraries(FixtureLibraries());
  TPE image;
  LinkObject(image, object, libraries, {});
  EXPECT_EQ(CheckLoading(image, {&object, FixtureLibraries()}), Lines{});
  ASSERT_GE(image.SectionCount(), 3);
  EXPECT_EQ(TrimmedRight(SectionNameToStr(image.GetSectionHeader(1).Name)), ".data");
  EXPECT_EQ(TrimmedRight(SectionNameToStr(image.GetSectionHeader(2).Name)), ".rdata");
  // .rdata holds a zero dword at 0, rdataTarget at 4, the two section numbers at 8 and 12, each
  // padded to a dword, and the two offsets at 16 and 20.
  const auto rdata = image.GetSectionData(2);
  // Fields are read little-endian, low byte first.
  const auto word = [&](std::size_t at) { return rdata[at] | rdata[at + 1] << 8; };
  const auto dword = [&](std::size_t at) { return static_cast<std::uint32_t>(word(at) | word(at + 2) << 16); };
  EXPECT_EQ(word(8), 2);    // .data, the second section
  EXPECT_EQ(word(12), 3);   // .rdata, the third
  EXPECT_EQ(dword(16), 8u);  // dataTarget, after two dwords of .data
  EXPECT_EQ(dword(20), 4u);  // rdataTarget, after one of .rdata

  // No --entry is given, so the CLI takes the object's one global symbol, _start.
  ASSERT_EQ(Cli({"link", path, dir / "secrel.llp"}).exitCode, 0);
  ASSERT_EQ(Cli({"build", dir / "secrel.llp"}).exitCode, 0);
  const auto reference = RunCommand({TESSEL_MINGW_GCC, "-nostdlib", "-Wl,-e,_start", path, "-lkernel32", "-o", dir / "mingw.exe"});
  ASSERT_EQ(reference.exitCode, 0) << reference.output;
  const auto ours = RunUnderWine(dir, dir / "secrel.exe");
  // The program packs idxData, idxRdata shifted by 2, relData shifted by 2 and relRdata shifted by
  // 4. With the values 2, 3, 8 and 4 that is 2 + 12 + 32 + 64 = 110, written here as two bits
  // each.
  EXPECT_EQ(ours.exitCode, 2 | 3 << 2 | 2 << 4 | 1 << 6) << ours.output;
  EXPECT_EQ(RunUnderWine(dir, dir / "mingw.exe").exitCode, ours.exitCode);
}

// wine's kernelbase exports much of what kernel32 does: the listing names
// both, the default first unless the person names kernelbase.
TEST(Link, NamesSeveralLibrariesExportAreListedWithTheOneTakenFirst) {
  TempDir dir;
  const TCOFF object(Assemble(dir, "nasm", kNasmProgram));
  TLibraries libraries(LibraryFoldersFor(dir / "nasm.exe"));
  // Returns the libraries listed for GetStdHandle under the chosen libraries, or nothing if it is
  // not listed.
  const auto exporters = [&](std::vector<std::string> chosen) {
    TLinkOptions options;
    options.libraries = std::move(chosen);
    for (const TImportExporters& row : ImportExporters(object, libraries, options))
      if (row.function == "GetStdHandle") return row.libraries;
    return Lines{};
  };
  const Lines byDefault = exporters({});
  ASSERT_GE(byDefault.size(), 2u);
  EXPECT_EQ(byDefault[0], "kernel32.dll");
  EXPECT_NE(std::find(byDefault.begin(), byDefault.end(), "kernelbase.dll"), byDefault.end());
  // Naming kernelbase.dll moves it to the front of the list.
  EXPECT_EQ(exporters({"kernelbase.dll"}).front(), "kernelbase.dll");
  TPE image;
  LayOutSections(image, object, {});
  TLinkOptions kernelbase;
  kernelbase.libraries = {"kernelbase.dll"};
  // Composing with the same option binds the program's imports to kernelbase.dll.
  ComposeImports(image, object, libraries, kernelbase);
  EXPECT_EQ(SoundImports(image)->front().name, "kernelbase.dll");
}

struct TBadInput {
  const char* what;
  std::function<std::vector<std::string>(const TempDir&)> args;
  std::string message;
};

TEST(Link, BadInputGivesAMessageStatus2AndNoProject) {
  // ExitProcesss has one letter too many, so no library exports it.
  const std::string undefined = "global _start\nextern _ExitProcesss@4\nsection .text\n_start: call _ExitProcesss@4\n";
  // Two globals and no --entry leave the entry undecided, and the later cases reuse this source
  // with bad options.
  const std::string twoEntries = "global _start, _other\nsection .text\n_start: ret\n_other: ret\n";
  // The COMMON block of 90000000h bytes is 2.25 GiB, past the 2 GiB limit. The .word after the
  // one-byte ret puts a two-byte relocated field at offset 1, a kind no linking step computes.
  const std::vector<TBadInput> cases = {
      {"another machine", [](const TempDir& d) { return std::vector<std::string>{Assemble(d, "x64", "section .text\nret\n", "win64")}; },
       "не является COFF-файлом процессора x86"},
      {"a name no library exports",
       [&](const TempDir& d) { return std::vector<std::string>{Assemble(d, "undefined", undefined)}; },
       "Функцию «ExitProcesss» (символ _ExitProcesss@4) объектный файл не определяет, и её не экспортирует ни одна из библиотек"},
      {"several entries", [&](const TempDir& d) { return std::vector<std::string>{Assemble(d, "two", twoEntries)}; },
       "несколько внешних функций (_start, _other)"},
      {"an entry that does not exist",
       [&](const TempDir& d) { return std::vector<std::string>{Assemble(d, "two", twoEntries), "--entry", "main"}; },
       "Символ точки входа «main» не определён"},
      {"a subsystem of neither kind",
       [&](const TempDir& d) { return std::vector<std::string>{Assemble(d, "two", twoEntries), "--subsystem", "gui"}; },
       "Неверная --subsystem gui: нужна console или windows"},
      {"an image past 2 GiB", [](const TempDir& d) { return std::vector<std::string>{AssembleGas(d, "huge", ".globl _start\n.text\n_start: ret\n.comm _big, 0x90000000\n")}; },
       "Образ вышел бы больше 2 ГиБ"},
      {"a relocation kind no step computes",
       [](const TempDir& d) { return std::vector<std::string>{AssembleGas(d, "word", ".globl _start\n.text\n_start: ret\n.word _start\n")}; },
       "Поправку типа 0010 в 0-й секции «.text» по смещению 00000001h компоновщик вычислить не умеет"},
  };
  for (const TBadInput& bad : cases) {
    SCOPED_TRACE(bad.what);
    TempDir dir;
    auto args = bad.args(dir);
    // Puts the output path after the object's path and "link" before it, so options given by a
    // case stay last.
    args.insert(args.begin() + 1, dir / "out.llp");
    args.insert(args.begin(), "link");
    const auto link = Cli(args);
    EXPECT_EQ(link.exitCode, 2);
    EXPECT_NE(link.output.find(bad.message), std::string::npos) << link.output;
    // A refused link must leave no project behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.llp"));
  }
}

TEST(Link, AnExistingProjectIsReplacedOnlyWithForce) {
  TempDir dir;
  const std::string object = Assemble(dir, "nasm", kNasmProgram);
  WriteAll(dir / "out.llp", {1, 2, 3});
  const auto refused = Cli({"link", object, dir / "out.llp"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.output.find("уже существует"), std::string::npos) << refused.output;
  // The refused link leaves the existing file's bytes untouched.
  EXPECT_EQ(ReadAll(dir / "out.llp"), (std::vector<std::uint8_t>{1, 2, 3}));
  // --base is read as hex, so 1000000 becomes ImageBase 0x1000000, and --subsystem windows gives
  // the GUI subsystem.
  const auto forced = Cli({"link", object, dir / "out.llp", "--force", "--base", "1000000", "--subsystem", "windows"});
  ASSERT_EQ(forced.exitCode, 0) << forced.output;
  const auto project = LoadProjectFile(dir / "out.llp");
  // The project keeps only the object's file name, not its folder.
  EXPECT_EQ(project.ObjectFileName, "nasm.obj");
  EXPECT_EQ(project.Image->GetOptionalHeader().ImageBase, 0x1000000u);
  EXPECT_EQ(project.Image->GetOptionalHeader().Subsystem, kSubsystemWindowsGui);
}

// Objects the reader rejects are skipped. For the rest a link may fail with a message, but one
// that succeeds must leave at least one section.
TEST(Link, EveryCorpusObjectLinksOrSaysWhyNot) {
  for (const std::string& path : CorpusFiles()) {
    SCOPED_TRACE(path);
    std::unique_ptr<TCOFF> object;
    try {
      object = std::make_unique<TCOFF>(path);
    } catch (const TesselError&) {
      continue;  // the reader's own message; nothing to link
    }
    TLibraries libraries(FixtureLibraries());
    TPE image;
    const std::string error = ErrorOf([&] { LinkObject(image, *object, libraries, {}); });
    if (error.empty()) {
      EXPECT_GT(image.SectionCount(), 0);
    }
  }
}

}  // namespace
