// Long work on the user-interface thread: busy cursor at once, progress
// after half a second, everything restored afterwards.
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "ui/controls/LongOperation.h"

// Each slot builds its own TLongOperation on a local owner widget, and most inject a clock lambda
// so that time is set by the test instead of measured.
class LongOperationTest : public QObject {
  Q_OBJECT

 private slots:
  void busyCursorAtOnceAndRestoredAfter();
  void shortWorkShowsNoDialog();
  void longWorkShowsItsProgress();
  void cancellableWorkStopsAtCancel();
};

void LongOperationTest::busyCursorAtOnceAndRestoredAfter() {
  QWidget owner;
  try {
    // The operation lives only inside the try block, so it is destroyed while the exception
    // unwinds.
    TLongOperation operation(&owner, QStringLiteral("Заполнение секции"));
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw std::runtime_error("the work failed");
  } catch (const std::runtime_error&) {
  }
  // Destroying the operation removed the busy cursor even though the work threw.
  QVERIFY(!QApplication::overrideCursor());
}

void LongOperationTest::shortWorkShowsNoDialog() {
  QWidget owner;
  TLongOperation operation(&owner, QStringLiteral("Заполнение секции"),
                           [] { return qint64{TLongOperation::kDialogDelayMs - 1}; });
  const tessel::TProgress progress = operation.Progress();
  for (int i = 1; i <= 10; ++i) progress(i, 10);
  QVERIFY(!owner.findChild<QProgressDialog*>());
}

void LongOperationTest::longWorkShowsItsProgress() {
  QWidget owner;
  // The owner is shown so that the dialog can become visible.
  owner.show();
  {
    qint64 now = 0;
    // The clock reads now by reference; assigning to now moves time forward.
    TLongOperation operation(&owner, QStringLiteral("Заполнение секции"), [&now] { return now; });
    const tessel::TProgress progress = operation.Progress();
    progress(1, 4);
    QVERIFY(!owner.findChild<QProgressDialog*>());
    // Exactly at the delay the next step shows the dialog, so the threshold counts as reached.
    now = TLongOperation::kDialogDelayMs;
    progress(2, 4);
    auto* dialog = owner.findChild<QProgressDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->labelText(), QStringLiteral("Заполнение секции"));
    // Step 2 of 4 is half of the dialog's maximum, whatever range the dialog uses.
    QCOMPARE(dialog->value(), dialog->maximum() / 2);
  }
  // Leaving the block destroyed the operation, and its dialog went with it.
  QVERIFY(!owner.findChild<QProgressDialog*>());
}

void LongOperationTest::cancellableWorkStopsAtCancel() {
  QWidget owner;
  owner.show();
  // The clock starts at the delay, so the very first step shows the dialog.
  qint64 now = TLongOperation::kDialogDelayMs;
  TLongOperation operation(&owner, QStringLiteral("Поиск"), [&now] { return now; });
  const auto cancelled = operation.CancelCheck();
  const tessel::TProgress progress = operation.Progress();
  progress(1, 4);
  auto* dialog = owner.findChild<QProgressDialog*>();
  QVERIFY(dialog);
  QVERIFY(!cancelled());
  auto* cancel = dialog->findChild<QPushButton*>();
  QVERIFY(cancel);
  QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
  QTest::mouseClick(cancel, Qt::LeftButton);
  // The cancel is checked after one more step, the way running work would see it.
  progress(2, 4);
  QVERIFY(cancelled());
}

QTEST_MAIN(LongOperationTest)
#include "LongOperationTest.moc"
