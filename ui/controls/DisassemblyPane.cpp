/*
 * Draws a section's disassembly line by line and turns clicks, wheel turns, scroll-bar actions and
 * reader requests into a selected instruction. The TDisassembly comes from the maker: Listing()
 * makes it lazily, Refresh() drops it, and every other method reaches it through Listing(). The
 * scroll bar's value is a byte offset that Top() snaps to an instruction start. Visible() takes
 * the instructions from there, and Lines() expands them into notice, label, code and relocation
 * lines; painting, hit tests and the accessible cells all read those same lines. selected_ holds
 * the start offset of the chosen instruction, or a raw offset until the listing is made.
 */
#include "DisassemblyPane.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "model/text/HexText.h"
#include "FixedPitchFont.h"

using namespace tessel;

namespace {

// Pixels left of each line's text; TextX counts them too.
constexpr int kMargin = 2;
constexpr int kShownBytes = 6;  // more are cut with "…": the instruction stays in sight
// Eighteen characters; LineText cuts longer bytes to seventeen plus an ellipsis.
constexpr int kBytesColumn = 3 * kShownBytes;
// Instructions moved per wheel notch of 120 units.
constexpr int kWheelLines = 3;
constexpr int kLeastTextBeside = 20;  // characters of instruction text
constexpr int kLeastLinesBelow = 5;

}  // namespace

