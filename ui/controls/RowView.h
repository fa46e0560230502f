// The base of the views that paint their own rows of one height: the
// structure tree, the dump's lines and the byte grid. It owns what they
// share: the vertical scroll bar counted in rows (its value the first row
// in sight), the current place (a row and, in a view of cells, a column)
// kept in sight, the selection from an anchor to the current place, the
// keys that move through the rows (arrows, page keys, Home, End, with or
// without Ctrl), a click that chooses a place, and what a screen reader is
// told of all that (TAccessibleCells). A view says how many rows it has,
// how high they are and what its cells read; it may refuse a place, and
// add keys of its own.
#pragma once

#include <QAbstractScrollArea>
#include <optional>

#include "AccessibleCells.h"

class TRowView : public QAbstractScrollArea, public TAccessibleCells {
  Q_OBJECT

 public:
  struct TPlace {
    int row = -1;  // -1 until a place is chosen
    int column = 0;
    bool operator==(const TPlace&) const = default;
  };

  int FirstVisibleRow() const;
  int VisibleRows() const;  // wholly in sight
  int CurrentRow() const { return current_.row; }
  int CurrentColumn() const { return current_.column; }
  // The selection runs from the anchor to the current place in reading
  // order; in a view that selects whole rows, over whole rows.
  TPlace Anchor() const { return anchor_; }
  bool IsSelected(TPlace place) const;

  // TAccessibleCells, from the rows.
  int CellRows() const override { return RowCount(); }
  std::pair<int, int> CellRowsInSight() const override;
  QRect CellBounds(int row, int column) const override;
  bool IsCellSelected(int row, int column) const override { return IsSelected({row, column}); }
  std::optional<TCell> CurrentCell() const override;
  bool ChooseCell(int row, int column) override { return MoveTo({row, column}, false); }

 signals:
  // The current place moved to another one.
  void CurrentChanged(int row, int column);

 protected:
  explicit TRowView(QWidget* parent);

  virtual int RowCount() const = 0;
  virtual int RowHeight() const = 0;
  // Where the first row begins in the viewport, below what is painted above it.
  virtual int RowsTop() const { return 0; }
  // Whether the selection is of whole rows (a list, a tree) or of cells.
  virtual bool SelectsRows() const { return true; }
  // Whether place may become current; by default any row of the view.
  virtual bool Accepts(TPlace place) const;
  // What a key or a click asks for; a view that does more on a move (or
  // before an attempt) does it here, around SetCurrent.
  virtual bool MoveTo(TPlace place, bool extendSelection) { return SetCurrent(place, extendSelection); }
  // The place a key moves to; none for a key that moves nothing.
  virtual std::optional<TPlace> KeyTarget(const QKeyEvent& event) const;
  // The place under a point of the viewport; by default the row at the current column.
  virtual std::optional<TPlace> PlaceAt(QPoint point) const;
  // A cell's room in the viewport; by default the whole row.
  virtual QRect CellArea(int row, int column) const;

  // Makes place current when the view accepts it and brings its row into
  // sight; the anchor moves with it unless the selection is extended.
  bool SetCurrent(TPlace place, bool extendSelection = false);
  // Sets the place with nothing scrolled and nothing told: the place a
  // view starts at, or the same row after rows came or went above it.
  void SetPlaceQuietly(TPlace place) { current_ = anchor_ = place; }
  // The row at a height of the viewport; -1 above the rows or below the last.
  int RowAt(int y) const;
  int RowTop(int row) const;
  // After the number of rows or their height changed.
  void UpdateRowRange();
  // Scrolls as little as brings row into sight.
  void ScrollRowIntoView(int row);

  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  TPlace current_, anchor_;
};
