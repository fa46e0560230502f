// The file header editor. Its NumberOfSections resizes the section table;
// the document tells the other windows.
#pragma once

#include "ui/bases/ChildWindow.h"
#include "ui/bases/EditorWindow.h"

class QComboBox;

class TfmFH : public TEditorWindow<TChildWindow> {
  Q_OBJECT

 public:
  TfmFH(TProjectDocument& document, TDialogs& dialogs);

  THexEdit* sizeEdit;
  THexEdit* offsetEdit;
  QComboBox* machineBox;
  THexEdit* sectionCountEdit;
  THexEdit* timeDateStampEdit;
  THexEdit* symbolTablePointerEdit;
  THexEdit* symbolCountEdit;
  THexEdit* optionalHeaderSizeEdit;
  TCheckPopupEdit* characteristicsEdit;

 private:
  void Load() override;
  void Store() override;
  void CharacteristicsItemClicked(int item);
};
