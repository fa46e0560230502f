// The file header editor. Its NumberOfSections resizes the section table;
// what that changes in other windows is the main window's to do.
#pragma once

#include "ui/bases/ChildWindow.h"
#include "ui/bases/EditorWindow.h"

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

 signals:
  // Apply gave the image count sections.
  void SectionCountApplied(int count);

 private:
  void Load() override;
  void Store() override;
  // The Characteristics text read as a hexadecimal number.
  std::uint32_t CharacteristicsValue() const;
  void CharacteristicsItemClicked(int item);
};
