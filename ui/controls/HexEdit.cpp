#include "HexEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <string_view>

#include "HexQString.h"
#include "model/text/HexText.h"

namespace {

// A character beyond Latin-1 reads as 0, no digit.
bool IsAccepted(QChar c) { return tessel::IsHexDigit(c.toLatin1()) || c == '+' || c == '-'; }

// A held spin button steps again after 400 ms, then every 100 ms; no
// modifier key makes a wheel step larger than one.
class TSpinStepStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_SpinBox_ClickAutoRepeatThreshold) return 400;
    if (hint == SH_SpinBox_ClickAutoRepeatRate) return 100;
    if (hint == SH_SpinBox_StepModifier) return Qt::NoModifier;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

QStyle* SpinStepStyle() {
  static auto* style = new TSpinStepStyle;  // shared by every field, lives as long as the program
  return style;
}

}  // namespace

THexEdit::THexEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  setStyle(SpinStepStyle());
  setWrapping(true);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  connect(lineEdit(), &QLineEdit::textChanged, this, &THexEdit::OnChange);
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { edited_ = true; });
  lineEdit()->setText(HexQString(0, digits_));
}

void THexEdit::SetDigits(int digits) {
  digits_ = digits;
  lineEdit()->setText(HexQString(Value(), digits_));
  updateGeometry();
}

void THexEdit::SetBounds(std::uint32_t minValue, std::uint32_t maxValue) {
  min_ = minValue;
  max_ = maxValue;
  updateGeometry();
}

void THexEdit::SetReadOnly(bool readOnly) {
  lineEdit()->setReadOnly(readOnly);  // the buttons stay, and beep
}

std::uint32_t THexEdit::Clamp(std::uint32_t value) const {
  return Bounded() ? std::clamp(value, min_, max_) : value;
}

std::uint32_t THexEdit::Value() const {
  const auto number = tessel::ParseHex(lineEdit()->text().toStdString());
  return number ? Clamp(number->value) : min_;
}

void THexEdit::SetValue(std::uint32_t value) {
  const QString text = HexQString(Clamp(value), digits_);
  if (lineEdit()->text() != text) lineEdit()->setText(text);
  lineEdit()->setModified(false);
  edited_ = false;
}

void THexEdit::stepBy(int steps) {
  if (lineEdit()->isReadOnly()) {
    QApplication::beep();
    return;
  }
  const std::uint32_t low = Bounded() ? min_ : 0, high = Bounded() ? max_ : 0xFFFFFFFFu;
  std::uint32_t value = Value();
  for (; steps > 0; --steps) value = value >= high ? low : value + 1;
  for (; steps < 0; ++steps) value = value <= low ? high : value - 1;
  SetValue(value);
}

int THexEdit::ShownDigits() const {
  const auto widest = static_cast<int>(tessel::HexText(Bounded() ? max_ : 0xFFFFFFFFu, 0).size());
  return std::max(digits_, widest);
}

QSize THexEdit::sizeHint() const {
  ensurePolished();
  const QFontMetrics metrics = fontMetrics();
  int digitWidth = 0;
  for (const char digit : std::string_view("0123456789ABCDEF"))
    digitWidth = std::max(digitWidth, metrics.horizontalAdvance(QLatin1Char(digit)));
  constexpr int kSideMargins = 2 * 2, kCursorWidth = 1;  // what a line edit keeps beside its text
  const QSize text(ShownDigits() * digitWidth + kSideMargins + kCursorWidth, lineEdit()->sizeHint().height());
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  QSize size = style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
  // As high as the fields were drawn, taller only for a taller font: the
  // style's own height would not let the editors' rows fit their windows.
  constexpr int kDrawnHeight = 21, kFrameAndMargins = 8;
  size.setHeight(std::max(kDrawnHeight, metrics.height() + kFrameAndMargins));
  return size;
}

QSize THexEdit::minimumSizeHint() const { return sizeHint(); }

QValidator::State THexEdit::validate(QString& input, int&) const {
  for (QChar c : input)
    if (!IsAccepted(c)) return QValidator::Invalid;
  return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled THexEdit::stepEnabled() const { return StepUpEnabled | StepDownEnabled; }

void THexEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
    stepBy(event->key() == Qt::Key_PageUp ? 1 : -1);  // a page is one step too
    event->accept();
    return;
  }
  // A key with Ctrl or Alt is a command (Ctrl+Z), whatever text it carries.
  const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
  const QString text = event->text();
  if (!lineEdit()->isReadOnly() && !command && text.size() == 1 && text[0].isPrint() && !IsAccepted(text[0])) {
    QApplication::beep();
    event->accept();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}

void THexEdit::focusOutEvent(QFocusEvent* event) {
  if (edited_) SetValue(Value());  // the canonical text
  QAbstractSpinBox::focusOutEvent(event);
}
