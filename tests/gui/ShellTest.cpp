// The main window's frame: start state, commands, panel, window list, view
// switches, About and Help.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFile>
#include <QUndoView>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>
#include <QDeadlineTimer>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QWindow>
#include <csignal>

#include "BuildVersion.h"
#include "GuiSupport.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/controls/HexEdit.h"
#include "ui/bases/EditorForm.h"
#include "ui/shell/fuAbout.h"
#include "ui/views/fuCOFF.h"
#include "ui/editors/fuDOSstub.h"
#include "ui/views/fuDump.h"
#include "ui/editors/fuFH.h"
#include "ui/editors/fuOH.h"
#include "ui/shell/HelpViewer.h"
#include "ui/shell/WindowTiling.h"
#include "ui/windows/NavigationPanel.h"
#include "ui/windows/WindowRegistry.h"

using namespace tessel;
using tessel::test::TempDir;

namespace {

// Reads the TagRole of column 0 for each row, in row order, so tests can compare a whole group
// with one list. An empty model gives an empty list.
QList<int> Tags(const QAbstractItemModel* items) {
  QList<int> tags;
  for (int i = 0; i < items->rowCount(); ++i) tags << items->index(i, 0).data(TPanelGroupModel::TagRole).toInt();
  return tags;
}

// What the window shows on the screen, for the area of widget.
QImage OnScreen(QWidget* widget) {
  // Reads real pixels from the screen rather than the model, so a check sees what was actually
  // painted. The widget's origin is mapped into its top-level window, and that rectangle of the
  // native window is grabbed. The window must be shown and exposed for the picture to mean
  // anything.
  QWidget* window = widget->window();
  const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
  return window->screen()->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}

// While open runs, waits for its file dialog on the screen, lets look see
// it, then cancels it; fails when no file dialog shows within ten seconds.
void WhileFileDialogShows(const std::function<void()>& open, const std::function<void(QFileDialog&)>& look) {
  // The timer only fires while an event loop turns, which here is the modal loop inside open().
  // Polling every 10 ms catches the dialog once it is visible.
  bool seen = false;
  const QDeadlineTimer bound(10000);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      // Non-dialogs are skipped. A hidden dialog is also skipped until the ten-second bound
      // expires. After that it is rejected with seen left false, so the modal loop ends and the
      // test fails instead of hanging.
      if (!dialog || !(dialog->isVisible() || bound.hasExpired())) continue;
      // Stopping first keeps look from running twice. It also stops a second dialog from being
      // rejected on a later tick.
      poll.stop();
      seen = dialog->isVisible();
      if (seen) look(*dialog);
      // Reject runs even when a check inside look failed and returned early, so the dialog always
      // closes and open() can return.
      dialog->reject();
    }
  });
  poll.start(10);
  open();
  // Seen stays false when open() returned without any dialog appearing, or when the dialog never
  // became visible before the bound.
  QVERIFY2(seen, "no file dialog was shown");
}

// The width a cell of a tree needs to show its text and picture whole.
int CellWidth(const QTreeView* view, const QModelIndex& cell) {
  // Builds a style option the way the view would for this cell. It then asks the cell's delegate
  // for its size hint.
  QStyleOptionViewItem option;
  option.initFrom(view);
  const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
  // Uses the view's icon size when it is set, otherwise the style's small-icon metric. This makes
  // the decoration width match what the view draws.
  option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
  // Only column 0 of a tree with decorated roots is shifted right by the indentation, so only
  // there is it added to the needed width.
  const int indent = cell.column() == 0 && view->rootIsDecorated() ? view->indentation() : 0;
  return view->itemDelegateForIndex(cell)->sizeHint(option, cell).width() + indent;
}

}  // namespace

// Qt Test runs each private slot as a test, in declaration order, after initTestCase. Home_
// therefore lives through every test, and anything any test writes under it stays there for the
// later ones.
class ShellTest : public QObject {
  Q_OBJECT

  // The user's folders, so that anything written to them is seen.
  std::unique_ptr<TempDir> home_;

 private slots:
  void initTestCase();
  void helpAndVersionAnswerWithoutAWindow();
  void startState();
  void startProjectErrorIsShownOnTheMaximizedWindow();
  void commandsHaveTheirCaptionsKeysAndHints();
  void panelListsTheObjectFileAfterNew();
  void panelReusesWindowsAndReopensClosedOnes();
  void sectionsBeyondTheHundredthAreReachable();
  void panelTakesEverySectionAFileHeaderCanCount();
  void renamedItemShowsItsNewCaptionAtOnce();
  void panelItemsNeverLookSelected();
  void windowListKeepsCreationCaptionsAndMarksTheActiveWindow();
  void chosenWindowIsRestoredFromMinimized();
  void newWindowsOpenInsideTheClientArea();
  void tilePlacesFixedWindowsSideBySide();
  void tileOverlapsNoHeaderEditor();
  void onlyCommandsWithAHintShowATooltip();
  void qtTextsAreInRussian();
  void fileDialogColumnsAreInRussian();
  void fileDialogColumnsShowTheirTextsWhole();
  void dialogsStoreNothing();
  void f11AndF12HideAndShowPanelAndProtocol();
  void theProtocolKeepsTheHeightItWasGiven();
  void aboutShowsNameAndVersion();
  void aboutIsCentredOnTheMainWindow();
  void aboutOffersOnlyClose();
  void versionTextFromOtherRecords();
  void missingHelpFileIsReported();
  void oneHelpViewerShowsTheAskedPage();
  void f1OpensThePageOfWhatIsInFront();
};

// Runs before every test. Both variables point into one temporary folder, so settings and dialog
// state land there and dialogsStoreNothing can list them.
void ShellTest::initTestCase() {
  home_ = std::make_unique<TempDir>();
  qputenv("HOME", QByteArray::fromStdString(home_->path().string()));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*home_ / "config"));
}

