// Long work on the one user-interface thread: a busy cursor at once and,
// once the work has run for about half a second, a progress dialog that
// follows the work's reports. No user input reaches the windows meanwhile,
// and the work cannot be cancelled half way: it always runs to its end.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>

#include "model/files/Progress.h"

class QProgressDialog;
class QWidget;

class TLongOperation {
 public:
  // Milliseconds since the work began.
  using TClock = std::function<qint64()>;

  // label: what the dialog says the work is, for example "Заполнение секции";
  // clock: the real time unless given (a test steps its own).
  TLongOperation(QWidget* owner, const QString& label, TClock clock = {});
  ~TLongOperation();
  TLongOperation(const TLongOperation&) = delete;
  TLongOperation& operator=(const TLongOperation&) = delete;

  // The report to hand to the core; valid while this object lives.
  tessel::TProgress Progress();

  static constexpr int kDialogDelayMs = 500;

 private:
  void Report(std::uint64_t done, std::uint64_t total);

  QPointer<QWidget> owner_;
  QString label_;
  QElapsedTimer started_;
  TClock clock_;
  QPointer<QProgressDialog> dialog_;
};
