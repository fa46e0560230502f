// The COFF structure view and the section dump windows.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <algorithm>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/windows/NavigationPanel.h"
#include "ui/windows/WindowRegistry.h"
#include "ui/controls/LinesView.h"
#include "ui/views/COFFTreeList.h"
#include "ui/views/fuCOFF.h"
#include "ui/views/fuDump.h"

using namespace tessel;

namespace {

// The tree of the structure view of a new project made from object, as
// the panel opens it. A set-up step: null, with the test failed, when it
// could not be had.
TCOFFTreeList* OpenStructure(TWorkbench& bench, const QString& object) {
  bench.main().show();
  if (!NewProject(bench, object)) return nullptr;
  auto* view = qobject_cast<TfmCOFF*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 0));
  if (view == nullptr) QTest::qFail("the panel opened no structure view", __FILE__, __LINE__);
  return view ? view->structureTree : nullptr;
}

// The middle of a row's name, and of the box that opens or closes it.
QPoint NamePoint(const TCOFFTreeList* tree, int row) {
  return tree->CellRect(row, TCOFFTreeList::kNameColumn).center();
}

QPoint BoxPoint(const TCOFFTreeList* tree, int row) {
  const QRect name = tree->CellRect(row, TCOFFTreeList::kNameColumn);
  return {name.left() - tree->Indentation() / 2, name.center().y()};
}

QString ToolTipAt(TfmDump* dump, QPoint point) {
  QWidget* viewport = dump->dumpLines->viewport();
  QHelpEvent help(QEvent::ToolTip, point, viewport->mapToGlobal(point));
  QApplication::sendEvent(viewport, &help);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

class InspectionViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void structureViewIsOneWindowStartingCollapsed();
  void structureKeysOpenAndWalkTheTree();
  void structureClicksOpenAndCloseNodes();
  void dumpWindowsShowLabelsAndLines();
  void firstColumnOpensWideEnoughForTheFileName();
  void columnWidthsTheUserSetAreKept();
  void treeLinesAreGrey();
  void dumpLabelsAreSigned();
  void dumpHasACurrentLine();
  void dumpMarksPatchedBytesAndNamesTheRelocation();
  void dumpOfASectionWithoutDataSaysSo();
};

void InspectionViewsTest::structureViewIsOneWindowStartingCollapsed() {
  TWorkbench bench;
  bench.main().show();
  if (!NewProject(bench, CorpusFile("trivial-object-test.coff-i386"))) return;
  auto* view = qobject_cast<TfmCOFF*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 0));
  QVERIFY(view);
  QCOMPARE(view->windowTitle(), QStringLiteral("Структура COFF-файла"));
  QVERIFY(bench.windows().fmCOFF() == view);
  const TCOFFTreeList* tree = view->structureTree;
  const QAbstractItemModel* captions = tree->Header()->model();
  QCOMPARE(captions->headerData(0, Qt::Horizontal).toString(), QStringLiteral(" Наименование"));
  QCOMPARE(captions->headerData(1, Qt::Horizontal).toString(), QStringLiteral(" Значение"));
  QCOMPARE(tree->Rows().Count(), 1);
  QCOMPARE(tree->Text(0, TCOFFTreeList::kNameColumn), QStringLiteral("trivial-object-test.coff-i386"));
  QVERIFY(!tree->Rows().IsExpanded(0));
  QCOMPARE(ClickPanelItem(bench, TNavigationPanel::grCOFF, 0), view);  // the same window again
  QCOMPARE(bench.main().mdiArea->subWindowList().size(), 1);
  view->close();
  bench.Idle();
  QVERIFY(!bench.windows().fmCOFF());
}