// Where no window can be opened: the answers come all the same, while the
// workbench itself fails there.
void ShellTest::helpAndVersionAnswerWithoutAWindow() {
  // Selects the xcb platform with a display name that cannot be reached, and empties the Wayland
  // variable. Any attempt to open a window therefore fails.
  const std::vector<std::string> noDisplay = {"QT_QPA_PLATFORM=xcb", "DISPLAY=:no-display", "WAYLAND_DISPLAY="};
  auto run = [&](const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {TESSEL_WORKBENCH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Each run starts the built workbench binary with the given arguments and the no-display
    // environment. It returns the exit code and the captured output.
    return tessel::test::RunCommand(argv, {}, noDisplay);
  };
  // With no arguments the workbench tries to open its window, which this environment forbids, so
  // the exit code is nonzero.
  QVERIFY(run({}).exitCode != 0);
  const auto help = run({"--help"});
  QCOMPARE(help.exitCode, 0);
  QVERIFY2(help.output.starts_with("Usage: tessel [PROJECT.llp]\n"), help.output.c_str());
  // The short flag must give exactly the same text as the long one.
  QCOMPARE(run({"-h"}).output, help.output);
  const auto version = run({"--version"});
  QCOMPARE(version.exitCode, 0);
  // The version line is the program name, a space, the build's version string and a newline.
  QCOMPARE(version.output, std::string("tessel " TESSEL_VERSION_STRING "\n"));

  // Each of the three usage entries must also appear in the manual page text, which keeps the help
  // output and the manual in step.
  const auto entries = tessel::test::UsageEntries(help.output);
  QCOMPARE(entries.size(), 3u);
  const std::string manual = tessel::test::ManualPageText(TESSEL_SOURCE_DIR "/packaging/tessel.1");
  for (const auto& entry : entries) QVERIFY2(manual.find(entry) != std::string::npos, entry.c_str());
}

void ShellTest::startState() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  // Lets pending work run before the state is read.
  bench.Idle();
  QCOMPARE(main.windowTitle(), QStringLiteral("Tessel"));
  QVERIFY(main.windowState() & Qt::WindowMaximized);
  QVERIFY(!main.navigationPanel->isEnabled());
  // Without a project, commands that need one or need open windows are disabled.
  for (QAction* off : {main.saveAction, main.saveAsAction, main.buildAction, main.runAction, main.cascadeAction,
                       main.tileAction, main.arrangeAction, main.closeAllAction})
    QVERIFY2(!off->isEnabled(), qPrintable(off->text()));
  // Commands that make sense with nothing loaded stay enabled.
  for (QAction* on : {main.newAction, main.openAction, main.quitAction, main.showPanelAction, main.showFindingsAction, main.helpAction,
                      main.aboutAction})
    QVERIFY2(on->isEnabled(), qPrintable(on->text()));
  // Four groups exist, and the first one is current at start.
  QCOMPARE(main.navigationPanel->count(), 4);
  QCOMPARE(main.navigationPanel->currentIndex(), 0);
  QCOMPARE(main.navigationPanel->itemText(1), QStringLiteral("Заголовок PE-файла"));
  QCOMPARE(Captions(main.navigationPanel->GroupModel(TNavigationPanel::grCOFF)), QStringList{"Структура COFF-файла"});
  QCOMPARE(Captions(main.navigationPanel->GroupModel(TNavigationPanel::grHeaders)),
           (QStringList{"DOS-заглушка", "PE-сигнатура", "Файловый заголовок", "Дополнительный заголовок"}));
  // The exact tag values are pinned, because panel clicks and window lookups depend on them.
  QCOMPARE(Tags(main.navigationPanel->GroupModel(TNavigationPanel::grHeaders)), (QList<int>{101, 102, 103, 104}));
  // The panel must be at least 129 pixels wide.
  QVERIFY(main.navigationPanel->width() >= 129);
  QList<int> pictures;
  for (auto group : {TNavigationPanel::grCOFF, TNavigationPanel::grHeaders}) {
    const TPanelGroupModel* items = main.navigationPanel->GroupModel(group);
    for (int row = 0; row < items->rowCount(); ++row)
      pictures << items->index(row, 0).data(TPanelGroupModel::PictureRole).toInt();
  }
  // One COFF row and four header rows give five picture indices, compared in that order.
  QCOMPARE(pictures, (QList<int>{5, 1, 2, 4, 3}));
  QCOMPARE(main.findingsList->count(), 0);
}

// Notes, for each message, whether its owner was maximized and on the screen.
class TOwnerWatchingDialogs : public TScriptedDialogs {
 public:
  // One entry per message box asked for, in the order they were asked.
  QList<bool> ownerShown;
  QMessageBox::StandardButton Message(QWidget* owner, const QString& text, const QString& caption,
                                      QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton) override {
    // True only if the owner is maximized and has a native window that is exposed at the moment
    // the message is asked for. The base class is then called so the scripted answer is still
    // returned.
    ownerShown << (owner->isMaximized() && owner->windowHandle() && owner->windowHandle()->isExposed());
    return TScriptedDialogs::Message(owner, text, caption, icon, buttons, defaultButton);
  }
};

// Passes a four-byte file that is not a project as the start argument. The format error must
// appear only once the main window is maximized and on screen.
void ShellTest::startProjectErrorIsShownOnTheMaximizedWindow() {
  TempDir dir;
  test::WriteAll(dir / "not-a-project.llp", {'x', 'y', 'z', 'w'});
  auto watching = std::make_unique<TOwnerWatchingDialogs>();
  // The raw pointer is taken before ownership moves into the workbench. It stays valid for as long
  // as bench lives.
  TOwnerWatchingDialogs* dialogs = watching.get();
  TWorkbench bench({QString::fromStdString(dir / "not-a-project.llp")}, std::move(watching));
  bench.main().show();
  // QTRY waits because the error comes from the event loop after show, not from the constructor.
  QTRY_COMPARE(dialogs->shown.size(), 1);
  QVERIFY(dialogs->shown[0].text.startsWith(QStringLiteral("Неверный формат файла ")));
  QCOMPARE(dialogs->ownerShown, QList<bool>{true});
}

