// Tessel: start the application, show the main window, run until it closes.
#include <QApplication>

#include "ui/shell/fuMain.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  SetUpApplication();
  TfmMain window(QApplication::arguments().mid(1));
  window.show();
  return QApplication::exec();
}
