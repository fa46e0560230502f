// The dump of one object-file section: its place in the file, and its
// bytes 16 a line, with the bytes that its relocations patch tinted and
// named in a tooltip; beside them (below them in a narrow workspace), its
// instructions with the relocations' symbols in place of the fields they patch. The selected instruction's
// bytes are tinted too, and a click on any byte selects the instruction
// that holds it. Its section index is its tag.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "ui/bases/ChildWindow.h"
#include "model/coff/SectionDump.h"
#include "ui/bases/SearchableWindow.h"

class QCheckBox;
class QLabel;
class QAbstractListModel;
class QBoxLayout;
class TDisassemblyPane;
class TLinesView;
class TProjectDocument;

class TfmDump : public TChildWindow, public TSearchableWindow {
  Q_OBJECT

 public:
  TfmDump(const TProjectDocument& document, const QString& caption, int sectionIndex);
  int Tag() const { return Item().index; }

  // The dump's cursor is a line: the byte last shown on it, else its first.
  std::uint64_t CursorOffset() const override;
  void ShowByte(std::uint64_t offset) override;

  QLabel* startLabel;
  QLabel* endLabel;
  QLabel* sizeLabel;
  QLabel* noRawDataLabel;  // shown only for a section without bytes in the file
  QLabel* columnHeader;
  TLinesView* dumpLines;
  QAbstractListModel* lines = nullptr;  // made when the window is first shown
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

  QBoxLayout* row_;  // the lines, then the pane: side by side or one above the other
  tessel::TSectionDump dump_;
  std::uint64_t shownByte_ = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> chosen_;  // the bytes tinted in the lines
};
