// The signature editor: the PE signature, chosen by name, and its offset.
#pragma once

#include "ui/bases/ChildWindow.h"
#include "ui/bases/EditorWindow.h"

class QComboBox;

class TfmSign : public TEditorWindow<TChildWindow> {
  Q_OBJECT

 public:
  TfmSign(TProjectDocument& document, TDialogs& dialogs);

  THexEdit* sizeEdit;
  THexEdit* offsetEdit;
  QComboBox* signatureBox;

 private:
  void Load() override;
  void Store() override;
};
