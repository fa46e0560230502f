#include "LongOperation.h"

#include <QApplication>
#include <QProgressDialog>
#include <utility>

namespace {

constexpr int kSteps = 1000;

// Repaints and the cursor change, but no clicks or keys: those wait until
// the work is done, as they would for any command that blocks.
void KeepAlive() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

TLongOperation::TLongOperation(QWidget* owner, const QString& label, TClock clock)
    : owner_(owner), label_(label), clock_(std::move(clock)) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  KeepAlive();
  started_.start();
  if (!clock_) clock_ = [this] { return started_.elapsed(); };
}

TLongOperation::~TLongOperation() {
  delete dialog_.data();
  QApplication::restoreOverrideCursor();
}

tessel::TProgress TLongOperation::Progress() {
  return [this](std::uint64_t done, std::uint64_t total) { Report(done, total); };
}

std::function<bool()> TLongOperation::CancelCheck() {
  cancellable_ = true;
  return [this] { return dialog_ && dialog_->wasCanceled(); };
}

void TLongOperation::Report(std::uint64_t done, std::uint64_t total) {
  if (!dialog_ && clock_() >= kDialogDelayMs) ShowDialog();
  if (dialog_ && total > 0) dialog_->setValue(static_cast<int>(done * kSteps / total));
  if (dialog_ && cancellable_)
    QCoreApplication::processEvents();  // the dialog is modal: only its Cancel button takes input
  else
    KeepAlive();
}

void TLongOperation::ShowDialog() {
  dialog_ = new QProgressDialog(label_, QString(), 0, kSteps, owner_);
  dialog_->setWindowTitle(QApplication::applicationName());
  if (cancellable_) {
    dialog_->setCancelButtonText(QStringLiteral("Отмена"));
    dialog_->setWindowModality(Qt::ApplicationModal);
  } else {
    dialog_->setCancelButton(nullptr);
  }
  dialog_->setMinimumDuration(0);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->show();
}
