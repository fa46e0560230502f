// The signature editor: the PE signature, chosen by name, and its offset.
#pragma once

#include "ui/bases/ChildWindow.h"
#include "ui/bases/EditorWindow.h"

class QComboBox;

class TfmSign : public TEditorWindow<TChildWindow> {
  Q_OBJECT

 public:
  explicit TfmSign(TProjectDocument& document);

  THexEdit* sizeEdit;
  THexEdit* offsetEdit;
  QComboBox* signatureBox;

 private:
  void Load() override;
  void Store() override;
};