TDisassemblyPane::TDisassemblyPane(TMaker maker, QWidget* parent)
    : QAbstractScrollArea(parent), maker_(std::move(maker)) {
  QFont font = FixedPitchFont();
  font.setPointSize(8);
  setFont(font);
  setFixedWidth(kWidth);  // till its window places it
  setAccessibleName(QStringLiteral("Дизассемблер"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // actionTriggered fires before the value moves, so ScrollBarAction can replace the bar's byte
  // step with a step of whole instructions.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TDisassemblyPane::ScrollBarAction);
  // Any change of the top, whether from the bar, the wheel or Select, redraws the viewport and
  // tells a screen reader that its rows are new.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { NotifyCellsReset(this); });
  InstallAccessibleCells();
}

// The disassembly is made when first needed (shown, or asked for): the
// edits of a section whose pane is off cost nothing here.
void TDisassemblyPane::Refresh() {
  disassembly_.reset();  // it may hold bytes that the edit let go
  // A hidden pane stays empty; showEvent or the first Listing() call makes it later.
  if (isVisible()) Make();
}

void TDisassemblyPane::Make() {
  disassembly_ = std::make_unique<TDisassembly>(maker_());
  // The range counts bytes, clamped to the largest int; an empty section gives the range 0 to 0.
  const auto size = static_cast<int>(std::min<std::uint64_t>(disassembly_->Size(), INT32_MAX));
  verticalScrollBar()->setRange(0, std::max(0, size - 1));
  // Kept in step with resizeEvent; the page actions themselves are redone by instructions in
  // ScrollBarAction.
  verticalScrollBar()->setPageStep(std::max(1, 3 * VisibleLines()));
  // A selection past the new end is dropped, and one inside is snapped to the start of the
  // instruction that now covers it; this also places an offset that Select stored before the
  // listing existed.
  if (selected_ && *selected_ >= disassembly_->Size()) selected_.reset();
  if (selected_) selected_ = disassembly_->StartOf(*selected_);
  viewport()->update();
  NotifyCellsReset(this);
  // Emitted even when the selection did not move, since the selected instruction's bytes may have
  // changed.
  emit SelectionChanged();
}

const TDisassembly& TDisassemblyPane::Listing() const {
  // Making the listing changes the widget, so the const getter casts itself to non-const; callers
  // never see an absent listing.
  if (!disassembly_) const_cast<TDisassemblyPane*>(this)->Make();
  return *disassembly_;
}

void TDisassemblyPane::showEvent(QShowEvent* event) {
  // Made before the first paint, so the scroll range is set when the pane appears.
  Listing();
  QAbstractScrollArea::showEvent(event);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> TDisassemblyPane::SelectedBytes() const {
  if (!selected_) return std::nullopt;
  // The end is the next instruction's start, so the pair spans exactly the selected instruction's
  // bytes.
  return std::pair(*selected_, Listing().Next(*selected_));
}

std::uint64_t TDisassemblyPane::Top() const {
  const auto value = static_cast<std::uint64_t>(verticalScrollBar()->value());
  // The bar's value may fall inside an instruction, as after a drag; StartOf moves it back to that
  // instruction's start, and an empty listing tops at 0.
  return Listing().Size() == 0 ? 0 : Listing().StartOf(std::min(value, Listing().Size() - 1));
}

// Two pixels of gap between lines.
int TDisassemblyPane::LineHeight() const { return fontMetrics().height() + 2; }

// At least one, so paging and Visible() still work on a viewport shorter than a line.
int TDisassemblyPane::VisibleLines() const { return std::max(1, viewport()->height() / LineHeight()); }

std::vector<TInstruction> TDisassemblyPane::Visible() const {
  // At most one instruction per line is asked for, since each takes one line or more.
  auto visible = Listing().From(Top(), static_cast<std::size_t>(VisibleLines()));
  int line = Listing().Notice().empty() ? 0 : 1;
  std::size_t shown = 0;
  for (; shown < visible.size() && line < VisibleLines(); ++shown)
    line += static_cast<int>(visible[shown].labels.size() + 1 + visible[shown].strays.size());
  visible.resize(shown);
  return visible;
}

std::vector<TDisassemblyPane::TLine> TDisassemblyPane::Lines(const std::vector<TInstruction>& visible) const {
  std::vector<TLine> lines;
  // The notice, when there is one, comes first and belongs to no instruction.
  if (!Listing().Notice().empty())
    lines.push_back({-1, QString::fromStdString(Listing().Notice()), TLineKind::Notice});
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const TInstruction& instruction = visible[i];
    const int index = static_cast<int>(i);
    // Each instruction reads as its labels, then its code line, then one line per relocation it
    // holds, all pointing back to its index in visible.
    for (const std::string& label : instruction.labels)
      lines.push_back({index, QString::fromStdString(label + ":"), TLineKind::Label});
    lines.push_back({index, LineText(instruction), TLineKind::Code});
    for (const TStrayPatch& patch : instruction.strays)
      lines.push_back({index, QString::fromStdString(StrayPatchLine(Listing(), patch)), TLineKind::Relocation});
  }
  return lines;
}

QStringList TDisassemblyPane::VisibleText() const {
  QStringList text;
  for (const TLine& line : Lines(Visible())) text << line.text;
  return text;
}

std::uint64_t TDisassemblyPane::Stepped(std::uint64_t top, int lines) const {
  for (int i = 0; i < std::abs(lines); ++i) {
    const std::uint64_t next = lines > 0 ? Listing().Next(top) : Listing().Previous(top);
    // A step that gives an offset at or beyond Size ends the walk, leaving top at the last
    // instruction reached.
    if (next >= Listing().Size()) break;
    top = next;
  }
  return top;
}

void TDisassemblyPane::ScrollTo(std::uint64_t offset) {
  // setValue clamps the offset to the bar's range and, through valueChanged, repaints.
  verticalScrollBar()->setValue(static_cast<int>(std::min<std::uint64_t>(offset, INT32_MAX)));
}

// The arrows and the page areas of the scroll bar step by instructions, not by bytes.
void TDisassemblyPane::ScrollBarAction(int action) {
  int lines = 0;
  if (action == QAbstractSlider::SliderSingleStepAdd) lines = 1;
  if (action == QAbstractSlider::SliderSingleStepSub) lines = -1;
  // A page moves one instruction less than the lines in sight, so the old page's last instruction
  // stays in view; with 20 lines, a page is 19 instructions.
  if (action == QAbstractSlider::SliderPageStepAdd) lines = VisibleLines() - 1;
  if (action == QAbstractSlider::SliderPageStepSub) lines = 1 - VisibleLines();
  // Drags and moves to either end fall through to the bar's own byte step.
  if (lines == 0 || Listing().Size() == 0) return;
  // Setting the slider position inside actionTriggered overrides the step the action had taken.
  verticalScrollBar()->setSliderPosition(static_cast<int>(Stepped(Top(), lines)));
}

void TDisassemblyPane::wheelEvent(QWheelEvent* event) {
  // Deltas under 120 round to zero and do not scroll; a turn away of 240 units gives 2 notches and
  // moves the top 6 instructions up.
  const int notches = event->angleDelta().y() / 120;
  if (notches != 0 && Listing().Size() > 0) ScrollTo(Stepped(Top(), -notches * kWheelLines));
  // Accepted even when nothing scrolled, so the wheel does not pass to the parent.
  event->accept();
}

void TDisassemblyPane::Select(std::uint64_t offset) {
  if (!disassembly_) {
    selected_ = offset;  // placed on its instruction when made
    return;
  }
  // An offset past the end leaves the selection as it was and does not scroll.
  if (offset >= disassembly_->Size()) return;
  selected_ = disassembly_->StartOf(offset);
  const auto visible = Visible();
  // The selection is in sight when it lies at or after the first visible instruction and either
  // the listing ends within the lines or it is no later than the last visible one.
  const bool inSight = !visible.empty() && visible.front().offset <= *selected_ &&
                       (visible.size() < static_cast<std::size_t>(VisibleLines()) || *selected_ <= visible.back().offset);
  // Otherwise the top is placed a third of the lines above it: with 30 lines, 10 instructions
  // before the selection.
  if (!inSight) ScrollTo(Stepped(*selected_, -VisibleLines() / 3));
  viewport()->update();
  NotifyCurrentCell(this);
  emit SelectionChanged();
}

int TDisassemblyPane::LineAt(QPoint point) const {
  // Rows count from the viewport top in whole line heights; a point below the last line gives -1.
  const int line = point.y() / LineHeight();
  const auto lines = Lines(Visible());
  return line < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(line)].instruction : -1;
}

int TDisassemblyPane::TextX() const {
  // Eight address digits, two spaces, the bytes column and two spaces: the layout of LineText,
  // measured in zeros of the fixed-pitch font.
  return kMargin + fontMetrics().horizontalAdvance(QString(8 + 2 + kBytesColumn + 2, QLatin1Char('0')));
}

int TDisassemblyPane::LeastWidthBeside() const {
  // The address and bytes, 20 characters of text, the scroll bar and both sides of the frame.
  return TextX() + fontMetrics().horizontalAdvance(QString(kLeastTextBeside, QLatin1Char('0'))) +
         verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}

int TDisassemblyPane::LeastHeightBelow() const { return kLeastLinesBelow * LineHeight() + 2 * frameWidth(); }

QString TDisassemblyPane::LineText(const TInstruction& instruction) const {
  QString bytes = QString::fromStdString(InstructionBytes(Listing(), instruction));
  // The cut keeps the bytes column the same width, so the text starts at TextX on every line.
  if (bytes.size() > kBytesColumn) bytes = bytes.left(kBytesColumn - 1) + QChar(0x2026);
  QString text = QStringLiteral("%1  %2  %3")
                     .arg(AddressText(instruction), bytes.leftJustified(kBytesColumn),
                          QString::fromStdString(instruction.text));
  if (!instruction.note.empty()) text += QStringLiteral(" ; ") + QString::fromStdString(instruction.note);
  return text;
}

QString TDisassemblyPane::AddressText(const TInstruction& instruction) const {
  // Base plus offset is cut to 32 bits and shown as 8 hex digits.
  return QString::fromStdString(HexText(static_cast<std::uint32_t>(Listing().Base() + instruction.offset), 8));
}

std::optional<TInstruction> TDisassemblyPane::InstructionOfLine(int row) const {
  const auto visible = Visible();
  const auto lines = Lines(visible);
  if (row < 0 || row >= static_cast<int>(lines.size())) return std::nullopt;
  const int index = lines[static_cast<std::size_t>(row)].instruction;
  // The notice row has no instruction.
  if (index < 0) return std::nullopt;
  return visible[static_cast<std::size_t>(index)];
}

bool TDisassemblyPane::IsCodeLine(int row) const {
  const auto lines = Lines(Visible());
  return row >= 0 && row < static_cast<int>(lines.size()) && lines[static_cast<std::size_t>(row)].kind == TLineKind::Code;
}

// An instruction's line reads as its address and its text, without the
// bytes that the grid or the dump beside it reads already.
QString TDisassemblyPane::CellName(int row, int) const {
  const auto lines = Lines(Visible());
  if (row < 0 || row >= static_cast<int>(lines.size())) return {};
  // Notice, label and relocation lines read as drawn.
  if (!IsCodeLine(row)) return lines[static_cast<std::size_t>(row)].text;
  const TInstruction instruction = *InstructionOfLine(row);
  QString name = AddressText(instruction) + QStringLiteral(": ") + QString::fromStdString(instruction.text);
  if (!instruction.note.empty()) name += QStringLiteral(" ; ") + QString::fromStdString(instruction.note);
  return name;
}

QString TDisassemblyPane::CellDescription(int row, int) const {
  const auto instruction = IsCodeLine(row) ? InstructionOfLine(row) : std::nullopt;
  return instruction ? QString::fromStdString(instruction->hint) : QString();
}

QRect TDisassemblyPane::CellBounds(int row, int) const {
  // Rows are laid out in viewport coordinates; translating by the viewport's position gives
  // coordinates in the pane, inside its frame.
  return QRect(0, row * LineHeight(), viewport()->width(), LineHeight()).translated(viewport()->pos());
}

bool TDisassemblyPane::IsCellSelected(int row, int) const {
  const auto instruction = IsCodeLine(row) ? InstructionOfLine(row) : std::nullopt;
  return instruction && selected_ == instruction->offset;
}

std::optional<TAccessibleCells::TCell> TDisassemblyPane::CurrentCell() const {
  // None when nothing is selected or the selection is out of sight; label and relocation rows
  // never count as selected.
  const int rows = CellRows();
  for (int row = 0; row < rows; ++row)
    if (IsCellSelected(row, 0)) return TCell{row, 0};
  return std::nullopt;
}

// A reader chooses a line's instruction as a click on it does.
bool TDisassemblyPane::ChooseCell(int row, int) {
  // Label and relocation rows choose their instruction too; only the notice or a row past the
  // lines refuses.
  const auto instruction = InstructionOfLine(row);
  if (!instruction) return false;
  Select(instruction->offset);
  emit OffsetChosen(instruction->offset);
  return true;
}

QColor TDisassemblyPane::LineColor(TLineKind kind, const TInstruction* instruction) const {
  switch (kind) {
    case TLineKind::Notice: return Qt::darkRed;
    case TLineKind::Label: return Qt::darkBlue;
    case TLineKind::Relocation: return palette().placeholderText().color();
    case TLineKind::Code: break;
  }
  // Only a code line reaches here, with its instruction; one with a target is drawn in the link
  // colour, the lines whose text follows the target on a click.
  return instruction->target ? palette().link().color() : palette().text().color();
}

void TDisassemblyPane::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int height = LineHeight();
  int y = 0;
  const auto visible = Visible();
  for (const TLine& line : Lines(visible)) {
    const QRect place(0, y, viewport()->width(), height);
    const TInstruction* instruction =
        line.instruction < 0 ? nullptr : &visible[static_cast<std::size_t>(line.instruction)];
    // Only the code line is highlighted, not its labels or relocations; the kind is checked first,
    // so the notice's null instruction is never read.
    const bool selected = line.kind == TLineKind::Code && selected_ == instruction->offset;
    if (selected) painter.fillRect(place, palette().highlight());
    painter.setPen(selected ? palette().highlightedText().color() : LineColor(line.kind, instruction));
    painter.drawText(place.adjusted(kMargin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, line.text);
    y += height;
  }
}

void TDisassemblyPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The lines in sight changed, so the page step is refit as in Make.
  verticalScrollBar()->setPageStep(std::max(1, 3 * VisibleLines()));
}

