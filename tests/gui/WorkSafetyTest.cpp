// The ways a user could lose work or bring the workbench down, tried again
// as the user would: every one ends with the files whole and a clear
// message, or with the window still open.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "GuiSupport.h"
#include "HelloImage.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/windows/NavigationPanel.h"
#include "ui/controls/HexEdit.h"
#include "ui/views/fuDump.h"

using namespace tessel;
using tessel::test::ReadAll;
using tessel::test::TempDir;
using tessel::test::WriteAll;

namespace {

// A complete hello project, ready to build, beside its object file.
[[nodiscard]] bool MakeHelloProject(std::string& project, const std::string& folder,
                                    const std::string& name = "hello.llp") {
  return Prepared([&] {
    TPE image;
    tessel::examples::ComposeHelloImage(TCOFF(tessel::test::FixturePath("hello.obj")), image);
    project = tessel::test::SaveProjectBeside(folder, "hello.obj", image, name);
  });
}

// New on an object file that the workbench is expected to refuse.
void TryNewProject(TWorkbench& bench, const std::string& object) {
  bench.dialogs().picks << Q(object);
  bench.Trigger(bench.main().newAction);
}

}  // namespace

class WorkSafetyTest : public QObject {
  Q_OBJECT

 private slots:
  void saveAsOntoTheObjectFileIsRefused();
  void saveAsThroughAnotherUsersLinkIsRefused();
  void saveAndBuildStayWithTheOpenProject();
  void exitKeepsTheWindowWhenTheSaveIsCancelled();
  void buildRefusesToOverwriteItsOwnProject();
  void newRefusesANameOutsideWindows1251();
  void dumpOutlivesTheObjectFileBeingRewritten();
  void longCommandsShowABusyCursor();
};

void WorkSafetyTest::saveAsOntoTheObjectFileIsRefused() {
  TempDir dir;
  const std::string object = dir / "hello.obj";
  if (!CopyFixture("hello.obj", object)) return;
  TWorkbench bench;
  if (!NewProject(bench, Q(object))) return;
  bench.dialogs().picks << Q(object);
  bench.Trigger(bench.main().saveAsAction);
  QCOMPARE(bench.dialogs().Texts(), QStringList{Q("Cannot create file " + object + ": это объектный файл проекта.")});
  QCOMPARE(ReadAll(object), ReadAll(tessel::test::FixturePath("hello.obj")));
  QVERIFY(bench.workspace().Untitled() && bench.workspace().Modified() && !bench.workspace().NoProject());
  QCOMPARE(bench.main().windowTitle(), QStringLiteral("Unknown.llp[*] - Tessel"));
}

// In a sticky folder writable by all, like /tmp, another user's link at the
// chosen name is not followed, whoever saves: the message names the link
// and its owner, and the file it points to stays as it was.
void WorkSafetyTest::saveAsThroughAnotherUsersLinkIsRefused() {
  if (::geteuid() != 0) QSKIP("a link of another user needs the superuser's rights to be made");
  TempDir dir;
  const std::string object = dir / "hello.obj";
  if (!CopyFixture("hello.obj", object)) return;
  WriteAll(dir / "secret", {'s', 'e', 'c', 'r', 'e', 't'});
  const std::string link = dir / "new.llp";
  std::filesystem::create_symlink(dir / "secret", link);
  constexpr uid_t kNobody = 65534;
  QCOMPARE(::lchown(link.c_str(), kNobody, kNobody), 0);
  std::filesystem::permissions(dir.path(), std::filesystem::perms(01777));
  TWorkbench bench;
  if (!NewProject(bench, Q(object))) return;
  bench.dialogs().picks << Q(link);
  bench.Trigger(bench.main().saveAsAction);
  QCOMPARE(bench.dialogs().Texts(),
           QStringList{Q("Cannot create file " + link +
                         ": это символьная ссылка пользователя nobody в общей папке со sticky-битом: по чужой ссылке "
                         "файл не записывается.")});
  QCOMPARE(ReadAll(dir / "secret"), (std::vector<std::uint8_t>{'s', 'e', 'c', 'r', 'e', 't'}));
  QVERIFY(!std::filesystem::exists(dir / "secret.bak"));
  QVERIFY(bench.workspace().Untitled() && bench.workspace().Modified());
}

// Opened by a relative name in its folder, as from a shell; a refused Open
// elsewhere moves the current folder, and Save and Build must not follow it.
void WorkSafetyTest::saveAndBuildStayWithTheOpenProject() {
  TempDir work;
  std::string project;
  if (!MakeHelloProject(project, work / "hello")) return;
  WriteAll(work / "notes.txt", {'n', 'o', 't', 'e', 's'});
  QDir::setCurrent(Q(work / "hello"));
  TWorkbench bench;
  if (!OpenProject(bench, QStringLiteral("hello.llp"))) return;
  Document(bench).ApplyHeaders(QStringLiteral("Дополнительный заголовок"),
                               [](TFixedHeaders& headers) { headers.optionalHeader.MajorImageVersion = 7; });
  bench.dialogs().answers << QMessageBox::No;  // not saved before the Open
  bench.dialogs().picks << Q(work / "notes.txt");
  bench.Trigger(bench.main().openAction);
  QCOMPARE(bench.dialogs().Texts().last(), Q("Неверный формат файла " + (work / "notes.txt")));
  QCOMPARE(QDir::currentPath(), Q(work.path().string()));

  bench.Trigger(bench.main().saveAction);
  bench.Trigger(bench.main().buildAction);
  QVERIFY(!QFile::exists(Q(work / "hello.llp")));
  QVERIFY(!QFile::exists(Q(work / "hello.exe")));
  QCOMPARE(LoadProjectFile(project).Image->GetOptionalHeader().MajorImageVersion, 7);
  QVERIFY(QFile::exists(Q(work / "hello/hello.bak")));
  QVERIFY(QFile::exists(Q(work / "hello/hello.exe")));
  QCOMPARE(bench.main().windowTitle(), QStringLiteral("hello.llp[*] - Tessel"));
}

