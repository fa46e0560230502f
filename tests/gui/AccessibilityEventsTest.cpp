// The events the views that paint their own rows send a screen reader:
// focus and selection as the current cell moves, the cells that join or
// leave a stretched selection, a name change as an edit or its undo
// renames a cell. Qt hands an event to the test's handler only
// while its platform's accessibility is on, which its AT-SPI bridge turns
// on: the test runs on xcb in a session with the accessibility bus
// (atspi-session.sh) and fails when accessibility stays off.
#include <QAccessible>
#include <QMetaEnum>
#include <QTest>
#include <QtTest/qtestaccessible.h>
#include <algorithm>

#include "GuiSupport.h"
#include "ui/builder/SectionGrid.h"
#include "ui/builder/fuSection.h"
#include "ui/controls/DisassemblyPane.h"
#include "ui/views/COFFTreeList.h"
#include "ui/views/DumpLines.h"
#include "ui/views/fuCOFF.h"
#include "ui/views/fuDump.h"
#include "ui/windows/NavigationPanel.h"

namespace {

// «Focus 4,2»: an event and the cell it came from; a view's own events have no cell.
QString Told(QAccessible::Event type, int row, int column) {
  const char* name = QMetaEnum::fromType<QAccessible::Event>().valueToKey(type);
  return QStringLiteral("%1 %2,%3").arg(QLatin1String(name)).arg(row).arg(column);
}

// What the view and its cells told since the events were last cleared, in order.
QStringList ToldBy(QWidget* view) {
  QStringList told;
  for (QAccessibleEvent* event : QTestAccessibility::events()) {
    QAccessibleInterface* source = event->accessibleInterface();
    QAccessibleTableCellInterface* cell = source ? source->tableCellInterface() : nullptr;
    if (cell && cell->table() && cell->table()->object() == view)
      told << Told(event->type(), cell->rowIndex(), cell->columnIndex());
    else if (event->object() == view)
      told << Told(event->type(), -1, -1);
  }
  return told;
}

// Whether view told all of expected, each at least once.
bool Tells(QWidget* view, const QStringList& expected) {
  const QStringList told = ToldBy(view);
  return std::all_of(expected.cbegin(), expected.cend(), [&](const QString& one) { return told.contains(one); });
}

// The window active and the view in the keyboard's focus, as after a click into it.
bool Focused(TWorkbench& bench, QWidget* view) {
  bench.main().activateWindow();
  if (!QTest::qWaitForWindowActive(&bench.main())) return false;
  view->setFocus();
  return QTest::qWaitFor([view] { return view->hasFocus(); });
}

}  // namespace

// Fails naming what the view did tell.
#define QVERIFY_TOLD(view, ...) \
  QVERIFY2(Tells(view, QStringList{__VA_ARGS__}), qPrintable("told: " + ToldBy(view).join(QStringLiteral("; "))))

class AccessibilityEventsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init() { QTestAccessibility::clearEvents(); }
  void gridMovesSelectionsEditsAndUndoAreTold();
  void structureAndDumpMovesAreTold();
  void paneTellsTheSelectedInstruction();
};

// Without a reader's bridge nothing would be heard and every check below
// would fail for that alone: say so once, plainly.
void AccessibilityEventsTest::initTestCase() {
  QTestAccessibility::initialize();
  QWidget probe;  // the bridge starts with the first window
  probe.show();
  QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "accessibility is off: run on xcb, with "
                            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, under tests/accessibility/atspi-session.sh", 15000);
}

