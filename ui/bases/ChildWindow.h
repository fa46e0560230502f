// A child window of the main window: it shows one item of the navigation
// panel, lives in the frame's client area and frees itself when closed.
// The main window adds it to the frame, lists it in the Window menu by the
// caption it was made with, and finds it again by its item.
#pragma once

#include <QMdiSubWindow>

#include "WindowItem.h"

class TChildWindow : public QMdiSubWindow {
  Q_OBJECT

 public:
  TChildWindow(const QString& caption, WindowItem::Target item);

  WindowItem::Target Item() const { return item_; }
  // The caption as the window was made: the window list keeps it though the
  // title changes later.
  const QString& CreationCaption() const { return creationCaption_; }

 protected:
  // Puts client in the window at a fixed size (at least clientSize), with
  // the system menu and the minimize button only.
  void SetFixedClient(QWidget* client, QSize clientSize);
  // Sizes the window around its client. The frame's border and title bar
  // count in that size, so it runs once, when the window joins a frame. A
  // fixed client higher than the workspace scrolls in a window as high as it.
  virtual void FitToFrame();
  // The room the frame's workspace shows: its viewport's size, unbounded
  // outside a frame. A window fits itself in it as it joins the frame.
  QSize WorkspaceRoom() const;
  // The workspace changed its size (the main window's did): a window whose
  // layout follows the room lays itself out again. Afterwards every window
  // is brought inside the room as far as its least size allows.
  virtual void FollowWorkspace() {}
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FollowNewRoom();
  // Shrinks the window to the room and moves it into it, no more than it sticks out.
  void KeepInWorkspace();

  WindowItem::Target item_;
  QString creationCaption_;
  bool fixedClient_ = false;
  bool inFrame_ = false;
  bool followPending_ = false;
};
