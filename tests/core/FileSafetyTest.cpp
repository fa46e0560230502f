// Saves and builds leave the user's files whole, with their links, modes and
// places; special files are refused at once; the object file is shown as it
// was read, whatever happens to it on disk afterwards.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using namespace tessel::test;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr uid_t kNobody = 65534;

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kOlder = {'o', 'l', 'd', 'e', 'r'};
const Bytes kVictim = {'v', 'i', 'c', 't', 'i', 'm'};
// Past the size up to which object files are copied at open.
constexpr std::size_t kBigObject = 9u << 20;

TPE SmallImage() {
  TPE image;
  image.SetSectionCount(1);
  EditSectionHeader(image, 0, [](auto& h) { h.PointerToRawData = 0x400; });
  image.SetSectionDataSize(0, 0x1000);
  FillSection(image, 0, 0x5A);
  return image;
}

Bytes ProjectBytes(const TPE& image) {
  TMemoryStream stream;
  WriteProject(stream, "hello.obj", image);
  return stream.Bytes();
}

Bytes ExecutableBytes(const TPE& image) {
  TempDir dir;
  return ReadAll(WriteExecutable(image, dir / "x.llp"));
}

mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

nlink_t LinksOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_nlink;
}

// Files that the other user of TRunAs is to own; without root's rights that
// user is the test's own, which owns them already.
void GiveToNobody(const std::string& path) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path;
  }
}

