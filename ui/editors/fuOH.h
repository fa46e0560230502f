// The optional header editor, with its sixteen data directories edited
// one at a time in a copy that reaches the image only through Apply.
#pragma once

#include <array>

#include "ui/bases/ChildWindow.h"
#include "ui/bases/EditorWindow.h"
#include "model/format/PEFormat.h"

class QComboBox;
class QFormLayout;
class QLayout;
class QLineEdit;
class QListWidget;

class TfmOH : public TEditorWindow<TChildWindow> {
  Q_OBJECT

 public:
  TfmOH(TProjectDocument& document, TDialogs& dialogs);

  THexEdit* sizeEdit;
  THexEdit* offsetEdit;
  THexEdit* magicEdit;
  QLineEdit* linkerVersionEdit;
  THexEdit* sizeOfCodeEdit;
  THexEdit* sizeOfInitializedDataEdit;
  THexEdit* sizeOfUninitializedDataEdit;
  THexEdit* entryPointEdit;
  THexEdit* baseOfCodeEdit;
  THexEdit* baseOfDataEdit;
  THexEdit* imageBaseEdit;
  THexEdit* sectionAlignmentEdit;
  THexEdit* fileAlignmentEdit;
  QLineEdit* osVersionEdit;
  QLineEdit* imageVersionEdit;
  // Its selected row chooses which directories_ entry the address and size fields edit.
  QListWidget* directoryList;
  QLineEdit* subsystemVersionEdit;
  THexEdit* reservedEdit;
  THexEdit* sizeOfImageEdit;
  THexEdit* sizeOfHeadersEdit;
  THexEdit* checkSumEdit;
  QComboBox* subsystemBox;
  THexEdit* dllCharacteristicsEdit;
  THexEdit* stackReserveEdit;
  THexEdit* stackCommitEdit;
  THexEdit* heapReserveEdit;
  THexEdit* heapCommitEdit;
  THexEdit* loaderFlagsEdit;
  // Set to IMAGE_NUMBEROF_DIRECTORY_ENTRIES when built; Store writes that constant, not this
  // field.
  THexEdit* rvaCountEdit;
  // Each change is written at once into directories_ at the selected row.
  THexEdit* directoryAddressEdit;
  THexEdit* directorySizeEdit;

 private:
  QLayout* BuildLeftColumn();
  QFormLayout* BuildRightColumn();
  QListWidget* BuildDirectoryList();
  void Load() override;
  void Store() override;
  void StoreFields(tessel::IMAGE_OPTIONAL_HEADER& o) const;
  void DirectorySelected();
  int SelectedDirectory() const;

  // All zero until Load copies the image's array into it; StoreFields copies it back whole.
  std::array<tessel::IMAGE_DATA_DIRECTORY, tessel::IMAGE_NUMBEROF_DIRECTORY_ENTRIES> directories_{};
};
