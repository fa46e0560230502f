// New, Open, Save, Save As, the exit query and the command line.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/windows/NavigationPanel.h"

using namespace tessel;
using tessel::test::TempDir;

namespace {

// A saved project of one section, .code, beside a copy of its object file.
[[nodiscard]] bool MakeProject(QString& project, const TempDir& dir, const std::string& objectFixture,
                               const std::string& name = "p.llp") {
  // The image has one section, named .code, which later tests expect to see as the first row of
  // the sections group once the project is opened. Prepared's result is the only sign of success,
  // and every caller returns at once when it is false.
  TPE image;
  image.SetSectionCount(1);
  test::NameSection(image, 0, ".code");
  return Prepared([&] { project = Q(test::SaveProjectBeside(dir.path().string(), objectFixture, image, name)); });
}

// The checks run after bench.Idle(), so they see the state the preceding command settled into. The
// window must agree with the empty workspace: the navigation panel and each of Save, Save As,
// Build and Run are disabled, and QVERIFY2 names any action that is not.
void AssertNoProject(TWorkbench& bench) {
  bench.Idle();
  QVERIFY(bench.workspace().NoProject());
  QVERIFY(bench.workspace().ProjectFileName().empty());
  QVERIFY(!bench.main().navigationPanel->isEnabled());
  for (QAction* a : {bench.main().saveAction, bench.main().saveAsAction, bench.main().buildAction,
                     bench.main().runAction})
    QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
}

}  // namespace

// Each private slot is one test case, and QTEST_MAIN runs them in declaration order. Every case
// builds its own TWorkbench, so no window, dialog queue or project carries over from one case to
// the next.
class ProjectCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void newFromARealObjectFile();
  void newFromAFileThatIsNoObject();
  void saveAsOverAnExistingProjectMakesABackup();
  void openRestoresTheProjectAndFollowsItsFolder();
  void openRefusesAForeignFileAndKeepsTheProject();
  void openWithoutTheObjectFileLeavesNoProject();
  void openOfAFileAnotherProcessHoldsIsReported();
  void savePromptBeforeNew();
  void exitQueryAnswers();
  void firstCommandLineArgumentIsOpened();
};

void ProjectCommandsTest::newFromARealObjectFile() {
  TWorkbench bench;
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  bench.Idle();
  // fileDialogs records each file dialog the bench answered, in order. value(0) is the open dialog
  // that NewProject went through, and it yields default options instead of failing if no dialog
  // was recorded.
  const TFileDialogOptions& dialog = bench.dialogs().fileDialogs.value(0);
  QCOMPARE(dialog.title, QStringLiteral("Открытие проекта"));
  QCOMPARE(dialog.filters,
           (QStringList{"Обьектные файлы формата COFF (*.obj)", "Все файлы (*.*)"}));
  // A new project is untitled and counts as modified at once, so the title shows the Unknown.llp
  // placeholder together with the [*] marker.
  QCOMPARE(bench.main().windowTitle(), QStringLiteral("Unknown.llp[*] - Tessel"));
  QVERIFY(!bench.workspace().NoProject() && bench.workspace().Modified() && bench.workspace().Untitled());
  // The current directory follows the chosen object file, and the expected project path in the
  // next check is built from it.
  QCOMPARE(QDir::currentPath(), QFileInfo(Fixture("sections.obj")).absolutePath());
  // Saved or built, an untitled project goes beside its object file.
  QCOMPARE(Q(bench.workspace().ProjectFileName()), QDir::current().filePath(QStringLiteral("Unknown.llp")));
  QCOMPARE(Q(bench.workspace().COFFFile()->FileName()), QStringLiteral("sections.obj"));
  // The image starts with no sections, whatever the object file holds.
  QCOMPARE(bench.workspace().PEImage()->SectionCount(), 0);
  QVERIFY(bench.main().navigationPanel->isEnabled());
  QVERIFY(bench.main().saveAction->isEnabled());
  // Save of an untitled project asks for a name.
  bench.Trigger(bench.main().saveAction);
  QCOMPARE(bench.dialogs().fileDialogKinds.last(), QStringLiteral("save"));
  QCOMPARE(bench.dialogs().fileDialogs.last().title, QStringLiteral("Сохранение проекта"));
  QCOMPARE(bench.dialogs().fileDialogs.last().filters, (QStringList{"Файлы проектов (*.llp)", "Все файлы (*.*)"}));
  // The Save As dialog starts in the object file's folder, which is where the untitled project's
  // default path already points.
  QCOMPARE(bench.dialogs().fileDialogs.last().folder, QFileInfo(Fixture("sections.obj")).absolutePath());
}

