#pragma once

#include "ChildWindow.h"

class TfmSign : public TChildWindow {
  Q_OBJECT

 public:
  TfmSign();

 protected:
  void Unregister() override;
};
