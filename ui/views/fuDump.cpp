/*
 * Shows one section's dump and keeps it in step with a disassembly pane. The constructor builds
 * the labels, the lines view, the copy actions and the pane, and wires them together, but the
 * lines get their model only at the first showing. A cursor move in the lines calls
 * SelectionMoved, which selects the pane's instruction and rewrites the offset label. A selection
 * in the pane calls ShowChosenBytes, which stores the range in chosen_ and repaints. The model
 * reads chosen_ through a reference at every paint. A byte chosen in the pane moves the lines'
 * cursor, and tooltips come from the viewport's event filter.
 */
#include "fuDump.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/bases/PanePlacement.h"
#include "ui/controls/FixedPitchFont.h"
#include "ui/controls/DisassemblyPane.h"
#include "ui/controls/ByteSelection.h"
#include "ui/controls/HexQString.h"
#include "model/disassembly/OperandNames.h"
#include "ui/document/ProjectDocument.h"

using namespace tessel;

namespace {

// kWidth, kHeight and kLeastHeight set the first size and the least height, and FitPanedWindow is
// given them again. kLineHeight goes to the lines view.
constexpr int kWidth = 598, kHeight = 368, kLeastHeight = 120, kLineHeight = 14;

using TChosenBytes = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

// The dump lines, each made when it is asked for, with the columns of
// their patched bytes and of the chosen bytes.
class TDumpLinesModel : public QAbstractListModel {
 public:
  // Holds references to the window's dump_ and chosen_, so it must not outlive the window, which
  // is its parent. Because chosen_ is read on each data call, a repaint alone shows a new range
  // and no change signal is needed.
  TDumpLinesModel(const TSectionDump& dump, const TChosenBytes& chosen, QObject* parent)
      : QAbstractListModel(parent), dump_(dump), chosen_(chosen) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    // The list is flat: a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(dump_.LineCount());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(dump_.Line(index.row()));
    if (role == Qt::AccessibleDescriptionRole) return QString::fromStdString(dump_.LinePatchNames(index.row()));
    // The columns of the bytes the relocations patch, for the tint.
    if (role == TLinesView::MarkedColumnsRole) {
      const std::vector<int> columns = dump_.PatchedColumns(index.row());
      return QVariant::fromValue(QList<int>(columns.begin(), columns.end()));
    }
    // With nothing chosen this role gives an empty variant, so no cells are tinted.
    if (role == TLinesView::ChosenColumnsRole && chosen_) {
      const std::vector<int> columns = dump_.ColumnsOfBytes(index.row(), chosen_->first, chosen_->second);
      return QVariant::fromValue(QList<int>(columns.begin(), columns.end()));
    }
    return {};
  }

 private:
  const TSectionDump& dump_;
  const TChosenBytes& chosen_;
};

// The lines and the column header share this font, so the header's characters stand over the
// lines' columns.
QFont DumpFont() {
  QFont font = FixedPitchFont();
  font.setPointSize(8);
  return font;
}

}  // namespace