void ShellTest::commandsHaveTheirCaptionsKeysAndHints() {
  TWorkbench bench;
  TfmMain& m = bench.main();
  // One row per command: the caption with its & mnemonic, the "category" dynamic property, and the
  // shortcut. An empty QKeySequence means the command has no key.
  struct Row {
    QAction* action;
    const char* caption;
    const char* category;
    QKeySequence key;
  };
  const Row rows[] = {
      {m.newAction, "&Новый проект ...", "Файл", QKeySequence("Ctrl+N")},
      {m.openAction, "&Открыть проект ...", "Файл", QKeySequence("Ctrl+O")},
      {m.saveAction, "&Сохранить проект", "Файл", QKeySequence("Ctrl+S")},
      {m.saveAsAction, "С&охранить проект как ...", "Файл", QKeySequence()},
      {m.quitAction, "Вы&ход", "Файл", QKeySequence("Alt+F4")},
      {m.showPanelAction, "&Панель управления", "Вид", QKeySequence("F11")},
      {m.showFindingsAction, "П&ротокол ошибок", "Вид", QKeySequence("F12")},
      {m.buildAction, "Компоновать PE-файл", "Компоновщик", QKeySequence("Ctrl+F9")},
      {m.runAction, "Выполнить PE-файл", "Компоновщик", QKeySequence("F9")},
      {m.cascadeAction, "Расположить &каскадом", "Окно", QKeySequence()},
      {m.tileAction, "Расположить &мозаикой", "Окно", QKeySequence()},
      {m.arrangeAction, "&Упорядочить свернутые", "Окно", QKeySequence()},
      {m.closeAllAction, "&Закрыть все", "Окно", QKeySequence()},
      {m.helpAction, "&Вызов справки", "Справка", QKeySequence("F1")},
      {m.aboutAction, "&О программе ...", "Справка", QKeySequence()},
  };
  for (const auto& r : rows) {
    QCOMPARE(r.action->text(), QString::fromUtf8(r.caption));
    QCOMPARE(r.action->property("category").toString(), QString::fromUtf8(r.category));
    QCOMPARE(r.action->shortcut(), r.key);
  }
  // A tooltip is the caption without the & and the trailing " ...", followed by the shortcut in
  // parentheses.
  QCOMPARE(m.openAction->toolTip(), QStringLiteral("Открыть проект (Ctrl+O)"));
  QCOMPARE(m.buildAction->toolTip(), QStringLiteral("Компоновать PE-файл (Ctrl+F9)"));
  QCOMPARE(m.showPanelAction->toolTip(), QStringLiteral("Панель управления (F11)"));
  QCOMPARE(m.toolBar->windowTitle(), QStringLiteral("Стандартная"));
  // Entry 5 is compared with itself, so this list pins the order of the other seven entries. The
  // separator check for that slot follows.
  QCOMPARE(m.toolBar->actions(),
           (QList<QAction*>{m.newAction, m.openAction, m.saveAction, m.undoAction, m.redoAction, m.toolBar->actions()[5],
                            m.buildAction, m.runAction}));
  QVERIFY(m.toolBar->actions()[5]->isSeparator());
}

void ShellTest::panelListsTheObjectFileAfterNew() {
  TWorkbench bench;
  // When the project cannot be prepared from the fixture, the test ends here.
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  const TPanelGroupModel* coff = bench.main().navigationPanel->GroupModel(TNavigationPanel::grCOFF);
  // Sections.obj gives the structure row plus one dump per section, .text, .data and .bss, tagged
  // 0 to 3.
  QCOMPARE(Captions(coff), (QStringList{"Структура COFF-файла", "Дамп секции «.text»", "Дамп секции «.data»",
                                        "Дамп секции «.bss»"}));
  QCOMPARE(Tags(coff), (QList<int>{0, 1, 2, 3}));
  QCOMPARE(coff->index(3, 0).data(TPanelGroupModel::PictureRole).toInt(), 6);
  // The section table stays empty until the image is given sections.
  QCOMPARE(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSectionTable)->rowCount(), 0);
  // Two image sections give two header rows with empty names, and section items tagged 300 and
  // 301.
  SetImageSectionCount(bench, 2);
  QCOMPARE(Captions(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSectionTable)),
           (QStringList{"Заголовок секции «»", "Заголовок секции «»"}));
  QCOMPARE(Tags(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSections)), (QList<int>{300, 301}));
  for (auto [group, picture] : {std::pair{TNavigationPanel::grSectionTable, 7}, {TNavigationPanel::grSections, 8}})
    QCOMPARE(bench.main().navigationPanel->GroupModel(group)->index(1, 0).data(TPanelGroupModel::PictureRole).toInt(),
             picture);
  // Renaming section 1 must update only its caption in the sections group.
  bench.main().navigationPanel->RenameSectionItems(1, QStringLiteral(".idata"));
  QCOMPARE(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSections)->index(1, 0).data().toString(),
           QStringLiteral("Секция «.idata»"));
}

void ShellTest::panelReusesWindowsAndReopensClosedOnes() {
  TWorkbench bench;
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  QMdiArea* area = bench.main().mdiArea;
  // COFF row 2 is the .data dump.
  ClickPanelItem(bench, TNavigationPanel::grCOFF, 2);
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 0);
  // The second click on the same item must activate the existing window rather than open a third
  // one.
  ClickPanelItem(bench, TNavigationPanel::grCOFF, 2);  // the dump again: brought to the front
  QCOMPARE(area->subWindowList().size(), 2);
  auto* dump = qobject_cast<TfmDump*>(area->activeSubWindow());
  QVERIFY(dump);
  // The dump window's Tag is the section index, 1 for .data, while the panel item it came from
  // sits in row 2 with tag 2.
  QCOMPARE(dump->Tag(), 1);
  QCOMPARE(dump->windowTitle(), QStringLiteral("Дамп секции «.data»"));
  QVERIFY(bench.windows().DumpWindow(1));
  // Closing the window must clear its registry entry once events are processed. Only then does the
  // next click create a new window.
  dump->close();
  bench.Idle();
  QVERIFY(!bench.windows().DumpWindow(1));
  ClickPanelItem(bench, TNavigationPanel::grCOFF, 2);
  // The reopened dump replaces the closed one, so the count is back to two.
  QCOMPARE(area->subWindowList().size(), 2);
  QVERIFY(qobject_cast<TfmDump*>(area->activeSubWindow()));
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 0);
  // The header click finds the DOS stub window that is still open and brings it to the front.
  QCOMPARE(area->activeSubWindow(), static_cast<QMdiSubWindow*>(bench.windows().fmDOSstub()));
}

void ShellTest::sectionsBeyondTheHundredthAreReachable() {
  TWorkbench bench;
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  // 300 sections go beyond the hundredth.
  bench.workspace().ImageToEdit()->SetSectionCount(300);
  test::NameSection(*bench.workspace().ImageToEdit(), 299, "last");
  bench.main().navigationPanel->RebuildSectionItems(300);
  const TPanelGroupModel* headers = bench.main().navigationPanel->GroupModel(TNavigationPanel::grSectionTable);
  QSet<int> tags;
  // The tags are collected into one set: 300 section-table tags, the four header tags and 300
  // section tags. A size of 604 means no two items share a tag.
  for (int tag : Tags(headers)) tags.insert(tag);
  tags.unite(QSet<int>{101, 102, 103, 104});
  for (int tag : Tags(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSections))) tags.insert(tag);
  QCOMPARE(tags.size(), 4 + 600);  // no tag stands for two things
  // Rows 299, 100 and 299 again open two windows. The repeated row must reuse its window.
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 299);
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 100);
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 299);
  QCOMPARE(bench.main().mdiArea->subWindowList().size(), 2);
  // Row 299 is the 300th section, so the caption counts from one.
  QCOMPARE(bench.main().mdiArea->activeSubWindow()->windowTitle(), QStringLiteral("Заголовок 300-й секции «last»"));
  QCOMPARE(NavigationTag::Decode(NavigationTag::Dump(100)).index, 100);
  QVERIFY(NavigationTag::Decode(NavigationTag::Dump(100)).kind == NavigationTag::Kind::Dump);
  // These values decode to no kind, so a click on them opens nothing.
  QVERIFY(NavigationTag::Decode(105).kind == NavigationTag::Kind::None);
  QVERIFY(NavigationTag::Decode(400).kind == NavigationTag::Kind::None);
  QVERIFY(NavigationTag::Decode(200050).kind == NavigationTag::Kind::None);  // a classic index in the wide range
}

