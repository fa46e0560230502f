#include <QApplication>

#include "model/Workspace.h"
#include "ui/fuMain.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(tessel::ApplicationTitle));
  TfmMain fmMain;
  fmMain.show();
  return app.exec();
}
