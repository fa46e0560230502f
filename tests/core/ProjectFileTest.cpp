#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "model/files/MappedFileShrink.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;
namespace fs = std::filesystem;

namespace {

TPE ImageWithOneSection() {
  TPE image;
  image.SetSectionCount(1);
  test::NameSection(image, 0, "Код");
  image.SetSectionDataSize(0, 512);
  test::PutBytes(image, 0, 511, {0xAB});
  image.SetPartOffset(ppSignature, 256);
  return image;
}

std::vector<std::uint8_t> ProjectBytes(const std::string& name, const TPE& image) {
  TMemoryStream stream;
  WriteProject(stream, name, image);
  return stream.Bytes();
}

}  // namespace

TEST(ProjectFile, DerivedPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\w\\demo.llp", "C:\\w\\demo.exe"}, {"/w/demo.llp", "/w/demo.exe"}, {"demo", "demo.exe"},
      {"Unknown.llp", "Unknown.exe"},         {"/a.b/demo", "/a.b/demo.exe"}, {"x.tar.llp", "x.tar.exe"},
      {"/w/.hidden", "/w/.exe"},
  };
  for (auto [project, exe] : cases) EXPECT_EQ(ExecutablePathOf(project), exe) << project;
  EXPECT_EQ(BackupPathOf("/w/a.llp"), "/w/a.bak");
  EXPECT_EQ(BackupPathOf("/w.x/a"), "/w.x/a.bak");
}

