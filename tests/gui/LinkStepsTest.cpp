// The linker menu's four commands on a project made by New from a gcc -O2
// object: each one step of the edit history whose undo gives the project
// back byte for byte, each asking before it overwrites the person's work,
// and all of them together an image the load check finds clean.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/controls/HexEdit.h"
#include "ui/controls/LinkOptionsDialog.h"

using namespace tessel;

namespace {

// The project as its file would hold it.
std::vector<std::uint8_t> ProjectBytes(TWorkbench& bench) {
  TMemoryStream stream;
  WriteProject(stream, bench.workspace().COFFFile()->FileName(), *bench.workspace().PEImage());
  return stream.Bytes();
}

// The first line of the protocol that holds text; none when no line does.
QListWidgetItem* LineWith(TfmMain& m, const QString& text) {
  for (int row = 0; row < m.findingsList->count(); ++row)
    if (m.findingsList->item(row)->text().contains(text)) return m.findingsList->item(row);
  return nullptr;
}

// The -O2 object copied into a folder of the test's own, where New puts the untitled project and Build its program.
[[nodiscard]] bool NewOptimisedProject(TWorkbench& bench, const tessel::test::TempDir& dir) {
  const std::string object = dir / "optimised.obj";
  std::filesystem::copy_file(tessel::test::FixturePath("optimised.obj"), object);
  return NewProject(bench, Q(object));
}

// The program Build writes, read back and taken away, so that a later Build cannot pass off this one as its own.
std::vector<std::uint8_t> BuiltProgram(TWorkbench& bench) {
  bench.Trigger(bench.main().buildAction);
  const std::string exe = ExecutablePathOf(bench.workspace().ProjectFileName());
  if (!std::filesystem::exists(exe)) return {};
  const auto bytes = tessel::test::ReadAll(exe);
  std::filesystem::remove(exe);
  return bytes;
}

// Where text first lies in the image's sections: its section and offset; section -1 for nowhere.
std::pair<int, std::uint32_t> TextPlace(const TPE& image, const std::string& text) {
  for (int i = 0; i < image.SectionCount(); ++i) {
    const auto data = image.GetSectionData(i);
    const auto at = std::search(data.begin(), data.end(), text.begin(), text.end());
    if (at != data.end()) return {i, static_cast<std::uint32_t>(at - data.begin())};
  }
  return {-1, 0};
}

}  // namespace

class LinkStepsTest : public QObject {
  Q_OBJECT

 private slots:
  void eachCommandIsOneStepThatUndoGivesBackWhole();
  void aCommandAsksBeforeOverwritingAndChangesNothingOnNo();
  void aDoubleClickOnAWrongFieldWritesTheExpectedValue();
  void byHandWithTheQuickFixGivesTheProgramOfLinkAll();
  void aDoubleClickOnAnImportLineWritesTheExpectedName();
  void theOptionsGoToTheSteps();
  void theOptionsDialogReadsWhatIsTyped();
};

void LinkStepsTest::eachCommandIsOneStepThatUndoGivesBackWhole() {
  TWorkbench bench;
  if (!NewProject(bench, Q(tessel::test::FixturePath("optimised.obj")))) return;
  TfmMain& m = bench.main();
  for (QAction* step : {m.layOutAction, m.importsAction, m.relocationsAction}) {
    const auto before = ProjectBytes(bench);
    bench.Trigger(step);
    QVERIFY2(ProjectBytes(bench) != before, qPrintable(step->text()));
    bench.Trigger(m.undoAction);
    QVERIFY2(ProjectBytes(bench) == before, qPrintable(step->text()));
    bench.Trigger(m.redoAction);
    QVERIFY2(ProjectBytes(bench) != before, qPrintable(step->text()));
  }
  const auto linked = ProjectBytes(bench);
  const TLoadCheckInputs inputs{bench.workspace().COFFFile(), LibraryFoldersFor(ExecutablePathOf(bench.workspace().ProjectFileName()))};
  QCOMPARE(CheckLoading(*bench.workspace().PEImage(), inputs), std::vector<std::string>{});

  // Linking all again over the steps' own work asks first; undone, it gives their work back.
  bench.dialogs().answers = {QMessageBox::Yes};
  bench.Trigger(m.linkAllAction);
  QVERIFY(bench.dialogs().Texts().join('\n').contains(QStringLiteral("Команда перезапишет")));
  QCOMPARE(ProjectBytes(bench), linked);
  QCOMPARE(m.undoAction->text(), QStringLiteral("&Отменить компоновку объекта"));
  bench.Trigger(m.undoAction);
  QCOMPARE(ProjectBytes(bench), linked);
  for (int k = 0; k < 3; ++k) bench.Trigger(m.undoAction);
  QCOMPARE(bench.workspace().PEImage()->SectionCount(), 0);
}

