// What a screen reader is told of the views that paint their own rows:
// the structure tree, the byte grid, the dump's lines and the disassembly
// pane are tables of named cells, with the current cell selected and
// focused, and the names follow moves, edits and undo. (The events a
// reader hears are checked by AccessibilityEventsTest, which runs where
// Qt's accessibility bridge turns accessibility on, and over the bus by the
// AT-SPI test: on the offscreen platform Qt hands no event to a handler.)
#include <QAccessible>
#include <QTest>

#include "GuiSupport.h"
#include "ui/builder/SectionGrid.h"
#include "ui/builder/fuSection.h"
#include "ui/controls/DisassemblyPane.h"
#include "ui/controls/HexQString.h"
#include "ui/controls/LinesView.h"
#include "ui/views/COFFTreeList.h"
#include "ui/views/fuCOFF.h"
#include "ui/views/fuDump.h"
#include "ui/windows/NavigationPanel.h"

using namespace tessel;

namespace {

// The builder of the example's .text, as the panel opens it. A set-up
// step: null, with the test failed, when it could not be had.
// The builder of .text, in a workspace wide enough for the pane beside the
// bytes, where the whole program is in sight.
TfmSecBuilder* OpenTextBuilder(TWorkbench& bench) {
  if (!OpenHelloProject(bench) || !ShowMainWindowAt(bench, QSize(1600, 1000))) return nullptr;
  auto* builder = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  if (builder == nullptr) QTest::qFail("the panel opened no builder", __FILE__, __LINE__);
  return builder;
}

QAccessibleTableInterface* TableOf(QWidget* view) {
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
  return table ? table->tableInterface() : nullptr;
}

QString Name(QAccessibleTableInterface* table, int row, int column) {
  QAccessibleInterface* cell = table->cellAt(row, column);
  return cell ? cell->text(QAccessible::Name) : QStringLiteral("(no cell)");
}

QAccessible::State StateOf(QAccessibleTableInterface* table, int row, int column) {
  return table->cellAt(row, column)->state();
}

// Rows of ten, three cells each, whose selection the test stretches.
class TCountedRows : public TRowView {
 public:
  TCountedRows() : TRowView(nullptr) {}
  using TRowView::SetCurrent;
  QAccessible::Role CellsRole() const override { return QAccessible::Table; }
  int CellColumns() const override { return 3; }
  QString CellName(int row, int column) const override { return QStringLiteral("%1.%2").arg(row).arg(column); }

 protected:
  int RowCount() const override { return 10; }
  int RowHeight() const override { return 10; }
  bool SelectsRows() const override { return false; }
};

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void structureRowsReadAsNameAndValue();
  void gridCellsSayOffsetAndValueThroughEditsAndUndo();
  void dumpLinesAreDescribedByTheirRelocations();
  void gridCellsAreDescribedByTheRelocationOrImportThatConcernsThem();
  void structureRowsAreDescribedByWhatTheyPatchOrName();
  void paneLinesSayAddressAndInstruction();
  void selectionRunsFromAnchorToCurrent();
  void cellsAreFoundAtTheirPlaceOnScreen();
  void workbenchPartsHaveNames();
};

void AccessibilityTest::structureRowsReadAsNameAndValue() {
  TWorkbench bench;
  bench.main().show();
  if (!NewProject(bench, CorpusFile("trivial-object-test.coff-i386"))) return;
  auto* view = qobject_cast<TfmCOFF*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 0));
  QVERIFY(view);
  TCOFFTreeList* tree = view->structureTree;
  QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(tree);
  QCOMPARE(widget->role(), QAccessible::Tree);
  QCOMPARE(widget->text(QAccessible::Name), QStringLiteral("Структура COFF-файла"));
  QAccessibleTableInterface* table = widget->tableInterface();
  QVERIFY(table);
  QCOMPARE(table->columnCount(), 2);
  QCOMPARE(table->columnDescription(0), QStringLiteral("Наименование"));
  QCOMPARE(table->columnDescription(1), QStringLiteral("Значение"));
  QCOMPARE(table->rowCount(), 1);
  QCOMPARE(Name(table, 0, 0), QStringLiteral("trivial-object-test.coff-i386"));
  QVERIFY(StateOf(table, 0, 0).expandable && StateOf(table, 0, 0).collapsed);
  QCOMPARE(table->cellAt(0, 0)->role(), QAccessible::TreeItem);

  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Right);  // the four groups
  QCOMPARE(table->rowCount(), 5);
  QVERIFY(StateOf(table, 0, 0).expanded);
  QTest::keyClick(tree, Qt::Key_Down);
  QTest::keyClick(tree, Qt::Key_Right);  // FILE_HEADER's seven fields
  QTest::keyClick(tree, Qt::Key_Down);
  QCOMPARE(Name(table, 2, 0), QStringLiteral("Machine"));
  QCOMPARE(Name(table, 2, 1), QStringLiteral("IA-32 (014Ch)"));
  QCOMPARE(widget->childCount(), table->rowCount() * 2);
  QCOMPARE(widget->child(5)->text(QAccessible::Name), Name(table, 2, 1));
  QCOMPARE(widget->indexOfChild(table->cellAt(2, 1)), 5);
  // The current row is the selected one, whole, and its name cell has the focus.
  QVERIFY(table->isRowSelected(2));
  QCOMPARE(table->selectedRows(), QList<int>{2});
  QVERIFY(StateOf(table, 2, 0).focused && StateOf(table, 2, 1).selected);
  QVERIFY(!StateOf(table, 1, 0).selected && !StateOf(table, 1, 0).focused);
  // A reader chooses a row as the arrows do.
  QVERIFY(table->selectRow(4));
  QCOMPARE(tree->CurrentRow(), 4);
  QCOMPARE(Name(table, 4, 0), QStringLiteral("TimeDateStamp"));
  QVERIFY(!table->selectRow(table->rowCount()));
}

