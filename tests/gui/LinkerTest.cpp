// Build and Run: validation into the protocol, the executable beside the
// project, and the start through wine.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "HelloImage.h"
#include "support/TestSupport.h"

using namespace tessel;
using tessel::test::ReadAll;
using tessel::test::TempDir;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A project folder whose name holds a blank, a quote and a dollar sign.
std::string AwkwardFolder(const TempDir& dir) {
  const std::string folder = dir / "my proj'$HOME";
  std::filesystem::create_directories(folder);
  return folder;
}

[[nodiscard]] bool OpenHelloProject(TWorkbench& bench, const std::string& folder, bool complete) {
  if (!CopyFixture("hello.obj", Q(folder))) return false;
  TPE image;
  if (complete) tessel::examples::ComposeHelloImage(TCOFF(folder + "/hello.obj"), image);
  const std::string project = folder + "/hello.llp";
  SaveProjectFile(project, "hello.obj", image);
  return OpenProject(bench, Q(project));
}

}  // namespace

class LinkerTest : public QObject {
  Q_OBJECT

 private slots:
  void buildWithFindingsWritesNothing();
  void buildWritesTheImageBesideTheProject();
  void runStartsWineWithThePathAsItsOnlyArgument();
};

void LinkerTest::buildWithFindingsWritesNothing() {
  TempDir dir;
  TWorkbench bench;
  const std::string folder = AwkwardFolder(dir);
  if (!OpenHelloProject(bench, folder, false)) return;
  tessel::test::WriteAll(folder + "/hello.exe", {'o', 'l', 'd'});
  bench.Idle();
  QVERIFY(bench.main().acLinkerBuild->isEnabled());
  bench.Trigger(bench.main().acLinkerBuild);
  std::vector<std::string> expected;
  PEImage->Validate(expected);
  QCOMPARE(bench.main().lbErrors->count(), static_cast<int>(expected.size()));
  QCOMPARE(bench.main().lbErrors->item(0)->text(), Q(expected[0]));
  const TShownMessage shown = bench.dialogs().shown.value(0);
  QCOMPARE(shown.text, QStringLiteral("Обнаружены ошибки при проверке корректности исполняемого образа"));
  QCOMPARE(shown.icon, QMessageBox::Critical);
  QCOMPARE(shown.caption, QStringLiteral("Tessel"));
  QCOMPARE(ReadAll(folder + "/hello.exe"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  QVERIFY(!Modified);
}

void LinkerTest::buildWritesTheImageBesideTheProject() {
  TempDir dir;
  TWorkbench bench;
  const std::string folder = AwkwardFolder(dir);
  if (!OpenHelloProject(bench, folder, true)) return;
  bench.main().lbErrors->addItem(QStringLiteral("old finding"));
  bench.Trigger(bench.main().acLinkerBuild);
  QCOMPARE(bench.main().lbErrors->count(), 0);
  const QString exe = Q(folder + "/hello.exe");
  QCOMPARE(bench.dialogs().Texts(),
           QStringList{"Проверка корректности исполняемого образа успешно завершена!\r\nСоздан исполняемый файл «" +
                       exe + "»"});
  QCOMPARE(bench.dialogs().shown.first().icon, QMessageBox::Information);
  TPE reference;
  tessel::examples::ComposeHelloImage(TCOFF(folder + "/hello.obj"), reference);
  QCOMPARE(ReadAll(exe.toStdString()), ReadAll(WriteExecutable(reference, dir / "reference.llp")));
}

void LinkerTest::runStartsWineWithThePathAsItsOnlyArgument() {
  TempDir dir;
  const std::string bin = dir / "bin";
  const std::string log = dir / "wine.log";
  std::filesystem::create_directories(bin);
  // Records its folder, its argument count and each argument on a line.
  const std::string script =
      "#!/bin/sh\n"
      "{ pwd; echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$STAND_IN_WINE_LOG.tmp\"\n"
      "mv \"$STAND_IN_WINE_LOG.tmp\" \"$STAND_IN_WINE_LOG\"\n";
  tessel::test::WriteAll(bin + "/wine", std::vector<std::uint8_t>(script.begin(), script.end()));
  std::filesystem::permissions(bin + "/wine", std::filesystem::perms::owner_all);
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(bin) + ':' + oldPath);
  qputenv("STAND_IN_WINE_LOG", QByteArray::fromStdString(log));

  TWorkbench bench;
  const std::string folder = AwkwardFolder(dir);
  if (!OpenHelloProject(bench, folder, true)) return;
  bench.Trigger(bench.main().acLinkerRun);
  qputenv("PATH", oldPath);
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Q(log)), 10000);
  const auto bytes = ReadAll(log);
  const QStringList lines =
      QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
          .split('\n', Qt::SkipEmptyParts);
  QCOMPARE(lines, (QStringList{Q(folder), "1", Q(folder + "/hello.exe")}));
  QVERIFY(bench.dialogs().shown.isEmpty());  // nothing is reported
  QVERIFY(QFile::exists(Q(folder + "/hello.exe")));
}

QTEST_MAIN(LinkerTest)
#include "LinkerTest.moc"
