#pragma once

#include "ChildWindow.h"

class TfmFH : public TChildWindow {
  Q_OBJECT

 public:
  TfmFH();

 protected:
  void Unregister() override;
};