void LinkStepsTest::aCommandAsksBeforeOverwritingAndChangesNothingOnNo() {
  TWorkbench bench;
  if (!NewProject(bench, Q(tessel::test::FixturePath("optimised.obj")))) return;
  TfmMain& m = bench.main();
  bench.Trigger(m.linkAllAction);
  const auto linked = ProjectBytes(bench);
  const int steps = Document(bench).History()->count();
  bench.dialogs().answers = {QMessageBox::No};
  bench.Trigger(m.layOutAction);
  QCOMPARE(ProjectBytes(bench), linked);
  QCOMPARE(Document(bench).History()->count(), steps);
}

// Laid out and imports composed by the commands, relocations left to the person.
void LinkStepsTest::aDoubleClickOnAWrongFieldWritesTheExpectedValue() {
  TWorkbench bench;
  if (!NewProject(bench, Q(tessel::test::FixturePath("optimised.obj")))) return;
  TfmMain& m = bench.main();
  bench.Trigger(m.layOutAction);
  bench.Trigger(m.importsAction);
  bench.Trigger(m.loadCheckAction);
  const auto wrongLines = [&m] {
    int count = 0;
    for (int row = 0; row < m.findingsList->count(); ++row)
      count += m.findingsList->item(row)->text().contains(QStringLiteral(": ожидается ")) ? 1 : 0;
    return count;
  };
  const int before = wrongLines();
  QVERIFY(before > 1);
  QListWidgetItem* line = nullptr;
  for (int row = 0; row < m.findingsList->count() && line == nullptr; ++row)
    if (m.findingsList->item(row)->text().contains(QStringLiteral(": ожидается "))) line = m.findingsList->item(row);
  const int steps = Document(bench).History()->count();
  emit m.findingsList->itemActivated(line);
  QVERIFY(bench.dialogs().shown.last().text.startsWith(QStringLiteral("Записать ожидаемое значение")));
  QCOMPARE(Document(bench).History()->count(), steps + 1);
  bench.Trigger(m.loadCheckAction);
  QCOMPARE(wrongLines(), before - 1);
}

// Laid out and imports composed by the commands; one field by the quick
// fix, the rest by «Применить поправки»: the program «Скомпоновать всё»
// builds, byte for byte; and undo takes every step back to the empty image.
void LinkStepsTest::byHandWithTheQuickFixGivesTheProgramOfLinkAll() {
  tessel::test::TempDir dir;
  TWorkbench bench;
  if (!NewOptimisedProject(bench, dir)) return;
  TfmMain& m = bench.main();
  const auto empty = ProjectBytes(bench);
  bench.Trigger(m.layOutAction);
  bench.Trigger(m.importsAction);
  bench.Trigger(m.loadCheckAction);
  QListWidgetItem* field = LineWith(m, QStringLiteral(": ожидается "));
  QVERIFY(field != nullptr);
  emit m.findingsList->itemActivated(field);
  QVERIFY(m.undoAction->text().startsWith(QStringLiteral("&Отменить вставку DWORD в секцию")));
  bench.Trigger(m.relocationsAction);
  QVERIFY(!bench.dialogs().Texts().join('\n').contains(QStringLiteral("Команда перезапишет")));
  const auto byHand = BuiltProgram(bench);
  QVERIFY(!byHand.empty());
  for (int k = 0; k < 4; ++k) bench.Trigger(m.undoAction);
  QVERIFY(ProjectBytes(bench) == empty);
  bench.Trigger(m.linkAllAction);
  QVERIFY(BuiltProgram(bench) == byHand);
}

