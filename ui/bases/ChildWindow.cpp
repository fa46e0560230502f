#include "ChildWindow.h"

#include <QEvent>
#include <QMdiArea>
#include <QScrollArea>
#include <QScrollBar>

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
  }
  return handled;
}
