#include "ProgramLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// A terminal and the option after which it takes a program and its
// arguments as separate words (no shell parses them).
struct TTerminal {
  const char* name;
  const char* executeOption;
};

// The desktop's own choice first, then the common ones.
constexpr TTerminal kTerminals[] = {
    {"x-terminal-emulator", "-e"}, {"xterm", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
    {"xfce4-terminal", "-x"},
};

const char* const kConsoleRunner = "tessel-console";

// xterm and its wrappers draw with the X core fonts unless told otherwise,
// and those have no Cyrillic here: the runner's Russian lines would be blanks.
// A face of fonts-dejavu-core has every glyph. The runner writes UTF-8,
// which xterm decodes whatever the locale (under LANG=C it would not).
QStringList TerminalFontOptions(const QString& terminal) {
  static const QStringList xterms = {QStringLiteral("xterm"), QStringLiteral("uxterm"), QStringLiteral("lxterm"),
                                     QStringLiteral("koi8rxterm")};
  if (!xterms.contains(QFileInfo(QFileInfo(terminal).canonicalFilePath()).fileName())) return {};
  return {QStringLiteral("-xrm"), QStringLiteral("*locale: false"), QStringLiteral("-u8"), QStringLiteral("-fa"),
          QStringLiteral("DejaVu Sans Mono"), QStringLiteral("-fs"), QStringLiteral("10")};
}

// Beside the program once installed; on the PATH otherwise.
QString FindConsoleRunner() {
  const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kConsoleRunner));
  return QFileInfo(beside).isExecutable() ? beside : QStandardPaths::findExecutable(QString::fromLatin1(kConsoleRunner));
}

}  // namespace

TCommand BuiltProgramCommand(const QString& path, bool console) {
#ifdef Q_OS_WIN
  Q_UNUSED(console);
  return {path, {}};
#else
  const TCommand wine{QStringLiteral("wine"), {path}};
  if (!console) return wine;
  const QString runner = FindConsoleRunner();
  if (runner.isEmpty()) return wine;
  for (const TTerminal& terminal : kTerminals) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(terminal.name));
    if (!program.isEmpty())
      return {program, TerminalFontOptions(program) + QStringList{QString::fromLatin1(terminal.executeOption), runner, path}};
  }
  return wine;
#endif
}

void StartBuiltProgram(const QString& path, bool console) {
  const TCommand command = BuiltProgramCommand(path, console);
  QProcess::startDetached(command.program, command.arguments, QDir::currentPath());
}
