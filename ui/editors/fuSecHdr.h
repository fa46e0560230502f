// The section header editor of one image section: name, sizes, addresses,
// characteristics, and the file offset of the whole section table. Its
// Apply is the one place where a section's raw size changes; what Apply
// changes in other windows it announces, for the main window to do.
#pragma once

#include "ui/bases/EditorWindow.h"
#include "ui/bases/SectionWindow.h"

class QLineEdit;

class TfmSecHdr : public TEditorWindow<TSectionWindow> {
  Q_OBJECT

 public:
  explicit TfmSecHdr(int sectionIndex);

  // The section table's size, after the number of sections changed.
  void ShowSectionTableSize();
  // The section table's offset, as another section header editor applied it.
  void ShowSectionTableOffset(std::uint32_t offset);

  THexEdit* edSHSize;
  THexEdit* edSHFileOfs;
  QLineEdit* edSHName;
  THexEdit* edSHVirtualSize;
  THexEdit* edSHVirtualAdress;
  THexEdit* edSHSizeOfRawData;
  THexEdit* edSHPointToRawData;
  THexEdit* edSHPtoReloc;
  THexEdit* edSHPtoLinenum;
  THexEdit* edSHNumOfReloc;
  THexEdit* edSHNumofLinenum;
  TCheckPopupEdit* edSHChar;

 signals:
  // Apply, on its way: the section table's offset it will store.
  void SectionTableOffsetApplied(std::uint32_t offset);
  // Apply is about to give the section new bytes.
  void SectionDataResizing(int section);
  // Apply named the section, as typed.
  void SectionRenamed(int section, const QString& name);

 private:
  void Load() override;
  void Store() override;
  void CharacteristicsItemClicked();
};

// The Characteristics text read as "$" + text is: a hexadecimal number of
// at most 8 significant digits, or "'$text' is not a valid integer value".
std::uint32_t HexTextToInteger(const QString& text);
