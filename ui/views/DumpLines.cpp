#include "DumpLines.h"

#include <QKeyEvent>
#include <algorithm>

#include "model/coff/SectionDump.h"

using namespace tessel;

namespace {

constexpr int kBytesPerLine = 16;

}  // namespace

TDumpLinesView::TDumpLinesView(const TSectionDump& dump, int lineHeight, QWidget* parent)
    : TLinesView(lineHeight, parent), dump_(dump) {}

std::uint64_t TDumpLinesView::OffsetOf(TPlace place) {
  return std::uint64_t(place.row) * kBytesPerLine + std::uint64_t(place.column);
}

TRowView::TPlace TDumpLinesView::PlaceOf(std::uint64_t offset) const {
  offset = std::min(offset, std::max<std::uint64_t>(dump_.ByteCount(), 1) - 1);
  return {static_cast<int>(offset / kBytesPerLine), static_cast<int>(offset % kBytesPerLine)};
}

bool TDumpLinesView::Accepts(TPlace place) const {
  return place.row >= 0 && place.column >= 0 && place.column < kBytesPerLine && OffsetOf(place) < dump_.ByteCount();
}

std::optional<std::uint64_t> TDumpLinesView::CursorByte() const {
  const TPlace cursor{CurrentRow(), CurrentColumn()};
  if (!Accepts(cursor)) return std::nullopt;
  return OffsetOf(cursor);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> TDumpLinesView::SelectedBytes() const {
  const auto cursor = CursorByte();
  if (!cursor) return std::nullopt;
  const std::uint64_t anchor = Accepts(Anchor()) ? OffsetOf(Anchor()) : *cursor;
  return std::pair(std::min(anchor, *cursor), std::max(anchor, *cursor) + 1);
}

bool TDumpLinesView::MoveToByte(std::uint64_t offset, bool extendSelection) {
  return offset < dump_.ByteCount() && MoveTo(PlaceOf(offset), extendSelection);
}

void TDumpLinesView::SelectAll() {
  if (dump_.ByteCount() == 0) return;
  MoveToByte(0);
  MoveToByte(dump_.ByteCount() - 1, true);
}

bool TDumpLinesView::IsCellSelected(int row, int) const {
  const auto selected = SelectedBytes();
  const std::uint64_t first = OffsetOf({row, 0});
  return selected && row >= 0 && first < selected->second && selected->first < first + kBytesPerLine;
}

std::optional<TAccessibleCells::TCell> TDumpLinesView::CurrentCell() const {
  if (!CursorByte()) return std::nullopt;
  return TCell{CurrentRow(), 0};
}

// A reader's choice of a line puts the cursor on it, in the column it stood in.
bool TDumpLinesView::ChooseCell(int row, int) {
  if (row < 0 || row >= RowCount()) return false;
  return MoveTo(PlaceOf(OffsetOf({row, std::max(CurrentColumn(), 0)})), false);
}

// From byte to byte; a key that would leave the bytes stops at the first
// or the last. Lines and pages are every row view's, in the same column.
std::optional<TRowView::TPlace> TDumpLinesView::KeyTarget(const QKeyEvent& event) const {
  const auto cursor = CursorByte();
  if (!cursor) return TRowView::KeyTarget(event);
  const bool control = event.modifiers() & Qt::ControlModifier;
  const std::uint64_t lineStart = *cursor - *cursor % kBytesPerLine, last = dump_.ByteCount() - 1;
  switch (event.key()) {
    case Qt::Key_Left: return PlaceOf(*cursor == 0 ? 0 : *cursor - 1);
    case Qt::Key_Right: return PlaceOf(*cursor + 1);
    case Qt::Key_Home: return PlaceOf(control ? 0 : lineStart);
    case Qt::Key_End: return PlaceOf(control ? last : lineStart + kBytesPerLine - 1);
    default: break;
  }
  const auto target = TRowView::KeyTarget(event);
  // The last line may be short: a move onto it past its bytes stops at its last.
  if (!target || target->row < 0 || target->row >= RowCount()) return target;
  return PlaceOf(OffsetOf(*target));
}

// The line under the point, at the byte whose cell or character is there,
// or the nearest before it.
std::optional<TRowView::TPlace> TDumpLinesView::PlaceAt(QPoint point) const {
  const int line = RowAt(point.y());
  if (line < 0 || dump_.ByteCount() == 0) return std::nullopt;
  return PlaceOf(OffsetOf({line, TSectionDump::ByteOfLineNear(ColumnAt(line, point.x()))}));
}

bool TDumpLinesView::MoveTo(TPlace place, bool extendSelection) {
  if (!SetCurrent(place, extendSelection)) return false;
  emit SelectionMoved();
  return true;
}

QList<int> TDumpLinesView::ColumnsOf(int line, std::uint64_t first, std::uint64_t end) const {
  const std::vector<int> columns = dump_.ColumnsOfBytes(line, first, end);
  return QList<int>(columns.begin(), columns.end());
}

// A selection of one byte is the cursor alone.
QList<int> TDumpLinesView::SelectedColumns(int line) const {
  const auto selected = SelectedBytes();
  if (!selected || selected->second - selected->first < 2) return {};
  return ColumnsOf(line, selected->first, selected->second);
}

QList<int> TDumpLinesView::CurrentColumns(int line) const {
  const auto cursor = CursorByte();
  if (!cursor || line != CurrentRow()) return {};
  return ColumnsOf(line, *cursor, *cursor + 1);
}

void TDumpLinesView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) return SelectAll();
  TLinesView::keyPressEvent(event);
}
