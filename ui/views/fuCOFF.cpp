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
  structureTree = new TCOFFTreeList(std::make_unique<TCOFFStructure>(object, object.FileName()));
  structureTree->setFrameShape(QFrame::NoFrame);
  structureTree->setAccessibleName(windowTitle());
  QHeaderView* header = structureTree->Header();
  header->resizeSection(TCOFFTreeList::kNameColumn, kNameWidth);
  header->resizeSection(TCOFFTreeList::kValueColumn, kValueWidth);
  connect(structureTree, &TCOFFTreeList::RowsChanged, this, &TfmCOFF::ScheduleFit);
  connect(structureTree->verticalScrollBar(), &QScrollBar::valueChanged, this, &TfmCOFF::ScheduleFit);
  connect(header, &QHeaderView::sectionResized, this, &TfmCOFF::NoteResize);
  structureTree->viewport()->installEventFilter(this);
  header->viewport()->installEventFilter(this);
  setWidget(structureTree);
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
  QHeaderView* header = structureTree->Header();
  for (int column = 0; column < 2; ++column) {
    if (userSized_[column]) continue;
    const int needed = structureTree->WidestInSight(column);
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
  if (watched == structureTree->viewport() && event->type() == QEvent::Resize) ScheduleFit();
  if (watched == structureTree->Header()->viewport()) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      headerPressed_ = true;
      userResizeNoted_ = false;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      headerPressed_ = false;
    }
  }
  return TChildWindow::eventFilter(watched, event);
}