void WorkSafetyTest::exitKeepsTheWindowWhenTheSaveIsCancelled() {
  TWorkbench bench;
  if (!NewProject(bench, Fixture("hello.obj"))) return;
  bench.main().show();
  bench.dialogs().answers << QMessageBox::Yes << QMessageBox::Yes;
  bench.dialogs().picks << QString();  // Save As cancelled
  QVERIFY(!bench.main().close());
  QCOMPARE(bench.dialogs().fileDialogKinds.last(), QStringLiteral("save"));
  QVERIFY(bench.workspace().COFFFile() && bench.workspace().Modified() && bench.workspace().Untitled());
}

void WorkSafetyTest::buildRefusesToOverwriteItsOwnProject() {
  TempDir dir;
  std::string project;
  if (!MakeHelloProject(project, dir / "w", "demo.exe")) return;
  const auto before = ReadAll(project);
  TWorkbench bench;
  if (!OpenProject(bench, Q(project))) return;
  bench.Trigger(bench.main().buildAction);
  QCOMPARE(bench.dialogs().Texts(),
           QStringList{Q("Нельзя создать исполняемый файл «" + project + "»: под этим именем хранится сам проект.")});
  QCOMPARE(ReadAll(project), before);
}

void WorkSafetyTest::newRefusesANameOutsideWindows1251() {
  TempDir dir;
  const std::string object = dir / "prog_é.obj";
  if (!CopyFixture("hello.obj", object)) return;
  TWorkbench bench;
  TryNewProject(bench, object);
  QCOMPARE(bench.dialogs().Texts(),
           QStringList{Q("Имя файла " + object +
                         " содержит символы вне кодировки Windows-1251 и не может быть сохранено в проекте")});
  QVERIFY(bench.workspace().NoProject() && !bench.workspace().COFFFile());
}

// Another program rewrites the object file in place, shorter, then empties
// it, while its dump is open: the dump goes on showing what was read.
void WorkSafetyTest::dumpOutlivesTheObjectFileBeingRewritten() {
  TempDir dir;
  const std::string object = dir / "sections.obj";
  if (!CopyFixture("sections.obj", object)) return;
  TWorkbench bench;
  bench.main().show();
  if (!NewProject(bench, Q(object))) return;
  auto* dump = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 2));
  QVERIFY(dump);
  const QStringList before = DumpLines(dump);
  QVERIFY(!before.isEmpty());
  WriteAll(object, {0x4C, 0x01, 0, 0});
  dump->grab();
  QCOMPARE(DumpLines(dump), before);
  std::filesystem::resize_file(object, 0);
  dump->grab();
  QCOMPARE(DumpLines(dump), before);
}

// Each command that may read or write a big file shows a busy cursor while
// it works: a timer due at once fires inside the command, when the command
// first lets events through, and sees the cursor then. (Edits of section
// bytes replace pieces and take no time, so they show none.)
void WorkSafetyTest::longCommandsShowABusyCursor() {
  TempDir dir;
  std::string project;
  if (!MakeHelloProject(project, dir / "w")) return;
  QDir::setCurrent(Q(dir / "w"));
  TWorkbench bench;
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::function<void()> command;
  };
  const Case cases[] = {
      {"New", [&] { bench.dialogs().picks << Q(dir / "w/hello.obj"); }, [&] { bench.main().newAction->trigger(); }},
      {"Save As", [&] { bench.dialogs().picks << Q(dir / "w/new.llp"); },
       [&] { bench.main().saveAsAction->trigger(); }},
      {"Open", [&] { bench.dialogs().picks << Q(project); }, [&] { bench.main().openAction->trigger(); }},
      {"Build", [] {}, [&] { bench.main().buildAction->trigger(); }},
  };
  for (const auto& c : cases) {
    c.prepare();
    bench.Idle();
    std::optional<Qt::CursorShape> seen;
    QTimer::singleShot(0, [&] {
      if (QApplication::overrideCursor() != nullptr) seen = QApplication::overrideCursor()->shape();
    });
    c.command();
    QVERIFY2(seen == Qt::WaitCursor, c.what);
    QVERIFY2(QApplication::overrideCursor() == nullptr, c.what);
  }
  QVERIFY(bench.dialogs().Texts().last().startsWith(QStringLiteral("Проверка корректности")));
}

QTEST_MAIN(WorkSafetyTest)
#include "WorkSafetyTest.moc"