void ShellTest::panelTakesEverySectionAFileHeaderCanCount() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  // The editor of the file header, headers row 2, sets the section count through its own field and
  // Apply button, as a user would.
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 2);
  TfmFH* fh = bench.windows().fmFH();
  QVERIFY(fh);
  main.navigationPanel->setCurrentIndex(TNavigationPanel::grSections);
  // 0xFFFF, or 65535, is the largest count the field takes. Both groups must then hold that many
  // rows.
  fh->sectionCountEdit->SetValue(0xFFFF);
  QTest::mouseClick(fh->form->applyButton, Qt::LeftButton);
  bench.Idle();
  const TPanelGroupModel* sections = main.navigationPanel->GroupModel(TNavigationPanel::grSections);
  const TPanelGroupModel* headers = main.navigationPanel->GroupModel(TNavigationPanel::grSectionTable);
  QCOMPARE(sections->rowCount(), 0xFFFF);
  QCOMPARE(headers->rowCount(), 0xFFFF);
  // The last row, index 0xFFFE, must still carry an empty-name caption.
  QCOMPARE(headers->index(0xFFFE, 0).data().toString(), QStringLiteral("Заголовок секции «»"));
  // Scrolling the sections list to its end makes the view lay out and draw its far rows before the
  // far item is clicked.
  main.navigationPanel->GroupList(TNavigationPanel::grSections)->scrollToBottom();
  bench.Idle();
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 0xFFFE);
  // Row 0xFFFE is section 65535, because the caption counts from one.
  QCOMPARE(main.mdiArea->activeSubWindow()->windowTitle(), QStringLiteral("Заголовок 65535-й секции «»"));

  // Shrinking to three rebuilds both groups with tags from their bases. The editor of section
  // 65535 no longer has a section, so it closes and only the file header editor is left.
  fh->sectionCountEdit->SetValue(3);
  QTest::mouseClick(fh->form->applyButton, Qt::LeftButton);
  bench.Idle();
  QCOMPARE(Tags(sections), (QList<int>{300, 301, 302}));
  QCOMPARE(Tags(headers), (QList<int>{200, 201, 202}));
  QCOMPARE(main.mdiArea->subWindowList().size(), 1);  // the lost section's editor closed
}

void ShellTest::renamedItemShowsItsNewCaptionAtOnce() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  SetImageSectionCount(bench, 2);
  main.navigationPanel->setCurrentIndex(TNavigationPanel::grSections);
  bench.Idle();
  QListView* view = main.navigationPanel->GroupList(TNavigationPanel::grSections);
  // Pixels are compared because the test is about what is drawn after a rename, not only what the
  // model holds.
  const QImage unnamed = OnScreen(view);
  // The trailing spaces pad the name as the image stores it.
  main.navigationPanel->RenameSectionItems(1, QStringLiteral(".idata  "));  // as the image pads it
  bench.Idle();
  const QImage renamed = OnScreen(view);
  QVERIFY(renamed != unnamed);
  test::NameSection(*bench.workspace().ImageToEdit(), 1, ".idata");
  main.navigationPanel->RebuildSectionItems(2);  // drawn anew from the image's names
  bench.Idle();
  // The rebuilt picture must equal the one after the padded rename. So the caption drawn at once
  // matches the one rebuilt from the image, and the padding does not show.
  QCOMPARE(OnScreen(view), renamed);
}

void ShellTest::panelItemsNeverLookSelected() {
  TempDir dir;
  std::string project;
  // Saves a project beside the fixture as start.llp. The working folder is set to that folder, so
  // the project opens relative to it.
  if (!Prepared([&] { project = test::SaveProjectBeside(dir.path().string(), "sections.obj", TPE(), "start.llp"); }))
    return;
  QDir::setCurrent(Q(dir.path().string()));
  TWorkbench bench({Q(project)});
  TfmMain& main = bench.main();
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  // The panel becomes enabled only once the start project has loaded, so QTRY waits for it.
  QTRY_VERIFY(main.navigationPanel->isEnabled());
  bench.Idle();
  QListView* view = main.navigationPanel->GroupList(TNavigationPanel::grCOFF);
  // Clears the current index, forces a repaint and grabs the result. This gives the picture of the
  // list with no current item to compare against.
  auto withoutCurrentItem = [&] {
    view->setCurrentIndex({});
    view->viewport()->update();
    bench.Idle();
    return OnScreen(view);
  };
  const QImage started = OnScreen(view);
  // Whatever row the view holds as current at start must draw exactly like no current row.
  QCOMPARE(started, withoutCurrentItem());

  // Clicks the middle of row 2 in the viewport. That opens a dump window and leaves row 2 as the
  // current index.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
  QVERIFY(qobject_cast<TfmDump*>(main.mdiArea->activeSubWindow()));
  QVERIFY(view->currentIndex().isValid());
  bench.Idle();
  const QImage clicked = OnScreen(view);
  // Even with a valid current index after the click, the list must look the same as with none.
  QCOMPARE(clicked, withoutCurrentItem());
}

