// tessel-cli: the workbench's checks and build without a window, for
// scripts and for checking many projects at once.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BuildVersion.h"
#include "model/files/MappedFileShrink.h"
#include "model/text/HexText.h"
#include "model/PEProject.h"

namespace {

using namespace tessel;

// Every command returns one of these three statuses. Note that find reuses kFindings to mean
// "nothing found", so status 1 does not always mean findings were printed.
constexpr int kClean = 0, kFindings = 1, kError = 2;

// Printed to standard output with status 0 for --help, and to standard error with status 2
// whenever the arguments match no command form in RunCommand.
constexpr std::string_view kUsage =
    "Usage: tessel-cli COMMAND ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  check PROJECT.llp   validate the project's image; print each finding on a line\n"
    "  check --loader PROJECT.llp\n"
    "                      validate, and with no findings check the image as a\n"
    "                      loader would; print each finding or warning on a line\n"
    "  build PROJECT.llp   validate, and with no findings write the executable beside\n"
    "                      the project and print its path\n"
    "  coff FILE.obj       print the object file's structure tree: two blanks per\n"
    "                      level, the name, a tab, the value\n"
    "  dump FILE.obj N     print the labels and the dump lines of section N (from 0)\n"
    "  disasm [--all] FILE.obj N\n"
    "                      print the instructions of section N (from 0), one a line:\n"
    "                      offset, bytes, instruction, and after \"; \" a note;\n"
    "                      each symbol as a line \"NAME:\" before its instruction;\n"
    "                      relocated fields show their symbols, other relocations\n"
    "                      a line \"OFFSET  ; ...\" of their own; 16 zero bytes or\n"
    "                      more are one line \"...\" unless --all is given; status 2\n"
    "                      when the file lacks some of the section's bytes\n"
    "  disasm [--all] PROJECT.llp N\n"
    "                      the same for section N of the project's image, at its\n"
    "                      addresses, with imports and sections named\n"
    "  find FILE.obj|PROJECT.llp PATTERN [--text] [N]\n"
    "                      print each place the pattern starts in the sections (or\n"
    "                      in section N), one a line: section number, name, offset\n"
    "                      in the section, and for a project the RVA and the VA,\n"
    "                      separated by tabs; PATTERN is hex bytes, with or without\n"
    "                      blanks, ?? for any byte; with --text, a text in\n"
    "                      Windows-1251. Status 1 when nothing is found\n"
    "  link OBJECT.obj PROJECT.llp [--entry SYMBOL] [--base HEX]\n"
    "       [--subsystem console|windows] [--lib NAME.dll]... [--force]\n"
    "                      write a new project whose image is the object linked:\n"
    "                      its sections laid out, its import table composed from\n"
    "                      the libraries the load check searches (those of --lib\n"
    "                      first), its relocations applied; print the sections\n"
    "                      left out. An existing PROJECT is replaced only with\n"
    "                      --force\n"
    "  --help              show this text\n"
    "  --version           show the program's version\n"
    "\n"
    "Exit status: 0 success and no findings, 1 findings or warnings, 2 error (message\n"
    "on stderr).\n"
    "build and check without --loader do not need the project's object file;\n"
    "check --loader verifies its relocations when it lies beside the project.\n";

// Lines gathered into one reused block and written to standard output a
// block at a time: a dump of millions of lines costs few writes.
class TOutputBuffer {
 public:
  // EndLine writes once the text reaches kBlock, so the buffer holds at most one block plus one
  // line. The extra eighth (65536 + 8192 = 73728 bytes) lets a final line of up to 8192 bytes fit
  // without the string growing.
  TOutputBuffer() { text_.reserve(kBlock + kBlock / 8); }
  // Writes whatever is left when the buffer goes out of scope. Callers therefore use scope to
  // decide when their last lines reach standard output.
  ~TOutputBuffer() { Write(); }
  TOutputBuffer(const TOutputBuffer&) = delete;
  TOutputBuffer& operator=(const TOutputBuffer&) = delete;

  // Callers append to this text directly and must call EndLine after each line, because only
  // EndLine checks whether a block is full.
  std::string& Text() { return text_; }
  void EndLine() {
    text_ += '\n';
    // Writing happens only at line ends, so every written block ends with a whole line.
    if (text_.size() >= kBlock) Write();
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  void Write() {
    // Goes through std::cout, so lines written here keep their order with any text written to
    // std::cout before the buffer was made.
    std::cout.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }
  std::string text_;
};

int PrintLines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) std::cout << line << '\n';
  // Status 1 as soon as one line was printed, 0 for none.
  return lines.empty() ? kClean : kFindings;
}

