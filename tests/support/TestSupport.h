// Helpers shared by the tests and the benches: scratch folders, files, other programs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/checks/LibrarySearch.h"
#include "model/format/PEFormat.h"
#include "model/files/Progress.h"

namespace tessel {
class TPE;
}  // namespace tessel

namespace tessel::test {

// The message of the error that action fails with, "" when it succeeds.
std::string ErrorOf(const std::function<void()>& action);

// Every report of a piece of work, in order.
class ProgressReports {
 public:
  TProgress Recorder();
  bool None() const { return made_.empty(); }
  // "" when there were two reports or more, each of total and further than
  // the one before, and the last at most slack short of total; else what is
  // wrong. The reports are forgotten, for the next piece of work.
  std::string SteadyTo(std::uint64_t total, std::uint64_t slack = 0);

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> made_;  // done, total
};

// Changes fields of section index's header through a copy, as an editor does.
// The smallest image that passes every rule: one section of 200h bytes.
TPE ValidImage();
void EditSectionHeader(TPE& image, int index, const std::function<void(IMAGE_SECTION_HEADER&)>& edit);
// Changes fields of the optional header through a copy, as its editor does.
void EditOptionalHeader(TPE& image, const std::function<void(IMAGE_OPTIONAL_HEADER&)>& edit);
// Changes fields of the file header through a copy, as its editor does.
void EditFileHeader(TPE& image, const std::function<void(IMAGE_FILE_HEADER&)>& edit);
void NameSection(TPE& image, int index, const std::string& name);
// Writes bytes into section index from offset on, as far as the section holds them.
void PutBytes(TPE& image, int index, std::uint32_t offset, const std::vector<std::uint8_t>& bytes);
// Every byte of section index set to value.
void FillSection(TPE& image, int index, std::uint8_t value);
// All the bytes of section index.
std::vector<std::uint8_t> SectionBytesOf(const TPE& image, int index);

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Points scratch files into folder while it lives.
class ScratchFolderAt {
 public:
  explicit ScratchFolderAt(const std::string& folder);
  ~ScratchFolderAt();
  ScratchFolderAt(const ScratchFolderAt&) = delete;
  ScratchFolderAt& operator=(const ScratchFolderAt&) = delete;

 private:
  std::string old_;
};

std::vector<std::uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Writes an i386 object file: a file header that only counts these section
// headers, the headers, then bytes of fill up to size bytes in all.
void WriteObject(const std::string& path, const std::vector<IMAGE_SECTION_HEADER>& sections, std::size_t size = 0,
                 std::uint8_t fill = 0);

// Writes dir/far.obj and returns its path: an object of one section whose
// raw data is said to lie at 80000000h and run 7FFFFFFFh bytes, so that a
// dump of it shows the widest labels and more lines than any real file.
std::string WriteFarSectionObject(const TempDir& dir);

// A saved project beside a copy of its object file: copies the fixture
// object into folder, made when missing, and saves image there as the
// project named project, which names object. The project's path.
std::string SaveProjectBeside(const std::string& folder, const std::string& object, const TPE& image,
                              const std::string& project);

// Appends a record's bytes to the bytes of a file being made.
template <OnDiskRecord Record>
void AppendRecord(std::vector<std::uint8_t>& bytes, const Record& record) {
  const std::size_t at = bytes.size();
  bytes.resize(at + sizeof(Record));
  std::ranges::copy(BytesOf(record), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Other programs, run to their end without a shell. The exit code is 127
// for a program that cannot be started, -1 for one that did not exit.
struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};
// Runs argv in folder cwd if given, with extra environment entries ("NAME=value").
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& cwd = {},
                         const std::vector<std::string>& environment = {});
// Runs argv with its standard output written into the file outputPath; its exit code.
int RunCommandInto(const std::vector<std::string>& argv, const std::string& outputPath);

// The commands and options that a program's usage text lists: its lines
// indented by two blanks, each up to the gap before its description.
std::vector<std::string> UsageEntries(const std::string& usage);
// A manual page as groff shows it, with every run of blanks and line ends
// made one blank; what groff said when it failed.
std::string ManualPageText(const std::string& page);

// Test files, in folders baked in by the build: objects assembled for the
// tests and the corpus of real i386 objects from other tools. A file that
// cannot be read throws an error naming it, so that its test fails on that
// one line instead of somewhere later.
std::string FixturesDir();
std::string CorpusDir();
std::string FixturePath(const std::string& name);
std::string CorpusFile(const std::string& name);
std::vector<std::string> CorpusFiles();  // every object of the corpus, sorted by path

// Library folders of the fixtures: the program's own folder holds nothing,
// the system's the stand-in kernel32.dll with ExitProcess, GetStdHandle,
// WriteFile and ordinal 7.
TLibraryFolders FixtureLibraries();

}  // namespace tessel::test
