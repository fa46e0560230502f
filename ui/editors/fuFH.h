// The file header editor. Its NumberOfSections resizes the section table;
// the document tells the other windows.
#pragma once

#include "ui/bases/ChildWindow.h"
#include "ui/bases/EditorWindow.h"

class QComboBox;

class TfmFH : public TEditorWindow<TChildWindow> {
  Q_OBJECT

 public:
  explicit TfmFH(TProjectDocument& document);

  THexEdit* edFHSize;
  THexEdit* edFHPos;
  QComboBox* cbFHMach;
  THexEdit* edFHNumSec;
  THexEdit* edFHDateStamp;
  THexEdit* edFHPSymTab;
  THexEdit* edFHNumSym;
  THexEdit* edFHSizeOH;
  TCheckPopupEdit* edChar;

 private:
  void Load() override;
  void Store() override;
  void CharacteristicsItemClicked(int item);
};
