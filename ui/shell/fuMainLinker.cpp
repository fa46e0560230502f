// Build and Run: validate into the error protocol, write the executable
// beside the project, and (Run) start it without waiting.
#include <QListWidget>

#include "ui/windows/FindingLinks.h"
#include "ProgramLauncher.h"
#include "ui/controls/Dialogs.h"
#include "ui/controls/LongOperation.h"
#include "fuMain.h"
#include "model/PEProject.h"

using namespace tessel;

namespace {

constexpr std::uint16_t kConsoleSubsystem = 3;  // IMAGE_SUBSYSTEM_WINDOWS_CUI

}  // namespace

bool TfmMain::ValidateIntoProtocol() {
  const std::vector<TFinding> findings = Workspace().PEImage()->Findings();
  lbErrors->clear();
  for (const TFinding& finding : findings) AddFindingLine(*lbErrors, finding);
  if (findings.empty()) return true;
  ShowMessage(this, QStringLiteral("Обнаружены ошибки при проверке корректности исполняемого образа"),
              QMessageBox::Critical);
  return false;
}

QString TfmMain::WriteExecutableFile() {
  TLongOperation writing(this, QStringLiteral("Запись исполняемого файла"));
  return QString::fromStdString(Workspace().WriteExecutable(writing.Progress()));
}

void TfmMain::LinkerBuild() {
  if (!ValidateIntoProtocol()) return;
  const QString path = WriteExecutableFile();
  ShowMessage(this,
              QStringLiteral("Проверка корректности исполняемого образа успешно завершена!\r\nСоздан исполняемый файл «%1»")
                  .arg(path),
              QMessageBox::Information);
}

void TfmMain::LinkerRun() {
  if (!ValidateIntoProtocol()) return;
  const QString path = WriteExecutableFile();
  StartBuiltProgram(path, Workspace().PEImage()->GetOptionalHeader().Subsystem == kConsoleSubsystem);
}
