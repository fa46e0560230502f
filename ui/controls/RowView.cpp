#include "RowView.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <utility>

TRowView::TRowView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  InstallAccessibleCells();
}

int TRowView::FirstVisibleRow() const { return verticalScrollBar()->value(); }

int TRowView::VisibleRows() const { return std::max(1, (viewport()->height() - RowsTop()) / RowHeight()); }

int TRowView::RowTop(int row) const { return RowsTop() + (row - FirstVisibleRow()) * RowHeight(); }

int TRowView::RowAt(int y) const {
  if (y < RowsTop()) return -1;
  const int row = FirstVisibleRow() + (y - RowsTop()) / RowHeight();
  return row < RowCount() ? row : -1;
}

// A page is the rows in sight; the last row can scroll up to the bottom.
void TRowView::UpdateRowRange() {
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(VisibleRows());
  bar->setRange(0, std::max(0, RowCount() - VisibleRows()));
}

void TRowView::ScrollRowIntoView(int row) {
  QScrollBar* bar = verticalScrollBar();
  if (row < bar->value())
    bar->setValue(row);
  else if (row >= bar->value() + VisibleRows())
    bar->setValue(row - VisibleRows() + 1);
}

bool TRowView::Accepts(TPlace place) const { return place.row >= 0 && place.row < RowCount(); }

bool TRowView::SetCurrent(TPlace place, bool extendSelection) {
  if (!Accepts(place)) return false;
  const bool moved = place != current_, joined = !IsSelected(place);
  const auto previous = CurrentCell();
  current_ = place;
  if (!extendSelection) anchor_ = place;
  ScrollRowIntoView(place.row);
  viewport()->update();
  if (!moved) return true;
  emit CurrentChanged(place.row, place.column);
  if (extendSelection)
    NotifySelectionStretched(this, previous, joined);
  else
    NotifyCurrentCell(this);
  return true;
}

bool TRowView::IsSelected(TPlace place) const {
  if (current_.row < 0) return false;
  const auto order = [this](TPlace at) { return std::pair(at.row, SelectsRows() ? 0 : at.column); };
  const auto from = order(anchor_), to = order(current_), at = order(place);
  return std::min(from, to) <= at && at <= std::max(from, to);
}

// An arrow past the first or the last row is refused, as any place the
// view does not accept; page keys stop at them and keep one row of the
// last page in sight; a view with no current row yet pages from its first.
std::optional<TRowView::TPlace> TRowView::KeyTarget(const QKeyEvent& event) const {
  const int page = std::max(1, VisibleRows() - 1), from = std::max(0, current_.row);
  const int last = std::max(0, RowCount() - 1);
  int row = 0;
  switch (event.key()) {
    case Qt::Key_Up: return TPlace{current_.row - 1, current_.column};
    case Qt::Key_Down: return TPlace{current_.row + 1, current_.column};
    case Qt::Key_PageUp: row = std::max(0, from - page); break;
    case Qt::Key_PageDown: row = std::min(last, from + page); break;
    case Qt::Key_Home: row = 0; break;  // also with Ctrl
    case Qt::Key_End: row = last; break;
    default: return std::nullopt;
  }
  return TPlace{row, current_.column};
}

std::optional<TRowView::TPlace> TRowView::PlaceAt(QPoint point) const {
  const int row = RowAt(point.y());
  if (row < 0) return std::nullopt;
  return TPlace{row, current_.column};
}

QRect TRowView::CellArea(int row, int) const { return {0, RowTop(row), viewport()->width(), RowHeight()}; }

// Shift with a moving key stretches the selection; Shift+Tab is a move of its own.
void TRowView::keyPressEvent(QKeyEvent* event) {
  const bool stretch = (event->modifiers() & Qt::ShiftModifier) && event->key() != Qt::Key_Backtab;
  if (const auto target = KeyTarget(*event))
    MoveTo(*target, stretch);
  else
    QAbstractScrollArea::keyPressEvent(event);
}

// Any button but the middle one, which scrolls on some desktops, chooses.
void TRowView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) return QAbstractScrollArea::mousePressEvent(event);
  const bool stretch = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier);
  const auto place = PlaceAt(event->position().toPoint());
  // The right button in the selection keeps it, for its context menu.
  const bool keep = event->button() == Qt::RightButton && place && IsSelected(*place);
  if (place && !keep) MoveTo(*place, stretch);
  setFocus(Qt::MouseFocusReason);
}

// A drag with the left button stretches the selection to the place under the pointer.
void TRowView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
  const auto place = PlaceAt(event->position().toPoint());
  if (place && *place != current_) MoveTo(*place, true);
}

void TRowView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateRowRange();
}

// The scroll bar counts rows, not pixels: the rows in sight are painted anew.
void TRowView::scrollContentsBy(int, int) { viewport()->update(); }

void TRowView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  NotifyCurrentCell(this);
}

std::pair<int, int> TRowView::CellRowsInSight() const {
  return {FirstVisibleRow(), std::min(RowCount(), FirstVisibleRow() + VisibleRows() + 1)};
}

QRect TRowView::CellBounds(int row, int column) const {
  return CellArea(row, column).translated(viewport()->pos());
}

std::optional<TAccessibleCells::TCell> TRowView::CurrentCell() const {
  if (current_.row < 0 || current_.row >= RowCount()) return std::nullopt;
  return TCell{current_.row, current_.column};
}