void ShellTest::windowListKeepsCreationCaptionsAndMarksTheActiveWindow() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  // Popping the menu up and hiding it makes the menu fill itself as it would on opening. Reading
  // its actions before that would miss the window entries.
  main.windowMenu->popup({0, 0});
  main.windowMenu->hide();
  // The four fixed commands are all there is until a window opens.
  QCOMPARE(main.windowMenu->actions().size(), 4);  // no entries without windows
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 2);
  ClickPanelItem(bench, TNavigationPanel::grCOFF, 0);
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 3);
  QCOMPARE(main.WindowListCaptions(),
           (QStringList{"Файловый заголовок", "Структура COFF-файла", "Дополнительный заголовок"}));
  // The first window created is retitled after its entry was made. The entry must keep the caption
  // it had at creation.
  main.mdiArea->subWindowList().first()->setWindowTitle(QStringLiteral("changed later"));
  main.windowMenu->popup({0, 0});
  const QList<QAction*> entries = main.windowMenu->actions().mid(4);  // the list follows "Закрыть все" at once
  main.windowMenu->hide();
  QCOMPARE(entries.size(), 3);
  QCOMPARE(entries[0]->text(), QStringLiteral("Файловый заголовок"));
  // The last window opened, the optional header, is active, so only the third entry is checked.
  QVERIFY(!entries[0]->isChecked());
  QVERIFY(entries[2]->isChecked());
  entries[0]->trigger();
  // Triggering the entry still reaches the right window, which now has the new title.
  QCOMPARE(main.mdiArea->activeSubWindow()->windowTitle(), QStringLiteral("changed later"));
  bench.Idle();
  QVERIFY(main.closeAllAction->isEnabled());
  bench.Trigger(main.closeAllAction);
  bench.Idle();
  QVERIFY(main.mdiArea->subWindowList().isEmpty());
  QVERIFY(main.WindowListCaptions().isEmpty());
  // Close All must empty the area and the caption list, and clear the registry's windows.
  QVERIFY(!bench.windows().fmFH() && !bench.windows().fmCOFF() && !bench.windows().fmOH());
  // With no windows left, the arranging commands are disabled again.
  QVERIFY(!main.cascadeAction->isEnabled());
}

void ShellTest::chosenWindowIsRestoredFromMinimized() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 0);
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 1);
  QMdiSubWindow* stub = bench.windows().fmDOSstub();
  stub->showMinimized();
  main.windowMenu->popup({0, 0});
  // Entry 4 is the first window entry, which is the DOS stub because it opened first.
  QAction* entry = main.windowMenu->actions().value(4);
  main.windowMenu->hide();
  QCOMPARE(entry->text(), QStringLiteral("DOS-заглушка"));
  entry->trigger();
  // Choosing the entry must restore the minimized window, not only activate it.
  QVERIFY(!stub->isMinimized());
  QCOMPARE(main.mdiArea->activeSubWindow(), stub);
  // The same must hold for a panel click. The signature window is brought forward, the stub is
  // minimized, and the stub's panel item is clicked.
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 1);
  stub->showMinimized();
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 0);
  QVERIFY(!stub->isMinimized());
  QCOMPARE(main.mdiArea->activeSubWindow(), stub);
}

void ShellTest::newWindowsOpenInsideTheClientArea() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  // The viewport rectangle is in the area's own coordinates, the same ones the subwindows'
  // geometry uses.
  const QRect area = main.mdiArea->viewport()->rect();
  for (auto [group, row] : {std::pair{TNavigationPanel::grCOFF, 1}, {TNavigationPanel::grCOFF, 2},
                            {TNavigationPanel::grCOFF, 3}, {TNavigationPanel::grHeaders, 0},
                            {TNavigationPanel::grHeaders, 1}, {TNavigationPanel::grHeaders, 2},
                            {TNavigationPanel::grCOFF, 0}, {TNavigationPanel::grHeaders, 3}}) {
    ClickPanelItem(bench, group, row);
    QMdiSubWindow* window = main.mdiArea->activeSubWindow();
    // A window larger than the area cannot fit whatever its place, so it is left out of the check.
    if (window->width() <= area.width() && window->height() <= area.height())
      QVERIFY2(area.contains(window->geometry()), qPrintable(window->windowTitle()));
  }
}

void ShellTest::tilePlacesFixedWindowsSideBySide() {
  // TilePlaces is called directly on a 700 by 500 area, with no windows shown.
  const QSize area(700, 500), unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const auto fixed = [](int width, int height) {
    // All three sizes are equal, so the window can neither grow nor shrink.
    return TTiledWindow{{width, height}, {width, height}, {width, height}};
  };
  // The first size acts as the least size, which is where case four's height of 50 comes from. The
  // second size is unbounded, and the third is the window's size.
  const TTiledWindow resizable{{100, 50}, unbounded, {300, 300}};
  const struct {
    const char* what;
    QList<TTiledWindow> windows;
    QList<QRect> places;
  } cases[] = {
      {"resizable windows in rows", {resizable, resizable}, {{0, 0, 700, 250}, {0, 250, 700, 250}}},
      {"fixed ones side by side, a new row where the width ends",
       {fixed(350, 200), fixed(330, 130), fixed(320, 340)},
       {{0, 0, 350, 200}, {350, 0, 330, 130}, {0, 200, 320, 340}}},
      {"resizable ones below the fixed", {resizable, fixed(350, 200)}, {{0, 200, 700, 300}, {0, 0, 350, 200}}},
      {"no height left: the least, past the bottom", {fixed(400, 480), resizable}, {{0, 0, 400, 480}, {0, 480, 700, 50}}},
      {"a window wider than the area keeps its row", {fixed(800, 100), fixed(100, 100)},
       {{0, 0, 800, 100}, {0, 100, 100, 100}}},
  };
  for (const auto& c : cases) QVERIFY2(TilePlaces(c.windows, area) == c.places, c.what);
}

// The four header editors, fixed in size, each whole after Tile.
void ShellTest::tileOverlapsNoHeaderEditor() {
  TWorkbench bench;
  // The normal state and a 1600 by 1200 size give the area enough room for all four editors side
  // by side.
  if (!ShowMainWindow(bench) || !NewProject(bench, Fixture("sections.obj"))) return;
  bench.main().showNormal();
  bench.main().resize(1600, 1200);
  QList<QMdiSubWindow*> editors;
  for (int row = 0; row < 4; ++row) editors << ClickPanelItem(bench, TNavigationPanel::grHeaders, row);
  QList<QSize> sizes;
  for (QMdiSubWindow* editor : editors) sizes << editor->size();
  bench.Trigger(bench.main().tileAction);
  const QRect area = bench.main().mdiArea->viewport()->rect();
  for (int i = 0; i < editors.size(); ++i) {
    // Fixed editors must keep the size they opened with, must fit in the viewport, and must not
    // overlap any editor checked before them.
    QCOMPARE(editors[i]->size(), sizes[i]);
    QVERIFY2(area.contains(editors[i]->geometry()), qPrintable(editors[i]->windowTitle()));
    for (int j = 0; j < i; ++j)
      QVERIFY2(!editors[i]->geometry().intersects(editors[j]->geometry()),
               qPrintable(editors[i]->windowTitle() + " over " + editors[j]->windowTitle()));
  }
}

