/*
 * Runs the tessel-cli binary as a child process and checks its output and exit status for the
 * check, build, coff, dump and find commands and for usage, help and version. The statuses follow
 * one pattern: 0 on success; 1 when findings, warnings or no hits are reported; 2 for wrong
 * arguments, unreadable files or refused actions. Where possible, expected outputs come from the
 * library's own calls, such as Validate, CheckLoading and a TCOFFStructure walk. The tests
 * therefore pin what the command prints around those results rather than the texts themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "BuildVersion.h"
#include "model/PEProject.h"
#include "HelloImage.h"
#include "TutorialImage.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;
using tessel::examples::ComposeHelloImage;

namespace {

// Puts the built tool's path first as argv[0] and returns its exit code and captured output.
CommandResult Cli(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {TESSEL_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv);
}

// Ends every line with a newline, the last included, matching the tool's one-line-per-finding
// output; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace

// A default TPE fails validation, so check prints exactly Validate's findings and exits 1. The
// composed hello image passes with no output and status 0.
TEST(TesselCli, CheckPrintsFindingsAndExitsWithTheirVerdict) {
  TempDir dir;
  const std::string incomplete = dir / "new.llp";
  SaveProjectFile(incomplete, "x.obj", TPE());
  const auto findings = Cli({"check", incomplete});
  EXPECT_EQ(findings.exitCode, 1);
  std::vector<std::string> expected;
  TPE().Validate(expected);
  EXPECT_EQ(findings.output, Joined(expected));

  const std::string clean = dir / "hello.llp";
  TPE image;
  ComposeHelloImage(TCOFF(FixturePath("hello.obj")), image);
  SaveProjectFile(clean, "hello.obj", image);  // the object file is not beside it: not needed
  const auto none = Cli({"check", clean});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.output, "");
}

TEST(TesselCli, CheckLoaderPrintsTheFindingsOrElseTheWarnings) {
  TempDir dir;
  SaveProjectFile(dir / "new.llp", "x.obj", TPE());
  std::vector<std::string> findings;
  TPE().Validate(findings);
  const auto invalid = Cli({"check", "--loader", dir / "new.llp"});
  EXPECT_EQ(invalid.exitCode, 1);
  EXPECT_EQ(invalid.output, Joined(findings));

  // Composed from exit7.obj and saved beside that object, the project passes the loader check with
  // no output.
  TPE image;
  const TCOFF object(FixturePath("exit7.obj"));
  tessel::examples::ComposeTutorialImage(object, image);
  const auto clean = Cli({"check", "--loader", SaveProjectBeside(dir / "clean", "exit7.obj", image, "exit7.llp")});
  EXPECT_EQ(clean.exitCode, 0);
  EXPECT_EQ(clean.output, "");

  // Its relocation unpatched: the object file beside the project tells what the field must hold.
  InsertWord(image, 0, 4, 0x402034);
  const std::string wrongCell = SaveProjectBeside(dir / "cell", "exit7.obj", image, "cell.llp");
  const auto warned = Cli({"check", "--loader", wrongCell});
  EXPECT_EQ(warned.exitCode, 1);
  // The warning must equal what CheckLoading reports for the same image, object and library
  // folders.
  EXPECT_EQ(warned.output, Joined(CheckLoading(image, {&object, LibraryFoldersFor(ExecutablePathOf(wrongCell))})));
  EXPECT_EQ(warned.output, "Предупреждение: поправка DIR32 в 0-й секции «.text» по смещению 00000004h (символ "
                           "__imp__ExitProcess@4), в образе RVA 00001004h, в файле со смещения 00000404h: ожидается 00402030h, "
                           "записано 00402034h\n");
  EXPECT_EQ(Cli({"check", wrongCell}).exitCode, 0);  // validation alone finds nothing
  // A misspelled option is a usage error with status 2, not a plain check run silently.
  EXPECT_EQ(Cli({"check", "--loder", wrongCell}).exitCode, 2);

  // Without its object file beside it, the relocations cannot be verified.
  SaveProjectFile(dir / "alone.llp", "exit7.obj", image);
  // Without the object the loader check still exits 1, warning that relocations went unchecked and
  // quoting the open error.
  const auto alone = Cli({"check", "--loader", dir / "alone.llp"});
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_EQ(alone.output, "Предупреждение: поправки объектного файла не проверены: Ошибка при открытии файла " +
                              (dir / "exit7.obj") + "\n");
}

// build writes the executable beside the project under its name with .exe and prints that path. A
// project failing validation exits 1 and leaves an existing .exe as it was.
TEST(TesselCli, BuildWritesTheExecutableOnlyWhenClean) {
  TempDir dir;
  TPE image;
  ComposeHelloImage(TCOFF(FixturePath("hello.obj")), image);
  SaveProjectFile(dir / "hello.llp", "hello.obj", image);
  const auto built = Cli({"build", dir / "hello.llp"});
  EXPECT_EQ(built.exitCode, 0);
  EXPECT_EQ(built.output, (dir / "hello.exe") + "\n");
  const auto bytes = ReadAll(dir / "hello.exe");
  const std::string reference = dir / "reference.llp";
  // The executable written by WriteExecutable for the same image must have the same bytes as the
  // one build wrote.
  EXPECT_EQ(ReadAll(WriteExecutable(image, reference)), bytes);

  SaveProjectFile(dir / "bad.llp", "x.obj", TPE());
  WriteAll(dir / "bad.exe", {1, 2, 3});
  EXPECT_EQ(Cli({"build", dir / "bad.llp"}).exitCode, 1);
  // The old bytes 1 2 3 survive, so a refused build neither truncates nor replaces the file.
  EXPECT_EQ(ReadAll(dir / "bad.exe"), (std::vector<std::uint8_t>{1, 2, 3}));
}

// coff prints one line per node of the structure tree, indented two spaces per depth, with name
// and value separated by a tab. The line count must equal the number of nodes in a full walk from
// the root.
TEST(TesselCli, CoffPrintsTheStructureTreeIndented) {
  const std::string path = CorpusFile("trivial-object-test.coff-i386");
  const auto result = Cli({"coff", path});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::vector<std::string> lines;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 50u);
  EXPECT_EQ(lines[0], "trivial-object-test.coff-i386\t");
  EXPECT_EQ(lines[1], "  FILE_HEADER\t");
  EXPECT_EQ(lines[2], "    Machine\tIA-32 (014Ch)");
  // The Name field's value keeps its trailing blanks.
  EXPECT_NE(result.output.find("\n    1   .text\t\n      Name\t.text   \n"), std::string::npos);
  EXPECT_NE(result.output.find("\n        Type\tREL32\n"), std::string::npos);
  // The same lines the workbench's tree holds, node for node.
  const TCOFF file(path);
  const TCOFFStructure tree(file, file.FileName());
  std::size_t count = 0;
  // Held in a std::function so the lambda can call itself on each child.
  std::function<void(const TCOFFNode&)> walk = [&](const TCOFFNode& node) {
    ++count;
    for (int i = 0; i < tree.ChildCount(node); ++i) walk(tree.Child(node, i));
  };
  walk(TCOFFStructure::Root());
  EXPECT_EQ(lines.size(), count);
}

// dump prints start, end and size in decimal and as 8-digit hex, then the dump header and 16-byte
// rows with a text column. Here start 100 (64h) plus size 36 (24h) gives end 136 (88h). Only the
// text before the second row is compared.
TEST(TesselCli, DumpPrintsLabelsHeaderAndLines) {
  const auto result = Cli({"dump", CorpusFile("trivial-object-test.coff-i386"), "0"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output.substr(0, result.output.find("00000010")),
            "Начальный адрес 100  [00000064]\n"
            "Конечный адрес 136  [00000088]\n"
            "Размер 36  [00000024]\n" +
                std::string(kDumpHeader) + "\n" +
                "00000000   83 EC 0C C7 44 24 08 00 00 00 00 C7 04 24 00 00    ѓм ЗD$     З $  \n");
  // An absent section number, a non-numeric one, a missing section argument and a missing file all
  // exit 2.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"dump", CorpusFile("trivial-object-test.coff-i386"), "2"},
                                             {"dump", CorpusFile("trivial-object-test.coff-i386"), "x"},
                                             {"dump", CorpusFile("trivial-object-test.coff-i386")},
                                             {"coff", FixturesDir() + "/missing.obj"}}) {
    EXPECT_EQ(Cli(bad).exitCode, 2) << bad[1];
  }
  // A file that is not an object gets the format message and nothing else.
  const auto notObject = Cli({"coff", CorpusFile("SOURCES.md")});
  EXPECT_EQ(notObject.output, CorpusFile("SOURCES.md") + " не является COFF-файлом процессора x86\n");
}

// The labels print the 32-bit raw values as signed decimal, so FFFFFF00h shows as -256 and end
// FFFFFF10h as -240. For .bss, with a size but no raw data, they count from 0 and a line says the
// first bytes of the file are shown instead.
TEST(TesselCli, DumpLabelsAreSignedAndASectionWithoutDataSaysSo) {
  TempDir dir;
  IMAGE_SECTION_HEADER section{};
  section.PointerToRawData = 0xFFFFFF00;
  section.SizeOfRawData = 0x10;
  WriteObject(dir / "before.obj", {section});
  const auto before = Cli({"dump", dir / "before.obj", "0"});
  EXPECT_EQ(before.output.substr(0, before.output.find(kDumpHeader)),
            "Начальный адрес -256  [FFFFFF00]\n"
            "Конечный адрес -240  [FFFFFF10]\n"
            "Размер 16  [00000010]\n");
  const auto bss = Cli({"dump", FixturePath("sections.obj"), "2"});
  EXPECT_EQ(bss.output.substr(0, bss.output.find(kDumpHeader)),
            "Начальный адрес 0  [00000000]\n"
            "Конечный адрес 64  [00000040]\n"
            "Размер 64  [00000040]\n"
            "У секции нет данных в файле: показаны первые байты файла\n");
}

// A project whose object file is reached by the executable's name: build
// refuses with the workbench's message and status 2, whether the names are
// the same or a link or a hard link joins them, and the object file stays.
TEST(TesselCli, BuildNeverWritesOverTheObjectFile) {
  // There are three ways x.exe can be the object itself. The project can name x.exe as its object,
  // or hello.obj can be hard-linked or symlinked as x.exe. Each must be refused with the same
  // message and status 2, leaving the bytes unchanged.
  const auto object = ReadAll(FixturePath("hello.obj"));
  TPE image;
  ComposeHelloImage(TCOFF(FixturePath("hello.obj")), image);
  const std::vector<std::pair<const char*, std::function<void(const TempDir&)>>> cases = {
      {"x.exe", [&](const TempDir& d) { WriteAll(d / "x.exe", object); }},
      {"hello.obj",
       [&](const TempDir& d) {
         WriteAll(d / "hello.obj", object);
         std::filesystem::create_hard_link(d / "hello.obj", d / "x.exe");
       }},
      {"hello.obj",
       [&](const TempDir& d) {
         WriteAll(d / "hello.obj", object);
         // The relative link target resolves in the link's own directory, reaching hello.obj.
         std::filesystem::create_symlink("hello.obj", d / "x.exe");
       }},
  };
  for (const auto& [objectName, arrange] : cases) {
    TempDir dir;
    arrange(dir);
    SaveProjectFile(dir / "x.llp", objectName, image);
    const auto built = Cli({"build", dir / "x.llp"});
    EXPECT_EQ(built.exitCode, 2) << objectName;
    EXPECT_EQ(built.output, "Нельзя создать исполняемый файл «" + (dir / "x.exe") +
                                "»: под этим именем хранится объектный файл проекта\n");
    EXPECT_EQ(ReadAll(dir / "x.exe"), object) << objectName;
  }
}

// Every command and option of the usage has its place in the manual page.
TEST(TesselCli, TheManualPageListsEveryCommandOfTheUsage) {
  // The entries taken from the help text must number 11, and each must appear verbatim somewhere
  // in the manual page source.
  const auto help = Cli({"--help"});
  const auto entries = UsageEntries(help.output);
  EXPECT_EQ(entries.size(), 11u) << help.output;
  const std::string manual = ManualPageText(TESSEL_SOURCE_DIR "/packaging/tessel-cli.1");
  for (const auto& entry : entries) EXPECT_NE(manual.find(entry), std::string::npos) << entry << " in\n" << manual;
}

// Two sections: three AAh then 4Dh 5Ah across the second row of .text;
// "MZ", a zero and «Привет» in Windows-1251 in .data.
std::string AssembleFindObject(const TempDir& dir) {
  // Three AAh at 0–2 and twelve zeros put 4Dh 5Ah at 0Fh and 10h, straddling the first 16-byte
  // row. In .data, "MZ" is at 0 and the Windows-1251 bytes begin at 3.
  std::ofstream(dir / "find.asm") << "bits 32\n"
                                     "section .text code\n"
                                     "db 0AAh, 0AAh, 0AAh\n"
                                     "times 12 db 0\n"
                                     "db 4Dh, 5Ah, 90h\n"
                                     "section .data data\n"
                                     "db 'MZ', 0, 0CFh, 0F0h, 0E8h, 0E2h, 0E5h, 0F2h\n";
  // If nasm fails, its output is shown, and the later expectations fail on the missing object.
  const auto nasm = RunCommand({TESSEL_NASM, "-f", "win32", dir / "find.asm", "-o", dir / "find.obj"});
  EXPECT_EQ(nasm.exitCode, 0) << nasm.output;
  return dir / "find.obj";
}

TEST(TesselCli, FindPrintsEveryHitInTheObjectsSections) {
  TempDir dir;
  const std::string object = AssembleFindObject(dir);
  const auto overlapping = Cli({"find", object, "AA AA"});
  EXPECT_EQ(overlapping.exitCode, 0);
  EXPECT_EQ(overlapping.output, "0\t.text\t00000000\n0\t.text\t00000001\n");
  EXPECT_EQ(Cli({"find", object, "4d5a"}).output, "0\t.text\t0000000F\n1\t.data\t00000000\n");
  EXPECT_EQ(Cli({"find", object, "4D 5A", "1"}).output, "1\t.data\t00000000\n");
  EXPECT_EQ(Cli({"find", object, "0x4D ?? ??"}).output, "0\t.text\t0000000F\n1\t.data\t00000000\n");
  EXPECT_EQ(Cli({"find", object, "--text", "Привет"}).output, "1\t.data\t00000003\n");
  EXPECT_EQ(Cli({"find", object, "привет", "--text", "1"}).output, "");  // the case counts
  // Four AAh exceed the three present, so no hit: status 1 and nothing printed.
  const auto none = Cli({"find", object, "AA AA AA AA"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.output, "");
}

// In a project each hit also carries its RVA and its address, the image base plus that RVA. Here
// "from Tessel" lies 6 bytes into .data.
TEST(TesselCli, FindInAProjectGivesTheHitsAddresses) {
  TempDir dir;
  TPE image;
  ComposeHelloImage(TCOFF(FixturePath("hello.obj")), image);
  SaveProjectFile(dir / "hello.llp", "hello.obj", image);
  const auto found = Cli({"find", dir / "hello.llp", "--text", "from Tessel"});
  EXPECT_EQ(found.exitCode, 0);
  int data = 0;
  while (TrimmedRight(SectionNameToStr(image.GetSectionHeader(data).Name)) != ".data") ++data;
  const std::uint32_t rva = image.GetSectionHeader(data).VirtualAddress + 6;  // after "Hello "
  EXPECT_EQ(found.output, std::to_string(data) + "\t.data\t00000006\t" + HexText(rva, 8) + "\t" +
                              HexText(image.GetOptionalHeader().ImageBase + rva, 8) + "\n");
  // (data + 1) modulo the section count names another section, where the text is absent, so status
  // is 1.
  EXPECT_EQ(Cli({"find", dir / "hello.llp", "--text", "from Tessel", std::to_string((data + 1) % image.SectionCount())}).exitCode, 1);
}

// Each error prints only its message with status 2: a non-hex pair, an empty pattern, a lone ?, an
// odd digit count, a 19-byte pattern longer than every searched section, an absent or non-numeric
// section, and a missing file.
TEST(TesselCli, FindSaysWhatIsWrongAndPrintsNothingElse) {
  TempDir dir;
  const std::string object = AssembleFindObject(dir);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"find", object, "4D 5G"}, "Не удалось прочитать «5G» как шестнадцатеричные байты"},
      {{"find", object, ""}, "Образец пуст"},
      {{"find", object, "?"}, "Одиночный «?» в «?»: любой байт обозначается «??»"},
      {{"find", object, "4D5"}, "Нечётное число цифр в «4D5»: у каждого байта две цифры"},
      {{"find", object, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
       "Образец длиной 19 байт длиннее каждой из секций, в которых идёт поиск"},
      {{"find", object, "4D", "2"}, "Нет секции 2 в файле " + object},
      {{"find", object, "4D", "x"}, "Нет секции x в файле " + object},
      {{"find", dir / "missing.obj", "4D"}, "Ошибка при открытии файла " + (dir / "missing.obj")},
  };
  for (const auto& [args, message] : cases) {
    const auto result = Cli(args);
    EXPECT_EQ(result.exitCode, 2) << message;
    EXPECT_EQ(result.output, message + "\n");
  }
  // A missing pattern and one argument too many are usage errors as well.
  EXPECT_EQ(Cli({"find", object}).exitCode, 2);
  EXPECT_EQ(Cli({"find", object, "4D", "0", "1"}).exitCode, 2);
}

// A project file of foreign bytes gets the format message. It, a missing project, an unknown
// command and no arguments all exit 2. --help exits 0 listing the check, check --loader and find
// forms, and --version prints the tool name and build version.
TEST(TesselCli, ErrorsUsageAndHelp) {
  TempDir dir;
  WriteAll(dir / "foreign.llp", {'M', 'Z'});
  const auto wrong = Cli({"check", dir / "foreign.llp"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.output, "Неверный формат файла " + (dir / "foreign.llp") + "\n");
  EXPECT_EQ(Cli({"check", dir / "missing.llp"}).exitCode, 2);
  EXPECT_EQ(Cli({"frobnicate", "x"}).exitCode, 2);
  EXPECT_EQ(Cli({}).exitCode, 2);
  const auto help = Cli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("check PROJECT.llp"), std::string::npos);
  EXPECT_NE(help.output.find("check --loader PROJECT.llp"), std::string::npos);
  EXPECT_NE(help.output.find("find FILE.obj|PROJECT.llp PATTERN [--text] [N]"), std::string::npos);
  EXPECT_EQ(Cli({"--version"}).output, "tessel-cli " TESSEL_VERSION_STRING "\n");
}
