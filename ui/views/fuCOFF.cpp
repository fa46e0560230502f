#include "fuCOFF.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOption>
#include <QTreeView>
#include <vector>

#include "COFFTreeModel.h"
#include "ui/document/ProjectDocument.h"

using namespace tessel;

namespace {

constexpr int kNameWidth = 256, kValueWidth = 160;

// Grey lines joining each node to its parent and siblings, and a boxed plus
// or minus on the nodes with children: the platform style draws arrows only.
class TTreeLinesStyle : public QProxyStyle {
 public:
  static inline const QColor kLineColor{160, 160, 160};

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element != PE_IndicatorBranch) return QProxyStyle::drawPrimitive(element, option, painter, widget);
    const QRect r = option->rect;
    const QPoint mid = r.center();
    const bool item = option->state & State_Item, sibling = option->state & State_Sibling;
    painter->save();
    painter->setPen(kLineColor);
    if (item || sibling) painter->drawLine(mid.x(), r.top(), mid.x(), sibling ? r.bottom() : mid.y());
    if (item) painter->drawLine(mid.x(), mid.y(), r.right(), mid.y());
    if (option->state & State_Children) DrawExpander(painter, mid, option->palette, option->state & State_Open);
    painter->restore();
  }

 private:
  static void DrawExpander(QPainter* painter, QPoint mid, const QPalette& palette, bool open) {
    const QRect box(mid.x() - 4, mid.y() - 4, 8, 8);
    painter->fillRect(box, palette.base());
    painter->drawRect(box);
    painter->setPen(palette.text().color());
    painter->drawLine(mid.x() - 2, mid.y(), mid.x() + 2, mid.y());
    if (!open) painter->drawLine(mid.x(), mid.y() - 2, mid.x(), mid.y() + 2);
  }
};

// '*' expands the current node and all below it, as in any tree view; but
// only nodes with children are recorded as expanded, and the tree is laid
// out once afterwards. Qt's own '*' records every leaf too: a million of
// them under 200,000 symbols.
class TStructureTree : public QTreeView {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() != Qt::Key_Asterisk || !currentIndex().isValid()) return QTreeView::keyPressEvent(event);
    scheduleDelayedItemsLayout();  // expand() only records the node while a layout is pending
    ExpandBelow(currentIndex().siblingAtColumn(0));
  }

 private:
  void ExpandBelow(const QModelIndex& top) {
    std::vector<QModelIndex> pending = {top};
    while (!pending.empty()) {
      const QModelIndex node = pending.back();
      pending.pop_back();
      if (!model()->hasChildren(node)) continue;
      expand(node);
      const int rows = model()->rowCount(node);
      for (int row = 0; row < rows; ++row) pending.push_back(model()->index(row, 0, node));
    }
  }
};

}  // namespace

TfmCOFF::TfmCOFF(const TProjectDocument& document)
    : TChildWindow(QStringLiteral("Структура COFF-файла"), WindowItem::Target{WindowItem::Kind::COFFStructure}) {
  COFFTree = new TStructureTree;
  auto* style = new TTreeLinesStyle;
  style->setParent(COFFTree);
  COFFTree->setStyle(style);
  const TCOFF& object = document.ObjectFile();
  model = new TCOFFTreeModel(object, object.FileName(), COFFTree);
  COFFTree->setModel(model);
  COFFTree->setUniformRowHeights(true);
  COFFTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  COFFTree->setFrameShape(QFrame::NoFrame);
  QHeaderView* header = COFFTree->header();
  header->setSectionsMovable(true);
  header->setStretchLastSection(true);
  // Fitting measures the rows in sight, however big the tree.
  header->setResizeContentsPrecision(0);
  COFFTree->setColumnWidth(0, kNameWidth);
  COFFTree->setColumnWidth(1, kValueWidth);
  connect(COFFTree, &QTreeView::expanded, this, &TfmCOFF::ScheduleFit);
  connect(COFFTree, &QTreeView::collapsed, this, &TfmCOFF::ScheduleFit);
  connect(COFFTree->verticalScrollBar(), &QScrollBar::valueChanged, this, &TfmCOFF::ScheduleFit);
  connect(header, &QHeaderView::sectionResized, this, &TfmCOFF::NoteResize);
  COFFTree->viewport()->installEventFilter(this);
  header->viewport()->installEventFilter(this);
  setWidget(COFFTree);
  resize(536, 409);
  ScheduleFit();
}

// Expanding all of a big tree emits one signal per node: the columns are
// fitted once, when the event loop comes back, not once per node.
void TfmCOFF::ScheduleFit() {
  if (fitPending_) return;
  fitPending_ = true;
  QMetaObject::invokeMethod(this, &TfmCOFF::FitColumns, Qt::QueuedConnection);
}

// Columns grow to the widest text in sight; they never shrink, and a column
// the user has sized is left as it is.
void TfmCOFF::FitColumns() {
  fitPending_ = false;
  const QScopedValueRollback guard(fitting_, true);
  const QAbstractItemView* view = COFFTree;  // QTreeView's width hint, public in its base
  for (int column = 0; column < 2; ++column) {
    if (userSized_[column]) continue;
    const int needed = view->sizeHintForColumn(column);
    if (needed > COFFTree->columnWidth(column)) COFFTree->setColumnWidth(column, needed);
  }
}

// The first section resized while the header is pressed is the one the user
// drags; the stretched last one follows it by itself.
void TfmCOFF::NoteResize(int column) {
  if (!headerPressed_ || fitting_ || userResizeNoted_) return;
  userSized_[column] = true;
  userResizeNoted_ = true;
}

bool TfmCOFF::eventFilter(QObject* watched, QEvent* event) {
  if (watched == COFFTree->viewport() && event->type() == QEvent::Resize) ScheduleFit();
  if (watched == COFFTree->header()->viewport()) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      headerPressed_ = true;
      userResizeNoted_ = false;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      headerPressed_ = false;
    }
  }
  return TChildWindow::eventFilter(watched, event);
}
