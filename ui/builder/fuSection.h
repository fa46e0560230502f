// The section builder: the byte grid of one image section, with its
// disassembly beside it (below it in a narrow workspace), above four pages
// of operations (copy from an object-file section, fill, import
// descriptor, 32-bit word and zero-terminated string).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/text/ByteCopy.h"
#include "ui/bases/SearchableWindow.h"
#include "ui/bases/SectionWindow.h"

class TDialogs;
class TProjectDocument;
class QAction;
class QBoxLayout;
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
  // dialogs: where the errors of its operations are told.
  TfmSecBuilder(TProjectDocument& document, TDialogs& dialogs, int sectionIndex);

  TSectionByteModel* model;
  TByteGrid* byteGrid;
  // The selected bytes to the clipboard (the grid's context menu; Ctrl+C as hex).
  QAction* copyHexAction;
  QAction* copyCArrayAction;
  QAction* copyTextAction;
  // The clipboard over the bytes from the cursor or the selection's start
  // on: read as hex (Ctrl+V), or its text in Windows-1251.
  QAction* pasteHexAction;
  QAction* pasteTextAction;
  // Where the selected byte lies: offset, RVA, VA and file offset.
  QLabel* addressLabel;
  // While more than one byte is selected: its first and last byte, their
  // RVAs and VAs, and its length; the window's whole width is its room.
  QLabel* selectionLabel;
  // The section's instructions at their VAs, beside the grid; shown at first for code.
  TDisassemblyPane* disassemblyPane;
  QCheckBox* disassemblyCheck;
  QTabWidget* operationPages;
  // Copy from an object-file section.
  QComboBox* sourceSectionBox;
  QCheckBox* wholeSectionCheck;
  THexEdit* sourceOffsetEdit;
  THexEdit* targetOffsetEdit;
  THexEdit* copySizeEdit;
  QPushButton* copyButton;
  // Fill.
  THexEdit* fillPatternEdit;
  QCheckBox* fillWholeCheck;
  THexEdit* fillOffsetEdit;
  THexEdit* fillCountEdit;
  QPushButton* fillButton;
  // Import descriptor.
  THexEdit* originalFirstThunkEdit;
  THexEdit* timeDateStampEdit;
  THexEdit* forwarderChainEdit;
  THexEdit* descriptorNameEdit;
  THexEdit* firstThunkEdit;
  THexEdit* descriptorOffsetEdit;
  QPushButton* insertDescriptorButton;
  // Word and string.
  THexEdit* dwordEdit;
  THexEdit* dwordOffsetEdit;
  QPushButton* insertDwordButton;
  QLineEdit* stringEdit;
  THexEdit* stringOffsetEdit;
  QPushButton* insertStringButton;

  // The drawn height: the size the window opens at.
  QSize sizeHint() const override;

  std::uint64_t CursorOffset() const override;
  void ShowByte(std::uint64_t offset) override;

 protected:
  void FitToFrame() override;
  void FollowWorkspace() override { FitToFrame(); }

 private:
  QWidget* BuildCopyPage();
  QWidget* BuildFillPage();
  QWidget* BuildDescriptorPage();
  QWidget* BuildWordAndStringPage();
  void CellSelected(std::uint32_t offset);
  // The bytes of the grid's selection, read from the section; the one read
  // of a range of this window's bytes.
  std::vector<std::uint8_t> SelectedSectionBytes() const;
  // Text pastes the clipboard's characters, any other format reads hex.
  void PasteClipboard(tessel::TByteCopyFormat format);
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
  TDialogs& dialogs_;
  QBoxLayout* bytesRow_;  // the grid, then the pane: side by side or one above the other
};
