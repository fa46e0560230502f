// The project commands of the main window: New, Open, Save, Save As, the
// exit query, and the routines that read and write the project file.
#include <QDir>
#include <QFileInfo>
#include <QListWidget>

#include "controls/Dialogs.h"
#include "controls/LongOperation.h"
#include "NavigationPanel.h"
#include "fuMain.h"
#include "model/PEProject.h"

using namespace tessel;

namespace {

const QStringList kProjectFilters = {QStringLiteral("Файлы проектов (*.llp)"), QStringLiteral("Все файлы (*.*)")};

QString Title() { return QString::fromUtf8(ApplicationTitle); }
std::string Path(const QString& path) { return path.toStdString(); }

// A chosen file's folder becomes the current folder: projects name their
// object file without a folder.
QString FollowChosenFile(const QString& path) {
  if (!path.isEmpty()) QDir::setCurrent(QFileInfo(path).absolutePath());
  return path;
}

QString ChooseFileToOpen(QWidget* owner, const QStringList& filters, const QString& suffix) {
  return FollowChosenFile(Dialogs().OpenFileName(owner, {QStringLiteral("Открытие проекта"), filters, suffix}));
}

}  // namespace

void TfmMain::SetProjectCaption(const QString& name) { setWindowTitle(name + QStringLiteral(" - ") + Title()); }

// After a failed New or Open the previous project is gone: no project is open.
void TfmMain::ReleaseProjectAfterFailure(const QString& message) {
  ProjectFileName.clear();
  NoProject = true;
  dxControl->setEnabled(false);
  COFFFile.reset();
  ShowMessage(this, message);
}

bool TfmMain::SavePromptAllowsContinuing() {
  if (NoProject || !Modified) return true;
  const auto answer = Dialogs().Message(this, QStringLiteral("Вы хотите сохранить старый проект?"),
                                        QStringLiteral("Проект не сохранен"), QMessageBox::Warning,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (answer == QMessageBox::Yes) FileSave();
  return answer == QMessageBox::Yes || answer == QMessageBox::No;
}

void TfmMain::FileNew() {
  if (!SavePromptAllowsContinuing()) return;
  const QString path = ChooseFileToOpen(
      this, {QStringLiteral("Обьектные файлы формата COFF (*.obj)"), QStringLiteral("Все файлы (*.*)")},
      QStringLiteral("obj"));
  if (path.isEmpty()) return;
  try {
    lbErrors->clear();
    dxControl->ClearDumpItems();
    WindowCloseAll();
    COFFFile.reset();
    PEImage.reset();
    PEImage = std::make_unique<TPE>();
    SetProjectCaption(QString::fromUtf8(UntitledProjectName));
    CheckStorableObjectFileName(Path(path));
    {
      TLongOperation reading(this, QStringLiteral("Чтение объектного файла"));
      COFFFile = std::make_unique<TCOFF>(Path(path), reading.Progress());
    }
    dxControl->setEnabled(true);
    NoProject = false;
    // Where an untitled project would be saved or built: the object file's
    // folder, whatever the current folder becomes later.
    ProjectFileName = AbsolutePath(UntitledProjectName);
    Modified = true;
    Untitled = true;
    dxControl->AddDumpItems();
    dxControl->RebuildSectionItems(0);
  } catch (const TesselError& e) {
    ReleaseProjectAfterFailure(QString::fromStdString(e.what()));
  }
}

void TfmMain::FileOpen() {
  if (!SavePromptAllowsContinuing()) return;
  const QString path = ChooseFileToOpen(this, kProjectFilters, QStringLiteral("llp"));
  if (!path.isEmpty()) OpenProject(path);
}

void TfmMain::FileSave() {
  if (Untitled) {
    FileSaveAs();
  } else {
    SaveProject(QString::fromStdString(ProjectFileName));
  }
}

void TfmMain::FileSaveAs() {
  const QString path =
      FollowChosenFile(Dialogs().SaveFileName(this, {QStringLiteral("Сохранение проекта"), kProjectFilters,
                                                     QStringLiteral("llp")}));
  if (!path.isEmpty()) SaveProject(path);
}

void TfmMain::OpenProject(const QString& path) {
  const std::string absolute = AbsolutePath(Path(path));
  TFileStream stream(Path(path), TFileMode::OpenExclusive);  // "Cannot open file": the caller's to show
  lbErrors->clear();
  if (!ReadProjectMagic(stream)) {
    ShowMessage(this, QString::fromStdString(WrongFormatMessage(Path(path))));
    return;
  }
  WindowCloseAll();
  COFFFile.reset();
  PEImage.reset();
  dxControl->ClearDumpItems();
  PEImage = std::make_unique<TPE>();
  try {
    TLongOperation opening(this, QStringLiteral("Открытие проекта"));
    COFFFile = std::make_unique<TCOFF>(ReadObjectFileName(stream), opening.Progress());
    dxControl->AddDumpItems();
    TProgressStream reporting(stream, stream.Size(), opening.Progress());
    PEImage->LoadFromStream(reporting);
    dxControl->RebuildSectionItems(PEImage->SectionCount());
    ProjectFileName = absolute;
    SetProjectCaption(path);
    NoProject = Modified = Untitled = false;
    dxControl->setEnabled(true);
  } catch (const TesselError& e) {
    ReleaseProjectAfterFailure(QString::fromStdString(e.what()));
  }
}

void TfmMain::SaveProject(const QString& path) {
  const std::string absolute = AbsolutePath(Path(path));
  {
    TLongOperation saving(this, QStringLiteral("Сохранение проекта"));
    SaveProjectFile(absolute, COFFFile->FileName(), *PEImage, {COFFFile.get(), saving.Progress()});
  }
  // Saving again to the same file keeps the title as the project was named.
  if (Untitled || absolute != ProjectFileName) SetProjectCaption(path);
  ProjectFileName = absolute;
  NoProject = Modified = Untitled = false;
}

bool TfmMain::ExitQueryAllowsClose() {
  if (Dialogs().Message(this, QStringLiteral("Вы действительно хотите выйти?"), Title(), QMessageBox::Question,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
    return false;
  if (NoProject || !Modified) return true;
  const auto answer =
      Dialogs().Message(this, QStringLiteral("Вы хотите сохранить проект?"), QStringLiteral("Проект не сохранен"),
                        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                        QMessageBox::Yes);
  if (answer != QMessageBox::Yes) return answer == QMessageBox::No;
  // A save that failed or whose file dialog was cancelled keeps the window
  // open: closing now would lose the work.
  RunGuarded(this, [this] { FileSave(); });
  return !Modified;
}
