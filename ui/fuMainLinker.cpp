// Build and Run: validate into the error protocol, write the executable
// beside the project, and (Run) start it without waiting.
#include <QDir>
#include <QListWidget>
#include <QProcess>

#include "controls/Dialogs.h"
#include "controls/LongOperation.h"
#include "fuMain.h"
#include "model/PEProject.h"

using namespace tessel;

bool TfmMain::ValidateIntoProtocol() {
  std::vector<std::string> findings;
  PEImage->Validate(findings);
  lbErrors->clear();
  for (const auto& line : findings) lbErrors->addItem(QString::fromStdString(line));
  if (findings.empty()) return true;
  ShowMessage(this, QStringLiteral("Обнаружены ошибки при проверке корректности исполняемого образа"),
              QMessageBox::Critical);
  return false;
}

QString TfmMain::WriteExecutableFile() {
  TLongOperation writing(this, QStringLiteral("Запись исполняемого файла"));
  return QString::fromStdString(WriteExecutable(*PEImage, ProjectFileName, {COFFFile.get(), writing.Progress()}));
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
  // No shell is involved: the path reaches the program as one argument,
  // whatever blanks, quotes or '$' it holds. Nothing is reported.
#ifdef Q_OS_WIN
  QProcess::startDetached(path, {}, QDir::currentPath());
#else
  QProcess::startDetached(QStringLiteral("wine"), {path}, QDir::currentPath());
#endif
}