// Typing a byte renames its cell and its row's characters; undo names them back.
void AccessibilityTest::gridCellsSayOffsetAndValueThroughEditsAndUndo() {
  TWorkbench bench;
  TfmSecBuilder* builder = OpenTextBuilder(bench);
  if (!builder) return;
  TByteGrid* grid = builder->byteGrid;
  QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(grid);
  QCOMPARE(widget->role(), QAccessible::Table);
  QCOMPARE(widget->text(QAccessible::Name), QStringLiteral("Байты секции"));
  QAccessibleTableInterface* table = widget->tableInterface();
  const int size = static_cast<int>(builder->model->Size());
  QVERIFY(size > 0x50);
  QCOMPARE(table->rowCount(), (size + 15) / 16);
  QCOMPARE(table->columnCount(), 18);
  QCOMPARE(table->columnDescription(0), QStringLiteral("Адрес"));
  QCOMPARE(table->columnDescription(1), QStringLiteral("00"));
  QCOMPARE(table->columnDescription(17), QStringLiteral("0123456789ABCDEF"));
  QCOMPARE(Name(table, 4, 0), QStringLiteral("00000040"));
  QCOMPARE(table->cellAt(4, 3)->role(), QAccessible::Cell);
  if (size % 16 != 0)  // the last row's cells past the section
    QCOMPARE(Name(table, size / 16, 16), HexQString(static_cast<std::uint32_t>(size / 16 * 16 + 15), 8) + QStringLiteral(": ??"));

  const QString before = Name(table, 4, 1), charactersBefore = Name(table, 4, 17);
  QVERIFY(builder->byteGrid->SelectCell(1, 4));
  grid->setFocus();
  QVERIFY(StateOf(table, 4, 1).selected && StateOf(table, 4, 1).focused);
  QCOMPARE(table->selectedCellCount(), 1);
  QVERIFY(!table->isRowSelected(4));  // the grid selects cells, not rows
  QTest::keyClicks(grid, QStringLiteral("4d"));
  QCOMPARE(Name(table, 4, 1), QStringLiteral("00000040: 4D"));
  QCOMPARE(Name(table, 4, 17).left(11), QStringLiteral("00000040: M"));
  bench.Trigger(bench.main().undoAction);
  QCOMPARE(Name(table, 4, 1), before);
  QCOMPARE(Name(table, 4, 17), charactersBefore);

  QVERIFY(builder->byteGrid->SelectCell(1, 4));  // back from where typing went on
  QTest::keyClick(grid, Qt::Key_Right);
  QCOMPARE(table->selectedCells(), QList<QAccessibleInterface*>{table->cellAt(4, 2)});
  QVERIFY(table->selectRow(5));  // at the current column
  QCOMPARE(grid->CurrentOffset(), std::optional<std::uint32_t>(0x51));
  QVERIFY(!table->cellAt(5, 0)->state().selected);
}

void AccessibilityTest::dumpLinesAreDescribedByTheirRelocations() {
  TWorkbench bench;
  bench.main().show();
  if (!NewProject(bench, Fixture("relocations.obj"))) return;
  auto* dump = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 2));  // .data
  QVERIFY(dump);
  QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(dump->dumpLines);
  QCOMPARE(widget->role(), QAccessible::List);
  QAccessibleTableInterface* table = widget->tableInterface();
  QCOMPARE(table->rowCount(), 1);
  QCOMPARE(table->columnCount(), 1);
  QAccessibleInterface* line = table->cellAt(0, 0);
  QCOMPARE(line->role(), QAccessible::ListItem);
  QCOMPARE(line->text(QAccessible::Name), DumpLines(dump).front());
  QCOMPARE(line->text(QAccessible::Description),
           QStringLiteral("Поправка DIR32 по адресу 00000004: символ _ExitProcess@4 (индекс 0007); "
                          "Поправка DIR32 по адресу 00000008: символ .data (индекс 0004)"));
  QVERIFY(!line->state().selected);
  dump->dumpLines->SetCurrentRow(0);
  QVERIFY(line->state().selected);
}

