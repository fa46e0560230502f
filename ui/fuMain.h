// The main window: the frame of the workbench.
#pragma once

#include <QMainWindow>

class QMdiArea;

class TfmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfmMain(QWidget* parent = nullptr);

 private:
  QMdiArea* mdiArea;
};
