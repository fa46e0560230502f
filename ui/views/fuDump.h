// The dump of one object-file section: its place in the file, and its
// bytes 16 a line, with the bytes that its relocations patch tinted and
// named in a tooltip; beside them (below them in a narrow workspace), its
// instructions with the relocations' symbols in place of the fields they patch. The selected instruction's
// bytes are tinted too. A cursor on a byte selects the instruction that
// holds it; the bytes selected from it are copied in three forms, and a
// line under the bytes tells where the cursor and the selection lie in the
// section and in the file. Its section index is its tag.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "ui/bases/ChildWindow.h"
#include "model/coff/SectionDump.h"
#include "ui/bases/SearchableWindow.h"
#include "DumpLines.h"  // the lines' own calls, for whoever drives the window

class QAction;
class QCheckBox;
class QLabel;
class QAbstractListModel;
class QBoxLayout;
class TDisassemblyPane;
class TProjectDocument;

class TfmDump : public TChildWindow, public TSearchableWindow {
  Q_OBJECT

 public:
  TfmDump(const TProjectDocument& document, const QString& caption, int sectionIndex);
  int Tag() const { return Item().index; }

  // The byte under the cursor; the first before one is chosen.
  std::uint64_t CursorOffset() const override;
  void ShowByte(std::uint64_t offset) override;

  QLabel* startLabel;
  QLabel* endLabel;
  QLabel* sizeLabel;
  QLabel* noRawDataLabel;  // shown only for a section without bytes in the file
  QLabel* columnHeader;
  TDumpLinesView* dumpLines;
  QAbstractListModel* lines = nullptr;  // made when the window is first shown
  // The offsets of the cursor and of the selection, in the section and in the file.
  QLabel* selectionLabel;
  // The selected bytes to the clipboard (the lines' context menu; Ctrl+C as hex).
  QAction* copyHexAction;
  QAction* copyCArrayAction;
  QAction* copyTextAction;
  // The section's instructions beside the lines, shown at first for code.
  TDisassemblyPane* disassemblyPane;
  QCheckBox* disassemblyCheck;

 protected:
  void showEvent(QShowEvent* event) override;
  // The window's fixed width: the dump's, and the pane's while it is beside the lines.
  void FitToFrame() override;
  void FollowWorkspace() override { FitToFrame(); }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLayout* NumberLabels();

  // Tints the selected instruction's bytes while the pane is shown.
  void ShowChosenBytes();
  // After the cursor or the selection moved.
  void SelectionMoved();
  QString SelectionLine() const;

  QBoxLayout* row_;  // the lines, then the pane: side by side or one above the other
  tessel::TSectionDump dump_;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> chosen_;  // the bytes tinted in the lines
};
