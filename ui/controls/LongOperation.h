// Long work on the one user-interface thread: a busy cursor at once and,
// once the work has run for about half a second, a progress dialog that
// follows the work's reports. No user input reaches the windows meanwhile.
// Work that can stop half way (a search) asks for a cancel check: its
// dialog then has a Cancel button, the one input that gets through.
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
  // Whether the user has cancelled the work, to hand to the core; asking
  // for it gives the dialog its Cancel button. Valid while this object lives.
  std::function<bool()> CancelCheck();

  static constexpr int kDialogDelayMs = 500;

 private:
  void Report(std::uint64_t done, std::uint64_t total);
  void ShowDialog();

  QPointer<QWidget> owner_;
  QString label_;
  QElapsedTimer started_;
  TClock clock_;
  QPointer<QProgressDialog> dialog_;
  bool cancellable_ = false;
};
