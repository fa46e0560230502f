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

std::optional<TBuildOutcome> TfmMain::ValidateIntoProtocol(TAfterValidation then) {
  findingsList->clear();
  const TWorkspace& workspace = Workspace();
  const TLoadCheckInputs checkInputs{workspace.COFFFile(), LibraryFoldersFor(ExecutablePathOf(workspace.ProjectFileName()))};
  const TBuildOutcome outcome = ValidateThen(*workspace.PEImage(), then, checkInputs, [this] {
    TLongOperation writing(this, QStringLiteral("Запись исполняемого файла"));
    return Workspace().WriteExecutable(writing.Progress());
  });
  for (const TFinding& finding : outcome.findings) AddFindingLine(*findingsList, finding);
  if (outcome.findings.empty()) return outcome;
  ShowMessage(this, QStringLiteral("Обнаружены ошибки при проверке корректности исполняемого образа"),
              QMessageBox::Critical);
  return std::nullopt;
}

void TfmMain::LinkerBuild() {
  const auto outcome = ValidateIntoProtocol(TAfterValidation::WriteExecutable);
  if (!outcome) return;
  ShowMessage(this,
              QStringLiteral("Проверка корректности исполняемого образа успешно завершена!\r\nСоздан исполняемый файл «%1»")
                  .arg(QString::fromStdString(outcome->executable)),
              QMessageBox::Information);
}

void TfmMain::LinkerRun() {
  const auto outcome = ValidateIntoProtocol(TAfterValidation::WriteExecutable);
  if (!outcome) return;
  StartBuiltProgram(QString::fromStdString(outcome->executable),
                    Workspace().PEImage()->GetOptionalHeader().Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI);
}
