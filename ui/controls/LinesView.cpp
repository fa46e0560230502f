#include "LinesView.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "RowScrolling.h"

namespace {

const QColor kMarkTint(255, 214, 128);
const QColor kMarkTintOnSelection(255, 196, 64, 170);
const QColor kChosenTint(150, 200, 255, 150);

}  // namespace

TLinesView::TLinesView(int lineHeight, QWidget* parent) : QAbstractScrollArea(parent), lineHeight_(lineHeight) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

void TLinesView::SetModel(QAbstractItemModel* model) {
  model_ = model;
  current_ = -1;
  UpdateScrollRange();
  viewport()->update();
}

int TLinesView::FirstVisibleLine() const { return verticalScrollBar()->value(); }

int TLinesView::LineCount() const { return model_ ? model_->rowCount() : 0; }

int TLinesView::VisibleLines() const { return std::max(1, viewport()->height() / lineHeight_); }

// The line at a height of the viewport; none (-1) below the last line.
int TLinesView::LineAt(int y) const {
  if (y < 0) return -1;
  const int line = FirstVisibleLine() + y / lineHeight_;
  return line < LineCount() ? line : -1;
}

QString TLinesView::Text(int line) const { return model_->index(line, 0).data().toString(); }

// Where a character column of a line begins, from the text's left edge.
int TLinesView::ColumnX(const QString& text, int column) const {
  return fontMetrics().horizontalAdvance(text.left(column));
}

void TLinesView::UpdateScrollRange() { SetRowRange(verticalScrollBar(), LineCount(), VisibleLines()); }

void TLinesView::SetCurrentLine(int line) {
  if (line < 0 || line >= LineCount()) return;
  ScrollRowIntoView(verticalScrollBar(), line, VisibleLines());
  const bool moved = current_ != line;
  current_ = line;
  viewport()->update();
  if (moved) emit CurrentLineChanged(line);
}

std::optional<TLinesView::TPlace> TLinesView::CharacterAt(QPoint point) const {
  const int line = LineAt(point.y());
  if (line < 0) return std::nullopt;
  const QString text = Text(line);
  const int x = point.x() - kTextMargin;
  if (x < 0) return std::nullopt;
  for (int column = 0; column < text.size(); ++column)
    if (x < ColumnX(text, column + 1)) return TPlace{line, column};
  return std::nullopt;
}

void TLinesView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void TLinesView::keyPressEvent(QKeyEvent* event) {
  const int page = std::max(1, VisibleLines() - 1);
  int target = 0;
  switch (event->key()) {
    case Qt::Key_Up: target = current_ - 1; break;
    case Qt::Key_Down: target = current_ + 1; break;
    case Qt::Key_PageUp: target = current_ - page; break;
    case Qt::Key_PageDown: target = current_ + page; break;
    case Qt::Key_Home: target = 0; break;  // also with Ctrl
    case Qt::Key_End: target = LineCount() - 1; break;
    default: return QAbstractScrollArea::keyPressEvent(event);
  }
  SetCurrentLine(std::clamp(target, 0, std::max(0, LineCount() - 1)));
}

void TLinesView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SetCurrentLine(LineAt(event->position().toPoint().y()));
  QAbstractScrollArea::mousePressEvent(event);
}

void TLinesView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) SetCurrentLine(LineAt(event->position().toPoint().y()));
  QAbstractScrollArea::mouseMoveEvent(event);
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
  const bool selected = line == current_;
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
  const int first = FirstVisibleLine();
  const int last = std::min(LineCount() - 1, first + VisibleLines());
  for (int line = first; line <= last; ++line) PaintLine(painter, line, (line - first) * lineHeight_);
}
