// Imports bound as a loader binds them: the program's folder first, then
// the system's; names and ordinals looked up in the library's exports.
#include <gtest/gtest.h>

#include <filesystem>

#include "GreetImage.h"
#include "HelloImage.h"
#include "TutorialImage.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;

namespace {

using Lines = std::vector<std::string>;

// The tutorial's one import, ExitProcess: its lookup entry lies at 28h of .idata.
constexpr std::uint32_t kLookupEntry = 0x28;

// Builds a fresh image from exit7.obj on each call, so each case spoils its own copy and none sees
// another's change.
TPE TutorialImage() {
  TPE image;
  tessel::examples::ComposeTutorialImage(TCOFF(FixturePath("exit7.obj")), image);
  return image;
}

// No object is passed, so the check works from the image and the library folders alone.
Lines Check(const TPE& image, const TLibraryFolders& folders) { return CheckLoading(image, {nullptr, folders}); }

// Every loader line starts with kLoaderWarningPrefix, and the tests compare whole lines.
std::string Warning(const std::string& text) { return kLoaderWarningPrefix + text; }

}  // namespace

TEST(LibraryCheck, OrdinalsAreLookedUpInTheExportAddressTable) {
  struct TCase {
    std::uint32_t entry;
    Lines lines;
  };
  // Entries with the high bit 80000000h set import by ordinal, the low bits giving the number. The
  // fixture library exports 7 and 1 but neither 4 nor 9.
  const TCase cases[] = {
      {0x80000007, {}},  // exported by ordinal only
      {0x80000001, {}},
      {0x80000004, {Warning("библиотека «kernel32.dll» не экспортирует функцию с порядковым номером 0004h")}},
      {0x80000009, {Warning("библиотека «kernel32.dll» не экспортирует функцию с порядковым номером 0009h")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.entry);
    TPE image = TutorialImage();
    // Replaces ExitProcess's lookup entry in section 1, .idata, with the case's ordinal entry.
    InsertWord(image, 1, kLookupEntry, c.entry);
    EXPECT_EQ(Check(image, FixtureLibraries()), c.lines);
  }
}

TEST(LibraryCheck, TheProgramsFolderComesFirst) {
  TempDir dir;
  // The copy's name differs in case from the import's, yet the hello check below shows that this
  // copy is the one bound.
  std::filesystem::copy_file(FixturePath("program/kernel32.dll"), dir / "KERNEL32.dll");
  TLibraryFolders folders = FixtureLibraries();
  folders.program = dir.path().string();
  EXPECT_EQ(Check(TutorialImage(), folders), Lines{});

  // Its kernel32.dll exports ExitProcess alone: hello's other two imports are missing there.
  TPE hello;
  tessel::examples::ComposeHelloImage(TCOFF(FixturePath("hello.obj")), hello);
  EXPECT_EQ(Check(hello, folders), (Lines{Warning("библиотека «kernel32.dll» не экспортирует функцию «GetStdHandle»"),
                                          Warning("библиотека «kernel32.dll» не экспортирует функцию «WriteFile»")}));
}

TEST(LibraryCheck, FilesThatAreNoX86ImageArePassedOverAndBrokenOnesTold) {
  TempDir dir;
  TLibraryFolders folders = FixtureLibraries();
  folders.program = dir.path().string();
  // A two-byte file holding only the MZ letters is no x86 image, so it is passed over and the
  // system folder's kernel32 binds with no line.
  WriteAll(dir / "kernel32.dll", {'M', 'Z'});
  EXPECT_EQ(Check(TutorialImage(), folders), Lines{});

  // The export directory moved past the end of the file.
  auto bytes = ReadAll(FixturePath("system/kernel32.dll"));
  const TFileBytes file(bytes);
  // The optional header follows the e_lfanew offset, the 4-byte PE signature and the file header.
  const std::uint64_t optional = file.RecordAt<IMAGE_DOS_HEADER>(0)->e_lfanew + 4 + sizeof(IMAGE_FILE_HEADER);
  // DataDirectory's first entry is the export directory, and its first four bytes are its RVA.
  const std::uint64_t exportField = optional + offsetof(IMAGE_OPTIONAL_HEADER, DataDirectory);
  const le32 far = 0x00700000;
  // BytesOf gives the le32's little-endian bytes, written over the export RVA in the copy.
  std::copy_n(BytesOf(far).begin(), 4, bytes.begin() + static_cast<std::ptrdiff_t>(exportField));
  WriteAll(dir / "kernel32.dll", bytes);
  // A library that is an image but cannot be read is told with its full path, unlike the MZ file,
  // which was passed over in silence.
  EXPECT_EQ(Check(TutorialImage(), folders),
            Lines{Warning("библиотеку «kernel32.dll» (" + (dir / "kernel32.dll") +
                          ") не удалось прочитать: каталог экспорта (RVA 00700000h) не помещается в данные файла")});
}

TEST(LibraryCheck, WithoutASystemFolderOneLineSaysImportsWereNotLookedUp) {
  // An empty program folder and one system folder that does not exist: a single line stands for
  // every import left unchecked.
  EXPECT_EQ(Check(TutorialImage(), {"", {"/no/such/folder"}}),
            Lines{Warning("папки системных библиотек wine не найдены: импортируемые функции не сверены с библиотеками")});
}

// wine, which the set-up installs, has kernel32.dll in one of the folders this machine's search lists.
TEST(LibraryCheck, FindsWinesOwnKernel32) {
  TempDir dir;
  // The program folder comes from the exe's parent folder, and the exe itself need not exist.
  const TLibraryFolders folders = LibraryFoldersFor(dir / "greet.exe");
  EXPECT_EQ(folders.program, dir.path().string());
  ASSERT_FALSE(folders.system.empty());
  TLibraries libraries(folders);
  // The name is given in upper case without ".dll", and the lookup still finds the file.
  const auto kernel32 = libraries.Find("KERNEL32");
  ASSERT_TRUE(kernel32.has_value());
  const std::string folder = std::filesystem::path(kernel32->path).parent_path().string();
  // The folder of the found file must match one entry of the system list exactly as that entry is
  // written.
  EXPECT_NE(std::find(folders.system.begin(), folders.system.end(), folder), folders.system.end()) << folder;
  // A null exports pointer means the file could not be read, and error then says why.
  ASSERT_NE(kernel32->exports, nullptr) << kernel32->error;
  EXPECT_TRUE(kernel32->exports->HasName("ExitProcess"));
  EXPECT_TRUE(kernel32->exports->HasName("WriteFile"));

  const TCOFF object(FixturePath("greet.obj"));
  TPE greet;
  tessel::examples::ComposeGreetImage(object, greet);
  // Passing the object lets the check also compare the image against the object it came from.
  EXPECT_EQ(CheckLoading(greet, {&object, folders}), Lines{});
}
