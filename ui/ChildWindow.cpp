#include "ChildWindow.h"

#include <QCloseEvent>

#include "fuMain.h"

TChildWindow::TChildWindow(const QString& caption) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption);
  setMinimumSize(320, 200);  // windows that know their size set it themselves
  fmMain->AddChildWindow(this);
}

void TChildWindow::closeEvent(QCloseEvent* event) {
  QMdiSubWindow::closeEvent(event);
  if (!event->isAccepted()) return;
  if (fmMain) fmMain->RemoveFromWindowList(this);
  Unregister();
}
