#include "COFFTreeList.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <algorithm>

#include "ui/controls/RowScrolling.h"

using namespace tessel;

namespace {

const QColor kLineColor(160, 160, 160);
constexpr int kIndentation = 20;  // one level of the tree
constexpr int kTextMargin = 3;    // between a cell's edge and its text
constexpr int kRowPadding = 1;    // above and below the text

}  // namespace

TCOFFTreeList::TCOFFTreeList(std::unique_ptr<TCOFFStructure> tree, QWidget* parent)
    : QAbstractScrollArea(parent),
      tree_(std::move(tree)),
      rows_(*tree_),
      header_(new QHeaderView(Qt::Horizontal, this)) {
  auto* captions = new QStandardItemModel(0, 2, header_);
  captions->setHorizontalHeaderLabels({QStringLiteral(" Наименование"), QStringLiteral(" Значение")});
  header_->setModel(captions);
  header_->setSectionsMovable(true);
  header_->setStretchLastSection(true);
  setFocusPolicy(Qt::StrongFocus);
  connect(header_, &QHeaderView::sectionResized, this, &TCOFFTreeList::UpdateScrollRanges);
  connect(header_, &QHeaderView::sectionResized, viewport(), qOverload<>(&QWidget::update));
  connect(header_, &QHeaderView::sectionMoved, viewport(), qOverload<>(&QWidget::update));
  connect(header_, &QHeaderView::sectionHandleDoubleClicked, this,
          [this](int column) { header_->resizeSection(column, WidestInSight(column)); });
  LayOut();
}

TCOFFTreeList::~TCOFFTreeList() = default;

QString TCOFFTreeList::Text(int row, int column) const {
  const TCOFFNode& node = rows_.Node(row);
  return QString::fromStdString(column == kNameColumn ? tree_->Name(node) : tree_->Value(node));
}

int TCOFFTreeList::RowHeight() const { return fontMetrics().height() + 2 * kRowPadding; }

int TCOFFTreeList::Indentation() const { return kIndentation; }

int TCOFFTreeList::FirstVisibleRow() const { return verticalScrollBar()->value(); }

int TCOFFTreeList::VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }

int TCOFFTreeList::RowTop(int row) const { return (row - FirstVisibleRow()) * RowHeight(); }

// The row at a height of the viewport; none (-1) below the last row.
int TCOFFTreeList::RowAt(int y) const {
  if (y < 0) return -1;
  const int row = FirstVisibleRow() + y / RowHeight();
  return row < rows_.Count() ? row : -1;
}

// The root's lines and box take a level too, as the other nodes' do.
int TCOFFTreeList::BranchWidth(int row) const { return (rows_.Depth(row) + 1) * kIndentation; }

QRect TCOFFTreeList::CellRect(int row, int column) const {
  const int left = header_->sectionViewportPosition(column), width = header_->sectionSize(column);
  const int branches = column == kNameColumn ? BranchWidth(row) : 0;
  return {left + branches, RowTop(row), width - branches, RowHeight()};
}

int TCOFFTreeList::TextWidthNeeded(int row, int column) const {
  return fontMetrics().horizontalAdvance(Text(row, column)) + 2 * kTextMargin;
}

int TCOFFTreeList::WidestInSight(int column) const {
  int widest = 0;
  const int end = std::min(rows_.Count(), FirstVisibleRow() + VisibleRows() + 1);
  for (int row = FirstVisibleRow(); row < end; ++row)
    widest = std::max(widest, (column == kNameColumn ? BranchWidth(row) : 0) + TextWidthNeeded(row, column));
  return widest;
}

// The header sits above the rows and scrolls sideways with them.
void TCOFFTreeList::LayOut() {
  const int height = header_->sizeHint().height();
  setViewportMargins(0, height, 0, 0);
  const QRect rows = viewport()->geometry();
  header_->setGeometry(rows.left(), rows.top() - height, rows.width(), height);
  UpdateScrollRanges();
}

