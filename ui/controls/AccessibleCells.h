// What a screen reader is told of a view that paints its own rows: the
// view is a list, a table or a tree of cells, each named as it reads
// («00000040: 4D»), with what patches it as its description. A view
// implements TAccessibleCells; Qt's accessibility asks the factory that
// InstallAccessibleCells registers, which answers for every such widget
// with a table whose children are the cells. The cells are made only when
// a reader asks for them, so a section of millions of bytes costs nothing
// until then, and nothing at all while no reader listens.
#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>
#include <optional>
#include <utility>

class QWidget;

class TAccessibleCells {
 public:
  using TCell = std::pair<int, int>;  // row, column

  virtual ~TAccessibleCells() = default;
  // QAccessible::List, Table or Tree; the cells follow it.
  virtual QAccessible::Role CellsRole() const = 0;
  virtual int CellRows() const = 0;
  virtual int CellColumns() const { return 1; }
  // The rows in sight, [first, end): where a point is sought.
  virtual std::pair<int, int> CellRowsInSight() const = 0;
  virtual QString CellName(int row, int column) const = 0;
  virtual QString CellDescription(int, int) const { return {}; }
  virtual QString ColumnTitle(int) const { return {}; }
  // In the widget's coordinates.
  virtual QRect CellBounds(int row, int column) const = 0;
  virtual bool IsCellSelected(int row, int column) const = 0;
  virtual std::optional<TCell> CurrentCell() const = 0;
  // A reader chooses a cell as a click would; false when the view refuses it.
  virtual bool ChooseCell(int row, int column) = 0;
  // Whether a tree's row is open; none for a row that cannot open.
  virtual std::optional<bool> IsRowExpanded(int) const { return std::nullopt; }
};

// Registers the factory, once; every view of cells calls it when made.
void InstallAccessibleCells();

// The events a view sends a reader, each nothing while no reader listens.
// The current cell moved: it is selected, and focused with the view.
void NotifyCurrentCell(QWidget* view);
// The current cell moved with the selection stretched or shrunk to it from
// the previous one: the cell that joined the selection (the current one,
// when joined) and the one that left it (previous, when no longer
// selected) are told, and that the view's selection changed; the current
// cell is focused with the view.
void NotifySelectionStretched(QWidget* view, std::optional<TAccessibleCells::TCell> previous, bool joined);
// The texts of rows [first, last] changed (an edit, its undo).
void NotifyCellsChanged(QWidget* view, int first, int last);
// Rows came or went, or all changed: the cells a reader holds are made anew.
void NotifyRowsInserted(QWidget* view, int first, int last);
void NotifyRowsRemoved(QWidget* view, int first, int last);
void NotifyCellsReset(QWidget* view);