// The file has an .obj name but holds only five bytes of text. NewProject first gives the bench a
// project, so the failed New must also leave that project behind.
void ProjectCommandsTest::newFromAFileThatIsNoObject() {
  TempDir dir;
  const QString notObject = Q(dir / "readme.obj");
  tessel::test::WriteAll(notObject.toStdString(), {'h', 'e', 'l', 'l', 'o'});
  TWorkbench bench;
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  // picks feed file dialogs and answers feed message boxes, each in the order they come up. Here
  // the No declines to save the old project, and then notObject is chosen in New's open dialog.
  bench.dialogs().picks << notObject;
  bench.dialogs().answers << QMessageBox::No;  // a new project counts as modified: the save prompt comes first
  bench.Trigger(bench.main().newAction);
  // There are two messages: the save prompt, then the format error, which is shown with no icon.
  QCOMPARE(bench.dialogs().shown.size(), 2);
  const TShownMessage& shown = bench.dialogs().shown.last();
  QCOMPARE(shown.text, notObject + " не является COFF-файлом процессора x86");
  QCOMPARE(shown.caption, QStringLiteral("Tessel"));
  QCOMPARE(shown.icon, QMessageBox::NoIcon);
  // The title stays as it was even though no project remains; AssertNoProject then checks the
  // workspace, the panel and the actions.
  QCOMPARE(bench.main().windowTitle(), QStringLiteral("Unknown.llp[*] - Tessel"));
  QVERIFY(!bench.workspace().COFFFile());
  AssertNoProject(bench);
}

