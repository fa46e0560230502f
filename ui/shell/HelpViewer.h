// The help: Tessel.chm shown by the CHM viewer xchm, at its default topic or
// at a given page. One viewer is enough: while the one started last is
// open, asking for the same page again starts no other; asking for another
// page replaces it. A missing help file is reported.
#pragma once

#include <QObject>
#include <QStringList>

#include "ui/bases/WindowItem.h"

class QProcess;
class TDialogs;
class QWidget;

// Where the help file Tessel.chm is looked for.
QString HelpFilePath();

// The help's page of a kind of child window ("builder.html"); none for none.
QString HelpPageOfWindow(WindowItem::Kind kind);
// The page of the edit history's window.
inline constexpr const char* kHistoryHelpPage = "history.html";

// The viewer's arguments that show page ("name.html" or "name.html#anchor")
// of helpFile; its default topic for an empty page.
QStringList HelpViewerArguments(const QString& helpFile, const QString& page);

class THelpViewer : public QObject {
  Q_OBJECT

 public:
  // A missing help file is told through dialogs, in a box over owner.
  THelpViewer(QWidget* owner, TDialogs& dialogs, QString helpFile);
  ~THelpViewer() override;

  // Shows the help at page, or at its default topic for an empty page.
  void Show(const QString& page = {});

 private:
  bool ViewerOpen() const;
  void CloseViewer();

  QWidget* owner_;
  TDialogs& dialogs_;
  QString helpFile_;
  QProcess* viewer_ = nullptr;
  QString shownPage_;
};