// The findings, or with none what came after them: the load check's
// warnings, the executable's path.
int PrintOutcome(const TBuildOutcome& outcome) {
  std::vector<std::string> lines;
  for (const TFinding& finding : outcome.findings) lines.push_back(finding.text);
  // Warnings are shown only when there are no findings. For example, 2 findings and 3 warnings
  // print 2 lines with status 1.
  if (lines.empty()) lines = WarningTexts(outcome.warnings);
  const int status = PrintLines(lines);
  // The executable's path does not change the status, so a clean build prints its path and still
  // returns 0.
  if (!outcome.executable.empty()) std::cout << outcome.executable << '\n';
  return status;
}

// The project's object file, looked for beside the project for the load
// check: without it the relocations cannot be verified, and a note says so.
struct TObjectBeside {
  // Null when the object could not be opened; missingNote then says why.
  std::unique_ptr<TCOFF> file;
  std::string missingNote;
};

// The object is looked for in the project's folder: a project "a/b/p.llp" naming "x.obj" gives
// "a/b/x.obj". Only TesselError is caught here; any other error reaches main.
TObjectBeside OpenObjectBeside(const std::string& projectPath, const std::string& objectName) {
  TObjectBeside object;
  try {
    object.file = std::make_unique<TCOFF>((std::filesystem::path(projectPath).parent_path() / objectName).string());
  } catch (const TesselError& e) {
    // Starts with the loader warning prefix, so the note reads like the load check's own warnings,
    // followed by the open error's message.
    object.missingNote = kLoaderWarningPrefix + std::string("поправки объектного файла не проверены: ") + e.what();
  }
  return object;
}

int ValidateProject(const std::string& path, TAfterValidation then) {
  // Set up before the project is mapped, so a project file that shrinks while being read ends the
  // program with status 2 and a message naming the path.
  ExitWhenAMappedFileShrinks(ChangedWhileReadingMessage(path), kError);
  const auto project = MapProjectFile(path);
  const TPE& image = *project.Image;
  TObjectBeside object;
  // Only the loader check opens the object. For check and build the pointer stays null, as the
  // usage text promises they do not need the file.
  if (then == TAfterValidation::CheckLoading) object = OpenObjectBeside(path, project.ObjectFileName);
  // The library folders are those for where the executable would be written. The writer is handed
  // over as a lambda, so ValidateThen decides whether it runs.
  TBuildOutcome outcome =
      ValidateThen(image, then, {object.file.get(), LibraryFoldersFor(ExecutablePathOf(path))}, [&] {
        return WriteExecutable(image, path,
                               {.objectFile = ObjectFileBeside(path, project.ObjectFileName),
                                .project = project.Ownership});
      });
  // The note goes first among the warnings, and only when there are no findings, because
  // PrintOutcome shows warnings only then. A missing object alone therefore gives status 1.
  if (!object.missingNote.empty() && outcome.findings.empty())
    outcome.warnings.insert(outcome.warnings.begin(), TLoadWarning{object.missingNote, std::nullopt, std::nullopt});
  return PrintOutcome(outcome);
}

// Prints depth first, each node before its children, indented by two blanks per level. A
// grandchild of the root, at depth 2, gets 4 blanks. The recursion goes as deep as the tree.
void PrintTree(const TCOFFStructure& tree, const TCOFFNode& node, int depth, TOutputBuffer& out) {
  std::string& text = out.Text();
  text.append(static_cast<std::size_t>(2 * depth), ' ');
  text += tree.Name(node);
  text += '\t';
  text += tree.Value(node);
  out.EndLine();
  const int children = tree.ChildCount(node);
  for (int i = 0; i < children; ++i) PrintTree(tree, tree.Child(node, i), depth + 1, out);
}

int Coff(const std::string& path) {
  const TCOFF file(path);
  TOutputBuffer out;
  PrintTree(TCOFFStructure(file, file.FileName()), TCOFFStructure::Root(), 0, out);
  return kClean;
}

// Throws, so callers can go on as if the section exists. main prints the message with status 2.
[[noreturn]] void NoSection(const std::string& path, const std::string& sectionText) {
  throw TesselError("Нет секции " + sectionText + " в файле " + path);
}

