#include "LinesView.h"

#include <QAbstractItemModel>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kMarkTint(255, 214, 128);
const QColor kMarkTintOnSelection(255, 196, 64, 170);
const QColor kChosenTint(150, 200, 255, 150);

}  // namespace

TLinesView::TLinesView(int lineHeight, QWidget* parent) : TRowView(parent), lineHeight_(lineHeight) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TLinesView::SetModel(QAbstractItemModel* model) {
  model_ = model;
  SetPlaceQuietly({});
  UpdateRowRange();
  viewport()->update();
  NotifyCellsReset(this);
}

int TLinesView::RowCount() const { return model_ ? model_->rowCount() : 0; }

QString TLinesView::Text(int line) const { return model_->index(line, 0).data().toString(); }

QString TLinesView::CellName(int row, int) const { return Text(row); }

QString TLinesView::CellDescription(int row, int) const {
  return model_->index(row, 0).data(Qt::AccessibleDescriptionRole).toString();
}

// Where a character column of a line begins, from the text's left edge.
int TLinesView::ColumnX(const QString& text, int column) const {
  return fontMetrics().horizontalAdvance(text.left(column));
}

std::optional<TLinesView::TPlace> TLinesView::CharacterAt(QPoint point) const {
  const int line = RowAt(point.y());
  if (line < 0) return std::nullopt;
  const QString text = Text(line);
  const int x = point.x() - kTextMargin;
  if (x < 0) return std::nullopt;
  for (int column = 0; column < text.size(); ++column)
    if (x < ColumnX(text, column + 1)) return TPlace{line, column};
  return std::nullopt;
}

void TLinesView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) SetCurrentRow(RowAt(event->position().toPoint().y()));
  TRowView::mouseMoveEvent(event);
}

// Consecutive columns are tinted as one run, measured at its two ends.
void TLinesView::PaintRuns(QPainter& painter, const QString& text, const QList<int>& columns, int y,
                           const QColor& tint) const {
  for (qsizetype first = 0, last = 0; first < columns.size(); first = ++last) {
    while (last + 1 < columns.size() && columns[last + 1] == columns[last] + 1) ++last;
    const int left = ColumnX(text, columns[first]);
    painter.fillRect(QRect(kTextMargin + left, y, ColumnX(text, columns[last] + 1) - left, lineHeight_), tint);
  }
}

void TLinesView::PaintLine(QPainter& painter, int line, int y) const {
  const QModelIndex index = model_->index(line, 0);
  const QString text = index.data().toString();
  const bool selected = line == CurrentRow();
  if (selected) painter.fillRect(QRect(0, y, viewport()->width(), lineHeight_), palette().highlight());
  PaintRuns(painter, text, index.data(ChosenColumnsRole).value<QList<int>>(), y, kChosenTint);
  PaintRuns(painter, text, index.data(MarkedColumnsRole).value<QList<int>>(), y,
            selected ? kMarkTintOnSelection : kMarkTint);
  painter.setPen(selected ? palette().highlightedText().color() : palette().text().color());
  const QRect place(kTextMargin, y, viewport()->width() - 2 * kTextMargin, lineHeight_);
  painter.drawText(place, Qt::AlignLeft | Qt::AlignVCenter, text);
}

void TLinesView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  if (!model_) return;
  const int first = FirstVisibleRow();
  const int last = std::min(RowCount() - 1, first + VisibleRows());
  for (int line = first; line <= last; ++line) PaintLine(painter, line, (line - first) * lineHeight_);
}
