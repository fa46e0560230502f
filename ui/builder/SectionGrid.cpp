#include "SectionGrid.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "ui/controls/ByteSelection.h"
#include "ui/controls/Dialogs.h"
#include "ui/controls/FixedPitchFont.h"
#include "ui/controls/HexQString.h"
#include "model/disassembly/OperandNames.h"
#include "model/text/Cp1251.h"
#include "model/text/HexText.h"
#include "ui/document/ProjectDocument.h"

using namespace tessel;

namespace {

constexpr int kBytesPerRow = 16;
constexpr int kCellSize = 18;  // byte columns are as wide as rows are high
constexpr int kTextInset = 2;  // between a cell's edge and its text

// Only a character typed plainly (Shift aside) edits a byte: a chord with
// Alt, Ctrl or Meta is a command, never a digit.
bool IsPlainCharacter(const QKeyEvent& event) {
  constexpr auto chords = Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier;
  return event.text().size() == 1 && event.text()[0].isPrint() && !(event.modifiers() & chords);
}

QChar CharOf(std::uint8_t byte) {
  const char32_t c = Cp1251ToUnicode(byte);
  return byte < 0x20 || c == 0x98 ? QChar(' ') : QChar(static_cast<char16_t>(c));  // 98h has no character
}

QString ByteText(const TSectionBytes& bytes, std::int64_t offset) {
  const bool inside = offset >= 0 && static_cast<std::uint64_t>(offset) < bytes.Size();
  return inside ? HexQString(bytes.At(static_cast<std::uint64_t>(offset)), 2) : QStringLiteral("??");
}

QString CharText(const TSectionBytes& bytes, int row) {
  const std::uint64_t start = std::uint64_t{static_cast<unsigned>(row)} * kBytesPerRow;
  std::uint8_t rowBytes[kBytesPerRow];
  const auto held = static_cast<int>(std::min<std::uint64_t>(kBytesPerRow, bytes.Size() - std::min(start, bytes.Size())));
  bytes.Read(start, std::span(rowBytes).first(static_cast<std::size_t>(held)));
  QString text(kBytesPerRow, QChar('?'));
  for (int i = 0; i < held; ++i) text[i] = CharOf(rowBytes[i]);
  return text;
}

}  // namespace

// The model.

TSectionByteModel::TSectionByteModel(TProjectDocument& document, TDialogs& dialogs, int sectionIndex, QObject* parent)
    : QAbstractTableModel(parent), document_(document), dialogs_(dialogs), sectionIndex_(sectionIndex) {
  connect(&document, &TProjectDocument::SectionBytesChanged, this,
          [this](int section, std::uint32_t offset, std::int64_t count) {
            notes_.reset();
            if (section == sectionIndex_) RefreshBytes(offset, count);
          });
  // Addresses and names move the import table's parts and the object's sections with them.
  const auto forgetNotes = [this] { notes_.reset(); };
  connect(&document, &TProjectDocument::HeadersChanged, this, forgetNotes);
  connect(&document, &TProjectDocument::SectionsChanged, this, forgetNotes);
  connect(&document, &TProjectDocument::SectionRenamed, this, forgetNotes);
}

const TSectionBytes& TSectionByteModel::Bytes() const { return document_.Image().SectionBytes(sectionIndex_); }

std::uint32_t TSectionByteModel::Size() const { return static_cast<std::uint32_t>(Bytes().Size()); }

int TSectionByteModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>((std::uint64_t{Size()} + kBytesPerRow - 1) / kBytesPerRow);
}

int TSectionByteModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

bool TSectionByteModel::IsSelectable(int column, int row) const {
  return column >= 1 && column < kCharColumn && row >= 0 && OffsetOf(column, row) < std::int64_t{Size()};
}

QVariant TSectionByteModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int column = index.column(), row = index.row();
  if (role == Qt::AccessibleDescriptionRole && IsSelectable(column, row)) return ByteNote(OffsetOf(column, row));
  if (role != Qt::DisplayRole) return {};
  if (column == kAddressColumn) return HexQString(static_cast<std::uint32_t>(row) * kBytesPerRow, 8);
  if (column == kCharColumn) return CharText(Bytes(), row);
  if (column == pendingColumn_ && row == pendingRow_) return pendingText_;
  return ByteText(Bytes(), OffsetOf(column, row));
}

