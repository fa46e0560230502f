#include "TestSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "model/Error.h"
#include "model/PEImage.h"

extern char** environ;

namespace tessel::test {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("tessel-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const TesselError& e) {
    return e.what();
  }
  return "no error";
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string WriteFarSectionObject(const TempDir& dir) {
  IMAGE_FILE_HEADER header{};
  header.Machine = IMAGE_FILE_MACHINE_I386;
  header.NumberOfSections = 1;
  IMAGE_SECTION_HEADER section{};
  StrToSectionName(".far", section.Name);
  section.PointerToRawData = 0x80000000;
  section.SizeOfRawData = 0x7FFFFFFF;
  std::vector<std::uint8_t> bytes(60 + 16 * 40, 0x41);
  std::ranges::copy(BytesOf(header), bytes.begin());
  std::ranges::copy(BytesOf(section), bytes.begin() + sizeof header);
  WriteAll(dir / "far.obj", bytes);
  return dir / "far.obj";
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& cwd,
                  const std::vector<std::string>& environment) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    for (const auto& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  CommandResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void EditSectionHeader(TPE& image, int index, const std::function<void(IMAGE_SECTION_HEADER&)>& edit) {
  IMAGE_SECTION_HEADER header = image.GetSectionHeader(index);
  edit(header);
  image.SetSectionHeader(index, header);
}

void NameSection(TPE& image, int index, const std::string& name) {
  EditSectionHeader(image, index, [&](IMAGE_SECTION_HEADER& header) { StrToSectionName(name, header.Name); });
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
std::string CorpusFile(const std::string& name) { return Readable(CorpusDir() + "/" + name); }

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(CorpusDir(), error))
    if (entry.is_regular_file() && entry.path().filename() != "SOURCES.md")
      files.push_back(Readable(entry.path().string()));
  if (files.empty()) throw std::runtime_error("no test files in " + CorpusDir());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tessel::test
