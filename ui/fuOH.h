/*
 * A titled child window tracked by fmOH, with an Unregister override.
 */
#pragma once

#include "ChildWindow.h"

class TfmOH : public TChildWindow {
  Q_OBJECT

 public:
  TfmOH();

 protected:
  void Unregister() override;
};