// A name typed wrong is put right by the quick fix of its line; a library
// found nowhere has no one value to write, and its line offers none.
void LinkStepsTest::aDoubleClickOnAnImportLineWritesTheExpectedName() {
  tessel::test::TempDir dir;
  TWorkbench bench;
  if (!NewOptimisedProject(bench, dir)) return;
  TfmMain& m = bench.main();
  bench.Trigger(m.linkAllAction);
  const auto linked = ProjectBytes(bench);
  const auto [section, offset] = TextPlace(*bench.workspace().PEImage(), "ExitProcess");
  QVERIFY(section >= 0);
  Document(bench).InsertString(section, offset + 10, QStringLiteral("z"));
  bench.Trigger(m.loadCheckAction);
  QListWidgetItem* name = LineWith(m, QStringLiteral("«ExitProcesz» (возможно, ExitProcess)"));
  QVERIFY(name != nullptr);
  emit m.findingsList->itemActivated(name);
  QCOMPARE(bench.dialogs().shown.last().text,
           QStringLiteral("Записать ожидаемое значение «ExitProcess» по смещению %1h секции «.idata»?")
               .arg(QString::fromStdString(HexText(offset, 8))));
  QVERIFY(ProjectBytes(bench) == linked);
  QCOMPARE(m.undoAction->text(), QStringLiteral("&Отменить запись ожидаемого значения"));

  const auto [librarySection, libraryOffset] = TextPlace(*bench.workspace().PEImage(), "user32.dll");
  QVERIFY(librarySection >= 0);
  Document(bench).InsertString(librarySection, libraryOffset, QStringLiteral("nosuch"));
  bench.Trigger(m.loadCheckAction);
  QListWidgetItem* library = LineWith(m, QStringLiteral("библиотека «nosuch» не найдена"));
  QVERIFY(library != nullptr);
  const int steps = Document(bench).History()->count();
  const qsizetype shown = bench.dialogs().shown.size();
  emit m.findingsList->itemActivated(library);
  QCOMPARE(Document(bench).History()->count(), steps);
  QVERIFY(!bench.dialogs().Texts().mid(shown).join('\n').contains(QStringLiteral("Записать ожидаемое значение")));
}

