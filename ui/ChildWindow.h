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
  // Puts client in the window at a fixed size (at least clientSize), with
  // the system menu and the minimize button only.
  void SetFixedClient(QWidget* client, QSize clientSize);
  void closeEvent(QCloseEvent* event) override;
  // Clears the window's entry in the open-window registry.
  virtual void Unregister() {}
};
