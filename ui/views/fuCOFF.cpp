#include "fuCOFF.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>

#include "COFFTreeList.h"
#include "ui/document/ProjectDocument.h"

using namespace tessel;

namespace {

constexpr int kNameWidth = 256, kValueWidth = 160;

}  // namespace

TfmCOFF::TfmCOFF(const TProjectDocument& document)
    : TChildWindow(QStringLiteral("Структура COFF-файла"), WindowItem::Target{WindowItem::Kind::COFFStructure}) {
  const TCOFF& object = document.ObjectFile();
  COFFTree = new TCOFFTreeList(std::make_unique<TCOFFStructure>(object, object.FileName()));
  COFFTree->setFrameShape(QFrame::NoFrame);
  QHeaderView* header = COFFTree->Header();
  header->resizeSection(TCOFFTreeList::kNameColumn, kNameWidth);
  header->resizeSection(TCOFFTreeList::kValueColumn, kValueWidth);
  connect(COFFTree, &TCOFFTreeList::RowsChanged, this, &TfmCOFF::ScheduleFit);
  connect(COFFTree->verticalScrollBar(), &QScrollBar::valueChanged, this, &TfmCOFF::ScheduleFit);
  connect(header, &QHeaderView::sectionResized, this, &TfmCOFF::NoteResize);
  COFFTree->viewport()->installEventFilter(this);
  header->viewport()->installEventFilter(this);
  setWidget(COFFTree);
  resize(536, 409);
  ScheduleFit();
}

// Expanding and scrolling come in bursts: the columns are fitted once,
// when the event loop comes back.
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
  QHeaderView* header = COFFTree->Header();
  for (int column = 0; column < 2; ++column) {
    if (userSized_[column]) continue;
    const int needed = COFFTree->WidestInSight(column);
    if (needed > header->sectionSize(column)) header->resizeSection(column, needed);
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
  if (watched == COFFTree->Header()->viewport()) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      headerPressed_ = true;
      userResizeNoted_ = false;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      headerPressed_ = false;
    }
  }
  return TChildWindow::eventFilter(watched, event);
}