// «Параметры компоновки…» offers the object's functions to start at; what
// the person sets there the steps follow, as link's options do.
void LinkStepsTest::theOptionsGoToTheSteps() {
  tessel::test::TempDir dir;
  TWorkbench bench;
  if (!NewOptimisedProject(bench, dir)) return;
  TfmMain& m = bench.main();
  TLinkOptions options;
  options.entry = "_start@0";
  options.imageBase = 0x1000000;
  options.subsystem = kSubsystemWindowsGui;
  options.libraries = {"kernelbase.dll"};
  bench.dialogs().linkOptions = options;
  bench.Trigger(m.linkOptionsAction);
  QVERIFY(bench.dialogs().offered);
  QCOMPARE(bench.dialogs().offered->entries, EntryCandidates(*bench.workspace().COFFFile()));
  QCOMPARE(bench.dialogs().offered->exporters(options).size(), 5u);
  bench.Trigger(m.linkAllAction);
  const IMAGE_OPTIONAL_HEADER& oh = bench.workspace().PEImage()->GetOptionalHeader();
  QCOMPARE(oh.ImageBase, 0x1000000u);
  QCOMPARE(oh.Subsystem, kSubsystemWindowsGui);
  QStringList libraries;
  for (const TImportedLibrary& library : SoundImports(*bench.workspace().PEImage()).value_or(TImports{}))
    libraries << QString::fromStdString(library.name);
  QVERIFY(libraries.contains(QStringLiteral("kernelbase.dll")));
  QVERIFY(libraries.contains(QStringLiteral("user32.dll")));
  const TLoadCheckInputs inputs{bench.workspace().COFFFile(), LibraryFoldersFor(ExecutablePathOf(bench.workspace().ProjectFileName()))};
  QCOMPARE(CheckLoading(*bench.workspace().PEImage(), inputs), std::vector<std::string>{});

  // Cancelled, the dialog leaves the options as they were.
  bench.dialogs().linkOptions.reset();
  bench.Trigger(m.linkOptionsAction);
  bench.dialogs().answers = {QMessageBox::Yes};
  bench.Trigger(m.layOutAction);
  QCOMPARE(bench.workspace().PEImage()->GetOptionalHeader().ImageBase, 0x1000000u);
}

void LinkStepsTest::theOptionsDialogReadsWhatIsTyped() {
  TLinkOptions start;
  start.libraries = {"user32.dll"};
  std::vector<std::vector<std::string>> asked;  // the libraries of each listing
  const auto exporters = [&asked](const TLinkOptions& options) {
    asked.push_back(options.libraries);
    return std::vector<TImportExporters>{{"ExitProcess", {options.libraries.front(), "kernel32.dll"}}, {"Nowhere", {}}};
  };
  TLinkOptionsDialog dialog(start, {{"_start@0", "_other"}, exporters});
  QCOMPARE(dialog.librariesEdit->text(), QStringLiteral("user32.dll"));
  QCOMPARE(dialog.exportersList->topLevelItemCount(), 2);
  QCOMPARE(dialog.exportersList->topLevelItem(0)->text(1), QStringLiteral("user32.dll"));
  QCOMPARE(dialog.exportersList->topLevelItem(0)->text(2), QStringLiteral("kernel32.dll"));
  QCOMPARE(dialog.exportersList->topLevelItem(1)->text(1), QStringLiteral("(не найдена)"));
  QCOMPARE(dialog.entryBox->currentIndex(), 0);
  dialog.entryBox->setCurrentIndex(2);
  dialog.subsystemBox->setCurrentIndex(2);
  dialog.baseEdit->lineEdit()->selectAll();
  QTest::keyClicks(dialog.baseEdit, QStringLiteral("1000000"));
  dialog.librariesEdit->clear();
  QTest::keyClicks(dialog.librariesEdit, QStringLiteral("kernelbase, my lib.dll;"));
  QTest::keyClick(dialog.librariesEdit, Qt::Key_Return);
  QCOMPARE(asked.back(), (std::vector<std::string>{"kernelbase.dll", "my.dll", "lib.dll"}));
  QCOMPARE(dialog.exportersList->topLevelItem(0)->text(1), QStringLiteral("kernelbase.dll"));
  const TLinkOptions chosen = dialog.Options();
  QCOMPARE(chosen.entry, std::string("_other"));
  QCOMPARE(chosen.subsystem, std::optional<std::uint16_t>(kSubsystemWindowsGui));
  QCOMPARE(chosen.imageBase, 0x1000000u);
  QCOMPARE(chosen.libraries, (std::vector<std::string>{"kernelbase.dll", "my.dll", "lib.dll"}));
  dialog.entryBox->setCurrentIndex(0);
  dialog.subsystemBox->setCurrentIndex(0);
  QCOMPARE(dialog.Options().entry, std::string());
  QCOMPARE(dialog.Options().subsystem, std::nullopt);
}

QTEST_MAIN(LinkStepsTest)
#include "LinkStepsTest.moc"