// Right opens a node or steps into it, Left closes it or steps out, '+',
// '-' and '*' open, close and open the whole branch, a typed letter finds
// the next name it begins, and the copy key takes the row's texts.
void InspectionViewsTest::structureKeysOpenAndWalkTheTree() {
  TWorkbench bench;
  TCOFFTreeList* tree = OpenStructure(bench, CorpusFile("trivial-object-test.coff-i386"));
  if (!tree) return;
  const TCOFFTreeRows& rows = tree->Rows();
  QTest::keyClick(tree, Qt::Key_Home);
  QTest::keyClick(tree, Qt::Key_Right);
  QCOMPARE(rows.Count(), 5);
  QTest::keyClick(tree, Qt::Key_Right);
  QTest::keyClick(tree, Qt::Key_Down);
  QCOMPARE(tree->Text(tree->CurrentRow(), 0), QStringLiteral("SECTION_HEADERS"));
  QTest::keyClick(tree, Qt::Key_Plus);  // two section headers
  QTest::keyClick(tree, Qt::Key_Right);
  QTest::keyClick(tree, Qt::Key_Right);  // the first header's ten fields
  QCOMPARE(rows.Count(), 17);
  QTest::keyClick(tree, Qt::Key_End);
  QCOMPARE(tree->CurrentRow(), 16);
  QCOMPARE(tree->Text(16, 0), QStringLiteral("SYMBOL_TABLE"));

  QTest::keyClick(tree, Qt::Key_Home);
  QTest::keyClick(tree, Qt::Key_C);
  QCOMPARE(tree->CurrentRow(), 13);
  QCOMPARE(tree->Text(13, 0), QStringLiteral("Characteristics"));
  QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Characteristics\t60500020h"));
  QTest::keyClick(tree, Qt::Key_Asterisk);
  QCOMPARE(tree->Text(15, 0), QStringLiteral("MEM_EXECUTE"));
  QCOMPARE(rows.ParentRow(15), 13);
  QTest::keyClick(tree, Qt::Key_Left);
  QCOMPARE(rows.Count(), 17);
  QTest::keyClick(tree, Qt::Key_Left);
  QCOMPARE(tree->CurrentRow(), 3);
  QTest::keyClick(tree, Qt::Key_Minus);
  QCOMPARE(rows.Count(), 7);

  QTest::keyClick(tree, Qt::Key_Home);
  QTest::keyClick(tree, Qt::Key_Asterisk);  // the whole tree
  for (int row = 0; row < rows.Count(); ++row) QCOMPARE(rows.IsExpanded(row), rows.HasChildren(row));
  QTest::keyClick(tree, Qt::Key_PageDown);
  QCOMPARE(tree->CurrentRow(), tree->VisibleRows() - 1);
  QCOMPARE(tree->FirstVisibleRow(), 0);
  QTest::keyClick(tree, Qt::Key_PageDown);
  QVERIFY(tree->FirstVisibleRow() > 0);  // the current row is kept in sight
  QVERIFY(tree->CurrentRow() < tree->FirstVisibleRow() + tree->VisibleRows());
}

// A click on a box opens or closes its node, a click on a name makes its
// row current, and a double click on it opens or closes the node.
void InspectionViewsTest::structureClicksOpenAndCloseNodes() {
  TWorkbench bench;
  TCOFFTreeList* tree = OpenStructure(bench, CorpusFile("trivial-object-test.coff-i386"));
  if (!tree) return;
  QWidget* rows = tree->viewport();
  QTest::mouseClick(rows, Qt::LeftButton, {}, BoxPoint(tree, 0));
  QCOMPARE(tree->Rows().Count(), 5);
  QTest::mouseClick(rows, Qt::LeftButton, {}, NamePoint(tree, 2));
  QCOMPARE(tree->CurrentRow(), 2);
  QCOMPARE(tree->Rows().Count(), 5);
  QTest::mouseDClick(rows, Qt::LeftButton, {}, NamePoint(tree, 2));
  QCOMPARE(tree->Rows().Count(), 7);
  QTest::mouseClick(rows, Qt::LeftButton, {}, BoxPoint(tree, 2));
  QCOMPARE(tree->Rows().Count(), 5);
  QTest::mouseClick(rows, Qt::LeftButton, {}, NamePoint(tree, 4) + QPoint(0, 3 * tree->RowHeight()));
  QCOMPARE(tree->CurrentRow(), 2);  // below the last row: nothing there
}

void InspectionViewsTest::dumpWindowsShowLabelsAndLines() {
  TWorkbench bench;
  bench.main().show();
  if (!NewProject(bench, CorpusFile("trivial-object-test.coff-i386"))) return;
  auto* text = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  auto* data = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 2));
  QVERIFY(text && data && text != data);
  QCOMPARE(text->windowTitle(), QStringLiteral("Дамп секции «.text»"));
  QCOMPARE(text->startLabel->text(), QStringLiteral("100  [00000064]"));
  QCOMPARE(text->endLabel->text(), QStringLiteral("136  [00000088]"));
  QCOMPARE(text->sizeLabel->text(), QStringLiteral("36  [00000024]"));
  const QStringList lines = DumpLines(text);
  QCOMPARE(lines.size(), 3);
  for (const QString& line : lines) QCOMPARE(line.size(), 78);
  QCOMPARE(text->columnHeader->text().size(), 78);
  QVERIFY(lines[2].startsWith(QStringLiteral("00000020   83 C4 0C C3 ?? ")));
  QCOMPARE(DumpLines(data).size(), 1);
  QCOMPARE(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1), text);
  QCOMPARE(bench.main().mdiArea->subWindowList().size(), 2);
  QVERIFY(bench.windows().DumpWindow(0) && bench.windows().DumpWindow(1));
  text->close();
  bench.Idle();
  QVERIFY(!bench.windows().DumpWindow(0));
  QVERIFY(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1) != data);
}