TfmDump::TfmDump(const TProjectDocument& document, const QString& caption, int sectionIndex)
    : TChildWindow(caption, {WindowItem::Kind::Dump, sectionIndex}),
      dump_(*SectionDumpOf(document.ObjectFile(), sectionIndex)) {
  auto* client = new QWidget;
  noRawDataLabel = new QLabel(QString::fromUtf8(kNoRawDataNote));
  noRawDataLabel->setWordWrap(true);
  noRawDataLabel->setVisible(dump_.ShowsFileStart());
  dumpLines = new TDumpLinesView(dump_, kLineHeight);
  dumpLines->setFont(DumpFont());
  dumpLines->setAccessibleName(QStringLiteral("Строки дампа"));
  dumpLines->setFrameShape(QFrame::Box);
  dumpLines->setFrameShadow(QFrame::Plain);
  dumpLines->viewport()->installEventFilter(this);
  // Copies the bytes of the lines' current selection in the asked format. With no cursor there is
  // no selection and nothing is copied.
  const TByteCopyActions copies = AddByteCopyActions(dumpLines, [this](TByteCopyFormat format) {
    if (const auto selected = dumpLines->SelectedBytes())
      CopyBytes(dump_.HeldBytes(selected->first, selected->second), format);
  });
  copyHexAction = copies.hex;
  copyCArrayAction = copies.cArray;
  copyTextAction = copies.text;
  selectionLabel = new QLabel;
  selectionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);  // an offset to copy
  // Room for both lines from the start: the lines above do not jump as a selection grows.
  selectionLabel->setMinimumHeight(2 * selectionLabel->fontMetrics().lineSpacing());
  columnHeader = new QLabel(QString::fromUtf8(kDumpHeader));
  columnHeader->setFont(DumpFont());
  // The header stands over the columns of the lines: the list's frame and text margin in.
  columnHeader->setContentsMargins(dumpLines->frameWidth() + TLinesView::kTextMargin, 0, 0, 0);
  const TCOFF& file = document.ObjectFile();
  // The pane is handed a maker rather than a listing, and calls it itself; the lambda holds the
  // document's object file by reference.
  disassemblyPane = new TDisassemblyPane([&file, sectionIndex] {
    return ObjectSectionDisassembly(file, sectionIndex);
  });
  const auto header = file.GetSectionHeader(sectionIndex);
  // The pane is shown only for a section whose header exists and has the code flag set.
  disassemblyPane->setVisible(header && (header->Characteristics & IMAGE_SCN_CNT_CODE) != 0);
  // This must come before NumberLabels() below, which puts disassemblyCheck in its grid.
  disassemblyCheck = disassemblyPane->MakeSwitch(client);
  connect(disassemblyCheck, &QCheckBox::toggled, this, &TfmDump::FitToFrame);
  // Hiding the pane clears chosen_, so the tint goes with it.
  connect(disassemblyCheck, &QCheckBox::toggled, this, &TfmDump::ShowChosenBytes);
  connect(disassemblyPane, &TDisassemblyPane::SelectionChanged, this, &TfmDump::ShowChosenBytes);
  connect(dumpLines, &TDumpLinesView::SelectionMoved, this, &TfmDump::SelectionMoved);
  connect(disassemblyPane, &TDisassemblyPane::OffsetChosen, this,
          [this](std::uint64_t offset) { dumpLines->MoveToByte(offset); });
  auto* column = new QVBoxLayout;
  column->addLayout(NumberLabels());
  column->addWidget(noRawDataLabel);
  column->addSpacing(4);
  column->addWidget(columnHeader);
  column->addWidget(dumpLines, 1);
  column->addWidget(selectionLabel);
  row_ = new QBoxLayout(QBoxLayout::LeftToRight, client);
  row_->setContentsMargins(8, 8, 8, 8);
  row_->addLayout(column, 1);
  row_->addWidget(disassemblyPane, 1);
  setWidget(client);
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setMinimumHeight(kLeastHeight);
  resize(kWidth, kHeight);
}

// Gives 0 while no byte has been chosen yet.
std::uint64_t TfmDump::CursorOffset() const { return dumpLines->CursorByte().value_or(0); }

void TfmDump::ShowByte(std::uint64_t offset) {
  dumpLines->MoveToByte(offset);
  // Takes the focus so the keys go on moving the cursor.
  dumpLines->setFocus();
}

void TfmDump::SelectionMoved() {
  // With no cursor the pane keeps its selection and the label is cleared.
  if (const auto cursor = dumpLines->CursorByte()) disassemblyPane->Select(*cursor);
  selectionLabel->setText(SelectionLine());
}

