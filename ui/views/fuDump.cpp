#include "fuDump.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/bases/PanePlacement.h"
#include "ui/controls/FixedPitchFont.h"
#include "ui/controls/DisassemblyPane.h"
#include "ui/controls/LinesView.h"
#include "model/disassembly/OperandNames.h"
#include "ui/document/ProjectDocument.h"

using namespace tessel;

namespace {

constexpr int kWidth = 598, kHeight = 368, kLeastHeight = 120, kLineHeight = 14, kBytesPerLine = 16;

using TChosenBytes = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

// The dump lines, each made when it is asked for, with the columns of
// their patched bytes and of the chosen bytes.
class TDumpLinesModel : public QAbstractListModel {
 public:
  TDumpLinesModel(const TSectionDump& dump, const TChosenBytes& chosen, QObject* parent)
      : QAbstractListModel(parent), dump_(dump), chosen_(chosen) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(dump_.LineCount());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(dump_.Line(index.row()));
    if (role == Qt::AccessibleDescriptionRole) return QString::fromStdString(dump_.LinePatchNames(index.row()));
    if (role == TLinesView::MarkedColumnsRole) {
      const std::vector<int> columns = dump_.PatchedColumns(index.row());
      return QVariant::fromValue(QList<int>(columns.begin(), columns.end()));
    }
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
  dumpLines = new TLinesView(kLineHeight);
  dumpLines->setFont(DumpFont());
  dumpLines->setAccessibleName(QStringLiteral("Строки дампа"));
  dumpLines->setFrameShape(QFrame::Box);
  dumpLines->setFrameShadow(QFrame::Plain);
  dumpLines->viewport()->installEventFilter(this);
  columnHeader = new QLabel(QString::fromUtf8(kDumpHeader));
  columnHeader->setFont(DumpFont());
  // The header stands over the columns of the lines: the list's frame and text margin in.
  columnHeader->setContentsMargins(dumpLines->frameWidth() + TLinesView::kTextMargin, 0, 0, 0);
  const TCOFF& file = document.ObjectFile();
  disassemblyPane = new TDisassemblyPane([&file, sectionIndex] {
    return ObjectSectionDisassembly(file, sectionIndex);
  });
  const auto header = file.GetSectionHeader(sectionIndex);
  disassemblyPane->setVisible(header && (header->Characteristics & IMAGE_SCN_CNT_CODE) != 0);
  disassemblyCheck = disassemblyPane->MakeSwitch(client);
  connect(disassemblyCheck, &QCheckBox::toggled, this, &TfmDump::FitToFrame);
  connect(disassemblyCheck, &QCheckBox::toggled, this, &TfmDump::ShowChosenBytes);
  connect(disassemblyPane, &TDisassemblyPane::SelectionChanged, this, &TfmDump::ShowChosenBytes);
  // A line holds several instructions: one already selected with a byte on it stays so.
  connect(dumpLines, &TLinesView::CurrentChanged, this, [this](int line) {
    const auto bytes = disassemblyPane->SelectedBytes();
    const std::uint64_t first = std::uint64_t(line) * kBytesPerLine;
    if (!bytes || bytes->second <= first || bytes->first >= first + kBytesPerLine) disassemblyPane->Select(first);
  });
  connect(disassemblyPane, &TDisassemblyPane::OffsetChosen, this,
          [this](std::uint64_t offset) { dumpLines->SetCurrentRow(static_cast<int>(offset / kBytesPerLine)); });
  auto* column = new QVBoxLayout;
  column->addLayout(NumberLabels());
  column->addWidget(noRawDataLabel);
  column->addSpacing(4);
  column->addWidget(columnHeader);
  column->addWidget(dumpLines, 1);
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

std::uint64_t TfmDump::CursorOffset() const {
  const auto line = static_cast<std::uint64_t>(std::max(dumpLines->CurrentRow(), 0));
  return shownByte_ / kBytesPerLine == line ? shownByte_ : line * kBytesPerLine;
}

void TfmDump::ShowByte(std::uint64_t offset) {
  shownByte_ = offset;
  dumpLines->SetCurrentRow(static_cast<int>(offset / kBytesPerLine));
  dumpLines->setFocus();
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
  grid->setColumnStretch(3, 1);
  grid->addWidget(disassemblyCheck, 2, 0, 1, 3);
  return grid;
}

void TfmDump::showEvent(QShowEvent* event) {
  TChildWindow::showEvent(event);
  if (lines) return;  // built at the first showing only
  startLabel->setText(QString::fromStdString(dump_.StartLabel()));
  endLabel->setText(QString::fromStdString(dump_.EndLabel()));
  sizeLabel->setText(QString::fromStdString(dump_.SizeLabel()));
  lines = new TDumpLinesModel(dump_, chosen_, this);
  dumpLines->SetModel(lines);
}

void TfmDump::ShowChosenBytes() {
  chosen_ = disassemblyPane->isHidden() ? std::nullopt : disassemblyPane->SelectedBytes();
  dumpLines->viewport()->update();
}

// A click on a byte selects the instruction that holds it, before the line
// becomes current; the tooltip of a byte names the relocation that patches it.
bool TfmDump::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dumpLines->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto place = dumpLines->CharacterAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (const auto byte = place ? dump_.ByteAt(place->line, place->column) : std::nullopt) disassemblyPane->Select(*byte);
    return false;
  }
  if (watched != dumpLines->viewport() || event->type() != QEvent::ToolTip)
    return TChildWindow::eventFilter(watched, event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const auto place = dumpLines->CharacterAt(help->pos());
  const std::string patch = place ? dump_.PatchAt(place->line, place->column) : std::string();
  if (patch.empty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), QString::fromStdString(patch), dumpLines->viewport());
  return true;
}