// A section number in decimal; -1 for anything else.
int SectionNumber(const std::string& text) {
  std::size_t used = 0;
  int section = -1;
  try {
    // std::stoi skips leading blanks and takes a sign, so " 3" gives 3 and "-2" gives -2. Callers
    // therefore reject every negative number, not just -1.
    section = std::stoi(text, &used);
  } catch (const std::exception&) {
  }
  // Anything left unparsed makes the text invalid: "3x" gives -1. An empty or overflowing text
  // makes stoi throw, and the result stays -1.
  return used == text.size() ? section : -1;
}

int Dump(const std::string& path, const std::string& sectionText) {
  const TCOFF file(path);
  // An invalid number reaches SectionDumpOf as -1. An empty answer means there is no such section.
  const auto found = SectionDumpOf(file, SectionNumber(sectionText));
  if (!found) NoSection(path, sectionText);
  const TSectionDump& dump = *found;
  // These header lines go straight to std::cout before the buffer exists, so they come before the
  // dump lines.
  std::cout << "Начальный адрес " << dump.StartLabel() << '\n'
            << "Конечный адрес " << dump.EndLabel() << '\n'
            << "Размер " << dump.SizeLabel() << '\n';
  if (dump.ShowsFileStart()) std::cout << kNoRawDataNote << '\n';
  std::cout << kDumpHeader << '\n';
  TOutputBuffer out;
  // The line count is 64-bit because a section's stated size can be huge. Each row is appended
  // into the buffer, so even millions of rows need few writes.
  for (std::int64_t row = 0; row < dump.LineCount(); ++row) {
    dump.AppendLine(row, out.Text());
    out.EndLine();
  }
  return kClean;
}

// The listing, then what the section lacks, if anything, on stderr.
int PrintDisassembly(TDisassembly disassembly, bool all) {
  // Called before listing: without --all, a run of 16 or more zero bytes becomes one "..." line.
  disassembly.ListZeroRuns(all);
  {
    TOutputBuffer out;
    // The offset advances by Next rather than a fixed step, so each instruction's length sets
    // where the next one starts. The loop stops once the offset reaches Size.
    for (std::uint64_t at = 0; at < disassembly.Size(); at = disassembly.Next(at))
      for (const std::string& line : ListingLines(disassembly, disassembly.At(at))) {
        out.Text() += line;
        out.EndLine();
      }
    // Relocations on bytes the file lacks are not past the section's end.
    const auto pastTheEnd = disassembly.Notice().empty() ? disassembly.PatchesPastTheEnd() : std::vector<TStrayPatch>{};
    // Each stray relocation gets a line of its own after the listing.
    for (const TStrayPatch& patch : pastTheEnd) {
      out.Text() += StrayPatchLine(disassembly, patch);
      out.EndLine();
    }
  }
  // The inner block has already closed the buffer and written the listing. Flushing std::cout
  // before writing the notice to stderr keeps the notice after the listing when both go to one
  // terminal.
  if (disassembly.Notice().empty()) return kClean;
  std::cout.flush();
  std::cerr << disassembly.Notice() << '\n';
  return kError;
}

bool IsProjectPath(const std::string& path) {
  // The suffix check is case-sensitive, so "P.LLP" is treated as an object file. The size guard
  // keeps compare within the string.
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".llp") == 0;
}

int Disasm(const std::string& path, const std::string& sectionText, bool all) {
  const int section = SectionNumber(sectionText);
  if (IsProjectPath(path)) {
    const auto project = LoadProjectFile(path);
    const auto& image = project.Image;
    // A project checks the number against its section count, while an object relies on
    // GetSectionHeader's answer, including for -1.
    if (section < 0 || section >= image->SectionCount()) NoSection(path, sectionText);
    // The object beside the project, when it is there, gives the labels.
    const auto object = OpenObjectBeside(path, project.ObjectFileName);
    return PrintDisassembly(ImageSectionDisassembly(*image, section, object.file.get()), all);
  }
  const TCOFF file(path);
  if (!file.GetSectionHeader(section)) NoSection(path, sectionText);
  return PrintDisassembly(ObjectSectionDisassembly(file, section), all);
}

// What find looks for and where: its arguments after the file, --text
// anywhere among them.
struct TFindRequest {
  std::string pattern;
  bool text = false;
  std::optional<std::string> section;
};

