// The signature editor: the PE signature, chosen by name, and its offset.
#pragma once

#include "ChildWindow.h"

class QComboBox;
class THexEdit;
class TEditorForm;

class TfmSign : public TChildWindow {
  Q_OBJECT

 public:
  TfmSign();

  THexEdit* edPESignSize;
  THexEdit* edPESignPos;
  QComboBox* cbPESign;
  TEditorForm* form;

 protected:
  void Unregister() override;

 private:
  void Apply();
};
