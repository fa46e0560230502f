// The file header editor. Its NumberOfSections resizes the section table,
// rebuilds the panel's section items and closes windows of lost sections.
#pragma once

#include "ChildWindow.h"
#include "EditorWindow.h"

class QComboBox;

class TfmFH : public TEditorWindow<TChildWindow> {
  Q_OBJECT

 public:
  TfmFH();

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
  void ShowCharacteristics(std::uint32_t characteristics);
  // The Characteristics text read as a hexadecimal number.
  std::uint32_t CharacteristicsValue() const;
  void CharacteristicsItemClicked(int item);
  void CloseWindowsOfLostSections(int count);
};
