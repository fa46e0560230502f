// The workspace's transitions: what each leaves in the six parts of the
// state, and what the windows are told, in order, on success and failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;
namespace fs = std::filesystem;

namespace {

class TRecorder final : public TWorkspaceObserver {
 public:
  std::vector<std::string> told;
  void OnProjectClosing() override { told.push_back("closing"); }
  void OnObjectFileOpened() override { told.push_back("object file"); }
  void OnProjectOpened() override { told.push_back("opened"); }
  void OnProjectLost() override { told.push_back("lost"); }
};

// A folder of its own as the current folder, where projects find their
// object files and untitled projects are placed; the object file sections.obj in it.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(FixturePath("sections.obj"), dir / "sections.obj");
    fs::current_path(dir.path());
    workspace.SetObserver(&recorder);
  }
  void TearDown() override { fs::current_path(start); }

  // A saved project of one section named .code, beside sections.obj.
  std::string SavedProject() {
    TPE image;
    image.SetSectionCount(1);
    NameSection(image, 0, ".code");
    SaveProjectFile(dir / "p.llp", "sections.obj", image);
    return dir / "p.llp";
  }

  void Open(const std::string& path) {
    TFileStream stream(path, TFileMode::OpenExclusive);
    ASSERT_TRUE(ReadProjectMagic(stream));
    workspace.Open(path, stream);
  }

  void ExpectNoProject() const {
    EXPECT_TRUE(workspace.NoProject());
    EXPECT_EQ(workspace.ProjectFileName(), "");
    EXPECT_EQ(workspace.COFFFile(), nullptr);
  }

  const fs::path start = fs::current_path();
  TempDir dir;
  TWorkspace workspace;
  TRecorder recorder;
};

using Told = std::vector<std::string>;

}  // namespace

TEST_F(WorkspaceTest, StartsWithoutAProject) {
  ExpectNoProject();
  EXPECT_EQ(workspace.PEImage(), nullptr);
  EXPECT_FALSE(workspace.Modified());
  EXPECT_FALSE(workspace.Untitled());
}

TEST_F(WorkspaceTest, NewIsUntitledAndModifiedBesideItsObjectFile) {
  workspace.New("sections.obj");
  EXPECT_FALSE(workspace.NoProject());
  EXPECT_TRUE(workspace.Modified());
  EXPECT_TRUE(workspace.Untitled());
  EXPECT_EQ(workspace.ProjectFileName(), dir / "Unknown.llp");
  EXPECT_EQ(workspace.COFFFile()->FileName(), "sections.obj");
  EXPECT_EQ(workspace.PEImage()->SectionCount(), 0);
  EXPECT_EQ(recorder.told, (Told{"closing", "object file", "opened"}));
}

TEST_F(WorkspaceTest, FailedNewLeavesNoProject) {
  workspace.New("sections.obj");
  WriteAll(dir / "readme.obj", {'h', 'e', 'l', 'l', 'o'});
  recorder.told.clear();
  EXPECT_EQ(ErrorOf([&] { workspace.New(dir / "readme.obj"); }),
            dir / "readme.obj" + " не является COFF-файлом процессора x86");
  ExpectNoProject();
  EXPECT_NE(workspace.PEImage(), nullptr);  // the new image stays, unusable
  EXPECT_EQ(recorder.told, (Told{"closing", "lost"}));
}

TEST_F(WorkspaceTest, OpenRestoresTheSavedProject) {
  const std::string project = SavedProject();
  workspace.New("sections.obj");
  recorder.told.clear();
  Open(project);
  EXPECT_FALSE(workspace.NoProject() || workspace.Modified() || workspace.Untitled());
  EXPECT_EQ(workspace.ProjectFileName(), project);
  EXPECT_EQ(SectionNameToStr(workspace.PEImage()->GetSectionHeader(0).Name), ".code   ");
  EXPECT_EQ(recorder.told, (Told{"closing", "object file", "opened"}));
}

