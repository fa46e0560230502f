// The COFF structure view and the section dump windows.
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeView>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "ui/COFFTreeModel.h"
#include "ui/NavigationPanel.h"
#include "ui/WindowRegistry.h"
#include "ui/controls/LinesView.h"
#include "ui/fuCOFF.h"
#include "ui/fuDump.h"

using namespace tessel;

namespace {

QMdiSubWindow* ClickCOFFItem(TWorkbench& bench, int row) {
  QListView* list = bench.main().dxControl->GroupList(TNavigationPanel::grCOFF);
  emit list->clicked(list->model()->index(row, 0));
  return bench.main().mdiArea->activeSubWindow();
}

QStringList Lines(TfmDump* dump) {
  QStringList lines;
  for (int i = 0; i < dump->lines->rowCount(); ++i) lines << dump->lines->index(i).data().toString();
  return lines;
}

}  // namespace

class InspectionViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void structureViewIsOneWindowStartingCollapsed();
  void dumpWindowsShowLabelsAndLines();
};

void InspectionViewsTest::structureViewIsOneWindowStartingCollapsed() {
  TWorkbench bench;
  bench.main().show();
  if (!NewProject(bench, CorpusFile("trivial-object-test.coff-i386"))) return;
  auto* view = qobject_cast<TfmCOFF*>(ClickCOFFItem(bench, 0));
  QVERIFY(view);
  QCOMPARE(view->windowTitle(), QStringLiteral("Структура COFF-файла"));
  QVERIFY(fmCOFF == view);
  TCOFFTreeModel* model = view->model;
  QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral(" Наименование"));
  QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral(" Значение"));
  const QModelIndex root = model->index(0, 0);
  QCOMPARE(root.data().toString(), QStringLiteral("trivial-object-test.coff-i386"));
  QVERIFY(!view->COFFTree->isExpanded(root));
  QCOMPARE(model->rowCount(root), 4);
  const QModelIndex flags = model->index(9, 0, model->index(0, 0, model->index(1, 0, root)));
  QCOMPARE(flags.data().toString(), QStringLiteral("Characteristics"));
  QCOMPARE(flags.siblingAtColumn(1).data().toString(), QStringLiteral("60500020h"));
  QCOMPARE(model->index(1, 0, flags).data().toString(), QStringLiteral("MEM_EXECUTE"));
  QCOMPARE(model->parent(model->index(1, 0, flags)), flags);
  QCOMPARE(ClickCOFFItem(bench, 0), view);  // the same window again
  QCOMPARE(bench.main().mdiArea->subWindowList().size(), 1);
  view->close();
  bench.Idle();
  QVERIFY(!fmCOFF);
}

void InspectionViewsTest::dumpWindowsShowLabelsAndLines() {
  TWorkbench bench;
  bench.main().show();
  if (!NewProject(bench, CorpusFile("trivial-object-test.coff-i386"))) return;
  auto* text = qobject_cast<TfmDump*>(ClickCOFFItem(bench, 1));
  auto* data = qobject_cast<TfmDump*>(ClickCOFFItem(bench, 2));
  QVERIFY(text && data && text != data);
  QCOMPARE(text->windowTitle(), QStringLiteral("Дамп секции «.text»"));
  QCOMPARE(text->lFileOffsB->text(), QStringLiteral("100  [00000064]"));
  QCOMPARE(text->lFileOffE->text(), QStringLiteral("136  [00000088]"));
  QCOMPARE(text->lFileOffSize->text(), QStringLiteral("36  [00000024]"));
  const QStringList lines = Lines(text);
  QCOMPARE(lines.size(), 3);
  for (const QString& line : lines) QCOMPARE(line.size(), 78);
  QCOMPARE(text->Label7->text().size(), 78);
  QVERIFY(lines[2].startsWith(QStringLiteral("00000020   83 C4 0C C3 ?? ")));
  QCOMPARE(Lines(data).size(), 1);
  QCOMPARE(ClickCOFFItem(bench, 1), text);
  QCOMPARE(bench.main().mdiArea->subWindowList().size(), 2);
  QVERIFY(DumpWindows.Contains(0) && DumpWindows.Contains(1));
  text->close();
  bench.Idle();
  QVERIFY(!DumpWindows.Contains(0));
  QVERIFY(ClickCOFFItem(bench, 1) != data);
}

QTEST_MAIN(InspectionViewsTest)
#include "InspectionViewsTest.moc"
