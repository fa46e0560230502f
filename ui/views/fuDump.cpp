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

#include "ui/controls/FixedPitchFont.h"
#include "ui/controls/DisassemblyPane.h"
#include "ui/controls/LinesView.h"
#include "model/disassembly/OperandNames.h"
#include "ui/document/ProjectDocument.h"

using namespace tessel;

namespace {

constexpr int kWidth = 598, kHeight = 368, kLineHeight = 14, kBytesPerLine = 16;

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
  lNoRawData = new QLabel(QString::fromUtf8(kNoRawDataNote));
  lNoRawData->setWordWrap(true);
  lNoRawData->setVisible(dump_.ShowsFileStart());
  lbDump = new TLinesView(kLineHeight);
  lbDump->setFont(DumpFont());
  lbDump->setFrameShape(QFrame::Box);
  lbDump->setFrameShadow(QFrame::Plain);
  lbDump->viewport()->installEventFilter(this);
  Label7 = new QLabel(QString::fromUtf8(kDumpHeader));
  Label7->setFont(DumpFont());
  // The header stands over the columns of the lines: the list's frame and text margin in.
  Label7->setContentsMargins(lbDump->frameWidth() + TLinesView::kTextMargin, 0, 0, 0);
  const TCOFF& file = document.ObjectFile();
  pnDisasm = new TDisassemblyPane([&file, sectionIndex] {
    return ObjectSectionDisassembly(file, sectionIndex);
  });
  const auto header = file.GetSectionHeader(sectionIndex);
  pnDisasm->setVisible(header && (header->Characteristics & IMAGE_SCN_CNT_CODE) != 0);
  chkDisasm = pnDisasm->MakeSwitch(client);
  connect(chkDisasm, &QCheckBox::toggled, this, &TfmDump::FitWidth);
  connect(chkDisasm, &QCheckBox::toggled, this, &TfmDump::ShowChosenBytes);
  connect(pnDisasm, &TDisassemblyPane::SelectionChanged, this, &TfmDump::ShowChosenBytes);
  // A line holds several instructions: one already selected with a byte on it stays so.
  connect(lbDump, &TLinesView::CurrentLineChanged, this, [this](int line) {
    const auto bytes = pnDisasm->SelectedBytes();
    const std::uint64_t first = std::uint64_t(line) * kBytesPerLine;
    if (!bytes || bytes->second <= first || bytes->first >= first + kBytesPerLine) pnDisasm->Select(first);
  });
  connect(pnDisasm, &TDisassemblyPane::OffsetChosen, this,
          [this](std::uint64_t offset) { lbDump->SetCurrentLine(static_cast<int>(offset / kBytesPerLine)); });
  auto* column = new QVBoxLayout;
  column->addLayout(NumberLabels());
  column->addWidget(lNoRawData);
  column->addSpacing(4);
  column->addWidget(Label7);
  column->addWidget(lbDump, 1);
  auto* row = new QHBoxLayout(client);
  row->setContentsMargins(8, 8, 8, 8);
  row->addLayout(column, 1);
  row->addWidget(pnDisasm);
  setWidget(client);
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setMinimumHeight(120);
  FitWidth();
  resize(width(), kHeight);
}

std::uint64_t TfmDump::CursorOffset() const {
  const auto line = static_cast<std::uint64_t>(std::max(lbDump->CurrentLine(), 0));
  return shownByte_ / kBytesPerLine == line ? shownByte_ : line * kBytesPerLine;
}

void TfmDump::ShowByte(std::uint64_t offset) {
  shownByte_ = offset;
  lbDump->SetCurrentLine(static_cast<int>(offset / kBytesPerLine));
  lbDump->setFocus();
}

void TfmDump::FitWidth() {
  const int width = kWidth + (pnDisasm->isHidden() ? 0 : TDisassemblyPane::kWidth + 8);
  setMinimumWidth(width);
  setMaximumWidth(width);
  resize(width, height());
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
  lFileOffsB = pair(0, QStringLiteral("Начальный адрес"));
  lFileOffE = pair(1, QStringLiteral("Конечный адрес"));
  lFileOffSize = pair(2, QStringLiteral("Размер"));
  grid->setColumnStretch(3, 1);
  grid->addWidget(chkDisasm, 2, 0, 1, 3);
  return grid;
}

void TfmDump::showEvent(QShowEvent* event) {
  TChildWindow::showEvent(event);
  if (lines) return;  // built at the first showing only
  lFileOffsB->setText(QString::fromStdString(dump_.StartLabel()));
  lFileOffE->setText(QString::fromStdString(dump_.EndLabel()));
  lFileOffSize->setText(QString::fromStdString(dump_.SizeLabel()));
  lines = new TDumpLinesModel(dump_, chosen_, this);
  lbDump->SetModel(lines);
}

void TfmDump::ShowChosenBytes() {
  chosen_ = pnDisasm->isHidden() ? std::nullopt : pnDisasm->SelectedBytes();
  lbDump->viewport()->update();
}

// A click on a byte selects the instruction that holds it, before the line
// becomes current; the tooltip of a byte names the relocation that patches it.
bool TfmDump::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbDump->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto place = lbDump->CharacterAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (const auto byte = place ? dump_.ByteAt(place->line, place->column) : std::nullopt) pnDisasm->Select(*byte);
    return false;
  }
  if (watched != lbDump->viewport() || event->type() != QEvent::ToolTip)
    return TChildWindow::eventFilter(watched, event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const auto place = lbDump->CharacterAt(help->pos());
  const std::string patch = place ? dump_.PatchAt(place->line, place->column) : std::string();
  if (patch.empty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), QString::fromStdString(patch), lbDump->viewport());
  return true;
}
