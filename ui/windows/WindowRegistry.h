// The open child windows, found in the frame's own list by the item of the
// navigation panel each shows, so that an item's window is reused instead
// of opened a second time.
#pragma once

#include <QList>
#include <QMdiArea>

#include "NavigationTag.h"

class TChildWindow;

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

 private:
  const QMdiArea* area_;
};
