// "Проверить загрузку": its place among the linker commands, validation
// findings before anything else, then the loader's warnings in the error
// protocol, and no file written.
#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QTest>

#include "GuiSupport.h"
#include "TutorialImage.h"
#include "ui/builder/fuSection.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;
using tessel::test::TempDir;

namespace {

// The tutorial's image, composed from its object file.
[[nodiscard]] bool MakeTutorialImage(TPE& image) {
  // Callers return at once on false, so nothing below runs on an image that could not be composed.
  return Prepared([&] { tessel::examples::ComposeTutorialImage(TCOFF(tessel::test::FixturePath("exit7.obj")), image); });
}

// Opens image as the project exit7.llp in folder, beside its object file.
[[nodiscard]] bool OpenTutorialProject(TWorkbench& bench, const std::string& folder, const TPE& image) {
  std::string project;
  // The && skips OpenProject when saving failed, so the project path is never used while still
  // empty.
  return Prepared([&] { project = tessel::test::SaveProjectBeside(folder, "exit7.obj", image, "exit7.llp"); }) &&
         OpenProject(bench, Q(project));
}

// Rows are read top to bottom as shown; tests compare the whole list, so a line left from before
// the command would make them fail.
QStringList Protocol(TWorkbench& bench) {
  QStringList lines;
  for (int i = 0; i < bench.main().findingsList->count(); ++i) lines << bench.main().findingsList->item(i)->text();
  return lines;
}

// Turns the loader's own lines into QStrings so they can be compared with the protocol directly.
QStringList Texts(const std::vector<std::string>& lines) {
  QStringList texts;
  for (const auto& line : lines) texts << Q(line);
  return texts;
}

}  // namespace

class LoadCheckCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void standsBetweenBuildAndRun();
  void findingsComeFirst();
  void listsTheWarningsAndWritesNothing();
  void saysSoWhenNothingStandsInTheWay();
  void aDoubleClickOnALineOpensTheBuilderAtItsBytes();

 private:
  // One temporary folder for the test object; each test function gets its own subfolder of it.
  TempDir dir_;
  std::string folder_;
};

void LoadCheckCommandTest::init() {
  // Runs before every test function, so each test writes exit7.llp into a folder named after
  // itself, such as findingsComeFirst.
  folder_ = dir_ / QTest::currentTestFunction();
}

void LoadCheckCommandTest::standsBetweenBuildAndRun() {
  TWorkbench bench;
  TfmMain& m = bench.main();
  QCOMPARE(m.loadCheckAction->text(), QStringLiteral("Проверить загрузку"));
  QCOMPARE(m.loadCheckAction->shortcut(), QKeySequence("Shift+F9"));
  QCOMPARE(m.loadCheckAction->property("category").toString(), QStringLiteral("Компоновщик"));
  QMenu* linker = nullptr;
  for (QAction* menu : m.menuBar()->actions())
    if (menu->text() == QStringLiteral("&Компоновщик")) linker = menu->menu();
  QVERIFY(linker != nullptr);
  const QList<QAction*> entries = linker->actions();
  // Only entries 3 to 9 are pinned; the three before them are not checked here.
  QCOMPARE(entries.size(), 10);
  QCOMPARE(entries[3], m.linkAllAction);
  QCOMPARE(entries[4], m.linkOptionsAction);
  QVERIFY(entries[5]->isSeparator());
  QCOMPARE(entries[6], m.buildAction);
  QCOMPARE(entries[7], m.loadCheckAction);
  QVERIFY(entries[8]->isSeparator());
  QCOMPARE(entries[9], m.runAction);

  // The action is enabled only when Idle updates action states; with no project it stays disabled,
  // and any open project, even one with an empty TPE(), enables it.
  bench.Idle();
  QVERIFY(!m.loadCheckAction->isEnabled());
  if (!OpenTutorialProject(bench, folder_, TPE())) return;
  bench.Idle();
  QVERIFY(m.loadCheckAction->isEnabled());
}

void LoadCheckCommandTest::findingsComeFirst() {
  TWorkbench bench;
  TPE image;
  if (!MakeTutorialImage(image)) return;
  // The size finding must stop the check, so the entry point warning set next never shows up in
  // the protocol.
  test::EditOptionalHeader(image, [&](auto& h) { h.SizeOfImage = 0x2000; });          // a finding
  test::EditOptionalHeader(image, [&](auto& h) { h.AddressOfEntryPoint = 0x1100; });  // and a warning behind it
  if (!OpenTutorialProject(bench, folder_, image)) return;
  bench.Trigger(bench.main().loadCheckAction);
  QCOMPARE(Protocol(bench), QStringList{"Неверный размер исполняемого образа"});
  // Exactly one dialog, and it is critical; the loader's warning path with its Warning box is not
  // reached.
  QCOMPARE(bench.dialogs().Texts(), QStringList{"Обнаружены ошибки при проверке корректности исполняемого образа"});
  QCOMPARE(bench.dialogs().shown.first().icon, QMessageBox::Critical);
}

