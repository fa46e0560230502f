// The disassembly beside a section's bytes: a thin view over the core's
// TDisassembly that decodes only the lines in sight, the same lines as
// tessel-cli disasm prints: labels, instructions, zero runs as "...",
// relocations that no operand shows, and first what the section lacks. Its
// scroll bar maps byte offsets, as a hex editor's does, so a section of any
// size scrolls alike. A click on an instruction chooses its offset; a click
// on the instruction text of a branch or call whose target lies in the
// section chooses the target. The window that holds it makes the
// disassembly anew (Refresh) whenever the section's bytes or the headers
// may have changed. A screen reader reads it as a list of its lines in
// sight, an instruction's named by its address and text and described by
// what patches its bytes.
#pragma once

#include <QAbstractScrollArea>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "AccessibleCells.h"
#include "model/disassembly/Disassembly.h"

class QCheckBox;

class TDisassemblyPane : public QAbstractScrollArea, public TAccessibleCells {
  Q_OBJECT

 public:
  // Its width beside the bytes when the workspace has room for it.
  static constexpr int kWidth = 600;
  // The least width beside the bytes: the address, the bytes and the start
  // of the instruction text in sight.
  int LeastWidthBeside() const;
  // The least height below the bytes: a few lines.
  int LeastHeightBelow() const;

  using TMaker = std::function<tessel::TDisassembly()>;
  explicit TDisassemblyPane(TMaker maker, QWidget* parent = nullptr);

  // Makes the disassembly again, keeping the place in view and the selection.
  void Refresh();
  // Selects the instruction that covers offset and brings it into view.
  void Select(std::uint64_t offset);
  std::optional<std::uint64_t> Selected() const { return selected_; }
  // The bytes of the selected instruction, [first, second); none without a selection.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> SelectedBytes() const;
  // The instructions in sight, from the top: each with a line in sight.
  std::vector<tessel::TInstruction> Visible() const;
  // The lines in sight as they read, from the top.
  QStringList VisibleText() const;
  // The instruction whose line, or label or relocation line, lies at a
  // point of the viewport, as an index into Visible(); -1 for none.
  int LineAt(QPoint point) const;
  // Where a line's instruction text begins, in pixels from the left.
  int TextX() const;
  // "Дизассемблер": a check box that shows and hides the pane, ticked as
  // the pane is shown; the caller refits its window when it is toggled.
  QCheckBox* MakeSwitch(QWidget* parent);

  QAccessible::Role CellsRole() const override { return QAccessible::List; }
  int CellRows() const override { return static_cast<int>(Lines(Visible()).size()); }
  std::pair<int, int> CellRowsInSight() const override { return {0, CellRows()}; }
  QString CellName(int row, int column) const override;
  QString CellDescription(int row, int column) const override;
  QRect CellBounds(int row, int column) const override;
  bool IsCellSelected(int row, int column) const override;
  std::optional<TCell> CurrentCell() const override;
  bool ChooseCell(int row, int column) override;

 signals:
  void OffsetChosen(std::uint64_t offset);
  // The selected instruction, or its bytes, changed.
  void SelectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Make();
  // The disassembly, made first if it is not yet.
  const tessel::TDisassembly& Listing() const;
  std::uint64_t Top() const;
  int VisibleLines() const;
  int LineHeight() const;
  // The top moved by lines instructions, down for positive.
  std::uint64_t Stepped(std::uint64_t top, int lines) const;
  void ScrollTo(std::uint64_t offset);
  void ScrollBarAction(int action);
  QString LineText(const tessel::TInstruction& instruction) const;
  QString AddressText(const tessel::TInstruction& instruction) const;
  // A line of the pane: the notice, a label, an instruction or a relocation of one.
  enum class TLineKind { Notice, Label, Code, Relocation };
  struct TLine {
    int instruction;  // its index in Visible(); -1 for the notice
    QString text;
    TLineKind kind;
  };
  std::vector<TLine> Lines(const std::vector<tessel::TInstruction>& visible) const;
  QColor LineColor(TLineKind kind, const tessel::TInstruction* instruction) const;
  // The instruction of a line in sight, also of its label or relocation
  // line; none for the notice or past the lines.
  std::optional<tessel::TInstruction> InstructionOfLine(int row) const;
  bool IsCodeLine(int row) const;

  TMaker maker_;
  std::unique_ptr<tessel::TDisassembly> disassembly_;
  std::optional<std::uint64_t> selected_;
};
