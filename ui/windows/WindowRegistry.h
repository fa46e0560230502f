// The open child windows, found in the frame's own list by the item of the
// navigation panel each shows, so that an item's window is reused instead
// of opened a second time.
#pragma once

#include <QList>
#include <QMdiArea>

#include "NavigationTag.h"

class TChildWindow;
class TfmCOFF;
class TfmDOSstub;
class TfmDump;
class TfmFH;
class TfmOH;
class TfmSecBuilder;
class TfmSecHdr;
class TfmSign;

class TWindowRegistry {
 public:
  explicit TWindowRegistry(const QMdiArea* area) : area_(area) {}

  // The open window of an item; none while it has none.
  TChildWindow* Find(NavigationTag::Target item) const;

  // The open windows of one kind, in the order they were made.
  template <class Window>
  QList<Window*> All() const {
    QList<Window*> windows;
    for (QMdiSubWindow* open : area_->subWindowList(QMdiArea::CreationOrder))
      if (auto* window = qobject_cast<Window*>(open)) windows << window;
    return windows;
  }

  // The open window of each kind of item; none while it is closed.
  TfmCOFF* fmCOFF() const;
  TfmDOSstub* fmDOSstub() const;
  TfmSign* fmSign() const;
  TfmFH* fmFH() const;
  TfmOH* fmOH() const;
  TfmDump* DumpWindow(int section) const;
  TfmSecHdr* SecHdrWindow(int section) const;
  TfmSecBuilder* SecBuilderWindow(int section) const;

 private:
  const QMdiArea* area_;
};
