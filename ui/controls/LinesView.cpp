#include "LinesView.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QScrollBar>

TLinesView::TLinesView(int lineHeight, QWidget* parent) : QAbstractScrollArea(parent), lineHeight_(lineHeight) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

void TLinesView::SetModel(QAbstractItemModel* model) {
  model_ = model;
  UpdateScrollRange();
  viewport()->update();
}

int TLinesView::FirstVisibleLine() const { return verticalScrollBar()->value(); }

int TLinesView::VisibleLines() const { return std::max(1, viewport()->height() / lineHeight_); }

void TLinesView::UpdateScrollRange() {
  const int lines = model_ ? model_->rowCount() : 0;
  verticalScrollBar()->setPageStep(VisibleLines());
  verticalScrollBar()->setRange(0, std::max(0, lines - VisibleLines()));
}

void TLinesView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void TLinesView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  if (!model_) return;
  painter.setPen(palette().text().color());
  const int first = FirstVisibleLine();
  const int last = std::min(model_->rowCount() - 1, first + VisibleLines());
  for (int line = first; line <= last; ++line) {
    const QRect place(kTextMargin, (line - first) * lineHeight_, viewport()->width() - 2 * kTextMargin, lineHeight_);
    painter.drawText(place, Qt::AlignLeft | Qt::AlignVCenter, model_->index(line, 0).data().toString());
  }
}