void ShellTest::onlyCommandsWithAHintShowATooltip() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  auto tooltipOf = [&](QAction* action) {
    // Hides any tooltip left over, so a stale text is not read as this button's.
    QToolTip::hideText();
    QWidget* button = main.toolBar->widgetForAction(action);
    // Sends a synthetic help event at the button's centre, which shows the tooltip as hovering
    // would. No tooltip means an empty string.
    QHelpEvent help(QEvent::ToolTip, button->rect().center(), button->mapToGlobal(button->rect().center()));
    QApplication::sendEvent(button, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  for (QAction* hintless : {main.newAction, main.saveAction, main.runAction})
    QVERIFY2(tooltipOf(hintless).isEmpty(), qPrintable(hintless->text()));
  QCOMPARE(tooltipOf(main.openAction), QStringLiteral("Открыть проект (Ctrl+O)"));
  // The last tooltip is hidden so it does not stay on screen into later tests.
  QToolTip::hideText();
}

void ShellTest::qtTextsAreInRussian() {
  // After application setup, Qt's own standard texts must come in Russian.
  SetUpApplication();
  QMessageBox box(QMessageBox::Question, QStringLiteral("Tessel"), QStringLiteral("?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
  QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Нет"));
  QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
  QFileDialog dialog;  // the texts of "Look in", "File name" and "Open"
  // The Qt-drawn dialog has named child widgets, while a native one would not, so the labels can
  // be found by object name.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("Перейти к:"));
  QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(), QStringLiteral("&Имя файла:"));
  QCOMPARE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->text(), QStringLiteral("&Открыть"));
}

// Under the tests' C locale: what Qt would write in English.
void ShellTest::fileDialogColumnsAreInRussian() {
  TWorkbench bench;
  // Real dialogs are used so that a Qt file dialog actually appears on screen.
  TDialogs dialogs(bench.dialogs().Title());  // the real ones, not the bench's scripted ones
  TempDir folder;
  std::filesystem::create_directory(folder / "sub");
  // 2200 bytes is 2200 / 1024 ≈ 2.148 KiB, shown as "2,15 KiB" with a comma as the decimal
  // separator.
  test::WriteAll(folder / "notes.txt", std::vector<std::uint8_t>(2200, 'a'));
  const QString path = Q(folder.path().string());
  const TFileDialogOptions options{QStringLiteral("Открытие проекта"), {QStringLiteral("Все файлы (*.*)")}, {}, path};
  WhileFileDialogShows([&] { dialogs.OpenFileName(&bench.main(), options); }, [&](QFileDialog& dialog) {
    const QTreeView* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    const QAbstractItemModel* files = view->model();
    // The dialog loads the folder asynchronously. QTRY waits until its tree shows the folder and
    // both entries.
    QTRY_COMPARE(view->rootIndex().data().toString(), QFileInfo(path).fileName());
    const QModelIndex root = view->rootIndex();
    QTRY_COMPARE(files->rowCount(root), 2);
    QStringList rows;
    for (int row = 0; row < 2; ++row) {
      QStringList columns;
      // Columns 0 to 2 are name, size and type. The folder has no size, so its cell is empty.
      for (int column = 0; column < 3; ++column) columns << files->index(row, column, root).data().toString();
      rows << columns.join(" | ");
      const QString date = files->index(row, 3, root).data().toString();
      // The date column must be day.month.four-digit-year followed by hours and minutes.
      QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")).match(date).hasMatch(),
               qPrintable(date));
    }
    QCOMPARE(rows, (QStringList{"sub |  | Папка", "notes.txt | 2,15 KiB | Текстовый документ"}));
  });
}

// A file whose type has a long name, dated with two-digit days and months:
// each column as wide as its texts and its caption, and all in sight.
void ShellTest::fileDialogColumnsShowTheirTextsWhole() {
  TWorkbench bench;
  TDialogs dialogs(bench.dialogs().Title());  // the real ones, not the bench's scripted ones
  TempDir folder;
  std::filesystem::create_directory(folder / "sub");
  test::WriteAll(folder / "notes.txt", std::vector<std::uint8_t>(2200, 'a'));
  // A third file with an unusual suffix adds a type text of its own.
  test::WriteAll(folder / "unknown.zzq", {1, 2, 3});
  const QString path = Q(folder.path().string());
  const TFileDialogOptions options{QStringLiteral("Открытие проекта"), {QStringLiteral("Все файлы (*.*)")}, {}, path};
  WhileFileDialogShows([&] { dialogs.OpenFileName(&bench.main(), options); }, [&](QFileDialog& dialog) {
    const QTreeView* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    const QModelIndex root = view->rootIndex();
    QTRY_COMPARE(view->model()->rowCount(root), 3);
    const QHeaderView* header = view->header();
    // Column widths settle only after loading. This waits until row 2's type cell fits, and only
    // then are all widths checked.
    QTRY_VERIFY(CellWidth(view, view->model()->index(2, 2, root)) <= view->columnWidth(2));
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
      // Hidden columns are neither checked nor counted in the total.
      if (header->isSectionHidden(column)) continue;
      const QString what = view->model()->headerData(column, Qt::Horizontal).toString();
      // Each visible column must fit its caption and each of its three cells.
      QVERIFY2(header->sectionSizeHint(column) <= view->columnWidth(column), qPrintable(what));
      for (int row = 0; row < 3; ++row) {
        const QModelIndex cell = view->model()->index(row, column, root);
        QVERIFY2(CellWidth(view, cell) <= view->columnWidth(column), qPrintable(what + ": " + cell.data().toString()));
      }
      total += view->columnWidth(column);
    }
    // The visible columns together must fit in the viewport, so none is cut off at the right.
    QVERIFY2(total <= view->viewport()->width(),
             qPrintable(QStringLiteral("%1 of %2").arg(total).arg(view->viewport()->width())));
  });
}

void ShellTest::dialogsStoreNothing() {
  TWorkbench bench;
  TDialogs dialogs(bench.dialogs().Title());  // the real ones, not the bench's scripted ones
  TempDir folder;
  test::WriteAll(folder / "a.llp", {1});
  const TFileDialogOptions options{QStringLiteral("Открытие проекта"), {QStringLiteral("Все файлы (*.*)")}, {}, {}};
  const auto lookAtNothing = [](QFileDialog&) {};
  // Both dialogs are cancelled, so each must return an empty name.
  WhileFileDialogShows([&] { QCOMPARE(dialogs.OpenFileName(&bench.main(), options), QString()); }, lookAtNothing);
  WhileFileDialogShows([&] { QCOMPARE(dialogs.SaveFileName(&bench.main(), options), QString()); }, lookAtNothing);
  // Syncing the user-scope settings writes out anything a dialog left pending, so a stored file
  // would show up below.
  QSettings(QSettings::UserScope, QStringLiteral("QtProject")).sync();
  QStringList written;
  // The whole temporary home is listed. Files any earlier test left there would also fail this
  // check.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_->path()))
    written << QString::fromStdString(entry.path().string());
  QCOMPARE(written, QStringList());
}

