#include "ChildWindow.h"

#include <QEvent>
#include <QMdiArea>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

TChildWindow::TChildWindow(const QString& caption, WindowItem::Target item)
    : item_(item), creationCaption_(caption) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption);
  setMinimumSize(320, 200);  // windows that know their size set it themselves
}

void TChildWindow::SetFixedClient(QWidget* client, QSize clientSize) {
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
  client->setFixedSize(client->sizeHint().expandedTo(clientSize));
  setWidget(client);
  fixedClient_ = true;
}

void TChildWindow::FitToFrame() {
  if (!fixedClient_) return;
  setMinimumSize(0, 0);
  const QSize whole = sizeHint();
  const int room = WorkspaceRoom().height();
  if (whole.height() <= room) {
    setFixedSize(whole);
    return;
  }
  // Higher than the workspace: the client scrolls in a window as high as the workspace.
  QWidget* client = widget();
  setWidget(nullptr);
  auto* scroller = new QScrollArea;
  scroller->setObjectName(QStringLiteral("clientScroller"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroller->setWidget(client);
  setWidget(scroller);
  setFixedSize(whole.width() + scroller->verticalScrollBar()->sizeHint().width(), room);
}

QSize TChildWindow::WorkspaceRoom() const {
  const QMdiArea* frame = mdiArea();
  return frame ? frame->viewport()->size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool TChildWindow::event(QEvent* event) {
  const bool handled = QMdiSubWindow::event(event);
  if (event->type() == QEvent::ParentChange && parentWidget() != nullptr && !inFrame_) {
    inFrame_ = true;
    FitToFrame();
    // The area itself, not its viewport: the viewport changes also when the
    // area's scroll bars come and go, as after Tile, which must stay as laid out.
    if (QMdiArea* frame = mdiArea()) frame->installEventFilter(this);
  }
  return handled;
}

bool TChildWindow::eventFilter(QObject* watched, QEvent* event) {
  // The area is told before its viewport has its new size: the window follows once it has.
  if (watched == mdiArea() && event->type() == QEvent::Resize && !followPending_) {
    followPending_ = true;
    QMetaObject::invokeMethod(this, &TChildWindow::FollowNewRoom, Qt::QueuedConnection);
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

void TChildWindow::FollowNewRoom() {
  followPending_ = false;
  if (isMaximized() || isMinimized()) return;
  FollowWorkspace();
  KeepInWorkspace();
}

void TChildWindow::KeepInWorkspace() {
  const QSize room = WorkspaceRoom();
  resize(size().boundedTo(room).expandedTo(minimumSize()));
  const auto inside = [](int at, int length, int roomLength) {
    return at + length > roomLength ? std::max(0, roomLength - length) : at;
  };
  move(inside(x(), width(), room.width()), inside(y(), height(), room.height()));
}
