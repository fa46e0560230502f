// Build and Run: validate into the error protocol, check the image loads,
// write the executable beside the project, and (Run) start it without waiting.
#include <QListWidget>

#include "ui/windows/FindingLinks.h"
#include "ProgramLauncher.h"
#include "ui/controls/Dialogs.h"
#include "ui/controls/LongOperation.h"
#include "fuMain.h"
#include "model/PEProject.h"

using namespace tessel;

std::optional<TBuildOutcome> TfmMain::ValidateIntoProtocol() {
  findingsList->clear();
  const TLoadCheckInputs checkInputs{workspace_.COFFFile(),
                                     LibraryFoldersFor(ExecutablePathOf(workspace_.ProjectFileName()))};
  const TBuildOutcome outcome = ValidateThen(*workspace_.PEImage(), TAfterValidation::CheckLoading, checkInputs);
  for (const TFinding& finding : outcome.findings) AddFindingLine(*findingsList, finding);
  for (const TLoadWarning& warning : outcome.warnings) AddLoadWarningLine(*findingsList, warning);
  if (outcome.findings.empty()) return outcome;
  dialogs_.ShowMessage(this, QStringLiteral("Обнаружены ошибки при проверке корректности исполняемого образа"),
                       QMessageBox::Critical);
  return std::nullopt;
}

// An image the load check warns about is written only when the user says
// so: a program that cannot load, or runs the wrong code, teaches nothing.
std::optional<std::string> TfmMain::WriteCheckedExecutable(const QString& question) {
  const auto outcome = ValidateIntoProtocol();
  if (!outcome) return std::nullopt;
  if (!outcome->warnings.empty() &&
      dialogs_.Message(this, question.arg(outcome->warnings.size()), dialogs_.Title(), QMessageBox::Warning,
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return std::nullopt;
  TLongOperation writing(this, QStringLiteral("Запись исполняемого файла"));
  return workspace_.WriteExecutable(writing.Progress());
}

void TfmMain::LinkerBuild() {
  const auto executable =
      WriteCheckedExecutable(QStringLiteral("Проверка загрузки нашла замечания (%1). Всё равно записать?"));
  if (!executable) return;
  dialogs_.ShowMessage(
      this,
      QStringLiteral("Проверка корректности исполняемого образа успешно завершена!\r\nСоздан исполняемый файл «%1»")
          .arg(QString::fromStdString(*executable)),
      QMessageBox::Information);
}

void TfmMain::LinkerRun() {
  const auto executable =
      WriteCheckedExecutable(QStringLiteral("Проверка загрузки нашла замечания (%1). Всё равно запустить?"));
  if (!executable) return;
  StartBuiltProgram(QString::fromStdString(*executable),
                    workspace_.PEImage()->GetOptionalHeader().Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI);
}
