// A child window of the main window: it lives in the frame's client area,
// frees itself when closed, and is listed in the window list under the
// caption it had when it was created.
#pragma once

#include <QMdiSubWindow>

class TChildWindow : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit TChildWindow(const QString& caption);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Clears the window's entry in the open-window registry.
  virtual void Unregister() {}
};
