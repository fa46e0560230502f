/*
 * Shared helpers for the tests: temporary folders and TMPDIR overrides, whole-file reads and
 * writes, small hand-made object files and PE images, and runs of external programs with their
 * output captured. Header edits copy a header out, change it and set it back, so each change goes
 * through the image's setter. Fixture and corpus paths are checked as they are handed out, so a
 * missing test file throws at once instead of failing later inside a test.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "model/files/Error.h"
#include "model/image/PEImage.h"
#include "model/image/SectionOps.h"
#include "model/project/ProjectFile.h"

// Read by EnvironmentWith to copy this process's environment into each child.
extern char** environ;

namespace tessel::test {

TempDir::TempDir() {
  std::random_device rd;
  // Two draws from random_device make the name, as in tessel-test-31415926527182818.
  path_ = std::filesystem::temp_directory_path() / ("tessel-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind.
  std::filesystem::remove_all(path_, ec);
}

ScratchFolderAt::ScratchFolderAt(const std::string& folder) {
  // An unset TMPDIR leaves old_ empty, so the destructor unsets it again; a TMPDIR that was set to
  // an empty text is also unset on restore.
  if (const char* old = std::getenv("TMPDIR")) old_ = old;
  ::setenv("TMPDIR", folder.c_str(), 1);
}

ScratchFolderAt::~ScratchFolderAt() {
  if (old_.empty())
    ::unsetenv("TMPDIR");
  else
    ::setenv("TMPDIR", old_.c_str(), 1);
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // An empty file gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a file that could not be opened throws here as well.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteObject(const std::string& path, const std::vector<IMAGE_SECTION_HEADER>& sections, std::size_t size,
                 std::uint8_t fill) {
  IMAGE_FILE_HEADER header{};
  header.Machine = IMAGE_FILE_MACHINE_I386;
  header.NumberOfSections = static_cast<std::uint16_t>(sections.size());
  std::vector<std::uint8_t> bytes;
  AppendRecord(bytes, header);
  for (const IMAGE_SECTION_HEADER& section : sections) AppendRecord(bytes, section);
  // Bytes are only added, never cut: records longer than size stay whole.
  if (bytes.size() < size) bytes.resize(size, fill);
  WriteAll(path, bytes);
}

std::string WriteFarSectionObject(const TempDir& dir) {
  IMAGE_SECTION_HEADER section{};
  StrToSectionName(".far", section.Name);
  section.PointerToRawData = 0x80000000;
  section.SizeOfRawData = 0x7FFFFFFF;
  // 60 bytes of records, the 20-byte file header and one 40-byte section header, padded to 700
  // with 0x41. The raw data starts at 0x80000000, far past that end, and 0x80000000 + 0x7FFFFFFF =
  // 0xFFFFFFFF, the largest 32-bit value.
  WriteObject(dir / "far.obj", {section}, 60 + 16 * 40, 0x41);
  return dir / "far.obj";
}

namespace {

// A program started without a shell, with what posix_spawn is to do first.
class TChildProcess {
 public:
  // Copying is deleted, so the file actions are destroyed exactly once.
  TChildProcess() { posix_spawn_file_actions_init(&actions_); }
  ~TChildProcess() { posix_spawn_file_actions_destroy(&actions_); }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  posix_spawn_file_actions_t* Actions() { return &actions_; }

  // False when the program cannot be started.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {}) {
    const std::vector<std::string> entries = EnvironmentWith(environment);
    // posix_spawnp searches PATH for argv[0]. The arrays from Pointers live until the end of this
    // full expression, which covers the call.
    return posix_spawnp(&pid_, argv.at(0).c_str(), &actions_, nullptr, Pointers(argv).data(),
                        Pointers(entries).data()) == 0;
  }

  int Wait() const {
    int status = 0;
    if (waitpid(pid_, &status, 0) < 0) return -1;
    // -1 both when waitpid fails and when the child ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // This process's environment with the entries given in place of those of the same names.
  static std::vector<std::string> EnvironmentWith(const std::vector<std::string>& given) {
    std::vector<std::string> entries = given;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      // The name keeps its '=', so a given "PATH=..." replaces PATH but not PATHEXT. An entry
      // without '=' gives an empty name and is dropped whenever any entry is given.
      const std::string_view name = text.substr(0, text.find('=') + 1);
      if (std::none_of(given.begin(), given.end(), [&](const std::string& e) { return e.starts_with(name); }))
        entries.emplace_back(text);
    }
    return entries;
  }

  // The texts as a null-terminated array, as exec takes them; the texts must outlive it.
  static std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    // The const_cast is only for exec's char* parameters; the texts are not written through it.
    for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
  }

  posix_spawn_file_actions_t actions_;
  pid_t pid_ = -1;
};

// The exit code shells give for a command they cannot run.
constexpr int kCannotStart = 127;

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::vector<std::string>& environment) {
  int pipeFds[2];
  // O_CLOEXEC keeps both pipe ends out of the child; the copies that dup2 makes on 1 and 2 do not
  // carry the flag and stay open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  TChildProcess child;
  posix_spawn_file_actions_adddup2(child.Actions(), pipeFds[1], 1);
  // stdout and stderr share one pipe, so output holds them interleaved in the order written.
  posix_spawn_file_actions_adddup2(child.Actions(), pipeFds[1], 2);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(child.Actions(), cwd.c_str());
  const bool started = child.Start(argv, environment);
  // The parent's write end must be closed before reading, or read never sees end of file; if the
  // start failed, this gives end of file at once.
  close(pipeFds[1]);
  CommandResult result;
  char buffer[4096];
  // Reading everything before waiting keeps a child with much output from blocking on a full pipe.
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
  close(pipeFds[0]);
  result.exitCode = started ? child.Wait() : kCannotStart;
  return result;
}

std::vector<std::string> UsageEntries(const std::string& usage) {
  std::vector<std::string> entries;
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) {
    // Only lines indented exactly two spaces count; the entry runs up to the next double space,
    // e.g. "  -o FILE  write to FILE" gives "-o FILE". With no double space, the rest of the line
    // is taken.
    if (line.size() > 2 && line.starts_with("  ") && line[2] != ' ')
      entries.push_back(line.substr(2, line.find("  ", 2) - 2));
  }
  return entries;
}

std::string ManualPageText(const std::string& page) {
  // No hyphenation, so that no name is split at a line end.
  const CommandResult shown = RunCommand({"groff", "-man", "-Tascii", "-P-cbou", "-rHY=0", page});
  // On failure, groff's own output, typically its error text, is returned unchanged.
  if (shown.exitCode != 0) return shown.output;
  std::string text;
  for (const char c : shown.output) {
    // Each run of whitespace becomes one space and leading whitespace is dropped; one space may
    // remain at the end.
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (!blank) {
      text += c;
    } else if (!text.empty() && text.back() != ' ') {
      text += ' ';
    }
  }
  return text;
}

int RunCommandInto(const std::vector<std::string>& argv, const std::string& outputPath) {
  TChildProcess child;
  // Only stdout goes to the file, truncated or created with mode 0644; stderr stays this
  // process's.
  posix_spawn_file_actions_addopen(child.Actions(), 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  return child.Start(argv) ? child.Wait() : kCannotStart;
}

TProgress ProgressReports::Recorder() {
  // The recorder captures this, so it must not be called after the ProgressReports is gone.
  return [this](std::uint64_t done, std::uint64_t total) { made_.emplace_back(done, total); };
}

std::string ProgressReports::SteadyTo(std::uint64_t total, std::uint64_t slack) {
  // Taking the reports out clears them, so each call checks only the reports made since the last
  // one.
  const auto made = std::exchange(made_, {});
  if (made.size() < 2) return std::to_string(made.size()) + " reports";
  for (std::size_t i = 0; i < made.size(); ++i) {
    const std::string report = "report " + std::to_string(i) + " (" + std::to_string(made[i].first) + " of " +
                               std::to_string(made[i].second) + ")";
    if (made[i].second != total) return report + " is not of " + std::to_string(total);
    if (i > 0 && made[i].first <= made[i - 1].first) return report + " is no further than the one before";
  }
  const std::uint64_t last = made.back().first;
  // With total 100 and slack 5, a last report at 96 passes, while 94 and 101 fail. An empty result
  // means steady.
  if (last > total || total - last > slack)
    return "the last report is at " + std::to_string(last) + ", not within " + std::to_string(slack) + " below " +
           std::to_string(total);
  return "";
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const TesselError& e) {
    // Only TesselError is caught; any other exception passes through. A TesselError with an empty
    // message also gives an empty result.
    return e.what();
  }
  return "";
}

TPE ValidImage() {
  TPE image;
  // The offsets of the five parts, the same as ComposeHelloImage's 0x100, 0x104, 0x118 and 0x1F8;
  // kPartCount must not exceed this array's length.
  const std::uint32_t offsets[] = {0, 256, 260, 280, 504};
  for (int p = 0; p < kPartCount; ++p) image.SetPartOffset(static_cast<TPEPart>(p), offsets[p]);
  image.SetLfanew(256);
  image.SetSignature(0x00004550);
  EditFileHeader(image, [](IMAGE_FILE_HEADER& fh) {
    fh.Machine = 0x014C;
    fh.Characteristics = 0x0002;
  });
  image.SetSectionCount(1);
  // The copy is taken after SetSectionCount and written back only at the end, so the section edits
  // in between do not reach the optional header until then.
  IMAGE_OPTIONAL_HEADER oh = image.GetOptionalHeader();
  oh.AddressOfEntryPoint = 0x1000;
  oh.ImageBase = 0x400000;
  oh.SectionAlignment = 0x1000;
  oh.FileAlignment = 0x200;
  oh.SizeOfHeaders = 0x400;
  oh.Subsystem = 2;
  oh.SizeOfStackReserve = oh.SizeOfHeapReserve = oh.SizeOfStackCommit = oh.SizeOfHeapCommit = 0x1000;
  oh.DataDirectory[1] = {le32(0x2000), le32(40)};
  EditSectionHeader(image, 0, [](IMAGE_SECTION_HEADER& s) {
    StrToSectionName(".text", s.Name);
    s.VirtualSize = 0x1000;
    s.VirtualAddress = 0x1000;
    s.PointerToRawData = 0x400;
  });
  image.SetSectionDataSize(0, 0x200);
  // 0x2000 is the end of the single section: RVA 0x1000 plus its 0x1000 page.
  oh.SizeOfImage = 0x2000;
  image.SetOptionalHeader(oh);
  return image;
}

void EditOptionalHeader(TPE& image, const std::function<void(IMAGE_OPTIONAL_HEADER&)>& edit) {
  IMAGE_OPTIONAL_HEADER header = image.GetOptionalHeader();
  edit(header);
  image.SetOptionalHeader(header);
}

void EditSectionHeader(TPE& image, int index, const std::function<void(IMAGE_SECTION_HEADER&)>& edit) {
  IMAGE_SECTION_HEADER header = image.GetSectionHeader(index);
  edit(header);
  image.SetSectionHeader(index, header);
}

void EditFileHeader(TPE& image, const std::function<void(IMAGE_FILE_HEADER&)>& edit) {
  IMAGE_FILE_HEADER header = image.GetFileHeader();
  edit(header);
  image.SetFileHeader(header);
}

void NameSection(TPE& image, int index, const std::string& name) {
  EditSectionHeader(image, index, [&](IMAGE_SECTION_HEADER& header) { StrToSectionName(name, header.Name); });
}

void PutBytes(TPE& image, int index, std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
  WriteClipped(image, index, offset, bytes);
}

void FillSection(TPE& image, int index, std::uint8_t value) {
  // The section's whole current size, taken as a 32-bit signed count.
  FillBytes(image, index, 0, static_cast<std::int32_t>(image.SectionBytes(index).Size()), value);
}

std::vector<std::uint8_t> SectionBytesOf(const TPE& image, int index) {
  return image.SectionBytes(index).Copy(0, image.SectionBytes(index).Size());
}

namespace {

std::string Readable(const std::string& path) {
  if (!std::ifstream(path, std::ios::binary) || std::filesystem::is_directory(path))
    throw std::runtime_error("cannot read test file " + path);
  return path;
}

}  // namespace

std::string FixturesDir() { return TESSEL_FIXTURES_DIR; }
std::string CorpusDir() { return TESSEL_CORPUS_DIR; }
std::string FixturePath(const std::string& name) { return Readable(FixturesDir() + "/" + name); }

TLibraryFolders FixtureLibraries() {
  // The first folder does not exist; the second is the folder of the fixture kernel32.dll, and
  // FixturePath throws if that fixture is missing.
  return {FixturesDir() + "/no-such-folder", {std::filesystem::path(FixturePath("system/kernel32.dll")).parent_path().string()}};
}
std::string CorpusFile(const std::string& name) { return Readable(CorpusDir() + "/" + name); }

std::string SaveProjectBeside(const std::string& folder, const std::string& object, const TPE& image,
                              const std::string& project) {
  std::filesystem::create_directories(folder);
  // copy_file with default options throws when the object is already in the folder.
  std::filesystem::copy_file(FixturePath(object), folder + "/" + object);
  SaveProjectFile(folder + "/" + project, object, image);
  return folder + "/" + project;
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::error_code error;
  // The error_code form turns a missing corpus folder into an empty list, which then throws below.
  for (const auto& entry : std::filesystem::directory_iterator(CorpusDir(), error))
    if (entry.is_regular_file() && entry.path().filename() != "SOURCES.md")
      files.push_back(Readable(entry.path().string()));
  if (files.empty()) throw std::runtime_error("no test files in " + CorpusDir());
  // Sorted, because directory order is unspecified, so tests see the files in the same order on
  // each run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tessel::test
