#pragma once

#include "ChildWindow.h"

class TfmCOFF : public TChildWindow {
  Q_OBJECT

 public:
  TfmCOFF();

 protected:
  void Unregister() override;
};