// Save As targets a.llp, which already holds the three bytes "old". The earlier file is kept under
// the same stem with a .bak extension before the project is written.
void ProjectCommandsTest::saveAsOverAnExistingProjectMakesABackup() {
  TempDir dir;
  const QString path = Q(dir / "a.llp");
  tessel::test::WriteAll(dir / "a.llp", {'o', 'l', 'd'});
  TWorkbench bench;
  if (!NewProject(bench, Fixture("hello.obj"))) return;
  bench.dialogs().picks << path;
  bench.Trigger(bench.main().saveAsAction);
  bench.Idle();
  QCOMPARE(tessel::test::ReadAll(dir / "a.bak"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  QCOMPARE(bench.main().windowTitle(), path + "[*] - Tessel");
  // After a successful Save As the project is titled and unmodified, so Save stays disabled until
  // the next change.
  QVERIFY(!bench.workspace().Modified() && !bench.workspace().Untitled() && !bench.workspace().NoProject());
  QVERIFY(!bench.main().saveAction->isEnabled());
  const auto saved = LoadProjectFile(path.toStdString());
  // The saved project records its object file by bare name, not by path; opening the project later
  // looks for that file beside it.
  QCOMPARE(Q(saved.ObjectFileName), QStringLiteral("hello.obj"));
  // As with New, saving moves the current directory to the folder of the file just written.
  QCOMPARE(QDir::currentPath(), Q(dir.path().string()));
}

// A project saved by MakeProject is opened through the Open action. A finding is added first, so
// its removal shows that Open clears the findings list.
void ProjectCommandsTest::openRestoresTheProjectAndFollowsItsFolder() {
  TempDir dir;
  QString project;
  if (!MakeProject(project, dir, "sections.obj")) return;
  TWorkbench bench;
  bench.dialogs().picks << project;
  bench.main().findingsList->addItem(QStringLiteral("stale finding"));
  bench.Trigger(bench.main().openAction);
  bench.Idle();
  QCOMPARE(bench.dialogs().fileDialogs.value(0).title, QStringLiteral("Открытие проекта"));
  QCOMPARE(bench.main().windowTitle(), project + "[*] - Tessel");
  QVERIFY(!bench.workspace().NoProject() && !bench.workspace().Modified() && !bench.workspace().Untitled());
  QCOMPARE(bench.main().findingsList->count(), 0);
  // For sections.obj the COFF group lists four rows, and the sections group shows the .code
  // section that MakeProject named.
  QCOMPARE(bench.main().navigationPanel->GroupModel(TNavigationPanel::grCOFF)->rowCount(), 4);
  QCOMPARE(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSections)->index(0, 0).data().toString(),
           QStringLiteral("Секция «.code»"));
  QCOMPARE(QDir::currentPath(), Q(dir.path().string()));
}

// With a project open, the Open dialog is given an object file instead of a project. One message
// with no icon reports the wrong format, and the findings list is cleared all the same. The open
// project, its title and its file name are kept.
void ProjectCommandsTest::openRefusesAForeignFileAndKeepsTheProject() {
  TempDir dir;
  QString project;
  if (!MakeProject(project, dir, "sections.obj")) return;
  TWorkbench bench;
  if (!OpenProject(bench, project)) return;
  bench.main().findingsList->addItem(QStringLiteral("finding"));
  bench.dialogs().picks << Fixture("hello.obj");
  bench.Trigger(bench.main().openAction);
  QCOMPARE(bench.dialogs().Texts(), QStringList{"Неверный формат файла " + Fixture("hello.obj")});
  QCOMPARE(bench.dialogs().shown.first().icon, QMessageBox::NoIcon);
  QCOMPARE(bench.main().findingsList->count(), 0);
  QCOMPARE(bench.main().windowTitle(), project + "[*] - Tessel");
  QVERIFY(!bench.workspace().NoProject());
  QCOMPARE(Q(bench.workspace().ProjectFileName()), project);
}

// The object file beside the saved project is deleted, so Open reads the project but cannot open
// sections.obj. The message names the file by the bare name stored in the project, and the bench
// is left with no project and the plain title.
void ProjectCommandsTest::openWithoutTheObjectFileLeavesNoProject() {
  TempDir dir;
  QString project;
  if (!MakeProject(project, dir, "sections.obj")) return;
  QFile::remove(Q(dir / "sections.obj"));
  TWorkbench bench;
  bench.dialogs().picks << project;
  bench.Trigger(bench.main().openAction);
  QCOMPARE(bench.dialogs().Texts(), QStringList{"Ошибка при открытии файла sections.obj"});
  AssertNoProject(bench);
  QCOMPARE(bench.main().windowTitle(), QStringLiteral("Tessel"));
}

// Another process holds an exclusive flock on the project file for up to thirty seconds; this
// needs the flock command on the path. Open must then report that the file is in use, with a
// Critical box, and leave no project.
void ProjectCommandsTest::openOfAFileAnotherProcessHoldsIsReported() {
  TempDir dir;
  QString project;
  if (!MakeProject(project, dir, "sections.obj")) return;
  QProcess holder;
  holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), project, QStringLiteral("sleep"), QStringLiteral("30")});
  QVERIFY(holder.waitForStarted());
  // QTRY_VERIFY evaluates the lambda again on each try, so it polls until the lock is in place:
  // the probe takes a TesselError on opening as the lock being held, and an open that succeeds as
  // not yet.
  QTRY_VERIFY([&] {  // until the other process holds the lock
    try {
      TFileStream probe(project.toStdString(), TFileMode::OpenRead);
      return false;
    } catch (const TesselError&) {
      return true;
    }
  }());
  TWorkbench bench;
  bench.dialogs().picks << project;
  bench.Trigger(bench.main().openAction);
  // The holder is killed and waited for before any check, so a failing comparison below cannot
  // leave it holding the file.
  holder.kill();
  holder.waitForFinished();
  QCOMPARE(bench.dialogs().Texts(), QStringList{"Cannot open file " + project + ": файл занят другой программой."});
  QCOMPARE(bench.dialogs().shown.first().icon, QMessageBox::Critical);
  QCOMPARE(bench.dialogs().shown.first().caption, QStringLiteral("Tessel"));
  QVERIFY(bench.workspace().NoProject());
  QCOMPARE(bench.main().windowTitle(), QStringLiteral("Tessel"));
}