// The call's address field, patched by the object's relocation where its
// .text lies in the image, and the import's cell in .idata.
void AccessibilityTest::gridCellsAreDescribedByTheRelocationOrImportThatConcernsThem() {
  TWorkbench bench;
  TfmSecBuilder* code = OpenTextBuilder(bench);
  if (!code) return;
  QAccessibleTableInterface* table = TableOf(code->byteGrid);
  const auto description = [](QAccessibleTableInterface* grid, std::uint32_t offset) {
    return grid->cellAt(static_cast<int>(offset / 16), static_cast<int>(offset % 16) + 1)->text(QAccessible::Description);
  };
  const QString call = description(table, 0x21);
  QVERIFY2(call.startsWith(QStringLiteral("Поправка DIR32 по адресу 00000021: символ __imp__ExitProcess@4")), qPrintable(call));
  QCOMPARE(description(table, 0x24), call);
  QCOMPARE(description(table, 0x20), QString());  // the call's opcode
  QCOMPARE(table->cellAt(2, 0)->text(QAccessible::Description), QString());  // the address column
  auto* imports = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 1));
  QVERIFY(imports);
  QAccessibleTableInterface* importTable = TableOf(imports->byteGrid);
  QCOMPARE(description(importTable, 0x09), QStringLiteral("Импорт kernel32.dll!ExitProcess: ячейка таблицы адресов"));
  QCOMPARE(description(importTable, 0x20), QStringLiteral("Импорт kernel32.dll: дескриптор"));
  // The pane beside the bytes tells the same of the call.
  QAccessibleTableInterface* pane = TableOf(code->disassemblyPane);
  bool told = false;
  for (int row = 0; row < pane->rowCount(); ++row)
    told = told || pane->cellAt(row, 0)->text(QAccessible::Description) == call;
  QVERIFY(told);
}

// After the whole tree is open, every relocation's rows tell its type, its
// address and its symbol, and every symbol's row its name.
void AccessibilityTest::structureRowsAreDescribedByWhatTheyPatchOrName() {
  TWorkbench bench;
  if (!OpenHelloProject(bench)) return;
  auto* view = qobject_cast<TfmCOFF*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 0));
  QVERIFY(view);
  TCOFFTreeList* tree = view->structureTree;
  tree->ExpandAll(0);
  QAccessibleTableInterface* table = TableOf(tree);
  const auto describe = [table](int row) { return table->cellAt(row, 0)->text(QAccessible::Description); };
  int relocations = 0, symbols = 0;
  for (int row = 0; row < table->rowCount(); ++row) {
    const TCOFFNode::Kind kind = tree->Rows().Node(row).kind;
    if (kind == TCOFFNode::Kind::RelocationField && Name(table, row, 0) == QStringLiteral("Address")) {
      ++relocations;
      const QString expected = QStringLiteral("Поправка %1 по адресу %2: символ ").arg(Name(table, row + 2, 1), Name(table, row, 1));
      for (int field = row; field < row + 3; ++field)
        QVERIFY2(describe(field).startsWith(expected), qPrintable(describe(field) + " / " + expected));
    } else if (kind == TCOFFNode::Kind::Symbol) {
      ++symbols;
      QVERIFY2(describe(row).startsWith(QStringLiteral("Символ ") + Name(table, row + 1, 1).trimmed() + ": "),
               qPrintable(describe(row)));
    } else if (kind == TCOFFNode::Kind::FileHeaderField) {
      QCOMPARE(describe(row), QString());
    }
  }
  QVERIFY(relocations > 0 && symbols > 0);
}

void AccessibilityTest::paneLinesSayAddressAndInstruction() {
  TWorkbench bench;
  TfmSecBuilder* builder = OpenTextBuilder(bench);
  if (!builder) return;
  TDisassemblyPane* pane = builder->disassemblyPane;
  QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(pane);
  QCOMPARE(widget->role(), QAccessible::List);
  QAccessibleTableInterface* table = widget->tableInterface();
  const QStringList shown = pane->VisibleText();
  QCOMPARE(table->rowCount(), shown.size());
  QCOMPARE(Name(table, 0, 0), QStringLiteral("_start:"));  // a label reads as it shows
  int call = -1;
  for (int row = 0; row < table->rowCount(); ++row)
    if (Name(table, row, 0).endsWith(QStringLiteral(": call dword ptr [402008h] ; kernel32.dll!ExitProcess"))) call = row;
  QVERIFY(call >= 0);
  QCOMPARE(Name(table, call, 0).left(8), shown[call].left(8));  // the line's address first
  QVERIFY(table->selectRow(call));
  QCOMPARE(pane->Selected(), std::optional<std::uint64_t>(0x1F));
  QCOMPARE(builder->byteGrid->CurrentOffset(), std::optional<std::uint32_t>(0x1F));  // as a click does
  QVERIFY(table->cellAt(call, 0)->state().selected);
}