QString TSectionByteModel::ByteNote(std::int64_t offset) const {
  if (!notes_) notes_ = ImageSectionNames(document_.Image(), sectionIndex_, &document_.ObjectFile());
  return QString::fromStdString(notes_->PatchHint(static_cast<std::uint64_t>(offset), 1));
}

QVariant TSectionByteModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == kAddressColumn) return QStringLiteral("  Адрес");
  if (section == kCharColumn) return QStringLiteral("0123456789ABCDEF");
  return HexQString(static_cast<unsigned>(section - 1), 2);
}

bool TSectionByteModel::TypeDigit(int column, int row, QChar digit) {
  if (!IsSelectable(column, row)) return false;
  QString text = data(index(row, column)).toString();
  text = text.size() >= 2 ? QString(digit) : text + digit;
  const auto offset = static_cast<std::uint32_t>(OffsetOf(column, row));
  // One or two digits; the document's report of the change redraws the row.
  bool typed = false;
  dialogs_.RunGuarded(nullptr, [&] {
    document_.TypeByte(sectionIndex_, offset, static_cast<std::uint8_t>(ParseHex(text.toStdString())->value));
    typed = true;
  });
  if (!typed) return false;
  if (text.size() == 2) return true;
  pendingColumn_ = column;
  pendingRow_ = row;
  pendingText_ = text;
  emit dataChanged(index(row, column), index(row, column));
  return false;
}

void TSectionByteModel::LeaveCell(int column, int row) {
  document_.EndTypingRun();
  if (column != pendingColumn_ || row != pendingRow_) return;
  pendingColumn_ = pendingRow_ = -1;  // the byte's own two digits show from now on
  emit dataChanged(index(row, column), index(row, column));
}

void TSectionByteModel::RefreshBytes(std::int64_t start, std::int64_t count) {
  if (count <= 0) return;
  pendingColumn_ = pendingRow_ = -1;
  emit dataChanged(index(static_cast<int>(start / kBytesPerRow), 1),
                   index(static_cast<int>((start + count - 1) / kBytesPerRow), kCharColumn));
}

// The view.

TByteGrid::TByteGrid(TSectionByteModel* model, QWidget* parent) : TRowView(parent), model_(model) {
  QFont font = FixedPitchFont();
  font.setPixelSize(11);
  setFont(font);
  charPitch_ = fontMetrics().horizontalAdvance(QChar('0'));
  // Each text column as wide as its widest text and one blank after it: the
  // wider padding the grid was drawn with would make the window wider than
  // drawn; a wider font still widens the columns, and the window with them.
  const auto fitting = [this](int textWidth) { return textWidth + 2 * kTextInset + charPitch_; };
  const QString addressTitle = model_->headerData(TSectionByteModel::kAddressColumn, Qt::Horizontal).toString();
  addressWidth_ = fitting(std::max(fontMetrics().horizontalAdvance(addressTitle),
                                   fontMetrics().horizontalAdvance(HexQString(0, 8))));
  charWidth_ = fitting(kBytesPerRow * charPitch_);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
    viewport()->update();
    NotifyCellsChanged(this, first.row(), last.row());
  });
  setMinimumWidth(ColumnLeft(TSectionByteModel::kColumns) + verticalScrollBar()->sizeHint().width() + 2 * frameWidth());
  SetPlaceQuietly({0, 1});  // the first byte
  UpdateRowRange();
}

int TByteGrid::RowHeight() const { return kCellSize; }

// A byte cell reads as its offset and its value, a row's other cells as
// its address and its characters.
QString TByteGrid::CellName(int row, int column) const {
  const QString address = model_->data(model_->index(row, TSectionByteModel::kAddressColumn)).toString();
  if (column == TSectionByteModel::kAddressColumn) return address;
  const QString text = model_->data(model_->index(row, column)).toString();
  if (column == TSectionByteModel::kCharColumn) return address + QStringLiteral(": ") + text;
  return HexQString(static_cast<std::uint32_t>(TSectionByteModel::OffsetOf(column, row)), 8) + QStringLiteral(": ") + text;
}

QString TByteGrid::CellDescription(int row, int column) const {
  return model_->data(model_->index(row, column), Qt::AccessibleDescriptionRole).toString();
}

QString TByteGrid::ColumnTitle(int column) const {
  return model_->headerData(column, Qt::Horizontal).toString().trimmed();
}

