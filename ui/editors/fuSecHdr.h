// The section header editor of one image section: name, sizes, addresses,
// characteristics, and the file offset of the whole section table. Its
// Apply is the one place where a section's raw size changes; the document
// tells the other windows.
#pragma once

#include "ui/bases/EditorWindow.h"
#include "ui/bases/SectionWindow.h"

class QLineEdit;

class TfmSecHdr : public TEditorWindow<TSectionWindow> {
  Q_OBJECT

 public:
  TfmSecHdr(TProjectDocument& document, TDialogs& dialogs, int sectionIndex);

  THexEdit* sizeEdit;
  THexEdit* offsetEdit;
  QLineEdit* nameEdit;
  THexEdit* virtualSizeEdit;
  THexEdit* virtualAddressEdit;
  THexEdit* sizeOfRawDataEdit;
  THexEdit* pointerToRawDataEdit;
  THexEdit* pointerToRelocationsEdit;
  THexEdit* pointerToLinenumbersEdit;
  THexEdit* relocationCountEdit;
  THexEdit* linenumberCountEdit;
  TCheckPopupEdit* characteristicsEdit;

 private:
  bool Shows() const override;
  void Load() override;
  void Store() override;
  void CharacteristicsItemClicked();
};