void TDisassemblyPane::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const int line = LineAt(point);
  // Other buttons, and clicks on the notice or below the lines, do nothing.
  if (event->button() != Qt::LeftButton || line < 0) return;
  const TInstruction instruction = Visible()[static_cast<std::size_t>(line)];
  // Left of TextX the click is on the address or bytes and chooses the instruction itself; on the
  // text of a line whose instruction has a target, it follows the target.
  const bool onTarget = instruction.target && point.x() >= TextX();
  const std::uint64_t chosen = onTarget ? *instruction.target : instruction.offset;
  // Select snaps the chosen offset to its instruction and scrolls it into view.
  Select(chosen);
  emit OffsetChosen(chosen);
}

// The tooltip of an instruction tells what relocations patch its bytes.
bool TDisassemblyPane::viewportEvent(QEvent* event) {
  // Every other viewport event keeps its default handling.
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const int line = LineAt(help->pos());
  const std::string hint = line < 0 ? std::string() : Visible()[static_cast<std::size_t>(line)].hint;
  if (hint.empty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), QString::fromStdString(hint), viewport());
  // The tooltip event is consumed whether a hint was shown or hidden.
  return true;
}

QCheckBox* TDisassemblyPane::MakeSwitch(QWidget* parent) {
  auto* box = new QCheckBox(QStringLiteral("Дизассемблер"), parent);
  // Ticked as the pane is now, before the connection, so setting it does not toggle the pane.
  box->setChecked(!isHidden());
  // Showing the pane runs showEvent, which makes the listing again if a refresh dropped it.
  connect(box, &QCheckBox::toggled, this, &QWidget::setVisible);
  return box;
}