void TCOFFTreeList::UpdateScrollRanges() {
  SetRowRange(verticalScrollBar(), rows_.Count(), VisibleRows());
  QScrollBar* sideways = horizontalScrollBar();
  sideways->setSingleStep(kIndentation);
  sideways->setPageStep(viewport()->width());
  sideways->setRange(0, std::max(0, header_->length() - viewport()->width()));
}

void TCOFFTreeList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  LayOut();
}

void TCOFFTreeList::scrollContentsBy(int, int) {
  header_->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

void TCOFFTreeList::SetCurrentRow(int row) {
  if (row < 0 || row >= rows_.Count()) return;
  ScrollRowIntoView(verticalScrollBar(), row, VisibleRows());
  current_ = row;
  viewport()->update();
}

// The current row stays on its node, or goes to the branch's top when its
// node is hidden.
void TCOFFTreeList::ChangeBranch(int row, void (TCOFFTreeRows::*change)(int)) {
  const int oldEnd = rows_.BranchEnd(row);
  (rows_.*change)(row);
  if (current_ > row) current_ = current_ < oldEnd ? row : current_ + rows_.BranchEnd(row) - oldEnd;
  UpdateScrollRanges();
  viewport()->update();
  emit RowsChanged();
}

void TCOFFTreeList::Expand(int row) { ChangeBranch(row, &TCOFFTreeRows::Expand); }
void TCOFFTreeList::Collapse(int row) { ChangeBranch(row, &TCOFFTreeRows::Collapse); }
void TCOFFTreeList::ExpandAll(int row) { ChangeBranch(row, &TCOFFTreeRows::ExpandAll); }

void TCOFFTreeList::Toggle(int row) { rows_.IsExpanded(row) ? Collapse(row) : Expand(row); }

// Right: open a closed node, or step onto the first child of an open one.
void TCOFFTreeList::ExpandOrEnter(int row) {
  if (rows_.IsExpanded(row))
    SetCurrentRow(row + 1);
  else
    Expand(row);
}

// Left: close an open node, or step onto the parent of a closed one.
void TCOFFTreeList::CollapseOrLeave(int row) {
  if (rows_.IsExpanded(row))
    Collapse(row);
  else
    SetCurrentRow(rows_.ParentRow(row));
}

// Keys typed in quick succession spell the beginning of a name, sought from
// the current row on; a first key seeks from the row below it.
void TCOFFTreeList::KeyboardSearch(const QString& typed) {
  const bool more = lastSearchKey_.isValid() && lastSearchKey_.elapsed() < QApplication::keyboardInputInterval();
  search_ = more ? search_ + typed : typed;
  lastSearchKey_.start();
  const int count = rows_.Count(), from = std::max(0, current_) + (more ? 0 : 1);
  for (int i = 0; i < count; ++i) {
    const int row = (from + i) % count;
    if (Text(row, kNameColumn).startsWith(search_, Qt::CaseInsensitive)) return SetCurrentRow(row);
  }
}

void TCOFFTreeList::CopyRow() const {
  if (current_ < 0) return;
  const QString value = Text(current_, kValueColumn);
  QApplication::clipboard()->setText(Text(current_, kNameColumn) + (value.isEmpty() ? QString() : '\t' + value));
}

void TCOFFTreeList::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  if (current_ < 0) SetCurrentRow(0);
}

