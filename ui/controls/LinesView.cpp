#include "LinesView.h"

#include <QAbstractItemModel>
#include <QPainter>

namespace {

const QColor kMarkTint(255, 214, 128);
const QColor kMarkTintOnSelection(255, 196, 64, 170);
const QColor kChosenTint(150, 200, 255, 150);

// The selected columns: the highlight, faint, so the current place stands out among them.
QColor SelectionTint(const QPalette& colors) {
  QColor tint = colors.highlight().color();
  tint.setAlpha(90);
  return tint;
}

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

int TLinesView::ColumnAt(int line, int x) const {
  const QString text = Text(line);
  x -= kTextMargin;
  if (x < 0) return -1;
  for (int column = 0; column < text.size(); ++column)
    if (x < ColumnX(text, column + 1)) return column;
  return static_cast<int>(text.size());
}

std::optional<TLinesView::TPlace> TLinesView::CharacterAt(QPoint point) const {
  const int line = RowAt(point.y());
  if (line < 0) return std::nullopt;
  const int column = ColumnAt(line, point.x());
  if (column < 0 || column >= Text(line).size()) return std::nullopt;
  return TPlace{line, column};
}

QList<QRect> TLinesView::Runs(const QString& text, const QList<int>& columns, int y) const {
  QList<QRect> runs;
  for (qsizetype first = 0, last = 0; first < columns.size(); first = ++last) {
    while (last + 1 < columns.size() && columns[last + 1] == columns[last] + 1) ++last;
    const int left = ColumnX(text, columns[first]);
    runs << QRect(kTextMargin + left, y, ColumnX(text, columns[last] + 1) - left, lineHeight_);
  }
  return runs;
}

void TLinesView::PaintRuns(QPainter& painter, const QList<QRect>& runs, const QColor& tint) const {
  for (const QRect& run : runs) painter.fillRect(run, tint);
}

// The text of the current place is drawn in the highlight's own colour, the rest in the text's.
void TLinesView::PaintLine(QPainter& painter, int line, int y) const {
  const QModelIndex index = model_->index(line, 0);
  const QString text = index.data().toString();
  const QPalette& colors = palette();
  const bool selected = SelectsRows() && line == CurrentRow();
  const QRect whole(0, y, viewport()->width(), lineHeight_);
  if (selected) painter.fillRect(whole, colors.highlight());
  PaintRuns(painter, Runs(text, index.data(ChosenColumnsRole).value<QList<int>>(), y), kChosenTint);
  PaintRuns(painter, Runs(text, index.data(MarkedColumnsRole).value<QList<int>>(), y),
            selected ? kMarkTintOnSelection : kMarkTint);
  PaintRuns(painter, Runs(text, SelectedColumns(line), y), SelectionTint(colors));
  const QList<QRect> current = Runs(text, CurrentColumns(line), y);
  PaintRuns(painter, current, colors.highlight().color());
  QRegion currentRegion;
  for (const QRect& run : current) currentRegion += run;
  const QRect place(kTextMargin, y, viewport()->width() - 2 * kTextMargin, lineHeight_);
  const auto draw = [&](const QRegion& clip, const QColor& pen) {
    painter.setClipRegion(clip);
    painter.setPen(pen);
    painter.drawText(place, Qt::AlignLeft | Qt::AlignVCenter, text);
  };
  draw(QRegion(whole) - currentRegion, selected ? colors.highlightedText().color() : colors.text().color());
  if (!current.isEmpty()) draw(currentRegion, colors.highlightedText().color());
  painter.setClipping(false);
}

void TLinesView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  if (!model_) return;
  const int first = FirstVisibleRow();
  const int last = std::min(RowCount() - 1, first + VisibleRows());
  for (int line = first; line <= last; ++line) PaintLine(painter, line, (line - first) * lineHeight_);
}
