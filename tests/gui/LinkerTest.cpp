// Build and Run: validation into the protocol, the executable beside the
// project, and the start through wine, in a terminal for a console program.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "HelloImage.h"
#include "support/TestSupport.h"
#include "ui/shell/ProgramLauncher.h"

using namespace tessel;
using tessel::test::ReadAll;
using tessel::test::TempDir;

namespace {

// A project folder whose name holds a blank, a quote and a dollar sign.
std::string AwkwardFolder(const TempDir& dir) {
  const std::string folder = dir / "my proj'$HOME";
  std::filesystem::create_directories(folder);
  return folder;
}

// With complete false the saved image stays an empty TPE, which fails validation; with true it is
// the composed hello image. Because && runs left to right, the lambda has set project before
// OpenProject reads it.
[[nodiscard]] bool OpenHelloProject(TWorkbench& bench, const std::string& folder, bool complete) {
  std::string project;
  return Prepared([&] {
    TPE image;
    if (complete) tessel::examples::ComposeHelloImage(TCOFF(tessel::test::FixturePath("hello.obj")), image);
    project = tessel::test::SaveProjectBeside(folder, "hello.obj", image, "hello.llp");
  }) && OpenProject(bench, Q(project));
}

}  // namespace

// Each slot makes its own TempDir and TWorkbench, so no file, folder or window carries over from
// one slot to the next.
class LinkerTest : public QObject {
  Q_OBJECT

 private slots:
  void buildWithFindingsWritesNothing();
  void buildWritesTheImageBesideTheProject();
  void runShowsAConsoleProgramInATerminal();
  void runStartsOtherProgramsThroughWineAlone();
  void runAndBuildAskBeforeAnImageWithLoadWarnings();
  void anXtermDrawsTheRunnerWithAFontThatHasCyrillic();
};

