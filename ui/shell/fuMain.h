// The main window: a multiple-document frame with the main menu, the
// toolbar, the navigation panel, the error protocol, and the project,
// edit, build and window commands. It is handed the workspace and the
// dialogs by whoever starts the workbench, owns the document over the
// workspace, and opens every child window over them.
#pragma once

#include <QList>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <optional>

#include "model/files/Progress.h"
#include "model/image/AddressJump.h"
#include "model/search/ByteSearch.h"

#include "ui/bases/ChildWindow.h"
#include "ui/windows/WindowRegistry.h"
#include "model/project/BuildSteps.h"
#include "model/link/Linker.h"

class QAction;
class QKeyEvent;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QToolBar;
class TDialogs;
class TFindDialog;
class TGoToDialog;
class THelpViewer;
class TNavigationPanel;
class TProjectDocument;
class QUndoView;

namespace tessel {
class TWorkspace;
}

class TfmMain : public QMainWindow {
  Q_OBJECT

 public:
  // The window works on workspace and asks and tells the user through
  // dialogs; both outlive it. arguments: the command line after the program
  // name; the first names a project to open when the window is first shown.
  TfmMain(tessel::TWorkspace& workspace, TDialogs& dialogs, const QStringList& arguments = {},
          QWidget* parent = nullptr);
  ~TfmMain() override;

  // Opens (or shows) the window a tag addresses: the window, or none for a
  // tag that addresses nothing.
  TChildWindow* OpenWindowOfTag(int tag);
  // Shows a window, adding it first when it is new to the frame.
  void ShowChildWindow(TChildWindow* window);
  const TWindowRegistry& OpenWindows() const { return openWindows_; }
  QStringList WindowListCaptions() const;

  // The project file routines.
  void OpenProject(const QString& given);  // a path, absolute or from the current folder
  void SaveProject(const QString& path);

  // The help page F1 opens now: the page of the current finding while the
  // protocol has the focus, the history's while its window is active, else
  // the page of the active child window; none (the default topic) without one.
  QString HelpPage() const;

  QMdiArea* mdiArea;
  TNavigationPanel* navigationPanel;
  QListWidget* findingsList;
  QSplitter* findingsSplitter;
  QToolBar* toolBar;
  QMenu* windowMenu;

  QAction* newAction;
  QAction* openAction;
  QAction* saveAction;
  QAction* saveAsAction;
  QAction* quitAction;
  QAction* undoAction;
  QAction* redoAction;
  QAction* findAction;
  QAction* findNextAction;
  QAction* findPreviousAction;
  QAction* goToAction;
  QAction* showHistoryAction;
  QAction* showPanelAction;
  QAction* showFindingsAction;
  QAction* buildAction;
  QAction* loadCheckAction;
  QAction* layOutAction;
  QAction* importsAction;
  QAction* relocationsAction;
  QAction* linkAllAction;
  QAction* linkOptionsAction;
  QAction* runAction;
  QAction* cascadeAction;
  QAction* tileAction;
  QAction* arrangeAction;
  QAction* closeAllAction;
  // Keys without a menu entry: Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+F4 and F6.
  QAction* nextWindowAction;
  QAction* previousWindowAction;
  QAction* closeWindowAction;
  QAction* switchFocusAction;
  QAction* helpAction;
  QAction* aboutAction;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* MakeAction(const QString& caption, const QString& category, const QKeySequence& key, int picture,
                      const QString& hint, void (TfmMain::*handler)());
  void CreateActions();
  void CreateMenus();
  void NameToolBarParts();
  void CreateLayout();
  void UpdateActions();
  void ScrollToFocus(QWidget* focused);
  bool LeavesKeyToHistory(const QKeyEvent& key) const;
  void ConnectDocument();

  // Child windows.
  QList<QMdiSubWindow*> ChildWindows() const;
  void RebuildWindowMenu();
  void PlaceInsideClientArea(QMdiSubWindow* window);
  // Windows of sections the image no longer has close.
  void CloseWindowsBeyond(int count);