TEST(ProjectFile, LayoutWithANineByteName) {
  const auto bytes = ProjectBytes("hello.obj", ImageWithOneSection());
  ASSERT_EQ(bytes.size(), 532u + 9 + 40 + 512);
  EXPECT_EQ(std::vector(bytes.begin(), bytes.begin() + 17),
            (std::vector<std::uint8_t>{'Q', '&', 'J', 0, 9, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', '.', 'o', 'b', 'j'}));
  EXPECT_EQ(bytes[17 + 4], 0);  // part offsets from 17 on: ppSignature = 256
  EXPECT_EQ(bytes[17 + 5], 1);
  EXPECT_EQ(bytes[290 + 9], 1);  // NumberOfSections
  EXPECT_EQ(bytes[532 + 9], 0xCA);  // "Код" in Windows-1251
  EXPECT_EQ(bytes.back(), 0xAB);
}

TEST(ProjectFile, SaveAndReopenRestoreTheImage) {
  TempDir dir;
  const std::string path = dir / "p.llp";
  const TPE image = ImageWithOneSection();
  SaveProjectFile(path, "Объект.obj", image);
  EXPECT_FALSE(fs::exists(dir / "p.bak"));  // nothing to back up yet
  const auto loaded = LoadProjectFile(path);
  EXPECT_EQ(loaded.ObjectFileName, "Объект.obj");
  EXPECT_EQ(ProjectBytes("x", *loaded.Image), ProjectBytes("x", image));
  EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), "p.llp");  // no temporary left
}

TEST(ProjectFile, SavingOverAProjectBacksItUpFirst) {
  TempDir dir;
  const std::string path = dir / "a.llp";
  WriteAll(path, {'o', 'l', 'd'});
  WriteAll(dir / "a.bak", {'o', 'l', 'd', 'e', 'r'});
  SaveProjectFile(path, "a.obj", TPE());
  EXPECT_EQ(ReadAll(dir / "a.bak"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(ReadAll(path), ProjectBytes("a.obj", TPE()));
}

TEST(ProjectFile, BackupNeedsTheOldFile) {
  TempDir dir;
  const std::string path = dir / "a.llp";
  WriteAll(path, {1, 2, 3});
  TFileStream holder(path, TFileMode::OpenExclusive);  // another user holds it
  EXPECT_EQ(ErrorOf([&] { SaveProjectFile(path, "a.obj", TPE()); }),
            "Cannot open file " + path + ": файл занят другой программой");
  EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{1, 2, 3}));
}

// A mapped project holds the same image, and builds the same executable by
// copying its sections file to file, until a section is given out for
// change: that one is written from memory, and the project stays as it was.
TEST(ProjectFile, AMappedProjectBuildsLikeALoadedOne) {
  TempDir dir;
  const std::string path = dir / "p.llp";
  TPE image = ImageWithOneSection();
  image.SetSectionCount(2);
  image.SetSectionDataSize(1, 5000);
  EditSectionHeader(image, 0, [](IMAGE_SECTION_HEADER& h) { h.PointerToRawData = 0x400; });
  EditSectionHeader(image, 1, [](IMAGE_SECTION_HEADER& h) { h.PointerToRawData = 0x600; });
  std::vector<std::uint8_t> bytes(5000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  PutBytes(image, 1, 0, bytes);
  SaveProjectFile(path, "a.obj", image);
  const auto projectBytes = ReadAll(path);
  const auto built = ReadAll(WriteExecutable(image, path));

  const auto mapped = MapProjectFile(path);
  EXPECT_EQ(mapped.ObjectFileName, "a.obj");
  EXPECT_EQ(ProjectBytes("x", *mapped.Image), ProjectBytes("x", image));
  // Where the file holds a section's first byte, for the writers to copy it file to file.
  const auto storedAt = [&mapped](int section) {
    std::optional<std::uint64_t> at;
    mapped.Image->SectionBytes(section).Walk(0, 1, [&](const TSectionBytes::TStretch& first) {
      if (first.stored) at = first.stored->offset;
    });
    return at;
  };
  EXPECT_EQ(storedAt(1), projectBytes.size() - 5000);
  EXPECT_EQ(ReadAll(WriteExecutable(*mapped.Image, path)), built);

  FillBytes(*mapped.Image, 1, 0, 1, 0xEE);
  EXPECT_FALSE(storedAt(1));
  EXPECT_TRUE(storedAt(0));
  auto changed = built;
  changed[0x600] = 0xEE;
  EXPECT_EQ(ReadAll(WriteExecutable(*mapped.Image, path)), changed);
  EXPECT_EQ(ReadAll(path), projectBytes);
}

// A project read in place and cut short by another program before the
// build copies its sections: the build says so as a check would, and
// leaves no executable.
TEST(ProjectFile, AMappedProjectCutShortFailsTheBuildWithAMessage) {
  TempDir dir;
  const std::string path = dir / "p.llp";
  TPE image = ImageWithOneSection();
  image.SetSectionDataSize(0, 1u << 20);
  SaveProjectFile(path, "a.obj", image);
  const auto mapped = MapProjectFile(path);
  ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
  EXPECT_EQ(ErrorOf([&] { WriteExecutable(*mapped.Image, path); }),
            "Файл " + path + " изменён другой программой во время чтения");
  EXPECT_FALSE(fs::exists(dir / "p.exe"));
}

// A project cut short by another program while its sections are read in
// place: the reader says so and ends with the status it chose, where it
// would have died of a bus error. A bus error of another kind stays one.
TEST(ProjectFile, AMappedProjectCutShortEndsWithAMessage) {
  TempDir dir;
  const std::string path = dir / "p.llp";
  TPE image = ImageWithOneSection();
  image.SetSectionDataSize(0, 1u << 20);
  for (const bool cutShort : {true, false}) {
    SCOPED_TRACE(cutShort ? "cut short" : "another bus error");
    SaveProjectFile(path, "a.obj", image);
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(said[1], STDERR_FILENO);
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ExitWhenAMappedFileShrinks("Файл p.llp изменён", 2);
      try {
        const auto mapped = MapProjectFile(path);
        if (!cutShort) ::raise(SIGBUS);
        (void)!::truncate(path.c_str(), 100);
        const volatile std::uint8_t last = std::as_const(*mapped.Image).GetSectionData(0).back();
        ::_exit(last == 0 ? 0 : 1);
      } catch (const std::exception&) {
        ::_exit(3);
      }
    }
    ::close(said[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(said[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (cutShort) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
      EXPECT_EQ(text, "Файл p.llp изменён\n");
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) << status;
      EXPECT_EQ(text, "");
    }
  }
}

// A stored section reaches the executable whole wherever it is to stand:
// where it lies alike within a block of both files, which the kernel may
// copy, and where it does not, which goes through a buffer in pieces.
TEST(ProjectFile, AMappedSectionCopiesWholeAtAnyPointer) {
  TempDir dir;
  const std::string path = dir / "p.llp";
  TPE image = ImageWithOneSection();
  constexpr std::uint32_t kSize = (16u << 20) + 3000;  // copied and sent to disk in more than one piece
  std::vector<std::uint8_t> bytes(kSize);
  for (std::size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
  image.ReplaceSectionBytes(0, image.AddedBytes(bytes));
  SaveProjectFile(path, "a.obj", image);
  const std::uint32_t stored = static_cast<std::uint32_t>(ReadAll(path).size() - kSize);

  const auto mapped = MapProjectFile(path);
  for (const std::uint32_t pointer : {0x1000 + stored % 0x1000, 0x1000 + (stored + 1) % 0x1000}) {
    EditSectionHeader(*mapped.Image, 0, [pointer](IMAGE_SECTION_HEADER& h) { h.PointerToRawData = pointer; });
    const auto built = ReadAll(WriteExecutable(*mapped.Image, path));
    ASSERT_EQ(built.size(), pointer + kSize) << pointer;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), built.begin() + pointer)) << pointer;
  }
}

TEST(ProjectFile, ReadingRefusesAndFailsAsExpected) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string error;  // "" when the load succeeds
  };
  auto good = ProjectBytes("a.obj", ImageWithOneSection());
  auto trailing = good;
  trailing.insert(trailing.end(), {9, 9, 9});
  auto forgedName = good;
  forgedName[7] = 0x7F;  // N = 7F000009h
  auto negativeName = ProjectBytes("", TPE());
  negativeName[4] = negativeName[5] = negativeName[6] = negativeName[7] = 0xFF;  // N = -1: no name
  const std::string path = dir / "p.llp";
  const Case cases[] = {
      {"foreign file", {0x4C, 0x01, 0, 0}, "Неверный формат файла " + path},
      {"empty file", {}, "Неверный формат файла " + path},
      {"three bytes", {'Q', '&', 'J'}, "Stream read error"},
      {"trailing bytes", trailing, ""},
      {"cut in the section", std::vector(good.begin(), good.end() - 1), "Stream read error"},
      {"forged name length", forgedName, "Stream read error"},
      {"negative name length", negativeName, ""},
  };
  for (const auto& c : cases) {
    WriteAll(path, c.bytes);
    EXPECT_EQ(ErrorOf([&] { LoadProjectFile(path); }), c.error) << c.what;
    EXPECT_EQ(ErrorOf([&] { MapProjectFile(path); }), c.error) << c.what << ", mapped";
  }
  const std::string missing = "Cannot open file " + (dir / "none.llp") + ": нет такого файла или папки";
  EXPECT_EQ(ErrorOf([&] { LoadProjectFile(dir / "none.llp"); }), missing);
  EXPECT_EQ(ErrorOf([&] { MapProjectFile(dir / "none.llp"); }), missing);
}

TEST(ProjectFile, ThreeByteMagicReadsAsAnEmptyName) {
  TMemoryStream stream({'Q', '&', 'J'});
  EXPECT_TRUE(ReadProjectMagic(stream));
  EXPECT_EQ(ReadObjectFileName(stream), "");
}

TEST(ProjectFile, StoredNameIsReducedToItsLastComponent) {
  for (const char* stored : {"../../secret/x.obj", "/etc/x.obj", "C:\\w\\x.obj", "x.obj"}) {
    TMemoryStream stream;
    WriteProject(stream, stored, TPE());
    stream.Seek(0);
    ASSERT_TRUE(ReadProjectMagic(stream));
    EXPECT_EQ(ReadObjectFileName(stream), "x.obj") << stored;
  }
}
