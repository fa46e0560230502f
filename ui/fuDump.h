#pragma once

#include "ChildWindow.h"

// The dump of one object-file section; its section index is its tag.
class TfmDump : public TChildWindow {
  Q_OBJECT

 public:
  TfmDump(const QString& caption, int sectionIndex);
  ~TfmDump() override;
  int Tag() const { return tag_; }

 private:
  int tag_;
};
