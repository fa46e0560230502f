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
  explicit TfmOH(TProjectDocument& document);

  THexEdit* edOHSize;
  THexEdit* edOHPos;
  THexEdit* edOHMagic;
  QLineEdit* edOHLinkVer;
  THexEdit* edOHSizeCode;
  THexEdit* edOHSIData;
  THexEdit* edOHSUData;
  THexEdit* edOHAdrEPnt;
  THexEdit* edOHBaseCode;
  THexEdit* edOHBaseData;
  THexEdit* edOHImageBase;
  THexEdit* edOHSecAlg;
  THexEdit* edOHFileAlg;
  QLineEdit* edOHOSVer;
  QLineEdit* edOHIMVer;
  QListWidget* lbDataDir;
  QLineEdit* edOHSSVer;
  THexEdit* edReserved;
  THexEdit* edOHSizeImage;
  THexEdit* edOHSizeHdr;
  THexEdit* edOHCheckSum;
  QComboBox* cbOHSubsys;
  THexEdit* edDllChar;
  THexEdit* edOHStackRes;
  THexEdit* edOHStackCom;
  THexEdit* edOHHeapRes;
  THexEdit* edOHHeapCom;
  THexEdit* edOHLoaderFlags;
  THexEdit* edOHNumRVA;
  THexEdit* edOHDDVa;
  THexEdit* edOHDDSize;

 private:
  QLayout* BuildLeftColumn();
  QFormLayout* BuildRightColumn();
  QListWidget* BuildDirectoryList();
  void Load() override;
  void Store() override;
  void StoreFields(tessel::IMAGE_OPTIONAL_HEADER& o) const;
  void DirectorySelected();
  int SelectedDirectory() const;

  std::array<tessel::IMAGE_DATA_DIRECTORY, tessel::IMAGE_NUMBEROF_DIRECTORY_ENTRIES> directories_{};
};