void LoadCheckCommandTest::listsTheWarningsAndWritesNothing() {
  TWorkbench bench;
  TPE image;
  if (!MakeTutorialImage(image)) return;
  // Zeroing the start of every section yields, as checked below, exactly two loader warnings and
  // no validation finding.
  for (int i = 0; i < image.SectionCount(); ++i) FillBytes(image, i, 0, 0x200, 0);
  if (!OpenTutorialProject(bench, folder_, image)) return;
  // A byte-for-byte snapshot, to show that the command leaves the project file untouched.
  const auto before = tessel::test::ReadAll(folder_ + "/exit7.llp");
  // A stale line that the command must clear before it writes its own.
  bench.main().findingsList->addItem(QStringLiteral("old line"));
  bench.Trigger(bench.main().loadCheckAction);
  const QStringList protocol = Protocol(bench);
  // The expected lines come from calling CheckLoading with the same inputs the command uses: the
  // workspace's COFF file and the library folders for the exe it would write. This shows the
  // command passes the loader's lines through unchanged and in order.
  const TLoadCheckInputs inputs{bench.workspace().COFFFile(), LibraryFoldersFor(folder_ + "/exit7.exe")};
  QCOMPARE(protocol, Texts(CheckLoading(image, inputs)));
  QCOMPARE(protocol.size(), 2);
  for (const QString& line : protocol) QVERIFY(line.startsWith(QStringLiteral("Предупреждение: ")));
  QCOMPARE(bench.dialogs().shown.size(), 1);
  QCOMPARE(bench.dialogs().shown.first().icon, QMessageBox::Warning);
  QCOMPARE(bench.dialogs().shown.first().caption, QStringLiteral("Tessel"));
  // A check that writes nothing: no exe, an unchanged project file, and a workspace that is not
  // marked modified.
  QVERIFY(!QFile::exists(Q(folder_ + "/exit7.exe")));
  QCOMPARE(tessel::test::ReadAll(folder_ + "/exit7.llp"), before);
  QVERIFY(!bench.workspace().Modified());
}

void LoadCheckCommandTest::saysSoWhenNothingStandsInTheWay() {
  TWorkbench bench;
  TPE image;
  if (!MakeTutorialImage(image) || !OpenTutorialProject(bench, folder_, image)) return;
  bench.main().findingsList->addItem(QStringLiteral("old line"));
  bench.Trigger(bench.main().loadCheckAction);
  // Empty, not just free of warnings: the stale line is gone here too.
  QCOMPARE(Protocol(bench), QStringList{});
  QCOMPARE(bench.dialogs().Texts(), QStringList{"Проверка загрузки не нашла препятствий"});
  QCOMPARE(bench.dialogs().shown.first().icon, QMessageBox::Information);
  QVERIFY(!QFile::exists(Q(folder_ + "/exit7.exe")));
}

// The unpatched field of call [cell] gives two lines, one about the
// relocation's field and one about the instruction; each leads to its
// bytes in the builder of .text.
void LoadCheckCommandTest::aDoubleClickOnALineOpensTheBuilderAtItsBytes() {
  TWorkbench bench;
  TPE image;
  if (!MakeTutorialImage(image)) return;
  // Per the expected lines, this leaves the DIR32 field at offset 4 of .text unpatched.
  InsertWord(image, 0, 4, 0);  // push 7 (2 bytes), then FF 15 and the cell's address
  if (!OpenTutorialProject(bench, folder_, image)) return;
  bench.Trigger(bench.main().loadCheckAction);
  QListWidget* protocol = bench.main().findingsList;
  const std::pair<QString, std::uint64_t> expected[] = {
      {QStringLiteral("Предупреждение: поправка DIR32 в 0-й секции «.text» по смещению 00000004h"), 4},
      {QStringLiteral("Предупреждение: команда call [00000000h] по RVA 00001002h"), 2},
  };
  // For each line, the offset is where the builder cursor must land: 4 for the relocation's field,
  // 2 for the start of the call instruction after the two-byte push.
  for (const auto& [start, offset] : expected) {
    int row = 0;
    while (row < protocol->count() && !protocol->item(row)->text().startsWith(start)) ++row;
    QVERIFY2(row < protocol->count(), qPrintable(start));
    const QPoint line = protocol->visualItemRect(protocol->item(row)).center();
    // The single click makes the row current before the double-click opens it.
    QTest::mouseClick(protocol->viewport(), Qt::LeftButton, {}, line);
    QTest::mouseDClick(protocol->viewport(), Qt::LeftButton, {}, line);
    TfmSecBuilder* builder = bench.windows().SecBuilderWindow(0);
    QVERIFY(builder != nullptr);
    // The builder of section 0 must be the active child window, not just open behind another one.
    QCOMPARE(bench.main().mdiArea->activeSubWindow(), static_cast<QMdiSubWindow*>(builder));
    QCOMPARE(builder->CursorOffset(), offset);
  }
}

QTEST_MAIN(LoadCheckCommandTest)
#include "LoadCheckCommandTest.moc"
