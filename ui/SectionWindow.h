// A child window of one image section: captioned "<prefix><n>-й секции
// «<name>»" and registered under its section index while open.
#pragma once

#include "ChildWindow.h"

class TIndexSet;

QString SectionCaption(const QString& prefix, int sectionIndex, const QString& name);

class TSectionWindow : public TChildWindow {
  Q_OBJECT

 public:
  int SectionIndex() const { return SectionIndex_; }

 protected:
  TSectionWindow(const QString& captionPrefix, int sectionIndex, TIndexSet& registry);
  void Unregister() override;

 private:
  int SectionIndex_;
  TIndexSet& registry_;
};
