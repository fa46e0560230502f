// Starting the built executable as a separate process that the workbench
// neither waits for nor watches. A console program runs in a terminal
// window, as development environments run them, so that its output and
// exit code are seen; any other program starts on its own.
#pragma once

#include <QString>
#include <QStringList>

struct TCommand {
  QString program;
  QStringList arguments;
};

// What starts the executable at path: on Linux through wine, for a console
// program inside the desktop's terminal running tessel-console (an xterm
// with a font that has Cyrillic); wine alone when there is no terminal or
// no tessel-console.
TCommand BuiltProgramCommand(const QString& path, bool console);

// Starts it in the current folder, with the workbench's environment; a
// failed start is not reported.
void StartBuiltProgram(const QString& path, bool console);
