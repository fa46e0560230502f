/*
 * Shows a COFF structure tree as flat rows with a name column and a value column under a movable
 * header. The owned tree supplies each node's name, value and description. rows_ maps row numbers
 * to nodes and reports depth, children, expansion, branch ends, parents and which ancestor lines
 * continue below. Every expand and collapse passes through ChangeBranch, which keeps the current
 * row on its node, refreshes scroll ranges and reports the rows that appeared or vanished.
 * Painting, hit tests and column fitting take their horizontal positions from the header, so
 * resizing, moving or scrolling it repaints the rows to match.
 */
#include "COFFTreeList.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <algorithm>


using namespace tessel;

namespace {

const QColor kLineColor(160, 160, 160);
constexpr int kIndentation = 20;  // one level of the tree
constexpr int kTextMargin = 3;    // between a cell's edge and its text
constexpr int kRowPadding = 1;    // above and below the text

}  // namespace

TCOFFTreeList::TCOFFTreeList(std::unique_ptr<TCOFFStructure> tree, QWidget* parent)
    : TRowView(parent),
      tree_(std::move(tree)),
      rows_(*tree_),
      header_(new QHeaderView(Qt::Horizontal, this)) {
  // The header owns this model, which only supplies the two column titles; ColumnTitle trims their
  // leading spaces.
  auto* captions = new QStandardItemModel(0, 2, header_);
  captions->setHorizontalHeaderLabels({QStringLiteral(" Наименование"), QStringLiteral(" Значение")});
  header_->setModel(captions);
  header_->setSectionsMovable(true);
  header_->setStretchLastSection(true);
  // A resize changes the header's length and so the sideways range, while a move keeps the length
  // and only needs a repaint.
  connect(header_, &QHeaderView::sectionResized, this, &TCOFFTreeList::UpdateScrollRanges);
  connect(header_, &QHeaderView::sectionResized, viewport(), qOverload<>(&QWidget::update));
  connect(header_, &QHeaderView::sectionMoved, viewport(), qOverload<>(&QWidget::update));
  // The fitted width comes only from rows in sight, not from the whole tree.
  connect(header_, &QHeaderView::sectionHandleDoubleClicked, this,
          [this](int column) { header_->resizeSection(column, WidestInSight(column)); });
  LayOut();
}

TCOFFTreeList::~TCOFFTreeList() = default;

QString TCOFFTreeList::Text(int row, int column) const {
  const TCOFFNode& node = rows_.Node(row);
  return QString::fromStdString(column == kNameColumn ? tree_->Name(node) : tree_->Value(node));
}

QString TCOFFTreeList::CellDescription(int row, int) const {
  return QString::fromStdString(tree_->Description(rows_.Node(row)));
}

int TCOFFTreeList::RowHeight() const { return fontMetrics().height() + 2 * kRowPadding; }

int TCOFFTreeList::Indentation() const { return kIndentation; }

QString TCOFFTreeList::ColumnTitle(int column) const {
  return header_->model()->headerData(column, Qt::Horizontal).toString().trimmed();
}

std::optional<bool> TCOFFTreeList::IsRowExpanded(int row) const {
  if (!rows_.HasChildren(row)) return std::nullopt;
  return rows_.IsExpanded(row);
}

// The root's lines and box take a level too, as the other nodes' do.
int TCOFFTreeList::BranchWidth(int row) const { return (rows_.Depth(row) + 1) * kIndentation; }

QRect TCOFFTreeList::CellRect(int row, int column) const {
  const int left = header_->sectionViewportPosition(column), width = header_->sectionSize(column);
  // Only the name column gives room to branch lines: a row at depth 2 loses 60 pixels at its left.
  const int branches = column == kNameColumn ? BranchWidth(row) : 0;
  return {left + branches, RowTop(row), width - branches, RowHeight()};
}

int TCOFFTreeList::TextWidthNeeded(int row, int column) const {
  return fontMetrics().horizontalAdvance(Text(row, column)) + 2 * kTextMargin;
}

int TCOFFTreeList::WidestInSight(int column) const {
  int widest = 0;
  // The extra row covers one partly shown at the bottom, and min keeps the loop inside the row
  // count.
  const int end = std::min(rows_.Count(), FirstVisibleRow() + VisibleRows() + 1);
  for (int row = FirstVisibleRow(); row < end; ++row)
    widest = std::max(widest, (column == kNameColumn ? BranchWidth(row) : 0) + TextWidthNeeded(row, column));
  return widest;
}

