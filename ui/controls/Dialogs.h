// Every message box and file dialog of the workbench goes through here, so
// that tests can answer prompts and pick files without a person: whoever
// starts the workbench makes the dialogs and hands them to the main window,
// which passes them on to the windows that ask or tell the user.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace tessel {
struct TLinkOptions;
}
struct TLinkOffer;

struct TFileDialogOptions {
  QString title;
  QStringList filters;     // "Text (*.ext)" entries; the first is selected
  QString defaultSuffix;   // appended to a name typed without one
  QString folder;          // where the dialog starts; empty: where it was last
};

class TDialogs {
 public:
  // title: the application's, the caption of the boxes that have no other.
  explicit TDialogs(QString title) : title_(std::move(title)) {}
  virtual ~TDialogs() = default;
  TDialogs(const TDialogs&) = delete;
  TDialogs& operator=(const TDialogs&) = delete;

  const QString& Title() const { return title_; }

  virtual QMessageBox::StandardButton Message(QWidget* owner, const QString& text, const QString& caption,
                                              QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton);
  // An existing file, or empty when cancelled.
  virtual QString OpenFileName(QWidget* owner, const TFileDialogOptions& options);
  // A file to write; the dialog asks before overwriting. Empty when cancelled.
  virtual QString SaveFileName(QWidget* owner, const TFileDialogOptions& options);
  // One of items, picked from a list under label; empty when cancelled.
  virtual QString ChooseItem(QWidget* owner, const QString& caption, const QString& label, const QStringList& items);
  // «Параметры компоновки…» over options, with what offer lists; whether
  // the person accepted them.
  virtual bool EditLinkOptions(QWidget* owner, tessel::TLinkOptions& options, const TLinkOffer& offer);

  // A box with the title as caption and one OK button.
  void ShowMessage(QWidget* owner, const QString& text, QMessageBox::Icon icon = QMessageBox::NoIcon);
  // The box for an error that no command handled: its message with a full
  // stop added if it lacks one, the title as caption, an error icon, OK.
  void ShowDefaultError(QWidget* owner, const QString& message);
  // Runs a command; an error it does not handle goes to the default error box.
  void RunGuarded(QWidget* owner, const std::function<void()>& command);

 private:
  QString title_;
};