void LinkerTest::buildWithFindingsWritesNothing() {
  TempDir dir;
  TWorkbench bench;
  const std::string folder = AwkwardFolder(dir);
  if (!OpenHelloProject(bench, folder, false)) return;
  // A stale executable written beforehand, so the slot can check that a failed Build leaves it
  // byte for byte.
  tessel::test::WriteAll(folder + "/hello.exe", {'o', 'l', 'd'});
  bench.Idle();
  QVERIFY(bench.main().buildAction->isEnabled());
  bench.Trigger(bench.main().buildAction);
  std::vector<std::string> expected;
  // The expected findings come from the same Validate call, so the slot follows whatever the
  // validator reports on the empty image.
  bench.workspace().PEImage()->Validate(expected);
  QCOMPARE(bench.main().findingsList->count(), static_cast<int>(expected.size()));
  QCOMPARE(bench.main().findingsList->item(0)->text(), Q(expected[0]));
  // value(0) yields a default TShownMessage when nothing was shown, so the comparisons fail
  // instead of reading past the end.
  const TShownMessage shown = bench.dialogs().shown.value(0);
  QCOMPARE(shown.text, QStringLiteral("Обнаружены ошибки при проверке корректности исполняемого образа"));
  QCOMPARE(shown.icon, QMessageBox::Critical);
  QCOMPARE(shown.caption, QStringLiteral("Tessel"));
  QCOMPARE(ReadAll(folder + "/hello.exe"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  QVERIFY(!bench.workspace().Modified());
}

void LinkerTest::buildWritesTheImageBesideTheProject() {
  TempDir dir;
  TWorkbench bench;
  const std::string folder = AwkwardFolder(dir);
  if (!OpenHelloProject(bench, folder, true)) return;
  // A leftover line that a successful Build must clear, as the count of 0 checks.
  bench.main().findingsList->addItem(QStringLiteral("old finding"));
  bench.Trigger(bench.main().buildAction);
  QCOMPARE(bench.main().findingsList->count(), 0);
  const QString exe = Q(folder + "/hello.exe");
  QCOMPARE(bench.dialogs().Texts(),
           QStringList{"Проверка корректности исполняемого образа успешно завершена!\r\nСоздан исполняемый файл «" +
                       exe + "»"});
  QCOMPARE(bench.dialogs().shown.first().icon, QMessageBox::Information);
  TPE reference;
  // The reference is composed from the copy of hello.obj in the awkward folder and written
  // elsewhere, so the two executables must match byte for byte.
  tessel::examples::ComposeHelloImage(TCOFF(folder + "/hello.obj"), reference);
  QCOMPARE(ReadAll(exe.toStdString()), ReadAll(WriteExecutable(reference, dir / "reference.llp")));
}

// A folder of stand-ins put first on the PATH while a program is started:
// each records its folder, its argument count and each argument on a line.
class TStandIns {
 public:
  explicit TStandIns(const TempDir& dir) : bin_(dir / "bin"), log_(dir / "log") {
    std::filesystem::create_directories(bin_);
  }
  // wine ends with exit code 42; the terminal runs what follows its option,
  // its output kept in the log "console".
  void AddWine() { Add("wine", "exit 42\n"); }
  // shift drops the terminal's first argument (the -e) and runs the rest. Reading from /dev/null,
  // a wait for a key gets end of file at once.
  void AddTerminal(const std::string& name) {
    Add(name, "shift\n\"$@\" > \"$STAND_IN_LOG/console\" 2>&1 < /dev/null\n");
  }
  void AddConsoleRunner() {
    std::filesystem::copy_file((QCoreApplication::applicationDirPath() + "/../app/tessel-console").toStdString(),
                               bin_ + "/tessel-console");
  }
  // Triggers action with the stand-ins alone (onlyThem) or first on the PATH.
  void Trigger(TWorkbench& bench, QAction* action, bool onlyThem = false) {
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", onlyThem ? QByteArray::fromStdString(bin_) : QByteArray::fromStdString(bin_) + ':' + oldPath);
    // STAND_IN_LOG tells each script where to write its log. PATH goes back after Trigger, but
    // this variable stays set.
    qputenv("STAND_IN_LOG", QByteArray::fromStdString(log_));
    bench.Trigger(action);
    qputenv("PATH", oldPath);
  }
  QString Log(const std::string& name) const { return QString::fromStdString(log_ + "/" + name); }
  // A missing file gives an empty list. SkipEmptyParts drops the empty piece after the final
  // newline, so a wine call with one argument reads as folder, "1", exe.
  static QStringList Lines(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                          : QStringList();
  }

 private:
  void Add(const std::string& name, const std::string& rest) {
    std::filesystem::create_directories(log_);
    const std::string script =
        "#!/bin/sh\n"
        "{ pwd; echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$STAND_IN_LOG/" + name + ".tmp\"\n"
        "/bin/mv \"$STAND_IN_LOG/" + name + ".tmp\" \"$STAND_IN_LOG/" + name + "\"\n" + rest;
    tessel::test::WriteAll(bin_ + "/" + name, std::vector<std::uint8_t>(script.begin(), script.end()));
    // owner_all gives the owner read, write and execute, which the scripts need to run.
    std::filesystem::permissions(bin_ + "/" + name, std::filesystem::perms::owner_all);
  }
  std::string bin_, log_;
};

void LinkerTest::runShowsAConsoleProgramInATerminal() {
  TempDir dir;
  TStandIns standIns(dir);
  standIns.AddWine();
  standIns.AddTerminal("x-terminal-emulator");
  standIns.AddConsoleRunner();
  TWorkbench bench;
  const std::string folder = AwkwardFolder(dir);
  if (!OpenHelloProject(bench, folder, true)) return;
  QCOMPARE(bench.workspace().PEImage()->GetOptionalHeader().Subsystem, 3);
  standIns.Trigger(bench, bench.main().runAction);
  const QString exe = Q(folder + "/hello.exe");
  QTRY_VERIFY_WITH_TIMEOUT(TStandIns::Lines(standIns.Log("console")).join('\n').contains("Нажмите любую клавишу"), 10000);
  const QString runner = Q(dir / "bin/tessel-console");
  QCOMPARE(TStandIns::Lines(standIns.Log("x-terminal-emulator")), (QStringList{Q(folder), "3", "-e", runner, exe}));
  QCOMPARE(TStandIns::Lines(standIns.Log("wine")), (QStringList{Q(folder), "1", exe}));
  QVERIFY(TStandIns::Lines(standIns.Log("console")).contains("Программа завершилась с кодом 42"));
  QVERIFY(bench.dialogs().shown.isEmpty());  // nothing is reported
}

void LinkerTest::runStartsOtherProgramsThroughWineAlone() {
  struct Case {
    const char* what;
    std::uint16_t subsystem;
    bool terminalOnPath;
  };
  // A GUI program with xterm present, and a console program with no terminal on the PATH. The
  // return inside the loop ends the whole slot when the project cannot be opened.
  for (const Case& c : {Case{"a GUI program", 2, true}, Case{"no terminal to be found", 3, false}}) {
    TempDir dir;
    TStandIns standIns(dir);
    standIns.AddWine();
    standIns.AddConsoleRunner();
    if (c.terminalOnPath) standIns.AddTerminal("xterm");
    TWorkbench bench;
    const std::string folder = AwkwardFolder(dir);
    if (!OpenHelloProject(bench, folder, true)) return;
    test::EditOptionalHeader(*bench.workspace().ImageToEdit(), [&](auto& h) { h.Subsystem = c.subsystem; });
    standIns.Trigger(bench, bench.main().runAction, true);
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(standIns.Log("wine")), c.what, 10000);
    QCOMPARE(TStandIns::Lines(standIns.Log("wine")), (QStringList{Q(folder), "1", Q(folder + "/hello.exe")}));
    QVERIFY2(!QFile::exists(standIns.Log("xterm")), c.what);
  }
}

// The entry point moved off the code: validation passes, the load check
// warns. Run asks and, on «Нет» (the default), writes and starts nothing;
// Build asks too and, on «Да», writes.
void LinkerTest::runAndBuildAskBeforeAnImageWithLoadWarnings() {
  TempDir dir;
  TStandIns standIns(dir);
  standIns.AddWine();  // records whether anything was started
  TWorkbench bench;
  const std::string folder = AwkwardFolder(dir);
  if (!OpenHelloProject(bench, folder, true)) return;
  // 0x1100 passes validation but draws load-check warnings, and the first finding names this RVA.
  test::EditOptionalHeader(*bench.workspace().ImageToEdit(), [](auto& h) { h.AddressOfEntryPoint = 0x1100; });  // zeros after the code
  standIns.Trigger(bench, bench.main().runAction, true);
  const QString exe = Q(folder + "/hello.exe");
  const int warnings = bench.main().findingsList->count();
  QVERIFY(warnings > 0);
  QVERIFY(bench.main().findingsList->item(0)->text().contains("по точке входа RVA 00001100h"));
  QCOMPARE(bench.dialogs().Texts(),
           QStringList{QString("Проверка загрузки нашла замечания (%1). Всё равно запустить?").arg(warnings)});
  const TShownMessage asked = bench.dialogs().shown.first();
  QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
  QCOMPARE(asked.defaultButton, QMessageBox::No);
  QVERIFY(!QFile::exists(exe));
  QVERIFY(!QFile::exists(standIns.Log("wine")));

  // Cleared so that value(0) below is Build's prompt and not Run's.
  bench.dialogs().shown.clear();
  bench.dialogs().answers = {QMessageBox::Yes};
  bench.Trigger(bench.main().buildAction);
  QCOMPARE(bench.dialogs().shown.value(0).text,
           QString("Проверка загрузки нашла замечания (%1). Всё равно записать?").arg(warnings));
  QVERIFY(QFile::exists(exe));
  QVERIFY(!QFile::exists(standIns.Log("wine")));
}

// The desktop's terminal a link to xterm, as xterm's package makes it.
void LinkerTest::anXtermDrawsTheRunnerWithAFontThatHasCyrillic() {
  TempDir dir;
  TStandIns standIns(dir);
  standIns.AddTerminal("xterm");
  standIns.AddConsoleRunner();
  std::filesystem::create_symlink("xterm", dir / "bin/x-terminal-emulator");
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(dir / "bin"));
  const TCommand command = BuiltProgramCommand(QStringLiteral("/p/hello.exe"), true);
  qputenv("PATH", oldPath);
  // The program keeps the link's path while the arguments are xterm's: UTF-8 mode and a named font
  // with size.
  QCOMPARE(command.program, Q(dir / "bin/x-terminal-emulator"));
  QCOMPARE(command.arguments, (QStringList{"-xrm", "*locale: false", "-u8", "-fa", "DejaVu Sans Mono", "-fs", "10", "-e",
                                           Q(dir / "bin/tessel-console"), "/p/hello.exe"}));
}

// QTEST_MAIN's main creates the application and runs the private slots in declaration order.
QTEST_MAIN(LinkerTest)
#include "LinkerTest.moc"
