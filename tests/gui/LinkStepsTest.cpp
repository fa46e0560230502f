// The linker menu's four commands on a project made by New from a gcc -O2
// object: each one step of the edit history whose undo gives the project
// back byte for byte, each asking before it overwrites the person's work,
// and all of them together an image the load check finds clean.
#include <QAction>
#include <QListWidget>
#include <QTest>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"

using namespace tessel;

namespace {

// The project as its file would hold it.
std::vector<std::uint8_t> ProjectBytes(TWorkbench& bench) {
  TMemoryStream stream;
  WriteProject(stream, bench.workspace().COFFFile()->FileName(), *bench.workspace().PEImage());
  return stream.Bytes();
}

}  // namespace

class LinkStepsTest : public QObject {
  Q_OBJECT

 private slots:
  void eachCommandIsOneStepThatUndoGivesBackWhole();
  void aCommandAsksBeforeOverwritingAndChangesNothingOnNo();
  void aDoubleClickOnAWrongFieldWritesTheExpectedValue();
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

QTEST_MAIN(LinkStepsTest)
#include "LinkStepsTest.moc"
