/*
 * Paints the text of a list model's column 0, one fixed-height line per row from the scroll bar's
 * first row down, and maps viewport points to lines and character columns. Each line is drawn in
 * layers: row highlight, chosen tint, marked tint, selection tint, text, then the current columns
 * redrawn on the highlight. Column edges come from the font's advance over a text prefix.
 */
#include "LinesView.h"

#include <QAbstractItemModel>
#include <QPainter>

#include "ByteSelection.h"

namespace {

// On the selected line the translucent variant is used, so the row highlight still shows beneath
// the mark.
const QColor kMarkTint(255, 214, 128);
const QColor kMarkTintOnSelection(255, 196, 64, 170);

}  // namespace

TLinesView::TLinesView(int lineHeight, QWidget* parent) : TRowView(parent), lineHeight_(lineHeight) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The place goes back to no row without scrolling or notifying, and the scroll range is recounted
// for the new model.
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

// With 7-pixel characters, x = 16 is 14 past the margin; 14 is not below column 1's edge of 14 but
// is below 21, so it falls in column 2.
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

// Consecutive columns as one run each: its first column and how many.
QList<std::pair<int, int>> TLinesView::Runs(const QList<int>& columns) {
  QList<std::pair<int, int>> runs;
  // A run grows while the next column is one more: {3, 4, 5, 9} gives (3, 3) and (9, 1); an empty
  // list gives no runs.
  for (qsizetype first = 0, last = 0; first < columns.size(); first = ++last) {
    while (last + 1 < columns.size() && columns[last + 1] == columns[last] + 1) ++last;
    runs.append({columns[first], columns[last] - columns[first] + 1});
  }
  return runs;
}

QRect TLinesView::RunRect(const QString& text, std::pair<int, int> run, int y) const {
  const int left = ColumnX(text, run.first);
  return {kTextMargin + left, y, ColumnX(text, run.first + run.second) - left, lineHeight_};
}

void TLinesView::PaintRuns(QPainter& painter, const QString& text, const QList<int>& columns, int y,
                           const QColor& tint) const {
  for (const auto& run : Runs(columns)) painter.fillRect(RunRect(text, run, y), tint);
}

// The characters of the current place are drawn anew over the highlight in its own colour.
void TLinesView::PaintLine(QPainter& painter, int line, int y) const {
  const QModelIndex index = model_->index(line, 0);
  const QString text = index.data().toString();
  const QPalette& colors = palette();
  const bool selected = SelectsRows() && line == CurrentRow();
  if (selected) painter.fillRect(QRect(0, y, viewport()->width(), lineHeight_), colors.highlight());
  // Later fills cover earlier ones: a marked column hides the chosen tint, and the selection tint
  // covers both.
  PaintRuns(painter, text, index.data(ChosenColumnsRole).value<QList<int>>(), y, InstructionTint());
  PaintRuns(painter, text, index.data(MarkedColumnsRole).value<QList<int>>(), y,
            selected ? kMarkTintOnSelection : kMarkTint);
  PaintRuns(painter, text, SelectedColumns(line), y, SelectionTint(colors));
  painter.setPen(selected ? colors.highlightedText().color() : colors.text().color());
  const QRect place(kTextMargin, y, viewport()->width() - 2 * kTextMargin, lineHeight_);
  painter.drawText(place, Qt::AlignLeft | Qt::AlignVCenter, text);
  // The current columns get the highlight and their characters drawn again in highlightedText, so
  // they read on it over any tint.
  painter.setPen(colors.highlightedText().color());
  for (const auto& run : Runs(CurrentColumns(line))) {
    const QRect runRect = RunRect(text, run, y);
    painter.fillRect(runRect, colors.highlight());
    painter.drawText(runRect, Qt::AlignLeft | Qt::AlignVCenter, text.mid(run.first, run.second));
  }
}

void TLinesView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  if (!model_) return;
  const int first = FirstVisibleRow();
  // One line past those wholly in sight is painted, for the partly visible bottom line; min stops
  // at the model's last line.
  const int last = std::min(RowCount() - 1, first + VisibleRows());
  for (int line = first; line <= last; ++line) PaintLine(painter, line, (line - first) * lineHeight_);
}
