// The COFF structure view: the object file as a tree of names and values.
#pragma once

#include <array>

#include "ui/bases/ChildWindow.h"

class TProjectDocument;
class TCOFFTreeList;

class TfmCOFF : public TChildWindow {
  Q_OBJECT

 public:
  explicit TfmCOFF(const TProjectDocument& document);

  TCOFFTreeList* structureTree;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ScheduleFit();
  void FitColumns();
  void NoteResize(int column);

  bool fitPending_ = false;
  bool fitting_ = false;
  bool headerPressed_ = false;  // a mouse button is down on the column header
  bool userResizeNoted_ = false;
  std::array<bool, 2> userSized_{};  // columns the user gave a width: never fitted again
};