// "Смещение 00000012  Файл 00000076", and under it the selection of more than one byte.
QString TfmDump::SelectionLine() const {
  const auto cursor = dumpLines->CursorByte();
  const auto selected = dumpLines->SelectedBytes();
  if (!cursor || !selected) return {};
  const auto inFile = [this](std::uint64_t offset) {
    // Example: with FileStart 0x64 and cursor 0x12 the file offset is 0x76. Both values are cut to
    // 32 bits and shown in 8 hex digits.
    return HexQString(static_cast<std::uint32_t>(dump_.FileStart() + offset), 8);
  };
  QString text =
      QStringLiteral("Смещение %1  Файл %2").arg(HexQString(static_cast<std::uint32_t>(*cursor), 8), inFile(*cursor));
  // The range's end is exclusive, so the last byte shown is second - 1. For bytes 0x10 to 0x1F,
  // end is 0x20 and the length shown is 10h.
  if (selected->second - selected->first > 1)
    text += QStringLiteral("\nВыделено %1–%2  Файл %3–%4  длина %5h")
                .arg(HexQString(static_cast<std::uint32_t>(selected->first), 8),
                     HexQString(static_cast<std::uint32_t>(selected->second - 1), 8), inFile(selected->first),
                     inFile(selected->second - 1),
                     HexQString(static_cast<std::uint32_t>(selected->second - selected->first), 1));
  return text;
}

// The pane beside the lines or below them as the workspace has room.
void TfmDump::FitToFrame() {
  FitPanedWindow(this, row_, disassemblyPane, kWidth, kHeight, kLeastHeight, WorkspaceRoom());
}

// Each caption stands over its number: three numbers of up to 23 characters
// side by side would not fit the window's fixed width.
QLayout* TfmDump::NumberLabels() {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(24);
  grid->setVerticalSpacing(2);
  auto pair = [grid](int column, const QString& caption) {
    grid->addWidget(new QLabel(caption), 0, column);
    auto* value = new QLabel;
    grid->addWidget(value, 1, column);
    return value;
  };
  startLabel = pair(0, QStringLiteral("Начальный адрес"));
  endLabel = pair(1, QStringLiteral("Конечный адрес"));
  sizeLabel = pair(2, QStringLiteral("Размер"));
  // The empty stretching fourth column keeps the three pairs packed to the left.
  grid->setColumnStretch(3, 1);
  grid->addWidget(disassemblyCheck, 2, 0, 1, 3);
  return grid;
}

void TfmDump::showEvent(QShowEvent* event) {
  TChildWindow::showEvent(event);
  // lines is set below, so the labels and the model are made only once.
  if (lines) return;  // built at the first showing only
  startLabel->setText(QString::fromStdString(dump_.StartLabel()));
  endLabel->setText(QString::fromStdString(dump_.EndLabel()));
  sizeLabel->setText(QString::fromStdString(dump_.SizeLabel()));
  lines = new TDumpLinesModel(dump_, chosen_, this);
  dumpLines->SetModel(lines);
}

void TfmDump::ShowChosenBytes() {
  // While the pane is hidden nothing is tinted, whatever it has selected.
  chosen_ = disassemblyPane->isHidden() ? std::nullopt : disassemblyPane->SelectedBytes();
  dumpLines->viewport()->update();
}

// The tooltip of a byte names the relocation that patches it.
bool TfmDump::eventFilter(QObject* watched, QEvent* event) {
  if (watched != dumpLines->viewport() || event->type() != QEvent::ToolTip)
    return TChildWindow::eventFilter(watched, event);
  // A ToolTip event arrives as a QHelpEvent.
  const auto* help = static_cast<QHelpEvent*>(event);
  const auto place = dumpLines->CharacterAt(help->pos());
  // Outside any character, or on a byte no relocation patches, the text is empty and any tooltip
  // is hidden.
  const std::string patch = place ? dump_.PatchAt(place->line, place->column) : std::string();
  if (patch.empty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), QString::fromStdString(patch), dumpLines->viewport());
  // The event is consumed here, so the viewport's own tooltip handling does not run.
  return true;
}