// Where Open fails decides what the windows were told; the flags of the
// previous project stay as they were.
TEST_F(WorkspaceTest, FailedOpenLeavesNoProject) {
  const std::string project = SavedProject();
  const auto bytes = ReadAll(project);
  WriteAll(dir / "cut.llp", std::vector(bytes.begin(), bytes.end() - 1));
  const struct {
    const char* what;
    std::function<void()> prepare;
    std::string path;
    std::string error;
    Told told;
  } cases[] = {
      {"image cut short", [] {}, dir / "cut.llp", "Stream read error", {"closing", "object file", "lost"}},
      {"object file missing", [&] { fs::rename(dir / "sections.obj", dir / "moved.obj"); }, project,
       "Ошибка при открытии файла sections.obj", {"closing", "lost"}},
  };
  for (const auto& c : cases) {
    workspace.New("sections.obj");
    recorder.told.clear();
    c.prepare();
    EXPECT_EQ(ErrorOf([&] { Open(c.path); }), c.error) << c.what;
    ExpectNoProject();
    EXPECT_TRUE(workspace.Modified() && workspace.Untitled()) << c.what;
    EXPECT_EQ(recorder.told, c.told) << c.what;
  }
}

TEST_F(WorkspaceTest, SaveAdoptsThePathOrChangesNothing) {
  workspace.New("sections.obj");
  fs::create_directory(dir / "taken.llp");
  EXPECT_NE(ErrorOf([&] { workspace.Save(dir / "taken.llp"); }), "");
  EXPECT_TRUE(workspace.Modified() && workspace.Untitled());
  EXPECT_EQ(workspace.ProjectFileName(), dir / "Unknown.llp");

  workspace.Save("saved.llp");
  EXPECT_FALSE(workspace.NoProject() || workspace.Modified() || workspace.Untitled());
  EXPECT_EQ(workspace.ProjectFileName(), dir / "saved.llp");
  EXPECT_EQ(LoadProjectFile(dir / "saved.llp").ObjectFileName, "sections.obj");
  workspace.SetModified(true);
  EXPECT_TRUE(workspace.Modified());
}

// Everything written for an opened project takes its owner and mode, never
// those of a file found at the name: Save As to another name, its backup,
// and the executable, which adds execute where read is granted and drops
// set-user-ID. Under the superuser the project's owner is another user.
TEST_F(WorkspaceTest, WrittenFilesTakeTheOpenedProjectsOwnerAndMode) {
  const std::string project = SavedProject();
  const uid_t owner = ::geteuid() == 0 ? 4242 : ::geteuid();
  ASSERT_EQ(::chown(project.c_str(), owner, static_cast<gid_t>(-1)), 0);
  fs::permissions(project, fs::perms(0640));
  Open(project);
  for (const auto& [name, mode] : {std::pair{"other.llp", 0666}, {"other.exe", 04777}}) {
    WriteAll(dir / name, {1, 2, 3});
    ASSERT_EQ(::chmod((dir / name).c_str(), static_cast<mode_t>(mode)), 0);
  }
  workspace.Save(dir / "other.llp");
  const std::string executable = workspace.WriteExecutable();
  EXPECT_EQ(executable, dir / "other.exe");
  for (const auto& [name, mode] : {std::pair{"other.llp", 0100640}, {"other.bak", 0100640}, {"other.exe", 0100750}}) {
    struct stat st {};
    ASSERT_EQ(::lstat((dir / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_uid, owner) << name;
    EXPECT_EQ(st.st_mode, static_cast<mode_t>(mode)) << name;
  }
}

TEST_F(WorkspaceTest, ReleaseReturnsToTheStart) {
  workspace.New("sections.obj");
  recorder.told.clear();
  workspace.Release();
  ExpectNoProject();
  EXPECT_EQ(workspace.PEImage(), nullptr);
  EXPECT_FALSE(workspace.Modified() || workspace.Untitled());
  EXPECT_EQ(recorder.told, Told{"closing"});
}
