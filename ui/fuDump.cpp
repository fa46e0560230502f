/*
 * Shows one object-file section's dump: labels for its start, end and size above a list of lines.
 * The constructor takes the section's TSectionDump from COFFFile and records the section index in
 * DumpWindows, and the destructor removes it. Label texts and the line model are made only on the
 * first showEvent. The model reads lines from dump_ by reference when the view asks, which works
 * because both belong to this window.
 */
#include "fuDump.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "WindowRegistry.h"
#include "controls/LinesView.h"
#include "model/Workspace.h"

using namespace tessel;

namespace {

// kWidth is both the minimum and the maximum width, so only the height can change, down to 120
// pixels.
constexpr int kWidth = 598, kHeight = 368, kLineHeight = 14;

// The dump lines, each made when it is asked for.
class TDumpLinesModel : public QAbstractListModel {
 public:
  TDumpLinesModel(const TSectionDump& dump, QObject* parent) : QAbstractListModel(parent), dump_(dump) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    // A flat list: a valid parent has no rows below it.
    return parent.isValid() ? 0 : static_cast<int>(dump_.LineCount());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return QString::fromStdString(dump_.Line(index.row()));
  }

 private:
  const TSectionDump& dump_;
};

QFont FixedPitch() {
  QFont font(QStringLiteral("Courier New"), 8);
  font.setStyleHint(QFont::Monospace);
  return font;
}

}  // namespace

TfmDump::TfmDump(const QString& caption, int sectionIndex)
    : TChildWindow(caption), tag_(sectionIndex), dump_(*SectionDumpOf(*COFFFile, sectionIndex)) {
  auto* client = new QWidget;
  auto* numbers = new QHBoxLayout;
  numbers->setSpacing(4);
  // Each pair adds a caption label and an empty value label, and returns the value label for
  // showEvent to fill.
  auto pair = [numbers](const QString& caption) {
    numbers->addWidget(new QLabel(caption));
    auto* value = new QLabel;
    numbers->addWidget(value);
    numbers->addSpacing(6);
    return value;
  };
  lFileOffsB = pair(QStringLiteral("Начальный адрес"));
  lFileOffE = pair(QStringLiteral("Конечный адрес"));
  lFileOffSize = pair(QStringLiteral("Размер"));
  numbers->addStretch();
  lbDump = new TLinesView(kLineHeight);
  lbDump->setFont(FixedPitch());
  lbDump->setFrameShape(QFrame::Box);
  lbDump->setFrameShadow(QFrame::Plain);
  Label7 = new QLabel(QString::fromUtf8(kDumpHeader));
  Label7->setFont(FixedPitch());
  // The header stands over the columns of the lines: the list's frame and text margin in.
  Label7->setContentsMargins(lbDump->frameWidth() + TLinesView::kTextMargin, 0, 0, 0);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(8, 8, 8, 8);
  column->addLayout(numbers);
  column->addSpacing(8);
  column->addWidget(Label7);
  column->addWidget(lbDump, 1);
  setWidget(client);
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setMinimumSize(kWidth, 120);
  setMaximumWidth(kWidth);
  resize(kWidth, kHeight);
  DumpWindows.Include(tag_);
}

// A dump leaves the registry only when it is destroyed.
TfmDump::~TfmDump() { DumpWindows.Exclude(tag_); }

void TfmDump::showEvent(QShowEvent* event) {
  TChildWindow::showEvent(event);
  // lines stays null until the model below is made, so later showings skip this part.
  if (lines) return;  // built at the first showing only
  lFileOffsB->setText(QString::fromStdString(dump_.StartLabel()));
  lFileOffE->setText(QString::fromStdString(dump_.EndLabel()));
  lFileOffSize->setText(QString::fromStdString(dump_.SizeLabel()));
  for (QLabel* label : {lFileOffsB, lFileOffE, lFileOffSize}) label->adjustSize();
  lines = new TDumpLinesModel(dump_, this);
  lbDump->SetModel(lines);
}