void InspectionViewsTest::firstColumnOpensWideEnoughForTheFileName() {
  TWorkbench bench;
  const tessel::test::TempDir dir;
  const std::string path = dir / "an-object-file-with-a-name-longer-than-the-column-is-wide.obj";
  if (!CopyFixture("sections.obj", path)) return;
  const TCOFFTreeList* tree = OpenStructure(bench, QString::fromStdString(path));
  if (!tree) return;
  bench.Idle();
  QVERIFY(tree->Header()->sectionSize(0) > 256);
  QVERIFY(tree->CellRect(0, 0).width() >= tree->TextWidthNeeded(0, 0));
}

void InspectionViewsTest::columnWidthsTheUserSetAreKept() {
  TWorkbench bench;
  TCOFFTreeList* tree = OpenStructure(bench, Fixture("mingw.obj"));
  if (!tree) return;
  bench.Idle();
  QHeaderView* header = tree->Header();
  // The user drags the edge between the two columns to the left.
  const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
  const int y = header->height() / 2;
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
  QMouseEvent drag(QEvent::MouseMove, QPointF(edge - 150, y), header->viewport()->mapToGlobal(QPointF(edge - 150, y)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header->viewport(), &drag);
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge - 150, y));
  const int narrowed = header->sectionSize(0);
  QVERIFY(narrowed < 200);
  QTest::keyClick(tree, Qt::Key_Home);
  QTest::keyClick(tree, Qt::Key_Asterisk);
  bench.Idle();
  QVERIFY(tree->Rows().Count() > 100);
  QCOMPARE(header->sectionSize(0), narrowed);
  // A double click on the edge fits the column to the names in sight.
  const QPoint narrowedEdge(header->sectionViewportPosition(0) + narrowed - 1, y);
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, narrowedEdge);
  bench.Idle();
  QCOMPARE(header->sectionSize(0), tree->WidestInSight(0));
  QVERIFY(header->sectionSize(0) > narrowed);
}

void InspectionViewsTest::treeLinesAreGrey() {
  TWorkbench bench;
  TCOFFTreeList* tree = OpenStructure(bench, Fixture("sections.obj"));
  if (!tree) return;
  tree->Expand(0);
  for (int group = 4; group > 0; --group) tree->Expand(group);  // from below: the rows above stay where they are
  bench.Idle();
  const QImage image = tree->viewport()->grab().toImage();
  // A line joining siblings runs down through several rows in the branch area.
  const int branchArea = 2 * tree->Indentation();
  const int rowHeight = tree->RowHeight();
  int longestRun = 0;
  for (int x = 0; x < branchArea; ++x) {
    int run = 0;
    for (int y = 0; y < image.height(); ++y) {
      run = image.pixelColor(x, y) == QColor(160, 160, 160) ? run + 1 : 0;
      longestRun = std::max(longestRun, run);
    }
  }
  QVERIFY2(longestRun >= 3 * rowHeight, qPrintable(QString::number(longestRun)));
}

void InspectionViewsTest::dumpLabelsAreSigned() {
  TWorkbench bench;
  bench.main().show();
  const tessel::test::TempDir dir;
  if (!NewProject(bench, QString::fromStdString(tessel::test::WriteFarSectionObject(dir)))) return;
  auto* dump = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  QVERIFY(dump);
  bench.Idle();
  QCOMPARE(dump->startLabel->text(), QStringLiteral("-2147483648  [80000000]"));
  QCOMPARE(dump->endLabel->text(), QStringLiteral("-1  [FFFFFFFF]"));
  QCOMPARE(dump->sizeLabel->text(), QStringLiteral("2147483647  [7FFFFFFF]"));
}

