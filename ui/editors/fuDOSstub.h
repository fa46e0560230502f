// The DOS stub editor: the stub's file offset and its e_lfanew.
#pragma once

#include "ui/bases/ChildWindow.h"
#include "ui/bases/EditorWindow.h"

class TfmDOSstub : public TEditorWindow<TChildWindow> {
  Q_OBJECT

 public:
  TfmDOSstub(TProjectDocument& document, TDialogs& dialogs);

  THexEdit* sizeEdit;
  THexEdit* offsetEdit;
  THexEdit* lfanewEdit;

 private:
  void Load() override;
  void Store() override;
};
