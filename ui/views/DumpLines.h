// The lines of a section dump as cells of bytes: a cursor on one byte,
// drawn on both its hexadecimal cell and its character, that the arrows
// move from byte to byte and across the ends of lines; Home and End to the
// line's first and last byte, with Ctrl to the section's; the page keys
// by pages of lines. Shift with a key, a drag or Shift+click selects the
// bytes from the anchor to the cursor, Ctrl+A all of them; the selection
// is tinted. A click beside the bytes chooses the nearest one of its line.
// A screen reader still reads the lines, a line selected when any of its
// bytes is.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "ui/controls/LinesView.h"

namespace tessel {
class TSectionDump;
}

class TDumpLinesView : public TLinesView {
  Q_OBJECT

 public:
  using TPlace = TRowView::TPlace;  // a byte: its line and its place in the line, not a character

  TDumpLinesView(const tessel::TSectionDump& dump, int lineHeight, QWidget* parent = nullptr);

  // The section offset of the byte under the cursor; none before one is chosen.
  std::optional<std::uint64_t> CursorByte() const;
  // The selected bytes [first, end), from the anchor to the cursor, both included.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> SelectedBytes() const;
  // Moves the cursor to a byte and brings it into view, stretching the
  // selection or not; false for a byte the dump does not show.
  bool MoveToByte(std::uint64_t offset, bool extendSelection = false);
  // Ctrl+A: every byte of the section, the cursor on the last.
  void SelectAll();

  // The lines as a list: a line's only cell stands for its bytes.
  bool IsCellSelected(int row, int column) const override;
  std::optional<TCell> CurrentCell() const override;
  bool ChooseCell(int row, int column) override;

 signals:
  // A key, a click or a call chose a byte, also the one the cursor was on:
  // the cursor or the selection may have moved.
  void SelectionMoved();

 protected:
  bool SelectsRows() const override { return false; }
  bool Accepts(TPlace place) const override;
  std::optional<TPlace> KeyTarget(const QKeyEvent& event) const override;
  std::optional<TPlace> PlaceAt(QPoint point) const override;
  bool MoveTo(TPlace place, bool extendSelection) override;
  QList<int> SelectedColumns(int line) const override;
  QList<int> CurrentColumns(int line) const override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static std::uint64_t OffsetOf(TPlace place);
  // The place of a byte; past the last byte, the last.
  TPlace PlaceOf(std::uint64_t offset) const;
  QList<int> ColumnsOf(int line, std::uint64_t first, std::uint64_t end) const;

  const tessel::TSectionDump& dump_;
};
