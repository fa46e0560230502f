/*
 * A sub-window that deletes itself when closed, joins the main window's list as it is made, and on
 * an accepted close leaves both the list and its registry.
 */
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

void TChildWindow::SetFixedClient(QWidget* client, QSize clientSize) {
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
  client->setFixedSize(client->sizeHint().expandedTo(clientSize));
  setWidget(client);
  // Drops the 320 x 200 minimum so the fixed size can follow the client's own hint.
  setMinimumSize(0, 0);
  setFixedSize(sizeHint());
}