// New is run twice over an unsaved, untitled project.
void ProjectCommandsTest::savePromptBeforeNew() {
  TempDir dir;
  TWorkbench bench;
  if (!NewProject(bench, Fixture("hello.obj"))) return;
  // Yes for an untitled project: Save As is offered; cancelling it still goes on with New.
  bench.dialogs().answers << QMessageBox::Yes;
  // The empty pick cancels the Save As dialog, and sections.obj then answers New's open dialog, so
  // the project ends up on that object file.
  bench.dialogs().picks << QString() << Fixture("sections.obj");
  bench.Trigger(bench.main().newAction);
  const TShownMessage prompt = bench.dialogs().shown.value(0);
  QCOMPARE(prompt.text, QStringLiteral("Вы хотите сохранить старый проект?"));
  QCOMPARE(prompt.caption, QStringLiteral("Проект не сохранен"));
  QCOMPARE(prompt.icon, QMessageBox::Warning);
  // The prompt offers Yes, No and Cancel, with Yes as the default.
  QCOMPARE(prompt.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  QCOMPARE(prompt.defaultButton, QMessageBox::Yes);
  QVERIFY(bench.workspace().COFFFile());
  QCOMPARE(Q(bench.workspace().COFFFile()->FileName()), QStringLiteral("sections.obj"));
  // Cancel ends the command with nothing changed.
  bench.dialogs().answers << QMessageBox::Cancel;
  bench.Trigger(bench.main().newAction);
  // There are three file dialogs in all: NewProject's open dialog, the cancelled Save As, and the
  // first triggered New's open dialog. The cancelled second New opened none, and the object file
  // is still sections.obj.
  QCOMPARE(bench.dialogs().fileDialogs.size(), 3);
  QCOMPARE(Q(bench.workspace().COFFFile()->FileName()), QStringLiteral("sections.obj"));
}

// Closing the main window runs the exit query. An unmodified project is only asked whether to
// exit, while a modified one is then also asked whether to save. Each row gives the answers fed to
// the message boxes, whether close() is accepted, and how many prompts appear.
void ProjectCommandsTest::exitQueryAnswers() {
  TempDir dir;
  QString project;
  if (!MakeProject(project, dir, "sections.obj")) return;
  struct Case {
    bool modified;
    QList<QMessageBox::StandardButton> answers;
    bool closes;
    int prompts;
  };
  // The rows cover these cases: unmodified with No keeps the window and with Yes closes it;
  // modified, Yes then Cancel keeps it, Yes then No closes without saving, and Yes then Yes saves
  // and closes.
  const Case cases[] = {
      {false, {QMessageBox::No}, false, 1},
      {false, {QMessageBox::Yes}, true, 1},
      {true, {QMessageBox::Yes, QMessageBox::Cancel}, false, 2},
      {true, {QMessageBox::Yes, QMessageBox::No}, true, 2},
      {true, {QMessageBox::Yes, QMessageBox::Yes}, true, 2},
  };
  // Every case opens the same p.llp in a fresh bench.
  for (const auto& c : cases) {
    TWorkbench bench;
    if (!OpenProject(bench, project)) return;
    // ApplyHeaders with a lambda that changes nothing still marks the project modified, and that
    // is what brings up the second prompt.
    if (c.modified) Document(bench).ApplyHeaders(QStringLiteral("Файловый заголовок"), [](TFixedHeaders&) {});
    bench.main().show();
    // The answers replace the whole queue, so each case starts with exactly its own answers.
    bench.dialogs().answers = c.answers;
    QCOMPARE(bench.main().close(), c.closes);
    QCOMPARE(bench.dialogs().shown.size(), c.prompts);
    const TShownMessage first = bench.dialogs().shown.first();
    QCOMPARE(first.text, QStringLiteral("Вы действительно хотите выйти?"));
    QCOMPARE(first.caption, QStringLiteral("Tessel"));
    QCOMPARE(first.icon, QMessageBox::Question);
    QCOMPARE(first.buttons, QMessageBox::Yes | QMessageBox::No);
    if (c.prompts == 2) QCOMPARE(bench.dialogs().shown[1].text, QStringLiteral("Вы хотите сохранить проект?"));
    // A window that closed has released the workspace's object file, and one kept open still holds
    // it.
    QCOMPARE(bench.workspace().COFFFile() == nullptr, c.closes);
  }
  QVERIFY(QFile::exists(Q(dir / "p.bak")));  // the last case saved
}

// Two projects are given on the command line. Only the first is opened, with no message, and the
// current directory moves to that project's folder.
void ProjectCommandsTest::firstCommandLineArgumentIsOpened() {
  TempDir dir;
  QString first;
  QString second;
  if (!MakeProject(first, dir, "sections.obj", "first.llp") || !MakeProject(second, dir, "hello.obj", "second.llp"))
    return;
  // Started from the folder above, as from a shell with a relative path:
  // the object file is looked for beside the project all the same.
  const QDir above = QFileInfo(first).absoluteDir().filePath(QStringLiteral(".."));
  QVERIFY(QDir::setCurrent(above.absolutePath()));
  const QString relative = above.relativeFilePath(first);
  // The bench takes the list as its command line, and the first entry is relative to the current
  // directory set above.
  TWorkbench bench({relative, second});
  bench.main().show();
  // The title is polled with QTRY_COMPARE, since the argument may be opened after the window is
  // shown; it shows the path as given, still relative.
  QTRY_COMPARE(bench.main().windowTitle(), relative + "[*] - Tessel");
  QVERIFY2(bench.dialogs().shown.isEmpty(), qPrintable(bench.dialogs().Texts().join('\n')));
  // sections.obj belongs to first.llp; seeing second.llp's hello.obj here would mean the second
  // argument had been taken.
  QCOMPARE(Q(bench.workspace().COFFFile()->FileName()), QStringLiteral("sections.obj"));
  QCOMPARE(QDir::current(), QFileInfo(first).absoluteDir());
}

QTEST_MAIN(ProjectCommandsTest)
#include "ProjectCommandsTest.moc"