// Typing a byte renames its cell and its row's characters; undo renames them again.
void AccessibilityEventsTest::gridMovesSelectionsEditsAndUndoAreTold() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindow(bench)) return;
  auto* builder = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  QVERIFY(builder);
  TByteGrid* grid = builder->byteGrid;
  QVERIFY(Focused(bench, grid));
  QVERIFY(grid->SelectCell(1, 4));
  QTestAccessibility::clearEvents();
  QTest::keyClick(grid, Qt::Key_Right);
  QVERIFY_TOLD(grid, Told(QAccessible::Focus, 4, 2), Told(QAccessible::Selection, 4, 2));

  QTestAccessibility::clearEvents();
  QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
  QVERIFY_TOLD(grid, Told(QAccessible::Focus, 4, 3), Told(QAccessible::SelectionAdd, 4, 3),
               Told(QAccessible::SelectionWithin, -1, -1));
  QTestAccessibility::clearEvents();
  QTest::keyClick(grid, Qt::Key_Left, Qt::ShiftModifier);  // back: the cell left the selection
  QVERIFY_TOLD(grid, Told(QAccessible::Focus, 4, 2), Told(QAccessible::SelectionRemove, 4, 3),
               Told(QAccessible::SelectionWithin, -1, -1));
  QVERIFY(!ToldBy(grid).contains(Told(QAccessible::SelectionAdd, 4, 2)));  // it was selected already

  QVERIFY(grid->SelectCell(2, 4));
  QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
  QVERIFY(table->cellAt(4, 17));  // a reader holds the row's characters too
  const QString before = table->cellAt(4, 2)->text(QAccessible::Name);
  QVERIFY(before != QStringLiteral("00000041: 4D"));
  QTestAccessibility::clearEvents();
  QTest::keyClicks(grid, QStringLiteral("4d"));
  QCOMPARE(table->cellAt(4, 2)->text(QAccessible::Name), QStringLiteral("00000041: 4D"));
  QVERIFY_TOLD(grid, Told(QAccessible::NameChanged, 4, 2), Told(QAccessible::NameChanged, 4, 17));
  QTestAccessibility::clearEvents();
  bench.Trigger(bench.main().undoAction);
  QCOMPARE(table->cellAt(4, 2)->text(QAccessible::Name), before);
  QVERIFY_TOLD(grid, Told(QAccessible::NameChanged, 4, 2), Told(QAccessible::NameChanged, 4, 17));
}

void AccessibilityEventsTest::structureAndDumpMovesAreTold() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindow(bench)) return;
  auto* coff = qobject_cast<TfmCOFF*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 0));
  QVERIFY(coff);
  TCOFFTreeList* tree = coff->structureTree;
  QVERIFY(Focused(bench, tree));
  QTest::keyClick(tree, Qt::Key_Right);  // the root's groups
  QTestAccessibility::clearEvents();
  QTest::keyClick(tree, Qt::Key_Down);
  QCOMPARE(tree->CurrentRow(), 1);
  QVERIFY_TOLD(tree, Told(QAccessible::Focus, 1, 0), Told(QAccessible::Selection, 1, 0));

  auto* dump = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  QVERIFY(dump);
  TDumpLinesView* lines = dump->dumpLines;
  QVERIFY(Focused(bench, lines));
  QVERIFY(lines->MoveToByte(0));
  QTestAccessibility::clearEvents();
  QTest::keyClick(lines, Qt::Key_Down);
  QCOMPARE(lines->CursorByte(), std::optional<std::uint64_t>(16));
  QVERIFY_TOLD(lines, Told(QAccessible::Focus, 1, 0), Told(QAccessible::Selection, 1, 0));
}

// The pane follows the grid's cursor to the instruction under it.
void AccessibilityEventsTest::paneTellsTheSelectedInstruction() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindowAt(bench, QSize(1600, 1000))) return;
  auto* builder = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  QVERIFY(builder);
  TDisassemblyPane* pane = builder->disassemblyPane;
  QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(pane)->tableInterface();
  int call = -1;
  for (int row = 0; row < table->rowCount(); ++row)
    if (table->cellAt(row, 0)->text(QAccessible::Name).contains(QStringLiteral("call dword ptr"))) call = row;
  QVERIFY(call >= 0);
  QTestAccessibility::clearEvents();
  QVERIFY(builder->byteGrid->SelectCell(2, 2));  // 21h: inside the call
  QCOMPARE(pane->Selected(), std::optional<std::uint64_t>(0x1F));
  QVERIFY_TOLD(pane, Told(QAccessible::Selection, call, 0));
}

QTEST_MAIN(AccessibilityEventsTest)
#include "AccessibilityEventsTest.moc"
