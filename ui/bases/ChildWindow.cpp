#include "ChildWindow.h"

#include <QEvent>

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
  setFixedSize(sizeHint());
}

bool TChildWindow::event(QEvent* event) {
  const bool handled = QMdiSubWindow::event(event);
  if (event->type() == QEvent::ParentChange && parentWidget() != nullptr && !inFrame_) {
    inFrame_ = true;
    FitToFrame();
  }
  return handled;
}
