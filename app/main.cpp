// Tessel: start the application, show the main window, run until it closes.
// --help and --version answer on the terminal and end without a window, so
// they work where there is no display too.
#include <QApplication>
#include <iostream>
#include <string_view>

#include "BuildVersion.h"
#include "model/project/Workspace.h"
#include "ui/controls/Dialogs.h"
#include "ui/shell/fuMain.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: tessel [PROJECT.llp]\n"
    "\n"
    "The workbench for building a 32-bit Windows executable by hand from a COFF\n"
    "object file. With PROJECT.llp it opens that project; the object file that\n"
    "the project names is looked for in the current folder.\n"
    "\n"
    "Options:\n"
    "  --help, -h          show this text\n"
    "  --version           show the program's version\n"
    "  --                  end the options: what follows is the project, whatever\n"
    "                      its name\n";

// What the command line asks for before any window: the answer, or none to
// start the workbench. Options end at "--", after which a project may be
// named whatever it is called.
const char* Answer(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return kUsage.data();
    if (argument == "--version") return "tessel " TESSEL_VERSION_STRING "\n";
  }
  return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const char* answer = Answer(argc, argv)) {
    std::cout << answer;
    return 0;
  }
  QApplication app(argc, argv);
  SetUpApplication();
  QStringList arguments = QApplication::arguments().mid(1);
  if (!arguments.isEmpty() && arguments.first() == QStringLiteral("--")) arguments.removeFirst();
  // The window and every window it opens work on this one project and ask
  // through these dialogs; both outlive it.
  tessel::TWorkspace workspace;
  TDialogs dialogs(QString::fromUtf8(tessel::ApplicationTitle));
  TfmMain window(workspace, dialogs, arguments);
  window.show();
  return QApplication::exec();
}
