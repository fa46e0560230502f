// The byte grid of the section builder. TSectionByteModel computes every
// cell from the section's bytes when asked, with no object per cell and no
// copy of the section; TByteGrid paints only the rows in sight, so a
// section of hundreds of MiB opens as fast as a small one. A screen reader
// reads the grid as a table whose byte cells say their offset and value
// («00000040: 4D»).
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <span>

#include "model/bytes/SectionBytes.h"
#include "model/disassembly/Disassembly.h"
#include "ui/controls/RowView.h"

class QPainter;
class TDialogs;
class TProjectDocument;

// Columns: 0 address, 1 to 16 the bytes, 17 their characters. Row r holds
// the bytes from offset r * 16 on (the header row is the header). A byte's
// Qt::AccessibleDescriptionRole tells what concerns it: the object's
// relocation that patches it, the part of the import table it lies in.
class TSectionByteModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kAddressColumn = 0, kCharColumn = 17, kColumns = 18;

  // dialogs: where a byte that could not be typed is told.
  TSectionByteModel(TProjectDocument& document, TDialogs& dialogs, int sectionIndex, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  std::uint32_t Size() const;
  // The offset of a cell's byte; negative before the first byte.
  static std::int64_t OffsetOf(int column, int row) { return std::int64_t{row} * 16 + (column - 1); }
  // Byte cells inside the data can be selected; "??" cells and the address
  // and character columns cannot.
  bool IsSelectable(int column, int row) const;

  // One typed hexadecimal digit into a byte cell: two digits set a byte,
  // a third starts it again. The document writes the byte. Returns whether
  // the byte has both its digits typed now.
  bool TypeDigit(int column, int row, QChar digit);
  // The cell is left other than by typing on: a one-digit cell gets its
  // leading zero, and the document's run of typing ends.
  void LeaveCell(int column, int row);
  // Redraws count bytes from start on.
  void RefreshBytes(std::int64_t start, std::int64_t count);

 private:
  const tessel::TSectionBytes& Bytes() const;
  // What patches the byte at offset, as the disassembly beside the grid tells it.
  QString ByteNote(std::int64_t offset) const;

  TProjectDocument& document_;
  TDialogs& dialogs_;
  int sectionIndex_;
  int pendingColumn_ = -1, pendingRow_ = -1;  // the cell typed into, while it shows fewer than two digits
  QString pendingText_;
  // The names of the section's bytes, made when a reader first asks and
  // dropped on any change of the image: the import table may lie in
  // another section, and the object's sections are found by their bytes.
  mutable std::shared_ptr<const tessel::TOperandNames> notes_;
};

class TByteGrid : public TRowView {
  Q_OBJECT

 public:
  explicit TByteGrid(TSectionByteModel* model, QWidget* parent = nullptr);

  // The offset of the current byte; none while no byte can be current.
  std::optional<std::uint32_t> CurrentOffset() const;
  // Leaves the current cell, then moves there if the selection rule
  // allows it; returns whether it moved.
  bool SelectCell(int column, int row) { return MoveTo({row, column}, false); }
  // The selected bytes [first, end): from the anchor to the current byte,
  // both included; none while no byte is current.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> SelectedBytes() const;
  // Selects the bytes [first, end), the cursor on the last; none when
  // they are not all in the section.
  void SelectBytes(std::uint32_t first, std::uint32_t end);
  // Ctrl+A: every byte of the section.
  void SelectAll() { SelectBytes(0, model_->Size()); }
  // The cell at a point of the viewport, or (-1, -1) outside the cells.
  QPoint CellAt(QPoint position) const;
  QRect CellRect(int column, int row) const;
  // Where the character column draws the character of byte index (0 to 15)
  // of a row (-1 for the header row): every character in a slot of its
  // own, so a glyph of no width or an odd one cannot shift the others.
  QRect CharRect(int row, int index) const;
  // Tints the cells and characters of the bytes [first, second), such as
  // the instruction selected beside the grid; none tints nothing.
  void SetTintedBytes(std::optional<std::pair<std::uint64_t, std::uint64_t>> bytes);
  std::optional<std::pair<std::uint64_t, std::uint64_t>> TintedBytes() const { return tinted_; }

  QAccessible::Role CellsRole() const override { return QAccessible::Table; }
  int CellColumns() const override { return TSectionByteModel::kColumns; }
  QString CellName(int row, int column) const override;
  QString CellDescription(int row, int column) const override;
  QString ColumnTitle(int column) const override;

 signals:
  void CellSelected(std::uint32_t offset);

 protected:
  int RowCount() const override { return model_->rowCount(); }
  int RowHeight() const override;
  int RowsTop() const override { return RowHeight(); }  // the header row
  bool SelectsRows() const override { return false; }
  bool Accepts(TPlace place) const override { return model_->IsSelectable(place.column, place.row); }
  bool MoveTo(TPlace place, bool extendSelection) override;
  std::optional<TPlace> KeyTarget(const QKeyEvent& event) const override;
  std::optional<TPlace> PlaceAt(QPoint point) const override;
  QRect CellArea(int row, int column) const override { return CellRect(column, row); }
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Moves the cursor, the current cell already left; the offset is told.
  bool MoveCursor(TPlace place, bool extendSelection);
  int ColumnLeft(int column) const;
  int ColumnWidth(int column) const;
  void Type(QChar key);
  void PaintCell(QPainter& painter, int column, int row);
  bool IsTinted(std::int64_t offset) const;
  // Whether a byte is in a selection of more than one byte.
  bool IsInSelection(std::int64_t offset) const;

  TSectionByteModel* model_;
  int addressWidth_ = 0, charWidth_ = 0, charPitch_ = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> tinted_;
};