void ShellTest::f11AndF12HideAndShowPanelAndProtocol() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  // The area's width with the panel shown is the reference. Hiding the panel must widen the area,
  // and showing it again must restore exactly this width.
  const int areaWidth = main.mdiArea->width();
  QTest::keyClick(&main, Qt::Key_F11);
  bench.Idle();
  QVERIFY(!main.navigationPanel->isVisible());
  QVERIFY(!main.showPanelAction->isChecked());
  QVERIFY(main.mdiArea->width() > areaWidth);
  QTest::keyClick(&main, Qt::Key_F11);
  bench.Idle();
  QVERIFY(main.navigationPanel->isVisible());
  QCOMPARE(main.mdiArea->width(), areaWidth);

  QTest::keyClick(&main, Qt::Key_F12);
  bench.Idle();
  QVERIFY(!main.findingsList->isVisible());
  // Handle 1 sits between the area and the protocol. It must hide and show together with the list.
  QVERIFY(!main.findingsSplitter->handle(1)->isVisible());
  QTest::keyClick(&main, Qt::Key_F12);
  bench.Idle();
  QVERIFY(main.findingsList->isVisible());
  QVERIFY(main.findingsSplitter->handle(1)->isVisible());
  // When shown again, the handle is above the list, and the list comes back at 41 pixels.
  QVERIFY(main.findingsSplitter->handle(1)->geometry().top() < main.findingsList->geometry().top());
  QCOMPARE(main.findingsList->height(), 41);
}

// Made taller at its splitter, the protocol keeps its height while the
// window is resized, the protocol hidden and shown, and lines come and go.
void ShellTest::theProtocolKeepsTheHeightItWasGiven() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  constexpr int kTaller = 160;
  QSplitter* splitter = main.findingsSplitter;
  // Sets the splitter sizes so the protocol is 160 pixels tall, as a drag of the handle would
  // leave them.
  splitter->setSizes({splitter->height() - kTaller, kTaller});  // as a drag of the handle leaves them
  QTRY_COMPARE(main.findingsList->height(), kTaller);
  main.showNormal();
  // The window is made 50 narrower and 120 shorter. The area absorbs the change and the protocol
  // keeps its height.
  main.resize(main.width() - 50, main.height() - 120);
  QTRY_COMPARE(main.findingsList->height(), kTaller);
  // Two presses hide and then show the protocol again.
  for (int press = 0; press < 2; ++press) QTest::keyClick(&main, Qt::Key_F12);
  bench.Idle();
  QTRY_COMPARE(main.findingsList->height(), kTaller);
  // Adding 30 lines and clearing them must not change the list's height.
  for (int line = 0; line < 30; ++line) main.findingsList->addItem(QStringLiteral("строка %1").arg(line));
  main.findingsList->clear();
  bench.Idle();
  QCOMPARE(main.findingsList->height(), kTaller);
}

void ShellTest::aboutShowsNameAndVersion() {
  SetUpApplication();  // the picture is a resource
  // Two rounds show that each box registers itself in fmAbout while it exists. Once the second box
  // is destroyed, fmAbout is null again.
  for (int showing = 0; showing < 2; ++showing) {
    TfmAbout box;
    QVERIFY(fmAbout == &box);
    box.show();
    QCOMPARE(box.windowTitle(), QStringLiteral("О программе \"Tessel\""));
    QCOMPARE(box.nameLabel->text(), QStringLiteral("Tessel"));
    QCOMPARE(box.versionLabel->text(), QStringLiteral("Версия " TESSEL_VERSION_STRING));
    // The box has a fixed size of 447 by 231.
    QCOMPARE(box.size(), QSize(447, 231));
    box.accept();
  }
  QVERIFY(!fmAbout);
}

void ShellTest::aboutIsCentredOnTheMainWindow() {
  TWorkbench bench;
  if (!ShowMainWindow(bench)) return;
  // Moving the main window off its usual place means a centred box cannot just be sitting at the
  // screen centre.
  bench.main().move(37, 21);
  TfmAbout box(&bench.main());
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QCOMPARE(box.frameGeometry().center(), bench.main().frameGeometry().center());
}

void ShellTest::aboutOffersOnlyClose() {
  TfmAbout box;
  const Qt::WindowFlags flags = box.windowFlags();
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  // None of the minimize, maximize or context-help buttons may be offered.
  QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
}

void ShellTest::versionTextFromOtherRecords() {
  // The first field (2 << 16) | 5 reads as 2.5 and the second, 7, as 0.7, giving 2.5.0.7. The
  // prerelease flag is set in both flag fields.
  TFixedFileInfo beta{(2u << 16) | 5u, 7u, VS_FF_PRERELEASE, VS_FF_PRERELEASE};
  QCOMPARE(VersionText(beta), std::string("Версия 2.5.0.7 Beta"));
  // With a mask of 0 the prerelease flag no longer counts, and " Beta" disappears.
  beta.FileFlagsMask = 0;
  QCOMPARE(VersionText(beta), std::string("Версия 2.5.0.7"));
}

void ShellTest::missingHelpFileIsReported() {
  TWorkbench bench;
  bench.Trigger(bench.main().helpAction);
  // No help file sits beside the tests, so the path is the installed one and the message names it.
  QVERIFY(HelpFilePath().endsWith(QStringLiteral("/share/tessel/Tessel.chm")));  // none beside the tests
  QCOMPARE(bench.dialogs().Texts(), QStringList{"Не найден файл справки «" + HelpFilePath() + "»"});
  QCOMPARE(bench.dialogs().shown.first().caption, QStringLiteral("Tessel"));
}

