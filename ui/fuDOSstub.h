#pragma once

#include "ChildWindow.h"

class TfmDOSstub : public TChildWindow {
  Q_OBJECT

 public:
  TfmDOSstub();

 protected:
  void Unregister() override;
};
