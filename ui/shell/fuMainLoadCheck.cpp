// Load check: validation as Build does it, then, with no findings, what
// would stop the image loading or running, listed in the error protocol:
// its imports bound against the libraries beside the executable and
// wine's, its relocations against the project's object file. Nothing is
// written.
#include <QListWidget>

#include "ui/controls/Dialogs.h"
#include "fuMain.h"
#include "model/PEProject.h"

using namespace tessel;

void TfmMain::LinkerLoadCheck() {
  if (!ValidateIntoProtocol()) return;
  const TWorkspace& workspace = Workspace();
  const TLoadCheckInputs inputs{workspace.COFFFile(),
                                LibraryFoldersFor(ExecutablePathOf(workspace.ProjectFileName()))};
  const std::vector<std::string> warnings = CheckLoading(*workspace.PEImage(), inputs);
  for (const auto& line : warnings) lbErrors->addItem(QString::fromStdString(line));
  if (warnings.empty())
    ShowMessage(this, QStringLiteral("Проверка загрузки не нашла препятствий"), QMessageBox::Information);
  else
    ShowMessage(this,
                QStringLiteral("Образ может не загрузиться или не запуститься: предупреждения перечислены в протоколе ошибок"),
                QMessageBox::Warning);
}
