/*
 * Finds an item's open child window by scanning the frame's windows in creation order.
 */
#include "WindowRegistry.h"

#include "ui/bases/ChildWindow.h"

using NavigationTag::Target;

TChildWindow* TWindowRegistry::Find(Target item) const {
  // The earliest-made window showing the item wins.
  for (auto* window : All<TChildWindow>())
    if (window->Item() == item) return window;
  return nullptr;
}
