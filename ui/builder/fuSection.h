// The section builder: the byte grid of one image section, with its
// disassembly beside it, above four pages of operations (copy from an
// object-file section, fill, import descriptor, 32-bit word and
// zero-terminated string).
#pragma once

#include <cstdint>
#include <span>

#include "ui/bases/SearchableWindow.h"
#include "ui/bases/SectionWindow.h"

class TProjectDocument;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TByteGrid;
class TDisassemblyPane;
class THexEdit;
class TSectionByteModel;

class TfmSecBuilder : public TSectionWindow, public TSearchableWindow {
  Q_OBJECT

 public:
  TfmSecBuilder(TProjectDocument& document, int sectionIndex);

  TSectionByteModel* model;
  TByteGrid* Grid;
  // Where the selected byte lies: offset, RVA, VA and file offset.
  QLabel* lAddresses;
  // The section's instructions at their VAs, beside the grid; shown at first for code.
  TDisassemblyPane* pnDisasm;
  QCheckBox* chkDisasm;
  QTabWidget* PC;
  // Copy from an object-file section.
  QComboBox* cbCOFF;
  QCheckBox* cbAll;
  THexEdit* edCoffofs;
  THexEdit* edDestoffs;
  THexEdit* edCOFFsize;
  QPushButton* Button2;
  // Fill.
  THexEdit* edTemplate;
  QCheckBox* chkTempAll;
  THexEdit* edTempoffs;
  THexEdit* edTempCount;
  QPushButton* Button3;
  // Import descriptor.
  THexEdit* edOriginalFirstThunk;
  THexEdit* edTimeDateStamp;
  THexEdit* edForwarderChain;
  THexEdit* edName;
  THexEdit* edFirstThunk;
  THexEdit* edIIDoffs;
  QPushButton* bnInsert;
  // Word and string.
  THexEdit* edDWORD;
  THexEdit* edDWoffs;
  QPushButton* bnDWORD;
  QLineEdit* edASCIIZ;
  THexEdit* edASCIIZoffs;
  QPushButton* bnACIIZ;

  // The drawn height: the size the window opens at.
  QSize sizeHint() const override;

  std::uint64_t CursorOffset() const override;
  void ShowByte(std::uint64_t offset) override;

 protected:
  void FitToFrame() override;

 private:
  QWidget* BuildCopyPage();
  QWidget* BuildFillPage();
  QWidget* BuildDescriptorPage();
  QWidget* BuildWordAndStringPage();
  void CellSelected(std::uint32_t offset);
  // From the headers of the moment: the editors may have changed them.
  void ShowAddresses();
  void CopySourceChosen();
  void FillAllClicked();
  void Copy();
  void Fill();
  void InsertDescriptor();
  void InsertWord();
  void InsertString();

  TProjectDocument& document_;
};