void TCOFFTreeList::keyPressEvent(QKeyEvent* event) {
  const int page = std::max(1, VisibleRows() - 1), last = rows_.Count() - 1;
  const int current = std::max(0, current_);
  switch (event->key()) {
    case Qt::Key_Up: return SetCurrentRow(std::max(0, current_ - 1));
    case Qt::Key_Down: return SetCurrentRow(std::min(last, current_ + 1));
    case Qt::Key_PageUp: return SetCurrentRow(std::max(0, current - page));
    case Qt::Key_PageDown: return SetCurrentRow(std::min(last, current + page));
    case Qt::Key_Home: return SetCurrentRow(0);
    case Qt::Key_End: return SetCurrentRow(last);
    case Qt::Key_Right: return ExpandOrEnter(current);
    case Qt::Key_Left: return CollapseOrLeave(current);
    case Qt::Key_Plus: return Expand(current);
    case Qt::Key_Minus: return Collapse(current);
    case Qt::Key_Asterisk: return ExpandAll(current);
    default: break;
  }
  if (event->matches(QKeySequence::Copy)) return CopyRow();
  const QString typed = event->text();
  if (!typed.isEmpty() && typed.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    return KeyboardSearch(typed);
  QAbstractScrollArea::keyPressEvent(event);
}

bool TCOFFTreeList::OnExpander(int row, int x) const {
  const int box = header_->sectionViewportPosition(kNameColumn) + rows_.Depth(row) * kIndentation;
  return rows_.HasChildren(row) && x >= box && x < box + kIndentation;
}

void TCOFFTreeList::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int row = RowAt(at.y());
  if (row < 0 || event->button() == Qt::MiddleButton) return QAbstractScrollArea::mousePressEvent(event);
  SetCurrentRow(row);
  if (event->button() == Qt::LeftButton && OnExpander(row, at.x())) Toggle(row);
}

// A double click opens or closes the node; on the box, whose first click
// did so already, it is a second click, as in other tree views.
void TCOFFTreeList::mouseDoubleClickEvent(QMouseEvent* event) {
  const int row = RowAt(event->position().toPoint().y());
  if (row < 0 || event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
  Toggle(row);
}

void TCOFFTreeList::PaintBranches(QPainter& painter, int row) const {
  const int depth = rows_.Depth(row), top = RowTop(row), bottom = top + RowHeight() - 1;
  const int left = header_->sectionViewportPosition(kNameColumn), middle = top + RowHeight() / 2;
  const std::uint32_t linesDown = rows_.LinesDown(row);
  painter.save();
  painter.setClipRect(QRect(left, top, header_->sectionSize(kNameColumn), RowHeight()));
  painter.setPen(kLineColor);
  auto centre = [&](int level) { return left + level * kIndentation + kIndentation / 2; };
  for (int level = 0; level < depth; ++level)  // the lines of ancestors that go on below
    if (linesDown & (1u << level)) painter.drawLine(centre(level), top, centre(level), bottom);
  const int x = centre(depth);
  painter.drawLine(x, top, x, linesDown & (1u << depth) ? bottom : middle);
  painter.drawLine(x, middle, left + (depth + 1) * kIndentation - 1, middle);
  if (rows_.HasChildren(row)) {
    const QRect box(x - 4, middle - 4, 8, 8);
    painter.fillRect(box, palette().base());
    painter.drawRect(box);
    painter.setPen(palette().text().color());
    painter.drawLine(x - 2, middle, x + 2, middle);
    if (!rows_.IsExpanded(row)) painter.drawLine(x, middle - 2, x, middle + 2);
  }
  painter.restore();
}

void TCOFFTreeList::PaintRow(QPainter& painter, int row) const {
  const bool current = row == current_;
  // The selection stays as bright as with the focus: the row the user looks at.
  if (current)
    painter.fillRect(QRect(-header_->offset(), RowTop(row), header_->length(), RowHeight()),
                     palette().brush(QPalette::Active, QPalette::Highlight));
  PaintBranches(painter, row);
  painter.setPen(palette().color(QPalette::Active, current ? QPalette::HighlightedText : QPalette::Text));
  for (int column : {kNameColumn, kValueColumn}) {
    const QRect room = CellRect(row, column).adjusted(kTextMargin, 0, -kTextMargin, 0);
    if (room.width() <= 0) continue;
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(Text(row, column), Qt::ElideRight, room.width()));
  }
}

void TCOFFTreeList::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  const int end = std::min(rows_.Count(), FirstVisibleRow() + VisibleRows() + 1);
  for (int row = FirstVisibleRow(); row < end; ++row) PaintRow(painter, row);
}