void ShellTest::oneHelpViewerShowsTheAskedPage() {
  TempDir dir;
  const QString book = QString::fromStdString(dir / "Tessel.chm");
  // Four bytes are enough for a file to exist under the help's name.
  test::WriteAll(book.toStdString(), {'I', 'T', 'S', 'F'});
  std::filesystem::create_directories(dir / "bin");
  // Notes its process and its arguments, one start to a line, and stays open.
  const std::string script =
      "#!/bin/sh\nprintf '%s|' $$ \"$@\" >> \"$STAND_IN_LOG\"\necho >> \"$STAND_IN_LOG\"\nexec /bin/sleep 60\n";
  // The script logs its own process id ($$) and its arguments, each followed by "|", then exec's
  // sleep. Exec keeps the same id, so the logged id is the one still running.
  test::WriteAll(dir / "bin/xchm", std::vector<std::uint8_t>(script.begin(), script.end()));
  std::filesystem::permissions(dir / "bin/xchm", std::filesystem::perms::owner_all);
  const QByteArray oldPath = qgetenv("PATH");
  // The script's folder is put first on PATH so it is found before any installed viewer. The old
  // PATH is restored after the block.
  qputenv("PATH", QByteArray::fromStdString(dir / "bin") + ':' + oldPath);
  qputenv("STAND_IN_LOG", QByteArray::fromStdString(dir / "xchm.log"));
  // Each line of the log is one start. There is no file until the first start.
  auto starts = [&] {
    if (!std::filesystem::exists(dir / "xchm.log")) return QStringList();
    const auto bytes = test::ReadAll(dir / "xchm.log");
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .split('\n', Qt::SkipEmptyParts);
  };
  {
    TWorkbench bench;
    THelpViewer help(&bench.main(), bench.dialogs(), book);
    // Signal 0 only checks that the logged process id still exists.
    auto running = [](const QString& start) { return ::kill(start.section('|', 0, 0).toInt(), 0) == 0; };
    // A viewer starts only as a new process of the help's own.
    auto viewers = [&help] {
      QList<qint64> ids;
      for (const QProcess* viewer : help.findChildren<QProcess*>()) ids << viewer->processId();
      return ids;
    };
    help.Show();
    QTRY_COMPARE(starts().size(), 1);
    // Showing without a page passes only the book's path.
    QCOMPARE(starts()[0].section('|', 1), book + '|');
    const QList<qint64> first = viewers();
    QCOMPARE(first.size(), 1);
    // A repeated Show with the same page must neither start a new process nor replace the one that
    // is running.
    help.Show();  // the viewer is open already
    QCOMPARE(viewers(), first);
    QCOMPARE(starts().size(), 1);
    QVERIFY(running(starts()[0]));
    help.Show(QStringLiteral("findings.html#machine"));  // replaces it
    QTRY_COMPARE(starts().size(), 2);
    // A page is passed as a file URL with the page after the book's path, and the topics pane is
    // turned off.
    QCOMPARE(starts()[1].section('|', 1), "--notopics|file:" + book + "#xchm:/findings.html#machine|");
    // The earlier viewer must be gone once the new page has started.
    QVERIFY(!running(starts()[0]));
    const QList<qint64> second = viewers();
    QCOMPARE(second.size(), 1);
    help.Show(QStringLiteral("findings.html#machine"));
    QCOMPARE(viewers(), second);
    QCOMPARE(starts().size(), 2);
    QVERIFY(bench.dialogs().shown.isEmpty());
  }
  // The block has ended by now, so bench and help are already destroyed before PATH is restored.
  qputenv("PATH", oldPath);
}

// F1 opens the page of the finding while the protocol has the focus, the
// page of the history while its window is in front, else the page of the
// active window; each a page of the help. The tutorial is only in the contents.
void ShellTest::f1OpensThePageOfWhatIsInFront() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  QVERIFY(QTest::qWaitForWindowActive(&main));
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  // With no window open and nothing focused, there is no page.
  QCOMPARE(main.HelpPage(), QString());
  bench.Trigger(main.buildAction);
  main.findingsList->setFocus();
  // After building, row 4 of the protocol is the e_lfanew finding. With the protocol focused, F1
  // goes to that finding's anchor.
  main.findingsList->setCurrentRow(4);
  QCOMPARE(main.findingsList->currentItem()->text(), QStringLiteral("Неверное поле e_lfanew в MZ-заголовке DOS-заглушки"));
  QCOMPARE(main.HelpPage(), QStringLiteral("findings.html#e-lfanew"));
  main.findingsList->addItem(QStringLiteral("a line of another kind"));
  // A line that is not a known finding gives no page.
  main.findingsList->setCurrentRow(main.findingsList->count() - 1);
  QCOMPARE(main.HelpPage(), QString());
  // One section gives the section table and sections groups a row 0 each.
  SetImageSectionCount(bench, 1);
  QFile list(QStringLiteral(TESSEL_SOURCE_DIR "/help/pages.txt"));
  QVERIFY(list.open(QIODevice::ReadOnly));
  // Each page must appear in pages.txt at the start of a line, followed by a space.
  const QString helpPages = QString::fromUtf8(list.readAll());
  const struct {
    TNavigationPanel::Group group;
    int row;
    const char* page;
  } windows[] = {
      {TNavigationPanel::grCOFF, 0, "coff.html"},           {TNavigationPanel::grCOFF, 1, "dump.html"},
      {TNavigationPanel::grHeaders, 0, "dosstub.html"},     {TNavigationPanel::grHeaders, 1, "signature.html"},
      {TNavigationPanel::grHeaders, 2, "fileheader.html"},  {TNavigationPanel::grHeaders, 3, "optionalheader.html"},
      {TNavigationPanel::grSectionTable, 0, "sectionheader.html"}, {TNavigationPanel::grSections, 0, "builder.html"},
  };
  for (const auto& w : windows) {
    QVERIFY(ClickPanelItem(bench, w.group, w.row));
    // The page follows the window each click brings to the front.
    QCOMPARE(main.HelpPage(), QString::fromLatin1(w.page));
    QVERIFY2(helpPages.contains(QStringLiteral("\n%1 ").arg(QLatin1String(w.page))), w.page);
  }
  bench.Trigger(main.showHistoryAction);
  auto* history = main.findChild<QUndoView*>();
  history->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(history));
  // The history window in front overrides the active editor.
  QCOMPARE(main.HelpPage(), QStringLiteral("history.html"));
  QVERIFY(helpPages.contains(QStringLiteral("\nhistory.html ")));
  history->close();
  main.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&main));
  // Once history closes, the last editor opened, section row 0, decides the page again.
  QCOMPARE(main.HelpPage(), QStringLiteral("builder.html"));
  bench.Trigger(main.closeAllAction);
  QTRY_VERIFY(main.mdiArea->subWindowList().isEmpty());
  QCOMPARE(main.HelpPage(), QString());
}

// QTEST_MAIN creates the application object and runs the slots in order.
QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
