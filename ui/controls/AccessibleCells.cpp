/*
 * Gives every widget that is also a TAccessibleCells a screen-reader face: a factory, installed
 * once, makes a TAccessibleTable for such a view, and that table makes TAccessibleCell objects
 * only when a reader asks for them, registering each with QAccessible under a key of its row and
 * column. A cell holds only its place and asks the view for its name, bounds, selection and state,
 * so a view of millions of cells costs only the cells a reader has touched. The free Notify
 * functions turn the view's changes into accessibility events, and do nothing while no reader is
 * active.
 */
#include "AccessibleCells.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>

namespace {

// A reader asking for the selected cells of a large selection gets the
// first ones: no reader reads more aloud.
constexpr int kMostListed = 4096;

// A cell keeps only its place and asks the view for everything else.
class TAccessibleCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  TAccessibleCell(QWidget* view, TAccessibleCells* cells, int row, int column)
      : view_(view), cells_(cells), row_(row), column_(column) {}

  // A registered cell can outlive its view, or the rows it stood in; every query below returns an
  // empty answer once this fails.
  bool isValid() const override {
    return view_ && row_ < cells_->CellRows() && column_ < cells_->CellColumns();
  }
  // The cell is no QObject: QAccessible knows it only by the Id that cellAt registers.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  // The view's interface, which the factory makes as a TAccessibleTable, so table() below is that
  // table.
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  // Only the name and the description come from the view; a reader asking for any other kind gets
  // an empty string.
  QString text(QAccessible::Text kind) const override {
    if (!isValid()) return {};
    if (kind == QAccessible::Name) return cells_->CellName(row_, column_);
    if (kind == QAccessible::Description) return cells_->CellDescription(row_, column_);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    // CellBounds is in the view's coordinates; a reader wants the screen's, so the corner is
    // mapped and the size kept.
    const QRect local = cells_->CellBounds(row_, column_);
    return {view_->mapToGlobal(local.topLeft()), local.size()};
  }
  // The cell's role follows the view's: a List view has ListItem children, a Tree view TreeItem,
  // and a Table view such as the byte grid Cell.
  QAccessible::Role role() const override {
    switch (cells_->CellsRole()) {
      case QAccessible::List: return QAccessible::ListItem;
      case QAccessible::Tree: return QAccessible::TreeItem;
      default: return QAccessible::Cell;
    }
  }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }

  bool isSelected() const override { return isValid() && cells_->IsCellSelected(row_, column_); }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  QPointer<QWidget> view_;
  TAccessibleCells* cells_;  // the view itself: valid while view_ is
  int row_, column_;
};

// An invalid cell reports only that, with no selection or focus taken from a view that may be
// gone.
QAccessible::State TAccessibleCell::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  state.selectable = state.focusable = true;
  state.selected = isSelected();
  // Focused only when the view has keyboard focus and this is its current cell; a current cell in
  // an unfocused view is not focused.
  state.focused = view_->hasFocus() && cells_->CurrentCell() == TAccessibleCells::TCell(row_, column_);
  // Rows in sight are the half-open range [first, end), so a cell on row end is already off
  // screen.
  const auto [first, end] = cells_->CellRowsInSight();
  state.offscreen = row_ < first || row_ >= end;
  // Only column 0 can be expandable, and only where the view gives its row an open or closed
  // state.
  if (const auto open = column_ == 0 ? cells_->IsRowExpanded(row_) : std::nullopt) {
    state.expandable = true;
    state.expanded = *open;
    state.collapsed = !*open;
  }
  return state;
}

