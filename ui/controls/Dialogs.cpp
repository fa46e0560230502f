#include "Dialogs.h"

#include <QFileDialog>

#include "model/Workspace.h"

namespace {

std::unique_ptr<TDialogs>& Current() {
  static std::unique_ptr<TDialogs> dialogs = std::make_unique<TDialogs>();
  return dialogs;
}

QString Title() { return QString::fromUtf8(tessel::ApplicationTitle); }

void Prepare(QFileDialog& dialog, const TFileDialogSpec& spec) {
  dialog.setWindowTitle(spec.title);
  dialog.setNameFilters(spec.filters);
  dialog.selectNameFilter(spec.filters.value(0));
  dialog.setDefaultSuffix(spec.defaultSuffix);
  dialog.setSizeGripEnabled(true);
}

}  // namespace

QMessageBox::StandardButton TDialogs::Message(QWidget* owner, const QString& text, const QString& caption,
                                              QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, caption, text, buttons, owner);
  box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString TDialogs::OpenFileName(QWidget* owner, const TFileDialogSpec& spec) {
  QFileDialog dialog(owner);
  Prepare(dialog, spec);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString TDialogs::SaveFileName(QWidget* owner, const TFileDialogSpec& spec) {
  QFileDialog dialog(owner);
  Prepare(dialog, spec);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

TDialogs& Dialogs() { return *Current(); }

std::unique_ptr<TDialogs> SetDialogs(std::unique_ptr<TDialogs> dialogs) {
  std::swap(Current(), dialogs);
  return dialogs;
}

void ShowMessage(QWidget* owner, const QString& text, QMessageBox::Icon icon) {
  Dialogs().Message(owner, text, Title(), icon, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowDefaultError(QWidget* owner, const QString& message) {
  QString text = message;
  if (!text.endsWith('.')) text += '.';
  ShowMessage(owner, text, QMessageBox::Critical);
}
