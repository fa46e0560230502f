/*
 * Main window: application title, an MDI area as central widget, 800 by 588 pixels.
 */
#include "fuMain.h"

#include <QMdiArea>

#include "model/Workspace.h"

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent), mdiArea(new QMdiArea(this)) {
  setWindowTitle(QString::fromUtf8(tessel::ApplicationTitle));
  setCentralWidget(mdiArea);
  resize(800, 588);
}