// args[0] is "find" and args[1] the file, so scanning starts at 2. Only the first --text is a
// flag; a second one becomes positional. For example, ["find","a.obj","90 90","--text","1"] gives
// pattern "90 90", text mode and section "1". No positional, or more than two, falls back to the
// usage text.
std::optional<TFindRequest> FindRequestOf(const std::vector<std::string>& args) {
  TFindRequest request;
  std::vector<std::string> positional;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--text" && !request.text)
      request.text = true;
    else
      positional.push_back(args[i]);
  }
  if (positional.empty() || positional.size() > 2) return std::nullopt;
  request.pattern = positional[0];
  if (positional.size() == 2) request.section = positional[1];
  return request;
}

// The sections find looks through: every one, or the one asked for.
std::vector<TSearchedSection> SearchedSections(const std::string& path, const std::optional<std::string>& sectionText,
                                               int count, const std::function<std::span<const std::uint8_t>(int)>& bytesOf) {
  std::vector<TSearchedSection> sections;
  if (!sectionText) {
    for (int i = 0; i < count; ++i) sections.push_back({i, bytesOf(i)});
    return sections;
  }
  const int section = SectionNumber(*sectionText);
  if (section < 0 || section >= count) NoSection(path, *sectionText);
  sections.push_back({section, bytesOf(section)});
  return sections;
}

void AppendAddress(std::string& text, std::uint64_t value) {
  text += '\t';
  // The high half is printed only when it is nonzero, and the low half is padded to 8 digits. So
  // 401000h prints "00401000" and 100401000h prints "100401000".
  if (value >> 32) AppendHex(text, static_cast<std::uint32_t>(value >> 32), 1);
  AppendHex(text, static_cast<std::uint32_t>(value), 8);
}

// One line per hit; for a project's image (imageBase set) its RVA and VA too.
int PrintHits(const std::vector<TSearchedSection>& sections, const TBytePattern& pattern,
              const std::function<IMAGE_SECTION_HEADER(int)>& headerOf,
              const std::function<std::string(const IMAGE_SECTION_HEADER&)>& nameOf, std::optional<std::uint64_t> imageBase) {
  TOutputBuffer out;
  bool found = false;
  // FindAll reports each match through this callback; found records whether any came.
  FindAll(sections, pattern, [&](int section, std::uint64_t offset) {
    found = true;
    const IMAGE_SECTION_HEADER header = headerOf(section);
    std::string& text = out.Text();
    text += std::to_string(section);
    text += '\t';
    text += nameOf(header);
    AppendAddress(text, offset);
    if (imageBase) {
      // RVA = VirtualAddress + offset, and VA adds the image base. With VirtualAddress 1000h,
      // offset 10h and base 400000h, the line ends in 00000010, 00001010 and 00401010.
      AppendAddress(text, header.VirtualAddress + offset);
      AppendAddress(text, *imageBase + header.VirtualAddress + offset);
    }
    out.EndLine();
  });
  return found ? kClean : kFindings;
}

int Find(const std::string& path, const TFindRequest& request) {
  // The pattern is built before the file is opened, so a bad pattern fails without reading
  // anything.
  const TBytePattern pattern = request.text ? TBytePattern::FromText(request.pattern, TTextEncoding::Cp1251, false)
                                            : TBytePattern::FromHex(request.pattern);
  if (IsProjectPath(path)) {
    // The same shrink guard as validation, because the sections are read from the mapped project.
    ExitWhenAMappedFileShrinks(ChangedWhileReadingMessage(path), kError);
    const auto project = MapProjectFile(path);
    const TPE& image = *project.Image;
    return PrintHits(
        SearchedSections(path, request.section, image.SectionCount(), [&](int i) { return image.GetSectionData(i); }),
        pattern, [&](int i) { return image.GetSectionHeader(i); },
        [](const IMAGE_SECTION_HEADER& h) { return SectionNameShown(h.Name); }, image.GetOptionalHeader().ImageBase);
  }
  const TCOFF file(path);
  return PrintHits(
      SearchedSections(path, request.section, file.SectionHeadersInFile(), [&](int i) { return file.GetSectionData(i); }),
      pattern, [&](int i) { return *file.GetSectionHeader(i); },
      [&](const IMAGE_SECTION_HEADER& h) { return ObjectSectionName(file, h); }, std::nullopt);
}

// link's options after its two files; none when one is unknown or lacks its value.
struct TLinkRequest {
  std::string object, project;
  TLinkOptions options;
  bool force = false;
};

