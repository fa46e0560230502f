#include "Dialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

#include "model/files/Error.h"

namespace {

// Qt's file dialog writes sizes and dates by the system's locale, English
// under LANG=C, and its word for a folder has no Russian translation; the
// columns are written here in the program's own locale.
class TRussianFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  enum { kSize = 1, kType = 2, kDate = 3 };

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
    const QModelIndex file = mapToSource(index);
    switch (index.column()) {
      case kSize:
        return files->isDir(file) ? QString() : QLocale().formattedDataSize(files->size(file));
      case kType:
        return files->isDir(file) ? QStringLiteral("Папка") : files->type(file);
      case kDate:
        return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
      default:
        return QIdentityProxyModel::data(index, role);
    }
  }
};

QString ChooseFile(QWidget* owner, const TFileDialogOptions& options, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(owner);
  dialog.setProxyModel(new TRussianFileColumns(&dialog));
  dialog.setWindowTitle(options.title);
  dialog.setNameFilters(options.filters);
  dialog.selectNameFilter(options.filters.value(0));
  dialog.setDefaultSuffix(options.defaultSuffix);
  if (!options.folder.isEmpty()) dialog.setDirectory(options.folder);
  dialog.setSizeGripEnabled(true);
  dialog.setAcceptMode(mode);
  // Opening needs an existing file; saving asks before overwriting one.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace

QMessageBox::StandardButton TDialogs::Message(QWidget* owner, const QString& text, const QString& caption,
                                              QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, caption, text, buttons, owner);
  box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString TDialogs::OpenFileName(QWidget* owner, const TFileDialogOptions& options) {
  return ChooseFile(owner, options, QFileDialog::AcceptOpen);
}

QString TDialogs::SaveFileName(QWidget* owner, const TFileDialogOptions& options) {
  return ChooseFile(owner, options, QFileDialog::AcceptSave);
}

void TDialogs::ShowMessage(QWidget* owner, const QString& text, QMessageBox::Icon icon) {
  Message(owner, text, title_, icon, QMessageBox::Ok, QMessageBox::Ok);
}

void TDialogs::ShowDefaultError(QWidget* owner, const QString& message) {
  QString text = message;
  if (!text.endsWith('.')) text += '.';
  ShowMessage(owner, text, QMessageBox::Critical);
}

void TDialogs::RunGuarded(QWidget* owner, const std::function<void()>& command) {
  try {
    command();
  } catch (const std::bad_alloc&) {
    ShowDefaultError(owner, QString::fromUtf8(tessel::kOutOfMemory));
  } catch (const std::exception& e) {
    ShowDefaultError(owner, QString::fromStdString(e.what()));
  }
}