  // Commands.
  void FileNew();
  void FileOpen();
  void FileSave();
  void FileSaveAs();
  void ShowControl();
  void ShowProto();
  void ShowHistory();
  void PlaceHistory();
  void LinkerBuild();
  void LinkerLoadCheck();
  void LinkerRun();
  // The linker's steps, each one step of the edit history (fuMainLinkSteps.cpp).
  void LinkerLayOut();
  void LinkerImports();
  void LinkerRelocations();
  void LinkerLinkAll();
  void LinkerOptions();
  // The steps' options: those of «Параметры компоновки…», with the entry
  // asked for when it is not chosen and the object defines several; none
  // when the person cancels.
  std::optional<tessel::TLinkOptions> StepOptions();
  // The quick fix of a load check line about a relocated field or the
  // import table: offers to write the value expected there; whether the
  // line was one.
  bool OfferExpectedValue(const QString& line);
  // Whether the person lets the quick fix write value at offset of section.
  bool AskToWriteExpected(const std::string& value, int section, std::uint64_t offset);
  void WindowCascade();
  void WindowTile();
  void WindowArrange();
  void WindowCloseAll();
  void WindowNext();
  void WindowPrevious();
  void WindowClose();
  void SwitchFocus();
  void Help();
  void About();

  // Find in the sections of the active builder's image or dump's object (fuMainFind.cpp).
  void Find();
  void FindNext();
  void FindPrevious();
  void FindAll();
  bool CanFind() const;
  // The search over the sections the last Find looked through; its
  // message in the dialog when it cannot run.
  void RunSearch(const std::function<void(const std::vector<tessel::TSearchedSection>& sections,
                                          const tessel::TBytePattern& pattern, const tessel::TProgress& progress,
                                          const std::function<bool()>& cancelled)>& search);
  std::vector<tessel::TSearchedSection> SearchedSections() const;
  // Where a search starts: the cursor of the window searched from, if it is still current.
  tessel::TSearchHit StartingPlace() const;
  void ShowHit(const std::optional<tessel::TSearchHit>& hit, bool cancelled);
  void GoToHit(tessel::TSearchHit hit);
  // Go to an address from the cursor of the active section builder, in
  // the image, or of the active dump, in the object file.
  void GoTo();
  tessel::TAddressJump ResolveGoTo(const std::string& address);

  bool SavePromptAllowsContinuing();
  bool ExitQueryAllowsClose();
  void SetProjectCaption(const QString& name);
  // The long work of an edit step, with its progress shown.
  // Validates into the error protocol, then lists the load check's
  // warnings there; none when there were findings (the user has been told).
  std::optional<tessel::TBuildOutcome> ValidateIntoProtocol();
  // Build and Run: validated and load-checked; with warnings, written only
  // when the user answers question (its %1 the count) with «Да». The
  // executable's path, or none.
  std::optional<std::string> WriteCheckedExecutable(const QString& question);

  tessel::TWorkspace& workspace_;
  TDialogs& dialogs_;
  TProjectDocument* document_;
  QUndoView* history_ = nullptr;  // made when first shown
  THelpViewer* help_;
  QStringList arguments_;
  bool shownOnce_ = false;
  TWindowRegistry openWindows_;
  TFindDialog* findDialog_ = nullptr;  // made at the first Find
  TGoToDialog* goToDialog_ = nullptr;  // made at the first Go to
  WindowItem::Kind searchKind_ = WindowItem::Kind::None;  // Section (the image) or Dump (the object)
  WindowItem::Kind goToKind_ = WindowItem::Kind::Section;  // the same, for the address last resolved
  std::optional<tessel::TSearchHit> lastHit_;
  tessel::TLinkOptions linkOptions_;  // of the open project, CLI's defaults until the person sets them
};

// The application's title and font (Tahoma 8 point, or the nearest the system has).
void SetUpApplication();

// The command picture number n (16 x 16).
QIcon CommandPicture(int n);