// The view as a reader sees it: a table whose children are its cells
// (the viewport and the scroll bars are the view's own business).
class TAccessibleTable : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  TAccessibleTable(QWidget* view, TAccessibleCells* cells) : QAccessibleWidget(view, cells->CellsRole()), cells_(cells) {}
  // Deletes every cell it registered, so no cell of this table outlives it in QAccessible's
  // registry.
  ~TAccessibleTable() override { DropCells(); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  int childCount() const override {
    // The product is taken in 64 bits and capped at INT_MAX: 1,000 rows of 18 columns give 18,000
    // children, and a count past int's range stops there.
    return static_cast<int>(std::min<qint64>(qint64{cells_->CellRows()} * cells_->CellColumns(), INT_MAX));
  }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // Children are numbered row by row: with 18 columns, index 37 is row 2, column 1.
    return cellAt(index / cells_->CellColumns(), index % cells_->CellColumns());
  }
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  // Counts what selectedCells lists, so a large selection reports about kMostListed cells, not all
  // of them.
  int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
  QList<QAccessibleInterface*> selectedCells() const override;
  QString columnDescription(int column) const override { return cells_->ColumnTitle(column); }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  int columnCount() const override { return cells_->CellColumns(); }
  int rowCount() const override { return cells_->CellRows(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override;
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override;

  // The cells a reader holds in rows [first, last] say that their names changed.
  void NotifyNamesChanged(int first, int last) const;

 private:
  // Row in the high 32 bits, column in the low: row 2, column 1 gives 0x0000000200000001, and
  // NotifyNamesChanged recovers the row by shifting back.
  static quint64 Key(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
  void DropCells();
  // The rows a selection may touch: around the current cell, as far as a reader lists.
  std::pair<int, int> RowsToSearch() const;

  TAccessibleCells* cells_;
  // Mutable because cellAt is const yet registers the cells it makes on the first ask.
  mutable QHash<quint64, QAccessible::Id> cellIds_;
};

int TAccessibleTable::indexOfChild(const QAccessibleInterface* child) const {
  // tableCellInterface is not const, hence the cast; a child of another table, or no cell at all,
  // gets -1.
  auto* cell = child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
  if (cell == nullptr || cell->table() != this) return -1;
  const qint64 index = qint64{cell->rowIndex()} * cells_->CellColumns() + cell->columnIndex();
  return index < INT_MAX ? static_cast<int>(index) : -1;
}

QAccessibleInterface* TAccessibleTable::childAt(int x, int y) const {
  // Only rows in sight are searched: a point can lie on no other row.
  const QPoint point = widget()->mapFromGlobal(QPoint(x, y));
  const auto [first, end] = cells_->CellRowsInSight();
  for (int row = first; row < end; ++row)
    for (int column = 0; column < cells_->CellColumns(); ++column)
      if (cells_->CellBounds(row, column).contains(point)) return cellAt(row, column);
  return nullptr;
}

QAccessibleInterface* TAccessibleTable::cellAt(int row, int column) const {
  if (row < 0 || row >= cells_->CellRows() || column < 0 || column >= cells_->CellColumns()) return nullptr;
  // A cell asked for again is the one registered before, so a reader holding it sees the same
  // object.
  if (const auto found = cellIds_.constFind(Key(row, column)); found != cellIds_.cend())
    return QAccessible::accessibleInterface(*found);
  // QAccessible owns the new cell once registered; DropCells deletes it through its Id.
  auto* cell = new TAccessibleCell(widget(), cells_, row, column);
  cellIds_.insert(Key(row, column), QAccessible::registerAccessibleInterface(cell));
  return cell;
}

std::pair<int, int> TAccessibleTable::RowsToSearch() const {
  const auto current = cells_->CurrentCell();
  if (!current) return {0, 0};
  // With 18 columns the reach is 4096 / 18 = 227 rows each way: a current cell on row 1000
  // searches rows 773 to 1227; with no current cell the range is empty and nothing is reported
  // selected.
  const int reach = kMostListed / cells_->CellColumns();
  return {std::max(0, current->first - reach), std::min(cells_->CellRows(), current->first + reach + 1)};
}

QList<QAccessibleInterface*> TAccessibleTable::selectedCells() const {
  QList<QAccessibleInterface*> selected;
  const auto [first, end] = RowsToSearch();
  // The cap is checked once per row, so the list can pass kMostListed by less than one row's
  // cells.
  for (int row = first; row < end && selected.size() < kMostListed; ++row)
    for (int column = 0; column < cells_->CellColumns(); ++column)
      if (cells_->IsCellSelected(row, column)) selected << cellAt(row, column);
  return selected;
}

bool TAccessibleTable::isRowSelected(int row) const {
  for (int column = 0; column < cells_->CellColumns(); ++column)
    if (!cells_->IsCellSelected(row, column)) return false;
  // The range test comes after the loop, so a row outside the view is never reported selected.
  return row >= 0 && row < cells_->CellRows();
}

QList<int> TAccessibleTable::selectedRows() const {
  QList<int> rows;
  const auto [first, end] = RowsToSearch();
  for (int row = first; row < end; ++row)
    if (isRowSelected(row)) rows << row;
  return rows;
}

// A row is chosen at the current column, as the arrows move between rows.
bool TAccessibleTable::selectRow(int row) {
  const auto current = cells_->CurrentCell();
  // Without a current cell, column 0; the view decides whether the cell may be chosen, and that is
  // the answer.
  return cells_->ChooseCell(row, current ? current->second : 0);
}

// Edits keep the cells; rows that come or go move every cell after them.
void TAccessibleTable::modelChange(QAccessibleTableModelChangeEvent* event) {
  // Registered cells keep their row and column, which after an insertion, removal or reset would
  // name other cells; all are dropped and made again on demand.
  if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) DropCells();
}

void TAccessibleTable::NotifyNamesChanged(int first, int last) const {
  // Only cells already registered are told: a cell no reader has asked for has no one to tell.
  for (auto cell = cellIds_.cbegin(); cell != cellIds_.cend(); ++cell) {
    const int row = static_cast<int>(cell.key() >> 32);
    if (row < first || row > last) continue;
    QAccessibleEvent changed(QAccessible::accessibleInterface(cell.value()), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
}

void TAccessibleTable::DropCells() {
  // Deleting through QAccessible unregisters each cell; clearing the keys makes cellAt build fresh
  // ones.
  for (const QAccessible::Id id : std::as_const(cellIds_)) QAccessible::deleteAccessibleInterface(id);
  cellIds_.clear();
}

// The class name is ignored; a view lacking either base gets nullptr, leaving QAccessible to its
// other factories and defaults.
QAccessibleInterface* MakeAccessibleCells(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  auto* cells = dynamic_cast<TAccessibleCells*>(object);
  return widget && cells ? new TAccessibleTable(widget, cells) : nullptr;
}

// The view's table while a reader listens; none otherwise, so that nothing is made for nobody.
TAccessibleTable* ListenedTable(QWidget* view) {
  // Querying the interface would make it; while no reader is active nothing is queried.
  if (!QAccessible::isActive()) return nullptr;
  return dynamic_cast<TAccessibleTable*>(QAccessible::queryAccessibleInterface(view));
}

void NotifyRows(QWidget* view, QAccessibleTableModelChangeEvent::ModelChangeType change, int first, int last) {
  if (!ListenedTable(view)) return;
  QAccessibleTableModelChangeEvent event(view, change);
  event.setFirstRow(first);
  event.setLastRow(last);
  QAccessible::updateAccessibility(&event);
}

void Tell(QAccessibleInterface* cell, QAccessible::Event type) {
  QAccessibleEvent event(cell, type);
  QAccessible::updateAccessibility(&event);
}

// The view's current cell while a reader listens; none otherwise.
QAccessibleInterface* ListenedCurrentCell(QWidget* view) {
  TAccessibleTable* table = ListenedTable(view);
  // The cast cannot fail here: a TAccessibleTable is only made for a widget that is a
  // TAccessibleCells.
  const auto current = table ? dynamic_cast<TAccessibleCells*>(view)->CurrentCell() : std::nullopt;
  return current ? table->cellAt(current->first, current->second) : nullptr;
}

}  // namespace

void InstallAccessibleCells() {
  // A function-local static runs its initializer once, so calling this again installs nothing
  // more.
  static const bool installed = (QAccessible::installFactory(MakeAccessibleCells), true);
  Q_UNUSED(installed);
}

void NotifyCurrentCell(QWidget* view) {
  QAccessibleInterface* cell = ListenedCurrentCell(view);
  if (cell == nullptr) return;
  // Selection is told every time; Focus only while the view has keyboard focus, so a reader in
  // another window is not pulled here.
  Tell(cell, QAccessible::Selection);
  if (view->hasFocus()) Tell(cell, QAccessible::Focus);
}

void NotifySelectionStretched(QWidget* view, std::optional<TAccessibleCells::TCell> previous, bool joined) {
  QAccessibleInterface* cell = ListenedCurrentCell(view);
  if (cell == nullptr) return;
  // joined: the current cell was added to the selection. The cell left behind is told removed only
  // if the selection no longer holds it, as when a stretched selection shrinks back.
  if (joined) Tell(cell, QAccessible::SelectionAdd);
  QAccessibleInterface* left = previous ? ListenedTable(view)->cellAt(previous->first, previous->second) : nullptr;
  if (left && !left->tableCellInterface()->isSelected()) Tell(left, QAccessible::SelectionRemove);
  // The view itself is told its selection changed, whichever cells were told before.
  QAccessibleEvent within(view, QAccessible::SelectionWithin);
  QAccessible::updateAccessibility(&within);
  if (view->hasFocus()) Tell(cell, QAccessible::Focus);
}

void NotifyCellsChanged(QWidget* view, int first, int last) {
  const TAccessibleTable* table = ListenedTable(view);
  if (table == nullptr) return;
  // The table change comes first, then each held cell of the rows says its name changed, since a
  // byte cell's name carries its value.
  NotifyRows(view, QAccessibleTableModelChangeEvent::DataChanged, first, last);
  table->NotifyNamesChanged(first, last);
}

void NotifyRowsInserted(QWidget* view, int first, int last) {
  NotifyRows(view, QAccessibleTableModelChangeEvent::RowsInserted, first, last);
}

void NotifyRowsRemoved(QWidget* view, int first, int last) {
  NotifyRows(view, QAccessibleTableModelChangeEvent::RowsRemoved, first, last);
}

// -1, -1 stands for the whole table; modelChange drops every cell for it.
void NotifyCellsReset(QWidget* view) { NotifyRows(view, QAccessibleTableModelChangeEvent::ModelReset, -1, -1); }
