// The main window under test, with prompts answered and files picked by a
// script instead of a person.
#pragma once

#include <QList>
#include <QSize>
#include <QStringList>
#include <memory>
#include <functional>
#include <source_location>

#include "model/project/Workspace.h"
#include "support/TestSupport.h"
#include "ui/windows/NavigationPanel.h"
#include "ui/controls/Dialogs.h"
#include "ui/controls/LinkOptionsDialog.h"
#include "ui/document/ProjectDocument.h"
#include "ui/shell/fuMain.h"

class QAbstractItemModel;
class QMdiSubWindow;
class TfmDump;

struct TShownMessage {
  QString text;
  QString caption;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton;
};

class TScriptedDialogs : public TDialogs {
 public:
  // Titled as the program's own.
  TScriptedDialogs();

  // Answers given in order; with none left, a prompt gets its default button.
  QList<QMessageBox::StandardButton> answers;
  // Files picked in order; with none left, the dialog is cancelled.
  QStringList picks;
  QList<TShownMessage> shown;
  QList<TFileDialogOptions> fileDialogs;
  QStringList fileDialogKinds;  // "open" or "save", in order
  // Items chosen from lists in order; with none left, the list is cancelled.
  QStringList choices;

  QMessageBox::StandardButton Message(QWidget*, const QString& text, const QString& caption, QMessageBox::Icon icon,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton) override;
  QString OpenFileName(QWidget*, const TFileDialogOptions& options) override;
  QString SaveFileName(QWidget*, const TFileDialogOptions& options) override;
  // The options «Параметры компоновки…» is answered with; none: cancelled.
  std::optional<tessel::TLinkOptions> linkOptions;
  std::optional<TLinkOffer> offered;  // what it last offered

  QString ChooseItem(QWidget*, const QString&, const QString&, const QStringList&) override;
  bool EditLinkOptions(QWidget*, tessel::TLinkOptions& options, const TLinkOffer& offer) override;
  QStringList Texts() const;
};

class TfmCOFF;
class TfmDOSstub;
class TfmFH;
class TfmOH;
class TfmSecBuilder;
class TfmSecHdr;
class TfmSign;

// The open window of each kind of item; none while it is closed.
class TOpenWindows {
 public:
  explicit TOpenWindows(const TWindowRegistry& registry) : registry_(registry) {}
  TfmCOFF* fmCOFF() const;
  TfmDOSstub* fmDOSstub() const;
  TfmSign* fmSign() const;
  TfmFH* fmFH() const;
  TfmOH* fmOH() const;
  TfmDump* DumpWindow(int section) const;
  TfmSecHdr* SecHdrWindow(int section) const;
  TfmSecBuilder* SecBuilderWindow(int section) const;

 private:
  template <class Window>
  Window* Of(WindowItem::Kind kind, int section = 0) const {
    return qobject_cast<Window*>(registry_.Find({kind, section}));
  }
  const TWindowRegistry& registry_;
};

// What each test works on, made afresh for it as the program makes it at
// start: a workspace with no project, scripted dialogs, and the main window
// they are handed to.
class TWorkbench {
 public:
  // dialogs: scripted dialogs of the test's own kind.
  explicit TWorkbench(const QStringList& arguments = {},
                      std::unique_ptr<TScriptedDialogs> dialogs = std::make_unique<TScriptedDialogs>());
  ~TWorkbench();
  TWorkbench(const TWorkbench&) = delete;
  TWorkbench& operator=(const TWorkbench&) = delete;
  TfmMain& main() { return *window_; }
  TOpenWindows windows() const { return TOpenWindows(window_->OpenWindows()); }
  TScriptedDialogs& dialogs() { return *dialogs_; }
  tessel::TWorkspace& workspace() { return workspace_; }
  // A folder of the bench's own, removed with it.
  const tessel::test::TempDir& folder() const { return folder_; }
  // Lets the event loop go idle once (the enabling rules are re-evaluated
  // then), as it does between any two actions of a user.
  void Idle();
  // Idle, then the action, as a click on its menu entry or button.
  void Trigger(QAction* action);

 private:
  tessel::TWorkspace workspace_;
  std::unique_ptr<TScriptedDialogs> dialogs_;
  std::unique_ptr<TfmMain> window_;
  QString startFolder_;
  tessel::test::TempDir folder_;
};

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// What the window shows of the bench: the captions of a list's items, the lines of a dump.
QStringList Captions(const QAbstractItemModel* items);
QStringList DumpLines(const TfmDump* dump);
// The point of a dump's lines' viewport at the middle of a character of a line in sight.
QPoint DumpCharacterPoint(const TfmDump* dump, int line, int column);

// The document the main window's windows work on.
TProjectDocument& Document(TWorkbench& bench);

// Sets the image's section count in the file header editor, as the user
// does: types NumberOfSections and applies. The editor closes again unless
// it was open before.
void SetImageSectionCount(TWorkbench& bench, int count,
                          std::source_location where = std::source_location::current());

// Test files: objects assembled for the tests, and the corpus of real ones.
QString Fixture(const QString& name);
QString CorpusFile(const QString& name);

// Steps that the rest of a test relies on. A step that fails fails the running
// test with one line naming the file (and what the workbench said) and returns
// false; the caller then returns at once. After an earlier failure a step does
// nothing and returns false, so that only the first cause is reported.

// Runs a set-up step made of the tests' own helpers, which throw when a
// fixture is missing or a file cannot be made; their error fails the test.
[[nodiscard]] bool Prepared(const std::function<void()>& step,
                            std::source_location where = std::source_location::current());
// Copies the test object file name to the path to, for a test that changes or renames it.
[[nodiscard]] bool CopyFixture(const std::string& name, const std::string& to,
                               std::source_location where = std::source_location::current());
// New from the object file, picked in the dialog as the user does.
[[nodiscard]] bool NewProject(TWorkbench& bench, const QString& object,
                              std::source_location where = std::source_location::current());
// Opens as the command line does: from the project's folder, where its object file lies.
[[nodiscard]] bool OpenProject(TWorkbench& bench, const QString& project,
                               std::source_location where = std::source_location::current());
// The example program's project, composed from its object and saved in
// the bench's folder, then opened.
[[nodiscard]] bool OpenHelloProject(TWorkbench& bench, std::source_location where = std::source_location::current());
// Shows the main window and waits until it is on the (offscreen) screen, for
// what needs real geometry and painting.
[[nodiscard]] bool ShowMainWindow(TWorkbench& bench, std::source_location where = std::source_location::current());
// Shows the main window, not maximized, at size: its first size (800 ×
// 588) or another workspace than the offscreen screen gives.
[[nodiscard]] bool ShowMainWindowAt(TWorkbench& bench, QSize size,
                                    std::source_location where = std::source_location::current());
// Shows the main window if it is hidden, opens the group and clicks the
// panel's item as the user does; the item's window, in front. Fails the
// test (and gives none) when there is no such item, it cannot be clicked
// (the panel is disabled) or its window did not come to the front.
QMdiSubWindow* ClickPanelItem(TWorkbench& bench, TNavigationPanel::Group group, int row,
                              std::source_location where = std::source_location::current());
// Saves the open project into the bench's folder, as Save As does: from
// then on it counts as unmodified.
[[nodiscard]] bool SaveAside(TWorkbench& bench, std::source_location where = std::source_location::current());