// The header sits above the rows and scrolls sideways with them.
void TCOFFTreeList::LayOut() {
  const int height = header_->sizeHint().height();
  // The top margin reserves the header's height, and the header is then placed in that strip just
  // above the viewport.
  setViewportMargins(0, height, 0, 0);
  const QRect rows = viewport()->geometry();
  header_->setGeometry(rows.left(), rows.top() - height, rows.width(), height);
  UpdateScrollRanges();
}

void TCOFFTreeList::UpdateScrollRanges() {
  UpdateRowRange();
  QScrollBar* sideways = horizontalScrollBar();
  sideways->setSingleStep(kIndentation);
  sideways->setPageStep(viewport()->width());
  // The range is what the columns overhang: a 900-pixel header in a 600-pixel viewport scrolls
  // from 0 to 300, and it is 0 when they fit.
  sideways->setRange(0, std::max(0, header_->length() - viewport()->width()));
}

void TCOFFTreeList::resizeEvent(QResizeEvent* event) {
  TRowView::resizeEvent(event);
  LayOut();
}

// The deltas are ignored. Only the sideways value is passed to the header, and the whole viewport
// repaints for either direction.
void TCOFFTreeList::scrollContentsBy(int, int) {
  header_->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

// The current row stays on its node, or goes to the branch's top when its
// node is hidden.
void TCOFFTreeList::ChangeBranch(int row, void (TCOFFTreeRows::*change)(int)) {
  // The old branch end is taken before the change, so grown is the signed count of rows added or
  // removed.
  const int oldEnd = rows_.BranchEnd(row);
  (rows_.*change)(row);
  const int current = CurrentRow(), grown = rows_.BranchEnd(row) - oldEnd;
  // Collapsing row 5, whose branch ended at 9 and now ends at 6, gives grown = -3. A current row
  // of 7 is hidden and moves to 5, and a current row of 12 moves to 9.
  if (current > row) SetPlaceQuietly({current < oldEnd ? row : current + grown, kNameColumn});
  UpdateScrollRanges();
  viewport()->update();
  // The ranges are counted from the old end: in that example, rows 6 to 8 are reported removed.
  if (grown > 0) NotifyRowsInserted(this, oldEnd, oldEnd + grown - 1);
  if (grown < 0) NotifyRowsRemoved(this, oldEnd + grown, oldEnd - 1);
  emit RowsChanged();
}

void TCOFFTreeList::Expand(int row) { ChangeBranch(row, &TCOFFTreeRows::Expand); }
void TCOFFTreeList::Collapse(int row) { ChangeBranch(row, &TCOFFTreeRows::Collapse); }
void TCOFFTreeList::ExpandAll(int row) { ChangeBranch(row, &TCOFFTreeRows::ExpandAll); }

void TCOFFTreeList::Toggle(int row) { rows_.IsExpanded(row) ? Collapse(row) : Expand(row); }

// Right: open a closed node, or step onto the first child of an open one.
void TCOFFTreeList::ExpandOrEnter(int row) {
  // An open node's first child is the next row.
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
  // The search continues only when the previous key came within the platform's typing interval.
  // The timer restarts on every key.
  const bool more = lastSearchKey_.isValid() && lastSearchKey_.elapsed() < QApplication::keyboardInputInterval();
  search_ = more ? search_ + typed : typed;
  lastSearchKey_.start();
  // A new search starts one row down, so pressing one letter again steps through matching names. A
  // longer prefix keeps the current row as a candidate. With no rows, the loop never runs and no
  // modulo by zero occurs.
  const int count = rows_.Count(), from = std::max(0, CurrentRow()) + (more ? 0 : 1);
  for (int i = 0; i < count; ++i) {
    const int row = (from + i) % count;
    if (Text(row, kNameColumn).startsWith(search_, Qt::CaseInsensitive)) return SetCurrentRow(row);
  }
}

void TCOFFTreeList::CopyRow() const {
  const int row = CurrentRow();
  if (row < 0) return;
  const QString value = Text(row, kValueColumn);
  // The name and value are joined by a tab, and the tab is left out when the value is empty.
  QApplication::clipboard()->setText(Text(row, kNameColumn) + (value.isEmpty() ? QString() : '\t' + value));
}

void TCOFFTreeList::focusInEvent(QFocusEvent* event) {
  // Gaining focus gives the view a current row, so keys have a row to act on.
  if (CurrentRow() < 0) SetCurrentRow(0);
  TRowView::focusInEvent(event);
}

// The tree's own keys; those that move through the rows are every row view's.
void TCOFFTreeList::keyPressEvent(QKeyEvent* event) {
  // With no current row, the tree keys act on row 0.
  const int current = std::max(0, CurrentRow());
  switch (event->key()) {
    case Qt::Key_Right: return ExpandOrEnter(current);
    case Qt::Key_Left: return CollapseOrLeave(current);
    case Qt::Key_Plus: return Expand(current);
    case Qt::Key_Minus: return Collapse(current);
    case Qt::Key_Asterisk: return ExpandAll(current);
    default: break;
  }
  if (event->matches(QKeySequence::Copy)) return CopyRow();
  const QString typed = event->text();
  // Printable text without Ctrl or Alt starts a search, so shortcuts fall through to the base
  // view.
  if (!typed.isEmpty() && typed.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    return KeyboardSearch(typed);
  TRowView::keyPressEvent(event);
}

bool TCOFFTreeList::OnExpander(int row, int x) const {
  // The box is the indentation cell at the node's own depth: at depth 1, with the column at 0, x
  // must lie from 20 to 39.
  const int box = header_->sectionViewportPosition(kNameColumn) + rows_.Depth(row) * kIndentation;
  return rows_.HasChildren(row) && x >= box && x < box + kIndentation;
}

void TCOFFTreeList::mousePressEvent(QMouseEvent* event) {
  // The base view sets the current row first, and only then does a left click on the box toggle
  // the node.
  TRowView::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  const int row = RowAt(at.y());
  if (row >= 0 && event->button() == Qt::LeftButton && OnExpander(row, at.x())) Toggle(row);
}

// A double click opens or closes the node; on the box, whose first click
// did so already, it is a second click, as in other tree views.
void TCOFFTreeList::mouseDoubleClickEvent(QMouseEvent* event) {
  const int row = RowAt(event->position().toPoint().y());
  if (row < 0 || event->button() != Qt::LeftButton) return TRowView::mouseDoubleClickEvent(event);
  Toggle(row);
}

void TCOFFTreeList::PaintBranches(QPainter& painter, int row) const {
  const int depth = rows_.Depth(row), top = RowTop(row), bottom = top + RowHeight() - 1;
  const int left = header_->sectionViewportPosition(kNameColumn), middle = top + RowHeight() / 2;
  // Bit n set means the line at level n continues below this row; the bit at the row's own depth
  // is its line on to later siblings.
  const std::uint32_t linesDown = rows_.LinesDown(row);
  painter.save();
  // The clip keeps lines and the box from spilling into the value column.
  painter.setClipRect(QRect(left, top, header_->sectionSize(kNameColumn), RowHeight()));
  painter.setPen(kLineColor);
  auto centre = [&](int level) { return left + level * kIndentation + kIndentation / 2; };
  for (int level = 0; level < depth; ++level)  // the lines of ancestors that go on below
    if (linesDown & (1u << level)) painter.drawLine(centre(level), top, centre(level), bottom);
  const int x = centre(depth);
  // For a last child, the node's own line stops at the middle, forming the corner.
  painter.drawLine(x, top, x, linesDown & (1u << depth) ? bottom : middle);
  painter.drawLine(x, middle, left + (depth + 1) * kIndentation - 1, middle);
  if (rows_.HasChildren(row)) {
    // An 8-pixel box sits on the line. It always shows a minus, and the vertical stroke is added
    // while the node is closed, making a plus.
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
  const bool current = row == CurrentRow();
  // The selection stays as bright as with the focus: the row the user looks at.
  if (current)
    painter.fillRect(QRect(-header_->offset(), RowTop(row), header_->length(), RowHeight()),
                     palette().brush(QPalette::Active, QPalette::Highlight));
  PaintBranches(painter, row);
  painter.setPen(palette().color(QPalette::Active, current ? QPalette::HighlightedText : QPalette::Text));
  for (int column : {kNameColumn, kValueColumn}) {
    const QRect room = CellRect(row, column).adjusted(kTextMargin, 0, -kTextMargin, 0);
    // A column narrower than its two margins draws no text.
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