// How an attempt runs: as this user, or in a child process that is another
// user (without the superuser's rights read-only files and sticky folders
// mean something; only the superuser can become another user) or whose
// files may not grow beyond a limit (a write that fails half way).
struct TRunAs {
  std::optional<uid_t> user = {};
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

// The error message of action, or "" when it succeeds.
std::string Attempt(const std::function<void()>& action, TRunAs as = {}) {
  auto run = [&] { return ErrorOf(action); };
  const bool dropRights = as.user && ::geteuid() == 0;
  if (!dropRights && as.fileSizeLimit == RLIM_INFINITY) return run();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    std::signal(SIGXFSZ, SIG_IGN);  // a write over the limit fails instead of killing
    const rlimit limit{as.fileSizeLimit, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    if (dropRights && (::setgroups(0, nullptr) != 0 || ::setgid(*as.user) != 0 || ::setuid(*as.user) != 0))
      ::_exit(2);
    const std::string message = run();
    const bool sent = ::write(pipeFds[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
    ::_exit(sent ? 0 : 2);
  }
  ::close(pipeFds[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? message : "child failed";
}

// Every entry of the folder by name, with what it holds (read through links).
std::map<std::string, Bytes> FolderContents(const TempDir& dir) {
  std::map<std::string, Bytes> contents;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    contents[name] = fs::is_regular_file(entry.path()) ? ReadAll(entry.path().string()) : Bytes{};
  }
  return contents;
}

// What stands at a name: whose it is, its type and permission bits, and
// what it holds or, for a link, points to.
struct TEntry {
  uid_t owner;
  mode_t mode;
  std::string content;
  bool operator==(const TEntry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TEntry& entry) {
  return out << "owner " << entry.owner << ", mode " << std::oct << entry.mode << std::dec << ", \"" << entry.content
             << '"';
}

std::optional<TEntry> EntryAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  TEntry entry{st.st_uid, st.st_mode, {}};
  if (S_ISLNK(st.st_mode)) {
    entry.content = fs::read_symlink(path).string();
  } else if (S_ISREG(st.st_mode)) {
    const Bytes bytes = ReadAll(path);
    entry.content.assign(bytes.begin(), bytes.end());
  }
  return entry;
}

std::vector<TFileId> FileIdsOf(const std::unique_ptr<TCOFF>& object) {
  return object ? object->FileIds() : std::vector<TFileId>{};
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

// Saving a project: each row lays out a folder, saves a.llp (or the name
// given) and compares every file of the folder afterwards.
TEST(SafeSave, ProjectSavesKeepTheUsersFilesWhole) {
  const TPE image = SmallImage();
  const Bytes saved = ProjectBytes(image);
  const Bytes object = ReadAll(FixturePath("hello.obj"));
  const mode_t newFileMode = 0666 & ~Umask();
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> arrange;
    std::map<std::string, Bytes> after;  // every file of the folder
    std::string error;                   // "" for success; {dir} is the folder
    std::function<void(const TempDir&)> check = {};
    std::string saveAs = "a.llp";
    TRunAs as = {};
  };
  const Case cases[] = {
      {"a new file: no backup, the usual mode", [](const TempDir&) {}, {{"a.llp", saved}}, "",
       [&](const TempDir& d) { EXPECT_EQ(ModeOf(d / "a.llp"), newFileMode); }},
      {"over a project: the old one becomes the backup, the older backup goes",
       [&](const TempDir& d) {
         WriteAll(d / "a.llp", kOld);
         WriteAll(d / "a.bak", kOlder);
       },
       {{"a.llp", saved}, {"a.bak", kOld}}, ""},
      {"mode 600 is kept",
       [&](const TempDir& d) {
         WriteAll(d / "a.llp", kOld);
         fs::permissions(d / "a.llp", fs::perms(0600));
       },
       {{"a.llp", saved}, {"a.bak", kOld}}, "",
       [](const TempDir& d) {
         EXPECT_EQ(ModeOf(d / "a.llp"), 0600u);
         EXPECT_EQ(ModeOf(d / "a.bak"), 0600u);
       }},
      {"an older backup open to all takes the private project's mode",
       [&](const TempDir& d) {
         WriteAll(d / "a.llp", kOld);
         WriteAll(d / "a.bak", kOlder);
         fs::permissions(d / "a.llp", fs::perms(0640));
         fs::permissions(d / "a.bak", fs::perms(0666));
       },
       {{"a.llp", saved}, {"a.bak", kOld}}, "", [](const TempDir& d) { EXPECT_EQ(ModeOf(d / "a.bak"), 0640u); }},
      {"a symbolic link is followed: its target is saved, the link stays",
       [&](const TempDir& d) {
         fs::create_directory(d / "store");
         WriteAll(d / "store/real.llp", kOld);
         fs::create_symlink("store/real.llp", d / "a.llp");
       },
       {{"a.llp", saved}, {"store", {}}}, "",
       [&](const TempDir& d) {
         EXPECT_TRUE(fs::is_symlink(d / "a.llp"));
         EXPECT_EQ(ReadAll(d / "store/real.bak"), kOld);
       }},
      {"a hard link is kept: the file is rewritten in place after the backup",
       [&](const TempDir& d) {
         WriteAll(d / "a.llp", kOld);
         fs::create_hard_link(d / "a.llp", d / "other.llp");
       },
       {{"a.llp", saved}, {"other.llp", saved}, {"a.bak", kOld}}, "",
       [](const TempDir& d) { EXPECT_EQ(LinksOf(d / "a.llp"), 2u); }},
      {"a backup name planted as a link is replaced, not written through",
       [&](const TempDir& d) {
         WriteAll(d / "a.llp", kOld);
         WriteAll(d / "victim", kVictim);
         fs::create_symlink(d / "victim", d / "a.bak");
       },
       {{"a.llp", saved}, {"a.bak", kOld}, {"victim", kVictim}}, "",
       [](const TempDir& d) { EXPECT_FALSE(fs::is_symlink(d / "a.bak")); }},
      {"a failed backup copy keeps the older backup and the project",
       [&](const TempDir& d) {
         WriteAll(d / "a.llp", Bytes(3000, 7));
         WriteAll(d / "a.bak", kOlder);
       },
       {{"a.llp", Bytes(3000, 7)}, {"a.bak", kOlder}}, "Stream write error: {dir}/a.bak: " + SystemCause(EFBIG), {},
       "a.llp", {.fileSizeLimit = 2048}},
      {"a failed write keeps the project; the backup holds it too",
       [&](const TempDir& d) { WriteAll(d / "a.llp", kOld); },
       {{"a.llp", kOld}, {"a.bak", kOld}}, "Stream write error: {dir}/a.llp: " + SystemCause(EFBIG), {}, "a.llp",
       {.fileSizeLimit = 2048}},
      {"a project the user may not write is refused",
       [&](const TempDir& d) {
         GiveToNobody(d.path().string());
         WriteAll(d / "a.llp", kOld);
         GiveToNobody(d / "a.llp");
         fs::permissions(d / "a.llp", fs::perms(0444));
       },
       {{"a.llp", kOld}}, "Cannot create file {dir}/a.llp: нет прав доступа", {}, "a.llp", {.user = kNobody}},
      {"a read-only folder: a backup is never rewritten in place, so nothing changes",
       [&](const TempDir& d) {
         WriteAll(d / "a.llp", kOld);
         WriteAll(d / "a.bak", kOlder);
         GiveToNobody(d / "a.llp");
         GiveToNobody(d / "a.bak");
         fs::permissions(d.path(), fs::perms(0555));
       },
       {{"a.llp", kOld}, {"a.bak", kOlder}}, "Cannot create file {dir}/a.bak: нет прав доступа", {}, "a.llp",
       {.user = kNobody}},
      {"a read-only folder where no backup can be made: nothing changes",
       [&](const TempDir& d) {
         WriteAll(d / "a.llp", kOld);
         GiveToNobody(d / "a.llp");
         fs::permissions(d.path(), fs::perms(0555));
       },
       {{"a.llp", kOld}}, "Cannot create file {dir}/a.bak: нет прав доступа", {}, "a.llp", {.user = kNobody}},
      {"the object file is never written over",
       [&](const TempDir& d) { WriteAll(d / "hello.obj", object); },
       {{"hello.obj", object}}, "Cannot create file {dir}/hello.obj: это объектный файл проекта", {}, "hello.obj"},
      {"nor through a link to it",
       [&](const TempDir& d) {
         WriteAll(d / "hello.obj", object);
         fs::create_symlink("hello.obj", d / "a.llp");
       },
       {{"hello.obj", object}, {"a.llp", object}}, "Cannot create file {dir}/a.llp: это объектный файл проекта"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.arrange(dir);
    const std::string objectPath = dir / "hello.obj";
    const auto coff = fs::exists(objectPath) ? std::make_unique<TCOFF>(objectPath) : nullptr;
    const std::string error =
        Attempt([&] { SaveProjectFile(dir / c.saveAs, "hello.obj", image, {.objectFile = FileIdsOf(coff)}); }, c.as);
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_EQ(error, Replace(c.error, "{dir}", dir.path().string()));
    EXPECT_EQ(FolderContents(dir), c.after);
    if (c.check) c.check(dir);
  }
}

// A folder shared with another user, sticky (1777, like /tmp) or plain
// (0777), where that user (nobody) planted names before the victim saves
// or builds. Each row ends with the other user's files as they were, every
// file written the project owner's with the project's mode (the executable
// adds execute where read is granted), and a message where the work stops.
TEST(SafeSave, NamesPlantedByAnotherUserAreNeitherFollowedNorTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as two users needs the superuser's rights";
  constexpr uid_t kVictimUser = 4242;  // any unprivileged user but the attacker
  constexpr mode_t kSticky = 01777, kPlain = 0777;
  const TPE image = SmallImage();
  const Bytes saved = ProjectBytes(image), built = ExecutableBytes(image);
  enum class TAction { Save, SaveAs, Build };
  struct TWritten {
    std::string name;
    Bytes content;
    mode_t mode;
  };
  struct Case {
    const char* what;
    mode_t folder;
    std::function<void(const TempDir&)> plant;
    TAction action;
    uid_t user;         // who saves or builds: the victim or the superuser
    std::string error;  // "" for success; {dir} is the folder
    std::vector<TWritten> written;
    std::vector<std::string> untouched;  // names that stay as they were, or absent
  };
  auto plantFile = [](const std::string& path, const Bytes& bytes, mode_t mode) {
    WriteAll(path, bytes);
    GiveToNobody(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);  // after the owner, which would clear set-user-ID
  };
  auto plantLink = [](const std::string& target, const std::string& path) {
    fs::create_symlink(target, path);
    GiveToNobody(path);
  };
  auto linkAt = [&](const char* name) { return [=](const TempDir& d) { plantLink(d / "home/secret", d / name); }; };
  auto fileAt = [&](const char* name, mode_t mode) {
    return [=](const TempDir& d) {
      plantFile(d / name, kOlder, mode);
      fs::create_hard_link(d / name, d / "mallory/kept");
    };
  };
  const std::string heldInStickyFolder = " в папке со sticky-битом, где чужое имя может заменить только его владелец";
  const Case cases[] = {
      {"Save As onto a link to the victim's file in a sticky folder", kSticky, linkAt("new.llp"), TAction::SaveAs,
       kVictimUser,
       "Cannot create file {dir}/new.llp: это символьная ссылка пользователя nobody в общей папке со "
       "sticky-битом: по чужой ссылке файл не записывается",
       {}, {"new.llp", "home/secret", "home/secret.bak", "hello.llp"}},
      {"the same link stops the superuser", kSticky, linkAt("new.llp"), TAction::SaveAs, 0,
       "Cannot create file {dir}/new.llp: это символьная ссылка пользователя nobody в общей папке со "
       "sticky-битом: по чужой ссылке файл не записывается",
       {}, {"new.llp", "home/secret", "home/secret.bak"}},
      {"the victim's own link leads to another user's, which stops the save", kSticky,
       [&](const TempDir& d) {
         plantLink(d / "home/secret", d / "other.llp");
         fs::create_symlink("other.llp", d / "new.llp");
         ASSERT_EQ(::lchown((d / "new.llp").c_str(), kVictimUser, kVictimUser), 0);
       },
       TAction::SaveAs, kVictimUser,
       "Cannot create file {dir}/new.llp: {dir}/other.llp — символьная ссылка пользователя nobody в общей папке со "
       "sticky-битом: по чужой ссылке файл не записывается",
       {}, {"new.llp", "other.llp", "home/secret", "home/secret.bak"}},
      {"in a plain folder the link is followed, as the system would", kPlain, linkAt("new.llp"), TAction::SaveAs,
       kVictimUser, "", {{"home/secret", saved, 0640}, {"home/secret.bak", kVictim, 0640}}, {"new.llp", "hello.llp"}},
      {"a link at the backup in a sticky folder is only its owner's to replace", kSticky, linkAt("hello.bak"),
       TAction::Save, kVictimUser,
       "Cannot create file {dir}/hello.bak: это символьная ссылка пользователя nobody" +
           heldInStickyFolder,
       {}, {"hello.bak", "home/secret", "hello.llp"}},
      {"the superuser replaces it", kSticky, linkAt("hello.bak"), TAction::Save, 0, "",
       {{"hello.llp", saved, 0640}, {"hello.bak", kOld, 0640}}, {"home/secret"}},
      {"a link at the backup in a plain folder is replaced", kPlain, linkAt("hello.bak"), TAction::Save,
       kVictimUser, "", {{"hello.llp", saved, 0640}, {"hello.bak", kOld, 0640}}, {"home/secret"}},
      {"a hard-linked backup in a plain folder is replaced, its link never sees the project", kPlain,
       fileAt("hello.bak", 0666), TAction::Save, kVictimUser, "",
       {{"hello.llp", saved, 0640}, {"hello.bak", kOld, 0640}}, {"mallory/kept"}},
      {"a hard-linked backup in a sticky folder", kSticky, fileAt("hello.bak", 0666), TAction::Save, kVictimUser,
       "Cannot create file {dir}/hello.bak: это файл пользователя nobody" + heldInStickyFolder, {},
       {"hello.bak", "mallory/kept", "hello.llp"}},
      {"a link at the executable in a sticky folder", kSticky, linkAt("hello.exe"), TAction::Build, kVictimUser,
       "Cannot create file {dir}/hello.exe: это символьная ссылка пользователя nobody" +
           heldInStickyFolder,
       {}, {"hello.exe", "home/secret"}},
      {"a link at the executable in a plain folder is replaced", kPlain, linkAt("hello.exe"), TAction::Build,
       kVictimUser, "", {{"hello.exe", built, 0750}}, {"home/secret"}},
      {"a set-user-ID executable planted for the superuser's build", kSticky, fileAt("hello.exe", 04777),
       TAction::Build, 0, "", {{"hello.exe", built, 0750}}, {"mallory/kept"}},
      {"a planted 777 executable in a plain folder", kPlain, fileAt("hello.exe", 0777), TAction::Build, kVictimUser, "",
       {{"hello.exe", built, 0750}}, {"mallory/kept"}},
      {"a planted executable in a sticky folder", kSticky, fileAt("hello.exe", 04777), TAction::Build, kVictimUser,
       "Cannot create file {dir}/hello.exe: это файл пользователя nobody" + heldInStickyFolder, {},
       {"hello.exe", "mallory/kept"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directory(dir / "home");
    WriteAll(dir / "home/secret", kVictim);
    fs::create_directory(dir / "mallory");
    WriteAll(dir / "hello.llp", kOld);
    for (const char* name : {"home", "home/secret", "hello.llp"})
      ASSERT_EQ(::lchown((dir / name).c_str(), kVictimUser, kVictimUser), 0);
    fs::permissions(dir / "home", fs::perms(0700));
    fs::permissions(dir / "home/secret", fs::perms(0600));
    fs::permissions(dir / "hello.llp", fs::perms(0640));
    GiveToNobody(dir / "mallory");
    c.plant(dir);
    ASSERT_EQ(::chmod(dir.path().c_str(), c.folder), 0);
    std::map<std::string, std::optional<TEntry>> before;
    for (const auto& name : c.untouched) before[name] = EntryAt(dir / name);

    struct stat project {};
    ASSERT_EQ(::stat((dir / "hello.llp").c_str(), &project), 0);
    const TWriteOptions asOpened{.project = OwnershipOf(project)};  // as the workbench opened it
    const std::string error = Attempt(
        [&] {
          if (c.action == TAction::Build) {
            WriteExecutable(image, dir / "hello.llp", asOpened);
          } else {
            SaveProjectFile(dir / (c.action == TAction::Save ? "hello.llp" : "new.llp"), "hello.obj", image, asOpened);
          }
        },
        {.user = c.user});
    EXPECT_EQ(error, Replace(c.error, "{dir}", dir.path().string()));
    for (const auto& name : c.untouched) EXPECT_EQ(EntryAt(dir / name), before[name]) << name;
    for (const auto& w : c.written) {
      const TEntry expected{kVictimUser, S_IFREG | w.mode, std::string(w.content.begin(), w.content.end())};
      EXPECT_EQ(EntryAt(dir / w.name), expected) << w.name;
    }
  }
}

// A save killed at any point leaves the project and its backup whole, and
// no other file: the new ones have no name until they replace the old.
TEST(SafeSave, AKilledSaveLeavesNothingBehind) {
  TPE image;
  image.SetSectionCount(1);
  EditSectionHeader(image, 0, [](auto& h) { h.PointerToRawData = 0x400; });
  image.SetSectionDataSize(0, 40u << 20);  // three chunks: reports while the backup and the project are written
  const Bytes old(30u << 20, 0x11);
  for (const int killedAtReport : {1, 3}) {
    SCOPED_TRACE(killedAtReport);
    TempDir dir;
    WriteAll(dir / "a.llp", old);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      int reports = 0;
      const TProgress stopHalfWay = [&](std::uint64_t, std::uint64_t) {
        if (++reports != killedAtReport) return;
        (void)!::write(ready[1], "!", 1);
        for (;;) ::pause();  // killed here, with the new file half written
      };
      ErrorOf([&] { SaveProjectFile(dir / "a.llp", "hello.obj", image, {.progress = stopHalfWay}); });
      ::_exit(0);
    }
    char signal = 0;
    const bool reached = ::read(ready[0], &signal, 1) == 1;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(reached) << "the save ended before its report " << killedAtReport;
    const auto after = FolderContents(dir);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : after) names.push_back(name);
    const std::vector<std::string> expected =
        killedAtReport == 1 ? std::vector<std::string>{"a.llp"} : std::vector<std::string>{"a.bak", "a.llp"};
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(after.at("a.llp") == old);
  }
}

// What a killed save of an older build left under a temporary name goes
// with the next save of that file; a temporary that another save holds
// open, and names of other files, stay.
TEST(SafeSave, TemporariesOfAKilledSaveGoWithTheNextSave) {
  TempDir dir;
  WriteAll(dir / "a.llp", kOld);
  for (const char* name : {".a.llp.u9MuDCvInr", ".a.bak.1BxCKbSU90", ".a.llp.short", ".b.llp.sjxkv6rFDc"})
    WriteAll(dir / name, kVictim);
  const int held = ::open((dir / ".a.llp.HeldOpen00").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  SaveProjectFile(dir / "a.llp", "hello.obj", SmallImage());
  ::close(held);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : FolderContents(dir)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{".a.llp.HeldOpen00", ".a.llp.short", ".b.llp.sjxkv6rFDc", "a.bak",
                                             "a.llp"}));
}

// Any name the file system takes can be saved and built, up to 255 bytes:
// the temporary names stay within that length.
TEST(SafeSave, TheLongestNamesSaveAndBuild) {
  const TPE image = SmallImage();
  const std::string cyrillic = [] {
    std::string name;
    for (int i = 0; i < 125; ++i) name += "\xD1\x8F";  // я, two bytes each
    return name;
  }();
  for (const std::string& stem : {std::string(251, 'p'), std::string(240, 'p'), cyrillic, "p" + cyrillic}) {
    SCOPED_TRACE(stem.size());
    TempDir dir;
    const std::string project = dir / (stem + ".llp");
    ASSERT_LE(stem.size() + 4, 255u);
    SaveProjectFile(project, "hello.obj", image);
    SaveProjectFile(project, "hello.obj", image);  // the second save makes the backup
    EXPECT_EQ(WriteExecutable(image, project), dir / (stem + ".exe"));
    EXPECT_EQ(FolderContents(dir), (std::map<std::string, Bytes>{{stem + ".llp", ProjectBytes(image)},
                                                                {stem + ".bak", ProjectBytes(image)},
                                                                {stem + ".exe", ExecutableBytes(image)}}));
  }
}

// Writing the executable: each row lays out a folder beside the project
// demo.llp, builds, and compares every file of the folder afterwards.
TEST(SafeSave, ExecutableWritesNeverLeaveAPartialFile) {
  const TPE image = SmallImage();
  const Bytes built = ExecutableBytes(image);
  const Bytes object = ReadAll(FixturePath("hello.obj"));
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> arrange;
    std::map<std::string, Bytes> after;
    std::string error;
    std::string project = "demo.llp";
    TRunAs as = {};
  };
  const Case cases[] = {
      {"a first build", [](const TempDir&) {}, {{"demo.exe", built}}, ""},
      {"over an old executable", [](const TempDir& d) { WriteAll(d / "demo.exe", kOld); }, {{"demo.exe", built}}, ""},
      {"a failed write keeps the old executable",
       [](const TempDir& d) { WriteAll(d / "demo.exe", kOld); }, {{"demo.exe", kOld}},
       "Stream write error: {dir}/demo.exe: " + SystemCause(EFBIG), "demo.llp", {.fileSizeLimit = 2048}},
      {"a failed first write leaves none", [](const TempDir&) {}, {},
       "Stream write error: {dir}/demo.exe: " + SystemCause(EFBIG), "demo.llp", {.fileSizeLimit = 2048}},
      {"a project named like its executable is not overwritten",
       [](const TempDir& d) { WriteAll(d / "demo.exe", kOld); }, {{"demo.exe", kOld}},
       "Нельзя создать исполняемый файл «{dir}/demo.exe»: под этим именем хранится сам проект", "demo.exe"},
      {"nor one that the executable's name links to",
       [](const TempDir& d) {
         WriteAll(d / "demo.llp", kOld);
         fs::create_symlink("demo.llp", d / "demo.exe");
       },
       {{"demo.llp", kOld}, {"demo.exe", kOld}},
       "Нельзя создать исполняемый файл «{dir}/demo.exe»: под этим именем хранится сам проект"},
      {"an object file named like the executable is not overwritten",
       [&](const TempDir& d) { WriteAll(d / "demo.exe", object); }, {{"demo.exe", object}},
       "Нельзя создать исполняемый файл «{dir}/demo.exe»: под этим именем хранится объектный файл проекта"},
      {"an executable the user may not write is refused",
       [](const TempDir& d) {
         GiveToNobody(d.path().string());
         WriteAll(d / "demo.exe", kOld);
         GiveToNobody(d / "demo.exe");
         fs::permissions(d / "demo.exe", fs::perms(0444));
       },
       {{"demo.exe", kOld}}, "Cannot create file {dir}/demo.exe: нет прав доступа", "demo.llp", {.user = kNobody}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.arrange(dir);
    const bool objectIsExe = FolderContents(dir)["demo.exe"] == object;
    const auto coff = objectIsExe ? std::make_unique<TCOFF>(dir / "demo.exe") : nullptr;
    const std::string error =
        Attempt([&] { WriteExecutable(image, dir / c.project, {.objectFile = FileIdsOf(coff)}); }, c.as);
    EXPECT_EQ(error, Replace(c.error, "{dir}", dir.path().string()));
    EXPECT_EQ(FolderContents(dir), c.after);
  }
}

TEST(SafeSave, ARunningProgramKeepsItsFile) {
  TempDir dir;
  WriteAll(dir / "demo.exe", kOld);
  const int running = ::open((dir / "demo.exe").c_str(), O_RDONLY);  // as the loader holds it
  ASSERT_GE(running, 0);
  WriteExecutable(SmallImage(), dir / "demo.llp");
  char held[8] = {};
  EXPECT_EQ(::pread(running, held, sizeof held, 0), 3);
  EXPECT_EQ(std::string(held), "old");
  ::close(running);
  EXPECT_EQ(ReadAll(dir / "demo.exe"), ExecutableBytes(SmallImage()));
}

// A FIFO, a device or a folder where a file is read or written is refused at
// once: nothing may block on it. An alarm fails the test if anything hangs.
TEST(SafeSave, SpecialFilesAreRefusedAtOnce) {
  TempDir dir;
  const TPE image = SmallImage();
  const std::string fifo = dir / "f.llp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir / "g.exe").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir / "h.bak").c_str(), 0644), 0);
  WriteAll(dir / "h.llp", kOld);
  fs::create_directory(dir / "d.exe");
  const std::string special = std::string(": ") + kNotARegularFile;
  struct Case {
    const char* what;
    std::function<void()> action;
    std::string error;
  };
  const Case cases[] = {
      {"reading a FIFO as a project", [&] { LoadProjectFile(fifo); }, "Cannot open file " + fifo + special},
      {"opening a FIFO as a project", [&] { TFileStream project(fifo, TFileMode::OpenExclusive); },
       "Cannot open file " + fifo + special},
      {"a device as a project", [&] { LoadProjectFile("/dev/zero"); }, "Cannot open file /dev/zero" + special},
      {"a FIFO as the object file", [&] { TCOFF object(fifo); }, "Ошибка при открытии файла " + fifo},
      {"saving over a FIFO", [&] { SaveProjectFile(fifo, "x.obj", image); }, "Cannot create file " + fifo + special},
      {"a FIFO where the backup goes", [&] { SaveProjectFile(dir / "h.llp", "x.obj", image); },
       "Cannot create file " + (dir / "h.bak") + special},
      {"a FIFO where the executable goes", [&] { WriteExecutable(image, dir / "g.llp"); },
       "Cannot create file " + (dir / "g.exe") + special},
      {"a folder where the executable goes", [&] { WriteExecutable(image, dir / "d.llp"); },
       "Cannot create file " + (dir / "d.exe") + ": это папка"},
  };
  ::alarm(60);
  for (const auto& c : cases) EXPECT_EQ(Attempt(c.action), c.error) << c.what;
  ::alarm(0);
  EXPECT_EQ(ReadAll(dir / "h.llp"), kOld);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// The object file is rewritten shorter, then emptied, while a reader, its
// structure and a section dump are alive: all go on showing what was read.
// The user's own file is mapped under a lease, which another program's
// write waits for; a file that is open for writing elsewhere when it is
// opened gets no lease and is copied at once.
TEST(ObjectFileSnapshot, RewritingOrTruncatingTheFileChangesNothingShown) {
  const Bytes small = ReadAll(FixturePath("sections.obj"));
  Bytes big = small;
  big.resize(kBigObject);  // bytes after the object's own are never read as its records
  Bytes shorter = ReadAll(FixturePath("hello.obj"));
  shorter.resize(std::min(shorter.size(), small.size() / 2));
  struct Case {
    const char* what;
    const Bytes& original;
    bool openForWritingElsewhere;
    bool byAnotherProcess;
  };
  const Case cases[] = {
      {"big, mapped, rewritten by another program", big, false, true},
      {"big, mapped, rewritten by this one", big, false, false},
      {"big, copied, rewritten by another program", big, true, true},
      {"small, copied, rewritten by another program", small, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes& original = c.original;
    TempDir dir;
    const std::string path = dir / "sections.obj";
    WriteAll(path, original);
    WriteAll(dir / "shorter", shorter);
    const int writer = c.openForWritingElsewhere ? ::open(path.c_str(), O_WRONLY) : -1;
    const TCOFF coff(path);
    if (writer >= 0) ::close(writer);
    const TCOFFStructure tree(coff, coff.FileName());
    const TSectionDump dump = *SectionDumpOf(coff, 1);
    auto shown = [&] {
      std::vector<std::string> lines;
      for (std::int64_t row = 0; row < dump.LineCount(); ++row) lines.push_back(dump.Line(row));
      const auto symbols = tree.Child(TCOFFStructure::Root(), 3);
      for (int i = 0; i < tree.ChildCount(symbols); ++i) lines.push_back(tree.Name(tree.Child(symbols, i)));
      lines.push_back(tree.Value(tree.Child(tree.Child(TCOFFStructure::Root(), 0), 1)));  // NumberOfSections
      return lines;
    };
    const auto before = shown();
    ASSERT_GT(before.size(), 3u);

    // In place, as an assembler writes the same name: same file, new bytes.
    if (c.byAnotherProcess) {
      EXPECT_EQ(RunCommand({"cp", dir / "shorter", path}).exitCode, 0);
    } else {
      WriteAll(path, shorter);
    }
    EXPECT_EQ(ReadAll(path), shorter);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(RunCommand({"truncate", "-s", "0", path}).exitCode, 0);
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(std::ranges::equal(coff.Bytes(0, coff.FileSize()), original));
  }
}

// A small object is copied at open, so that an assembler rewriting it never
// waits; only a big one is held under a lease, which makes writers wait.
TEST(ObjectFileSnapshot, OnlyBigObjectsMakeWritersWait) {
  for (const bool isBig : {false, true}) {
    SCOPED_TRACE(isBig ? "big" : "small");
    TempDir dir;
    const std::string path = dir / "a.obj";
    Bytes bytes = ReadAll(FixturePath("hello.obj"));
    if (isBig) bytes.resize(kBigObject);
    WriteAll(path, bytes);
    const TCOFF coff(path);
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const int error = errno;
    EXPECT_EQ(writer < 0, isBig);
    if (writer < 0) {
      EXPECT_EQ(error, EWOULDBLOCK);
    } else {
      ::close(writer);
    }
    EXPECT_EQ(RunCommand({"truncate", "-s", "10", path}).exitCode, 0);
    EXPECT_TRUE(std::ranges::equal(coff.Bytes(0, coff.FileSize()), bytes));
  }
}

TEST(ObjectFileSnapshot, KnowsItsFileByAnyName) {
  TempDir dir;
  WriteAll(dir / "a.obj", ReadAll(FixturePath("hello.obj")));
  fs::create_symlink("a.obj", dir / "link.obj");
  fs::create_hard_link(dir / "a.obj", dir / "hard.obj");
  const TCOFF coff(dir / "a.obj");
  for (const char* name : {"a.obj", "link.obj", "hard.obj"}) EXPECT_TRUE(coff.IsFile(dir / name)) << name;
  WriteAll(dir / "other.obj", kOld);
  EXPECT_FALSE(coff.IsFile(dir / "other.obj"));
  EXPECT_FALSE(coff.IsFile(dir / "none.obj"));
  // Replaced by another file under its name: still the project's object file.
  fs::rename(dir / "other.obj", dir / "a.obj");
  EXPECT_TRUE(coff.IsFile(dir / "a.obj"));
}

TEST(ObjectFileName, MustBeStorableInWindows1251) {
  EXPECT_EQ(Attempt([] { CheckStorableObjectFileName("/w/prog_é.obj"); }),
            "Имя файла /w/prog_é.obj содержит символы вне кодировки Windows-1251 и не может быть сохранено в проекте");
  for (const char* fine : {"/w/Программа №1.obj", "/w/a?b.obj", "hello.obj"})
    EXPECT_EQ(Attempt([&] { CheckStorableObjectFileName(fine); }), "") << fine;
}

// Long work reports its progress in chunks up to its whole size (the last
// report may come before the last, short, chunk), and the result does not
// depend on it.
TEST(Progress, SavesLoadsAndBuildsReportTheirWork) {
  TempDir dir;
  constexpr std::uint32_t kSize = 40u << 20;
  TPE image;
  image.SetSectionCount(1);
  ProgressReports reports;
  const TProgress record = reports.Recorder();

  image.SetSectionDataSize(0, kSize);
  PutBytes(image, 0, kSize - 1, {0xEE});
  image.SetSectionDataSize(0, kSize + 1);

  const std::string project = dir / "big.llp";
  SaveProjectFile(project, "hello.obj", image, {.progress = record});
  EXPECT_EQ(reports.SteadyTo(fs::file_size(project), kProgressChunk), "") << "save";
  EXPECT_EQ(ReadAll(project), ProjectBytes(image));
  const auto loaded = LoadProjectFile(project, TFileMode::OpenRead, record);
  EXPECT_EQ(reports.SteadyTo(fs::file_size(project), kProgressChunk), "") << "load";
  EXPECT_EQ(loaded.Image->SectionBytes(0).At(kSize - 1), 0xEE);

  const std::string exe = WriteExecutable(image, project, {.progress = record});
  EXPECT_EQ(reports.SteadyTo(504 + 40 + kSize + 1, kProgressChunk), "") << "build";
  EXPECT_EQ(ReadAll(exe), ExecutableBytes(image));
}
