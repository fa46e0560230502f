#include "Dialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

#include "LinkOptionsDialog.h"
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

// Qt's file dialog gives its columns widths made for English texts, which
// cut the Russian type names and dates: once a folder is read, the size,
// type and date columns take the width of their texts, the name the rest,
// and the dialog widens (within the screen) to hold a name column of its
// first width beside them.
void FitFileColumns(QFileDialog& dialog, int nameWidth) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  int needed = nameWidth;
  for (int column = 1; column < header->count(); ++column) {
    view->resizeColumnToContents(column);
    if (!header->isSectionHidden(column)) needed += header->sectionSize(column);
  }
  const int missing = needed - view->viewport()->width();
  if (missing <= 0) return;
  const int screenWidth = dialog.screen()->availableGeometry().width();
  dialog.resize(std::min(dialog.width() + missing, screenWidth), dialog.height());
}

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
  if (auto* files = dialog.findChild<QFileSystemModel*>()) {
    const int nameWidth = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))->columnWidth(0);
    QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog,
                     [&dialog, nameWidth] { FitFileColumns(dialog, nameWidth); });
  }
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace

QString TDialogs::ChooseItem(QWidget* owner, const QString& caption, const QString& label, const QStringList& items) {
  bool chosen = false;
  const QString item = QInputDialog::getItem(owner, caption, label, items, 0, false, &chosen);
  return chosen ? item : QString();
}

bool TDialogs::EditLinkOptions(QWidget* owner, tessel::TLinkOptions& options, const TLinkOffer& offer) {
  TLinkOptionsDialog dialog(options, offer, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  options = dialog.Options();
  return true;
}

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
