// The project commands of the main window: New, Open, Save, Save As, the
// exit query, and the routines that read and write the project file.
#include <QDir>
#include <QFileInfo>
#include <QListWidget>

#include "ui/controls/Dialogs.h"
#include "ui/controls/LongOperation.h"
#include "fuMain.h"
#include "ui/document/ProjectDocument.h"
#include "model/PEProject.h"

using namespace tessel;

namespace {

const QStringList kProjectFilters = {QStringLiteral("Файлы проектов (*.llp)"), QStringLiteral("Все файлы (*.*)")};

std::string Path(const QString& path) { return path.toStdString(); }

// A chosen or opened file's folder becomes the current folder: projects
// name their object file without a folder.
QString FollowFileFolder(const QString& path) {
  if (!path.isEmpty()) QDir::setCurrent(QFileInfo(path).absolutePath());
  return path;
}

QString ChooseFileToOpen(TDialogs& dialogs, QWidget* owner, const QStringList& filters, const QString& suffix) {
  return FollowFileFolder(dialogs.OpenFileName(owner, {QStringLiteral("Открытие проекта"), filters, suffix, {}}));
}

}  // namespace

// "[*]" is where the title marks a project that differs from its saved state.
void TfmMain::SetProjectCaption(const QString& name) {
  setWindowTitle(name + QStringLiteral("[*] - ") + dialogs_.Title());
}

bool TfmMain::SavePromptAllowsContinuing() {
  if (document_->NoProject() || !document_->Modified()) return true;
  const auto answer = dialogs_.Message(this, QStringLiteral("Вы хотите сохранить старый проект?"),
                                       QStringLiteral("Проект не сохранен"), QMessageBox::Warning,
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (answer == QMessageBox::Yes) FileSave();
  return answer == QMessageBox::Yes || answer == QMessageBox::No;
}

void TfmMain::FileNew() {
  if (!SavePromptAllowsContinuing()) return;
  const QString path = ChooseFileToOpen(
      dialogs_, this, {QStringLiteral("Обьектные файлы формата COFF (*.obj)"), QStringLiteral("Все файлы (*.*)")},
      QStringLiteral("obj"));
  if (path.isEmpty()) return;
  findingsList->clear();
  linkOptions_ = {};
  // The title names the new project before its object file is read: a
  // failure leaves it so.
  SetProjectCaption(QString::fromUtf8(UntitledProjectName));
  try {
    TLongOperation reading(this, QStringLiteral("Чтение объектного файла"));
    workspace_.New(Path(path), reading.Progress());
  } catch (const TesselError& e) {
    dialogs_.ShowMessage(this, QString::fromStdString(e.what()));
  }
}

void TfmMain::FileOpen() {
  if (!SavePromptAllowsContinuing()) return;
  const QString path = ChooseFileToOpen(dialogs_, this, kProjectFilters, QStringLiteral("llp"));
  if (!path.isEmpty()) OpenProject(path);
}

void TfmMain::FileSave() {
  if (workspace_.Untitled()) {
    FileSaveAs();
  } else {
    SaveProject(QString::fromStdString(workspace_.ProjectFileName()));
  }
}

// The dialog starts in the project's folder, for an untitled project that of
// its object file: a project saved elsewhere would not find its object file.
void TfmMain::FileSaveAs() {
  const QString folder = QFileInfo(QString::fromStdString(workspace_.ProjectFileName())).absolutePath();
  const QString path = FollowFileFolder(dialogs_.SaveFileName(
      this, {QStringLiteral("Сохранение проекта"), kProjectFilters, QStringLiteral("llp"), folder}));
  if (!path.isEmpty()) SaveProject(path);
}

// Also the project named on the command line, from whatever folder the
// program was started in.
void TfmMain::OpenProject(const QString& given) {
  const QString path = FollowFileFolder(QFileInfo(given).absoluteFilePath());
  TFileStream stream(Path(path), TFileMode::OpenExclusive);  // "Cannot open file": the caller's to show
  findingsList->clear();
  linkOptions_ = {};
  if (!ReadProjectMagic(stream)) {
    dialogs_.ShowMessage(this, QString::fromStdString(WrongFormatMessage(Path(path))));
    return;
  }
  try {
    TLongOperation opening(this, QStringLiteral("Открытие проекта"));
    workspace_.Open(Path(path), stream, opening.Progress());
    SetProjectCaption(given);  // as the user named it
  } catch (const TesselError& e) {
    dialogs_.ShowMessage(this, QString::fromStdString(e.what()));
  }
}

void TfmMain::SaveProject(const QString& path) {
  // Saving again to the same file keeps the title as the project was named.
  const bool renamed = workspace_.Untitled() || AbsolutePath(Path(path)) != workspace_.ProjectFileName();
  {
    TLongOperation saving(this, QStringLiteral("Сохранение проекта"));
    workspace_.Save(Path(path), saving.Progress());
  }
  document_->MarkSaved();
  if (renamed) SetProjectCaption(path);
}

bool TfmMain::ExitQueryAllowsClose() {
  if (dialogs_.Message(this, QStringLiteral("Вы действительно хотите выйти?"), dialogs_.Title(), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
    return false;
  if (document_->NoProject() || !document_->Modified()) return true;
  const auto answer =
      dialogs_.Message(this, QStringLiteral("Вы хотите сохранить проект?"), QStringLiteral("Проект не сохранен"),
                       QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                       QMessageBox::Yes);
  if (answer != QMessageBox::Yes) return answer == QMessageBox::No;
  // A save that failed or whose file dialog was cancelled keeps the window
  // open: closing now would lose the work.
  dialogs_.RunGuarded(this, [this] { FileSave(); });
  return !document_->Modified();
}