// args[0] is "link", args[1] the object and args[2] the project. --force takes no value; every
// other option consumes the next argument. A repeated --entry keeps the last value, while --lib
// values pile up in order. A bad --subsystem or --base value throws, so it ends with a message and
// status 2 rather than the usage text.
std::optional<TLinkRequest> LinkRequestOf(const std::vector<std::string>& args) {
  if (args.size() < 3) return std::nullopt;
  TLinkRequest request{args[1], args[2], {}, false};
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--force") {
      request.force = true;
      continue;
    }
    if (i + 1 == args.size()) return std::nullopt;
    const std::string& value = args[++i];
    if (option == "--entry") {
      request.options.entry = value;
    } else if (option == "--lib") {
      request.options.libraries.push_back(value);
    } else if (option == "--subsystem") {
      if (value != "console" && value != "windows")
        throw TesselError("Неверная --subsystem " + value + ": нужна console или windows");
      request.options.subsystem = value == "console" ? IMAGE_SUBSYSTEM_WINDOWS_CUI : kSubsystemWindowsGui;
    } else if (option == "--base") {
      const auto base = ParseHex(value);
      // The base must fit in 8 hex digits, be a multiple of 10000h, and be nonzero. "400000"
      // passes, "401000" fails because its remainder is 1000h, and "100000000" fails on its 9
      // digits.
      if (!base || base->significantDigits > 8 || base->value % 0x10000 != 0 || base->value == 0)
        throw TesselError("Неверный --base " + value + ": нужен шестнадцатеричный адрес, кратный 10000h");
      request.options.imageBase = base->value;
    } else {
      return std::nullopt;
    }
  }
  return request;
}

int Link(const TLinkRequest& request) {
  // Refused before the object is read, so nothing is linked. Any existing path counts, a folder
  // too.
  if (!request.force && std::filesystem::exists(request.project))
    throw TesselError("Файл проекта " + request.project + " уже существует; чтобы заменить его, добавьте --force");
  const TCOFF object(request.object);
  // The same folders the load check searches for this project's executable, so the link and a
  // later check --loader see the same libraries.
  TLibraries libraries(LibraryFoldersFor(ExecutablePathOf(request.project)));
  TPE image;
  const TLinkReport report = LinkObject(image, object, libraries, request.options);
  // The object's file ids are stored with the project.
  SaveProjectFile(request.project, object.FileName(), image, {.objectFile = object.FileIds()});
  for (const std::string& name : report.dropped) std::cout << "Отброшена секция " << name << '\n';
  const auto beside = std::filesystem::path(request.project).parent_path() / object.FileName();
  // Only a warning on stderr; the link still returns 0.
  if (!object.IsFile(beside.string()))
    std::cerr << "Объектный файл не лежит рядом с проектом: check --loader найдёт его только там\n";
  return kClean;
}

// Dispatch is by command name and argument count. Any other shape, including a link or find whose
// parse returns nothing, prints the usage text with status 2.
int RunCommand(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  if (command == "check" && args.size() == 2) return ValidateProject(args[1], TAfterValidation::Nothing);
  if (command == "check" && args.size() == 3 && args[1] == "--loader")
    return ValidateProject(args[2], TAfterValidation::CheckLoading);
  if (command == "build" && args.size() == 2) return ValidateProject(args[1], TAfterValidation::WriteExecutable);
  if (command == "coff" && args.size() == 2) return Coff(args[1]);
  if (command == "dump" && args.size() == 3) return Dump(args[1], args[2]);
  if (command == "disasm" && args.size() == 3) return Disasm(args[1], args[2], false);
  if (command == "disasm" && args.size() == 4 && args[1] == "--all") return Disasm(args[2], args[3], true);
  if (command == "link")
    if (const auto request = LinkRequestOf(args)) return Link(*request);
  if (command == "find" && args.size() >= 3)
    if (const auto request = FindRequestOf(args)) return Find(args[1], *request);
  std::cerr << kUsage;
  return kError;
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own name is dropped.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // --help and -h count only when alone; anything after them is left to RunCommand, which shows
  // the usage text on stderr.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return kClean;
  }
  if (args.size() == 1 && args[0] == "--version") {
    // TESSEL_VERSION_STRING must be a string literal, since it is joined to the neighbouring
    // literals at compile time.
    std::cout << "tessel-cli " TESSEL_VERSION_STRING "\n";
    return kClean;
  }
  if (args.empty()) {
    std::cerr << kUsage;
    return kError;
  }
  // Any std::exception from a command prints its message and gives status 2. Output already
  // written stays as it is.
  try {
    return RunCommand(args);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
  return kError;
}