int TByteGrid::ColumnWidth(int column) const {
  if (column == TSectionByteModel::kAddressColumn) return addressWidth_;
  if (column != TSectionByteModel::kCharColumn) return kCellSize;
  // The last column takes what the window leaves, so no unpainted strip follows it.
  return std::max(charWidth_, viewport()->width() - ColumnLeft(column));
}

// The left edge of a column; kColumns gives the right edge of the last one.
int TByteGrid::ColumnLeft(int column) const {
  if (column == TSectionByteModel::kAddressColumn) return 0;
  const int byteColumns = std::min(column, int{TSectionByteModel::kCharColumn}) - 1;
  return addressWidth_ + byteColumns * kCellSize + (column > TSectionByteModel::kCharColumn ? charWidth_ : 0);
}

QRect TByteGrid::CellRect(int column, int row) const {
  const int y = row < 0 ? 0 : RowTop(row);
  return {ColumnLeft(column), y, ColumnWidth(column), kCellSize};
}

QRect TByteGrid::CharRect(int row, int index) const {
  const QRect cell = CellRect(TSectionByteModel::kCharColumn, row);
  return {cell.left() + kTextInset + index * charPitch_, cell.top(), charPitch_, cell.height()};
}

QPoint TByteGrid::CellAt(QPoint position) const {
  int column = -1;
  for (int c = 0; c < TSectionByteModel::kColumns; ++c)
    if (position.x() >= ColumnLeft(c) && position.x() < ColumnLeft(c) + ColumnWidth(c)) column = c;
  const int row = RowAt(position.y());
  if (column < 0 || row < 0) return {-1, -1};
  return {column, row};
}

void TByteGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  for (int column = 0; column < TSectionByteModel::kColumns; ++column) PaintCell(painter, column, -1);
  const int first = FirstVisibleRow();
  const int last = std::min(model_->rowCount() - 1, first + VisibleRows());
  for (int row = first; row <= last; ++row)
    for (int column = 0; column < TSectionByteModel::kColumns; ++column) PaintCell(painter, column, row);
}

void TByteGrid::PaintCell(QPainter& painter, int column, int row) {
  const QPalette& colors = palette();
  const QRect cell = CellRect(column, row);
  const bool fixed = row < 0 || column == TSectionByteModel::kAddressColumn;
  const bool current = row == CurrentRow() && column == CurrentColumn() && model_->IsSelectable(column, row);
  if (fixed) painter.fillRect(cell, colors.button());
  if (!fixed && column != TSectionByteModel::kCharColumn && IsTinted(TSectionByteModel::OffsetOf(column, row)))
    painter.fillRect(cell, InstructionTint());
  if (!fixed && column != TSectionByteModel::kCharColumn && IsInSelection(TSectionByteModel::OffsetOf(column, row)))
    painter.fillRect(cell, SelectionTint(colors));
  if (current) painter.fillRect(cell, colors.highlight());
  painter.setPen(colors.mid().color());
  painter.drawRect(cell.adjusted(0, 0, -1, -1));
  painter.setPen(current ? colors.highlightedText().color() : colors.text().color());
  const QString text =
      (row < 0 ? model_->headerData(column, Qt::Horizontal) : model_->data(model_->index(row, column))).toString();
  if (column == TSectionByteModel::kCharColumn) {
    for (int i = 0; i < text.size(); ++i) {
      const std::int64_t offset = std::int64_t{row} * kBytesPerRow + i;
      if (row >= 0 && IsTinted(offset)) painter.fillRect(CharRect(row, i), InstructionTint());
      if (row >= 0 && IsInSelection(offset)) painter.fillRect(CharRect(row, i), SelectionTint(colors));
      painter.drawText(CharRect(row, i), Qt::AlignCenter, QString(text[i]));
    }
    return;
  }
  const int align = fixed ? Qt::AlignLeft : Qt::AlignHCenter;
  painter.drawText(cell.adjusted(kTextInset, 0, -kTextInset, 0), align | Qt::AlignVCenter, text);
}

void TByteGrid::SetTintedBytes(std::optional<std::pair<std::uint64_t, std::uint64_t>> bytes) {
  tinted_ = bytes;
  viewport()->update();
}

