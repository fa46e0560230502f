// The hex value field: formatting, bounds, wrap-around, typing rules.
#include <QApplication>
#include <QLineEdit>
#include <memory>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "ui/controls/HexEdit.h"

// Qt Test cases for THexEdit, each building its own field so that no state passes from one case to
// the next.
class HexEditTest : public QObject {
  Q_OBJECT

 private slots:
  void formatsAndLimits();
  void readsItsText();
  void stepsWrapAtTheBounds();
  void everyStepIsOne();
  void typingRules();
  void leavingAfterEnterGivesTheCanonicalText();
  void readOnlyRefusesTheUser();
  void changeIsRaisedOnlyWhenTheTextChanges();
};

namespace {

// Sets the digit count before the bounds and returns the field owned by the caller. Across these
// cases a max of 0 is expected to let any 32-bit value through.
std::unique_ptr<THexEdit> Field(int digits, std::uint32_t min, std::uint32_t max) {
  auto edit = std::make_unique<THexEdit>();
  edit->SetDigits(digits);
  edit->SetBounds(min, max);
  return edit;
}

}  // namespace

void HexEditTest::formatsAndLimits() {
  struct Case {
    std::uint32_t value;
    int digits;
    std::uint32_t max;
    const char* text;
  };
  // Digits set a minimum width only. 332 is 0x14C and pads to "014C". 65536 with max 0 grows to
  // "10000". With max 65535 it is clamped to "FFFF". 300 with max 255 is clamped to FF and padded
  // to eight digits.
  const Case cases[] = {
      {20, 8, 0xFFFFFFFF, "00000014"}, {332, 4, 0xFFFFFFFF, "014C"},     {65536, 4, 0, "10000"},
      {65536, 4, 65535, "FFFF"},       {0xFFFFFFFF, 4, 0, "FFFFFFFF"},   {0xABCDEF, 8, 0, "00ABCDEF"},
      {300, 8, 255, "000000FF"},
  };
  for (const auto& c : cases) {
    const auto edit = Field(c.digits, 0, c.max);
    edit->SetValue(c.value);
    QCOMPARE(edit->text(), QString::fromLatin1(c.text));
  }
}

void HexEditTest::readsItsText() {
  const auto edit = Field(8, 0, 0);
  // Empty text and sign characters read as 0, and letters are read in either case. Nine digits in
  // an eight-digit field read as 0x23456789, so the leading digit is expected to be dropped.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"", 0}, {"abc", 0xABC}, {"AbC", 0xABC}, {"+1", 0}, {"-", 0}, {"123456789", 0x23456789}, {"FFFFFFFF", 0xFFFFFFFF}};
  for (auto [text, value] : cases) {
    edit->lineEdit()->setText(QString::fromLatin1(text));
    QCOMPARE(edit->Value(), value);
  }
  const auto bounded = Field(4, 0, 255);
  // Text beyond the bound is clamped on reading: 0x1234 against a max of 255 reads as 255.
  bounded->lineEdit()->setText(QStringLiteral("1234"));
  QCOMPARE(bounded->Value(), 255u);
}

void HexEditTest::stepsWrapAtTheBounds() {
  // The step wraps past either bound: FFFF plus one becomes 0000, and stepping back returns to
  // FFFF.
  const auto word = Field(4, 0, 65535);
  word->SetValue(0xFFFF);
  word->stepBy(1);
  QCOMPARE(word->text(), QStringLiteral("0000"));
  word->stepBy(-1);
  QCOMPARE(word->text(), QStringLiteral("FFFF"));
  // With no upper bound the wrap happens at the 32-bit limit, whether the step comes from stepBy
  // or from the arrow keys.
  const auto free = Field(8, 0, 0);
  free->SetValue(0xFFFFFFFF);
  free->stepBy(1);
  QCOMPARE(free->Value(), 0u);
  QTest::keyClick(free.get(), Qt::Key_Up);
  QCOMPARE(free->Value(), 1u);
  QTest::keyClick(free.get(), Qt::Key_Down);
  QTest::keyClick(free.get(), Qt::Key_Down);
  QCOMPARE(free->text(), QStringLiteral("FFFFFFFF"));
  // Qt gives these style hints in milliseconds: a 400 ms delay before a held click repeats, then a
  // repeat every 100 ms.
  QCOMPARE(free->style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, free.get()), 400);
  QCOMPARE(free->style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, free.get()), 100);
}

