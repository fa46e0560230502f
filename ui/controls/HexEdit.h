// The hexadecimal number field of the header editors: an unsigned 32-bit
// value shown in upper-case hex, zero-padded to Digits, with spin buttons
// that wrap around at the bounds.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>

class THexEdit : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit THexEdit(QWidget* parent = nullptr);
  using QAbstractSpinBox::lineEdit;  // the text field, for whoever types into it

  void SetDigits(int digits);
  // Equal bounds mean no bounds.
  void SetBounds(std::uint32_t minValue, std::uint32_t maxValue);
  void SetReadOnly(bool readOnly);

  // The text read as hex, either case, limited to the bounds; an empty or
  // bad text reads as MinValue, a wider number as its low 32 bits.
  std::uint32_t Value() const;
  // Limited to the bounds; the text changes only when it differs.
  void SetValue(std::uint32_t value);

  void stepBy(int steps) override;
  // Wide enough for every digit the field can show, beside its buttons.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The text changed, by the user or by the program.
  void OnChange();

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool Bounded() const { return min_ != max_; }
  int ShownDigits() const;
  std::uint32_t Clamp(std::uint32_t value) const;

  int digits_ = 4;
  // The user typed since the text was last set: Enter forgets the line
  // edit's own modified state, this survives it until the field is left.
  bool edited_ = false;
  std::uint32_t min_ = 0;
  std::uint32_t max_ = 0;
};