// The cursor stands on a byte: its line is the current one. Home and End
// keep to the line, with Ctrl they go to the section's ends.
void InspectionViewsTest::dumpHasACurrentLine() {
  TWorkbench bench;
  bench.main().show();
  const tessel::test::TempDir dir;
  if (!NewProject(bench, QString::fromStdString(tessel::test::WriteFarSectionObject(dir)))) return;
  auto* dump = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  bench.Idle();
  TLinesView* list = dump->dumpLines;
  const int last = dump->lines->rowCount() - 1;
  const int page = list->viewport()->height() / 14;
  QCOMPARE(list->CurrentRow(), -1);
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int current;
  };
  const Step steps[] = {
      {Qt::Key_Down, Qt::NoModifier, 0},           {Qt::Key_Down, Qt::NoModifier, 1},
      {Qt::Key_PageDown, Qt::NoModifier, page},    {Qt::Key_Up, Qt::NoModifier, page - 1},
      {Qt::Key_End, Qt::NoModifier, page - 1},     {Qt::Key_End, Qt::ControlModifier, last},
      {Qt::Key_PageUp, Qt::NoModifier, last - page + 1},
      {Qt::Key_Home, Qt::ControlModifier, 0},      {Qt::Key_Up, Qt::NoModifier, 0},
      {Qt::Key_End, Qt::ControlModifier, last},    {Qt::Key_Down, Qt::NoModifier, last},
      {Qt::Key_Home, Qt::NoModifier, last},        {Qt::Key_Home, Qt::ControlModifier, 0},
  };
  for (const Step& step : steps) {
    QTest::keyClick(list, step.key, step.modifiers);
    QCOMPARE(list->CurrentRow(), step.current);
    const int first = list->FirstVisibleRow();
    QVERIFY(first <= step.current && step.current < first + page);  // kept in view
  }
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, 2 * 14 + 7));  // on the address: the line's first byte
  QCOMPARE(list->CurrentRow(), 2);
  QCOMPARE(dump->CursorOffset(), 0x20u);
  // Drawn as the cursor: the byte's cell is on the highlight, the next line's is not.
  const QImage image = list->viewport()->grab().toImage();
  const QColor highlight = list->palette().color(QPalette::Highlight);
  QCOMPARE(image.pixelColor(DumpCharacterPoint(dump, 2, 11).x(), 2 * 14 + 1), highlight);
  QVERIFY(image.pixelColor(DumpCharacterPoint(dump, 3, 11).x(), 3 * 14 + 1) != highlight);
  // The rest of the line is drawn as any other: its address in the text's dark colour.
  int darkest = 255;
  for (int x = 0; x < DumpCharacterPoint(dump, 2, 8).x(); ++x)
    for (int y = 2 * 14; y < 3 * 14; ++y) darkest = std::min(darkest, image.pixelColor(x, y).lightness());
  QVERIFY2(darkest < 100, qPrintable(QString::number(darkest)));
}

void InspectionViewsTest::dumpMarksPatchedBytesAndNamesTheRelocation() {
  TWorkbench bench;
  bench.main().show();
  if (!NewProject(bench, Fixture("relocations.obj"))) return;
  // .data: a dd of an external at 4
  auto* data = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 2));
  QVERIFY(data);
  bench.Idle();
  const QImage image = data->dumpLines->viewport()->grab().toImage();
  const QColor base = data->dumpLines->palette().color(QPalette::Base);
  const auto background = [&](int column) {
    const QPoint p = DumpCharacterPoint(data, 0, column);
    return image.pixelColor(p.x(), 1);  // the top row of the line: no glyph reaches it
  };
  QCOMPARE(background(11), base);   // byte 0: not patched
  QVERIFY(background(23) != base);  // byte 4: patched, in the hex part
  QVERIFY(background(66) != base);  // and its character
  QCOMPARE(ToolTipAt(data, DumpCharacterPoint(data, 0, 62)), QString());
  QCOMPARE(ToolTipAt(data, DumpCharacterPoint(data, 0, 24)),
           QStringLiteral("Поправка DIR32 по адресу 00000004: символ _ExitProcess@4 (индекс 0007)"));
  ToolTipAt(data, DumpCharacterPoint(data, 0, 34));  // the blank after the patch: the tip goes
  QTRY_VERIFY(!QToolTip::isVisible());
  auto* text = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  bench.Idle();
  QCOMPARE(ToolTipAt(text, DumpCharacterPoint(text, 0, 11 + 3 * 7)),
           QStringLiteral("Поправка REL32 по адресу 00000007: символ _ExitProcess@4 (индекс 0007)"));
}

void InspectionViewsTest::dumpOfASectionWithoutDataSaysSo() {
  TWorkbench bench;
  bench.main().show();
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  auto* bss = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 3));
  auto* text = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  bench.Idle();
  QVERIFY(bss->noRawDataLabel->isVisibleTo(bss));
  QCOMPARE(bss->noRawDataLabel->text(), QStringLiteral("У секции нет данных в файле: показаны первые байты файла"));
  QVERIFY(bss->lines->index(0).data().toString().startsWith(QStringLiteral("00000000   4C 01 ")));
  QVERIFY(!text->noRawDataLabel->isVisibleTo(text));
}

QTEST_MAIN(InspectionViewsTest)
#include "InspectionViewsTest.moc"
