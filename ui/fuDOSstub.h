// The DOS stub editor: the stub's file offset and its e_lfanew.
#pragma once

#include "ChildWindow.h"

class THexEdit;
class TEditorForm;

class TfmDOSstub : public TChildWindow {
  Q_OBJECT

 public:
  TfmDOSstub();

  THexEdit* edDOSSize;
  THexEdit* edDOSPos;
  THexEdit* edDOSelfa_new;
  TEditorForm* form;

 protected:
  void Unregister() override;

 private:
  void Apply();
};
