// The COFF structure view: the object file as a tree of names and values.
#pragma once

#include "ChildWindow.h"

class QTreeView;
class TCOFFTreeModel;

class TfmCOFF : public TChildWindow {
  Q_OBJECT

 public:
  TfmCOFF();

  QTreeView* COFFTree;
  TCOFFTreeModel* model;

 protected:
  void Unregister() override;

 private:
  void FitColumns();
};
