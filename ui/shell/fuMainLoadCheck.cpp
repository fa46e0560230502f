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
  const auto outcome = ValidateIntoProtocol();
  if (!outcome) return;
  if (outcome->warnings.empty())
    dialogs_.ShowMessage(this, QStringLiteral("Проверка загрузки не нашла препятствий"), QMessageBox::Information);
  else
    dialogs_.ShowMessage(
        this,
        QStringLiteral("Образ может не загрузиться или не запуститься: предупреждения перечислены в протоколе ошибок"),
        QMessageBox::Warning);
}
