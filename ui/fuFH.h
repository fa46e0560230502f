// The file header editor. Its NumberOfSections resizes the section table,
// rebuilds the panel's section items and closes windows of lost sections.
#pragma once

#include "ChildWindow.h"

class QComboBox;
class TCheckPopupEdit;
class TEditorForm;
class THexEdit;

class TfmFH : public TChildWindow {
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
  TEditorForm* form;

 protected:
  void Unregister() override;

 private:
  void LoadCharacteristics(std::uint16_t characteristics);
  void CharacteristicsItemClicked(int item);
  std::uint32_t CharacteristicsText() const;
  void Apply();
  void CloseWindowsOfLostSections(int count);
};
