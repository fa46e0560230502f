// The dump of one object-file section: its place in the file, and its
// bytes 16 a line. Its section index is its tag.
#pragma once

#include <memory>

#include "ChildWindow.h"
#include "model/SectionDump.h"

class QLabel;
class QAbstractListModel;
class TLinesView;

class TfmDump : public TChildWindow {
  Q_OBJECT

 public:
  TfmDump(const QString& caption, int sectionIndex);
  ~TfmDump() override;
  int Tag() const { return tag_; }

  QLabel* lFileOffsB;
  QLabel* lFileOffE;
  QLabel* lFileOffSize;
  QLabel* Label7;
  TLinesView* lbDump;
  QAbstractListModel* lines = nullptr;  // made when the window is first shown

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int tag_;
  tessel::TSectionDump dump_;
};