bool TByteGrid::IsTinted(std::int64_t offset) const {
  return tinted_ && offset >= 0 && tinted_->first <= std::uint64_t(offset) && std::uint64_t(offset) < tinted_->second;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> TByteGrid::SelectedBytes() const {
  const auto current = CurrentOffset();
  if (!current) return std::nullopt;
  const TPlace anchor = Anchor();
  // An anchor set before any byte could be current selects the current byte alone.
  const std::uint32_t from = model_->IsSelectable(anchor.column, anchor.row)
                                 ? static_cast<std::uint32_t>(TSectionByteModel::OffsetOf(anchor.column, anchor.row))
                                 : *current;
  return std::pair(std::min(from, *current), std::max(from, *current) + 1);
}

void TByteGrid::SelectBytes(std::uint32_t first, std::uint32_t end) {
  if (first >= end || end > model_->Size()) return;
  const auto place = [](std::uint32_t offset) {
    return TPlace{static_cast<int>(offset / kBytesPerRow), static_cast<int>(offset % kBytesPerRow) + 1};
  };
  if (MoveTo(place(first), false)) MoveTo(place(end - 1), true);
}

bool TByteGrid::IsInSelection(std::int64_t offset) const {
  const auto selected = SelectedBytes();
  return selected && selected->second - selected->first > 1 && offset >= selected->first && offset < selected->second;
}

std::optional<std::uint32_t> TByteGrid::CurrentOffset() const {
  if (!model_->IsSelectable(CurrentColumn(), CurrentRow())) return std::nullopt;
  return static_cast<std::uint32_t>(TSectionByteModel::OffsetOf(CurrentColumn(), CurrentRow()));
}

// Every attempt leaves the current cell first, allowed or not: a click, a
// key or a jump ends a run of typing. An allowed one tells the offset, also
// of the cell that was current already.
bool TByteGrid::MoveTo(TPlace place, bool extendSelection) {
  model_->LeaveCell(CurrentColumn(), CurrentRow());
  return MoveCursor(place, extendSelection);
}

bool TByteGrid::MoveCursor(TPlace place, bool extendSelection) {
  if (!SetCurrent(place, extendSelection)) return false;
  emit CellSelected(static_cast<std::uint32_t>(TSectionByteModel::OffsetOf(place.column, place.row)));
  return true;
}

// Outside the cells too: the attempt completes the current cell, and is refused.
std::optional<TRowView::TPlace> TByteGrid::PlaceAt(QPoint point) const {
  const QPoint cell = CellAt(point);
  return TPlace{cell.y(), cell.x()};
}

void TByteGrid::focusOutEvent(QFocusEvent* event) {
  model_->LeaveCell(CurrentColumn(), CurrentRow());
  TRowView::focusOutEvent(event);
}

bool TByteGrid::focusNextPrevChild(bool) { return false; }  // Tab moves from cell to cell

void TByteGrid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  if (IsPlainCharacter(*event)) {
    Type(event->text()[0]);
    return;
  }
  TRowView::keyPressEvent(event);
}

void TByteGrid::Type(QChar key) {
  if (!IsHexDigit(key.toLatin1())) return;  // any other character is discarded
  ScrollRowIntoView(CurrentRow());  // the byte that changes is in sight
  if (!model_->TypeDigit(CurrentColumn(), CurrentRow(), key.toUpper())) return;
  // The byte is whole: typing goes on at the next one, from a row's last byte
  // at the next row's first; at the section's last byte the cursor stays.
  const int column = CurrentColumn(), row = CurrentRow();
  MoveCursor(column == kBytesPerRow ? TPlace{row + 1, 1} : TPlace{row, column + 1}, false);
}

// The grid's own moves between columns; those between rows are every row view's.
std::optional<TRowView::TPlace> TByteGrid::KeyTarget(const QKeyEvent& event) const {
  int column = CurrentColumn(), row = CurrentRow();
  const bool control = event.modifiers() & Qt::ControlModifier;
  switch (event.key()) {
    case Qt::Key_Home: column = 1; if (control) row = 0; break;
    case Qt::Key_End:
      if (control) {
        const std::int64_t lastByte = std::int64_t{model_->Size()} - 1;
        row = static_cast<int>(lastByte / kBytesPerRow);
        column = static_cast<int>(lastByte % kBytesPerRow) + 1;
      } else {
        column = kBytesPerRow;
      }
      break;
    // From a row's end on to the next row, as typing goes.
    case Qt::Key_Right:
    case Qt::Key_Tab: column == kBytesPerRow ? (column = 1, ++row) : ++column; break;
    case Qt::Key_Left:
    case Qt::Key_Backtab: column == 1 ? (column = kBytesPerRow, --row) : --column; break;
    default: return TRowView::KeyTarget(event);
  }
  return TPlace{row, column};
}
