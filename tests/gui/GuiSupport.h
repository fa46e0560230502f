// The main window under test, with prompts answered and files picked by a
// script instead of a person.
#pragma once

#include <QList>
#include <QStringList>
#include <memory>

#include "ui/controls/Dialogs.h"
#include "ui/fuMain.h"

struct TShownMessage {
  QString text;
  QString caption;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton;
};

class TScriptedDialogs : public TDialogs {
 public:
  // Answers given in order; with none left, a prompt gets its default button.
  QList<QMessageBox::StandardButton> answers;
  // Files picked in order; with none left, the dialog is cancelled.
  QStringList picks;
  QList<TShownMessage> shown;
  QList<TFileDialogSpec> fileDialogs;
  QStringList fileDialogKinds;  // "open" or "save", in order

  QMessageBox::StandardButton Message(QWidget*, const QString& text, const QString& caption, QMessageBox::Icon icon,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton) override;
  QString OpenFileName(QWidget*, const TFileDialogSpec& spec) override;
  QString SaveFileName(QWidget*, const TFileDialogSpec& spec) override;
  QStringList Texts() const;
};

// A fresh workspace and main window for each test.
class TWorkbench {
 public:
  explicit TWorkbench(const QStringList& arguments = {});
  ~TWorkbench();
  TfmMain& main() { return *window_; }
  TScriptedDialogs& dialogs() { return *dialogs_; }
  // Lets the event loop go idle once (the enabling rules are re-evaluated
  // then), as it does between any two actions of a user.
  void Idle();
  // Idle, then the action, as a click on its menu entry or button.
  void Trigger(QAction* action);

 private:
  TScriptedDialogs* dialogs_;
  std::unique_ptr<TfmMain> window_;
  QString startFolder_;
};

// Object files and helpers shared with the core tests.
QString Fixture(const QString& name);