void HexEditTest::everyStepIsOne() {
  const auto edit = Field(8, 0, 0);
  edit->show();
  const auto wheel = [&edit](int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at = edit->rect().center();
    // A delta of 120 is one standard wheel notch.
    QWheelEvent event(at, edit->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit.get(), &event);
  };
  const auto key = [&edit](Qt::Key k, Qt::KeyboardModifiers modifiers) { QTest::keyClick(edit.get(), k, modifiers); };
  const struct {
    std::function<void()> step;
    std::uint32_t expected;
  } cases[] = {
      {[&] { key(Qt::Key_Up, Qt::NoModifier); }, 0x101},      {[&] { key(Qt::Key_Down, Qt::NoModifier); }, 0xFF},
      {[&] { key(Qt::Key_PageUp, Qt::NoModifier); }, 0x101},  {[&] { key(Qt::Key_PageDown, Qt::NoModifier); }, 0xFF},
      {[&] { key(Qt::Key_Up, Qt::ControlModifier); }, 0x101}, {[&] { key(Qt::Key_Down, Qt::ControlModifier); }, 0xFF},
      {[&] { wheel(120, Qt::NoModifier); }, 0x101},           {[&] { wheel(-120, Qt::NoModifier); }, 0xFF},
      {[&] { wheel(120, Qt::ControlModifier); }, 0x101},      {[&] { wheel(-120, Qt::ControlModifier); }, 0xFF},
  };
  for (const auto& c : cases) {
    // Every case starts again from 0x100, so each expected value is exactly one step away from it.
    edit->SetValue(0x100);
    c.step();
    QCOMPARE(edit->Value(), c.expected);
  }
}

void HexEditTest::typingRules() {
  const auto edit = Field(4, 0, 0);
  edit->show();
  edit->setFocus();
  edit->lineEdit()->clear();
  // A character that is not a hex digit is rejected.
  QTest::keyClicks(edit.get(), QStringLiteral("a1g"));  // g is refused
  QCOMPARE(edit->text(), QStringLiteral("a1"));
  QTest::keyClicks(edit.get(), QStringLiteral("+"));
  // A text holding a sign is expected to read as 0 until it is removed.
  QCOMPARE(edit->Value(), 0u);
  edit->lineEdit()->backspace();
  QFocusEvent leave(QEvent::FocusOut);
  // Leaving the field rewrites the text padded to the digit count, so "a1" becomes "00A1".
  QApplication::sendEvent(edit.get(), &leave);
  QCOMPARE(edit->text(), QStringLiteral("00A1"));  // canonical once left
}

void HexEditTest::leavingAfterEnterGivesTheCanonicalText() {
  QWidget form;
  auto* edit = new THexEdit(&form);
  auto* next = new QLineEdit(&form);
  next->move(0, 40);
  form.show();
  QApplication::setActiveWindow(&form);
  QVERIFY(QTest::qWaitForWindowActive(&form));
  edit->setFocus();
  QTRY_VERIFY2(edit->hasFocus(), "the field never took the focus");
  edit->lineEdit()->selectAll();
  // Keys go to whichever widget holds the focus at that moment, not straight to the field.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cd"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(edit->text(), QStringLiteral("cd"));  // Enter alone leaves the text as typed
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTRY_VERIFY2(next->hasFocus(), "Tab did not leave the field");
  // The field is built without SetDigits, so the canonical text shown here pads "cd" to four
  // digits.
  QCOMPARE(edit->text(), QStringLiteral("00CD"));
}

void HexEditTest::readOnlyRefusesTheUser() {
  const auto edit = Field(8, 0, 0xFFFFFFFF);
  edit->SetReadOnly(true);
  edit->SetValue(0x100);
  // Read-only refuses both stepping and typing, yet SetValue still changes the value.
  edit->stepBy(1);
  QTest::keyClicks(edit.get(), QStringLiteral("5"));
  QCOMPARE(edit->text(), QStringLiteral("00000100"));
  edit->SetValue(7);  // the program still can
  QCOMPARE(edit->Value(), 7u);
}

void HexEditTest::changeIsRaisedOnlyWhenTheTextChanges() {
  const auto edit = Field(4, 0, 0);
  QSignalSpy changes(edit.get(), &THexEdit::OnChange);
  edit->SetValue(5);
  // Setting the same value again leaves the text unchanged, so no second signal is raised.
  edit->SetValue(5);
  QCOMPARE(changes.count(), 1);
  edit->stepBy(1);
  QCOMPARE(changes.count(), 2);
}

QTEST_MAIN(HexEditTest)
#include "HexEditTest.moc"