void AccessibilityTest::selectionRunsFromAnchorToCurrent() {
  TCountedRows rows;
  QAccessibleTableInterface* table = TableOf(&rows);
  QVERIFY(table);
  QVERIFY(table->selectedCells().isEmpty());  // nothing chosen yet
  QVERIFY(rows.SetCurrent({2, 1}));
  QVERIFY(rows.SetCurrent({4, 0}, true));
  QCOMPARE(rows.Anchor(), (TRowView::TPlace{2, 1}));
  struct Case {
    int row, column;
    bool selected;
  };
  for (const Case& c : {Case{2, 0, false}, Case{2, 1, true}, Case{3, 2, true}, Case{4, 0, true}, Case{4, 1, false}})
    QCOMPARE(rows.IsSelected({c.row, c.column}), c.selected);
  QCOMPARE(table->selectedCellCount(), 2 + 3 + 1);
  QCOMPARE(table->selectedRows(), QList<int>{3});
  QVERIFY(rows.SetCurrent({1, 2}, true));  // back past the anchor
  QVERIFY(rows.IsSelected({2, 0}) && rows.IsSelected({1, 2}) && !rows.IsSelected({2, 2}));
  QVERIFY(rows.SetCurrent({6, 0}));  // a plain move takes the anchor along
  QCOMPARE(table->selectedCellCount(), 1);
  QVERIFY(!rows.SetCurrent({10, 0}));
}

void AccessibilityTest::cellsAreFoundAtTheirPlaceOnScreen() {
  TWorkbench bench;
  TfmSecBuilder* builder = OpenTextBuilder(bench);
  if (!builder) return;
  TByteGrid* grid = builder->byteGrid;
  QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(grid);
  QAccessibleTableInterface* table = widget->tableInterface();
  for (const auto& [row, column] : {std::pair(0, 0), std::pair(1, 7), std::pair(2, 17)}) {
    const QPoint centre = grid->viewport()->mapToGlobal(grid->CellRect(column, row).center());
    QCOMPARE(widget->childAt(centre.x(), centre.y()), table->cellAt(row, column));
    QCOMPARE(table->cellAt(row, column)->rect().center(), centre);
  }
  QVERIFY(!table->cellAt(0, 1)->state().offscreen);
  QVERIFY(table->cellAt(table->rowCount() - 1, 1)->state().offscreen || table->rowCount() < grid->VisibleRows());
}

// What a reader can press, tick or read through has a name: buttons, check
// boxes, lists, tables and trees, the toolbar's own widgets among them (a
// combo box's pop-up list goes by the box's name); and what a reader lands
// on with nothing inside: a separator widget, an empty filler or frame.
void AccessibilityTest::workbenchPartsHaveNames() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindow(bench)) return;
  QVERIFY(ClickPanelItem(bench, TNavigationPanel::grCOFF, 0));
  QVERIFY(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  QVERIFY(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  const QSet<QAccessible::Role> named{QAccessible::CheckBox, QAccessible::PushButton, QAccessible::List,
                                      QAccessible::Table, QAccessible::Tree, QAccessible::Splitter};
  QStringList unnamed;
  int seen = 0;
  QList<QAccessibleInterface*> queue{QAccessible::queryAccessibleInterface(&bench.main())};
  while (!queue.isEmpty()) {
    QAccessibleInterface* node = queue.takeFirst();
    ++seen;
    const bool empty = (node->role() == QAccessible::Client || node->role() == QAccessible::Border) && node->childCount() == 0;
    const bool separatorWidget = node->role() == QAccessible::Separator && node->object() && node->object()->isWidgetType();
    if ((named.contains(node->role()) || empty || separatorWidget) && node->text(QAccessible::Name).isEmpty())
      unnamed << QStringLiteral("%1 %2").arg(node->object() ? node->object()->metaObject()->className() : "cell").arg(node->role());
    if (node->tableInterface() || node->role() == QAccessible::ComboBox) continue;
    for (int i = 0; i < node->childCount(); ++i)
      if (QAccessibleInterface* child = node->child(i)) queue << child;
  }
  QVERIFY(seen > 50);
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
