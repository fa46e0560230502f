#include "fuMain.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QUndoView>
#include <QWindow>

#include "ui/controls/Dialogs.h"
#include "ui/windows/FindingLinks.h"
#include "HelpViewer.h"
#include "ui/windows/NavigationPanel.h"
#include "WindowTiling.h"
#include "fuAbout.h"
#include "ui/document/ProjectDocument.h"
#include "model/project/Workspace.h"

using namespace tessel;

// The pictures live in a static library, whose resources need registering.
static void RegisterResources() { Q_INIT_RESOURCE(tessel); }

namespace {

// Qt's own texts (message box buttons, the file dialog, the names of file
// types) in Russian, whatever the locale: the whole interface is Russian.
void TranslateQtTexts() {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  const QString name = QStringLiteral("qtbase_ru");
  if (qApp->findChild<QTranslator*>(name) != nullptr) return;
  auto* translator = new QTranslator(qApp);
  translator->setObjectName(name);
  if (translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
}

// The program stores nothing between runs. Qt's file dialog would keep its
// history and places in the user's QtProject.conf, so user settings lead to
// a path under which no file can be made, and none is read either.
void StoreNoSettings() {
  for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

// The windows were drawn for Tahoma 8. Debian ships a metric-compatible
// Tahoma with wine (fonts-wine) outside the folders fontconfig searches, so
// it is added for this program when the system does not offer one.
void UseTheDesignFace() {
  const QString family = QStringLiteral("Tahoma");
  if (QFontDatabase::families().contains(family)) return;
  for (const char* file : {"tahoma.ttf", "tahomabd.ttf"})
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file));
}

}  // namespace

void SetUpApplication() {
  QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
  UseTheDesignFace();
  QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));
  RegisterResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/tessel.svg")));
  TranslateQtTexts();
  StoreNoSettings();
}

QIcon CommandPicture(int n) { return QIcon(QStringLiteral(":/icons/cmd-%1.svg").arg(n)); }

namespace {

constexpr int kProtocolHeight = 41;
constexpr int kProtocolLineHeight = 13;
constexpr const char* kHintProperty = "hint";

// The protocol's lines at their drawn height, so that its 41 pixels hold
// three whole lines whatever the font's own line height.
class TProtocolLines : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kProtocolLineHeight};
  }
};

// Sees every key before the widgets do: a key that a widget would take as
// its own, though it has no use for it, is left to the shortcuts.
class TShortcutKeys : public QObject {
 public:
  TShortcutKeys(std::function<bool(const QKeyEvent&)> leftToShortcuts, QObject* parent)
      : QObject(parent), leftToShortcuts_(std::move(leftToShortcuts)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::ShortcutOverride && leftToShortcuts_(*static_cast<QKeyEvent*>(event));
  }

 private:
  std::function<bool(const QKeyEvent&)> leftToShortcuts_;
};

}  // namespace

TfmMain::TfmMain(TWorkspace& workspace, TDialogs& dialogs, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent),
      mdiArea(new QMdiArea),
      workspace_(workspace),
      dialogs_(dialogs),
      document_(new TProjectDocument(workspace, this)),
      arguments_(arguments),
      openWindows_(mdiArea) {
  setWindowTitle(dialogs_.Title());
  resize(800, 588);
  help_ = new THelpViewer(this, dialogs_, HelpFilePath());
  CreateLayout();
  CreateActions();
  CreateMenus();
  ConnectDocument();
  UpdateActions();
  // The enabling rules are re-evaluated whenever the event loop runs out of work.
  connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock, this,
          &TfmMain::UpdateActions);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { ScrollToFocus(now); });
  qApp->installEventFilter(new TShortcutKeys([this](const QKeyEvent& key) { return LeavesKeyToHistory(key); }, this));
}

// Undo and redo in a text field are the field's own while it has typing to
// take back or give again; with none, the keys reach the history: a text
// field takes them as its own whether it can use them or not.
bool TfmMain::LeavesKeyToHistory(const QKeyEvent& key) const {
  const QKeySequence pressed(key.keyCombination());
  const bool undo = undoAction->shortcuts().contains(pressed);
  if (!undo && !redoAction->shortcuts().contains(pressed)) return false;
  QWidget* focus = QApplication::focusWidget();
  auto* field = qobject_cast<QLineEdit*>(focus);
  if (field == nullptr && focus != nullptr) field = focus->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
  if (field == nullptr || field->isReadOnly()) return false;
  return undo ? !field->isUndoAvailable() : !field->isRedoAvailable();
}

// A field of a child window that takes the focus (from a finding, by Tab)
// is brought into view: the area scrolls where the window reaches past it.
void TfmMain::ScrollToFocus(QWidget* focused) {
  QWidget* view = mdiArea->viewport();
  if (focused == nullptr || !view->isAncestorOf(focused)) return;
  const QRect field(focused->mapTo(view, QPoint()), focused->size());
  const auto bring = [](QScrollBar* bar, int low, int high, int size) {
    if (high >= size) bar->setValue(bar->value() + std::min(high - size + 1, low));
    else if (low < 0) bar->setValue(bar->value() + low);
  };
  bring(mdiArea->verticalScrollBar(), field.top(), field.bottom(), view->height());
  bring(mdiArea->horizontalScrollBar(), field.left(), field.right(), view->width());
}

TfmMain::~TfmMain() = default;

void TfmMain::CreateLayout() {
  mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  navigationPanel = new TNavigationPanel(*document_);
  navigationPanel->setObjectName(QStringLiteral("navigationPanel"));
  navigationPanel->setAccessibleName(QStringLiteral("Панель управления"));
  mdiArea->setAccessibleName(QStringLiteral("Окна проекта"));
  connect(navigationPanel, &TNavigationPanel::ItemClicked, this,
          [this](int tag) { dialogs_.RunGuarded(this, [this, tag] { OpenWindowOfTag(tag); }); });

  auto* workspace = new QWidget;
  workspace->setAccessibleName(QStringLiteral("Рабочая область"));
  auto* row = new QHBoxLayout(workspace);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(navigationPanel);
  row->addWidget(mdiArea, 1);

  findingsList = new QListWidget;
  findingsList->setObjectName(QStringLiteral("findingsList"));
  findingsList->setAccessibleName(QStringLiteral("Протокол ошибок"));
  findingsList->setFrameShape(QFrame::Box);
  findingsList->setFrameShadow(QFrame::Plain);
  findingsList->setLineWidth(1);
  findingsList->setMinimumHeight(15);  // one line and its frame; the list would ask for more
  findingsList->setItemDelegate(new TProtocolLines(findingsList));
  findingsList->setUniformItemSizes(true);
  // A finding leads to its field, a line of the load check to its bytes in
  // the builder, after the offer of the value a wrong relocated field or
  // import table entry expects: double-click or Enter on its line.
  connect(findingsList, &QListWidget::itemActivated, this, [this](QListWidgetItem* line) {
    if (document_->NoProject()) return;
    const TWindowOpener open = [this](int tag) { return OpenWindowOfTag(tag); };
    dialogs_.RunGuarded(this, [this, line, &open] {
      if (const auto finding = FindingOfLine(*line)) {
        ShowFieldOfFinding(*finding, open);
        return;
      }
      // A wrong relocated field or import entry is offered its expected value first, then shown.
      OfferExpectedValue(line->text());
      if (const auto rva = PlaceOfLine(*line)) ShowPlaceInImage(document_->Image(), *rva, open);
    });
  });

  findingsSplitter = new QSplitter(Qt::Vertical);
  findingsSplitter->setObjectName(QStringLiteral("findingsSplitter"));
  findingsSplitter->setAccessibleName(QStringLiteral("Рабочая область и протокол ошибок"));
  findingsSplitter->setHandleWidth(3);
  findingsSplitter->setChildrenCollapsible(false);
  findingsSplitter->addWidget(workspace);
  findingsSplitter->addWidget(findingsList);
  findingsSplitter->setStretchFactor(0, 1);
  findingsSplitter->setStretchFactor(1, 0);
  setCentralWidget(findingsSplitter);
}

QAction* TfmMain::MakeAction(const QString& caption, const QString& category, const QKeySequence& key, int picture,
                             const QString& hint, void (TfmMain::*handler)()) {
  auto* action = new QAction(caption, this);
  action->setProperty("category", category);
  action->setShortcut(key);
  action->setShortcutContext(Qt::ApplicationShortcut);
  if (picture >= 0) action->setIcon(CommandPicture(picture));
  action->setProperty(kHintProperty, hint);
  if (!hint.isEmpty()) {
    const QString keyText = key.toString(QKeySequence::NativeText);
    action->setToolTip(keyText.isEmpty() ? hint : hint.trimmed() + QStringLiteral(" (") + keyText + ')');
  }
  if (handler != nullptr)
    connect(action, &QAction::triggered, this,
            [this, handler] { dialogs_.RunGuarded(this, [this, handler] { (this->*handler)(); }); });
  addAction(action);
  return action;
}

void TfmMain::CreateActions() {
  const QString file = QStringLiteral("Файл"), edit = QStringLiteral("Правка"), view = QStringLiteral("Вид"),
                linker = QStringLiteral("Компоновщик"), window = QStringLiteral("Окно"),
                help = QStringLiteral("Справка");
  newAction = MakeAction(QStringLiteral("&Новый проект ..."), file, QKeySequence(Qt::CTRL | Qt::Key_N), 1, {},
                         &TfmMain::FileNew);
  openAction = MakeAction(QStringLiteral("&Открыть проект ..."), file, QKeySequence(Qt::CTRL | Qt::Key_O), 2,
                      QStringLiteral("Открыть проект "), &TfmMain::FileOpen);
  saveAction = MakeAction(QStringLiteral("&Сохранить проект"), file, QKeySequence(Qt::CTRL | Qt::Key_S), 3, {},
                          &TfmMain::FileSave);
  saveAsAction = MakeAction(QStringLiteral("С&охранить проект как ..."), file, {}, -1, {}, &TfmMain::FileSaveAs);
  quitAction = MakeAction(QStringLiteral("Вы&ход"), file, QKeySequence(Qt::ALT | Qt::Key_F4), -1,
                      QStringLiteral("Выход из программы"), nullptr);
  connect(quitAction, &QAction::triggered, this, &QWidget::close);
  // Their captions name the step ("Отменить заполнение секции «.text»"),
  // and they are enabled while there is a step to take: the history's own.
  QUndoStack* history = document_->History();
  undoAction = history->createUndoAction(this, QStringLiteral("&Отменить"));
  undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  redoAction = history->createRedoAction(this, QStringLiteral("&Повторить"));
  redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  for (QAction* step : {undoAction, redoAction}) {
    step->setProperty("category", edit);
    step->setShortcutContext(Qt::ApplicationShortcut);
    addAction(step);
  }
  findAction = MakeAction(QStringLiteral("&Найти ..."), edit, QKeySequence(Qt::CTRL | Qt::Key_F), -1, {}, &TfmMain::Find);
  findNextAction = MakeAction(QStringLiteral("Найти &далее"), edit, QKeySequence(Qt::Key_F3), -1, {}, &TfmMain::FindNext);
  findPreviousAction = MakeAction(QStringLiteral("Найти на&зад"), edit, QKeySequence(Qt::SHIFT | Qt::Key_F3), -1, {},
                              &TfmMain::FindPrevious);
  goToAction = MakeAction(QStringLiteral("&Перейти ..."), edit, QKeySequence(Qt::CTRL | Qt::Key_G), -1, {}, &TfmMain::GoTo);
  undoAction->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  redoAction->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  showHistoryAction = MakeAction(QStringLiteral("&История правок"), view, QKeySequence(Qt::CTRL | Qt::Key_H), -1, {},
                                 &TfmMain::ShowHistory);
  switchFocusAction = MakeAction(QStringLiteral("Панель или &окна"), view, QKeySequence(Qt::Key_F6), -1, {},
                                 &TfmMain::SwitchFocus);
  showPanelAction = MakeAction(QStringLiteral("&Панель управления"), view, QKeySequence(Qt::Key_F11), -1,
                             QStringLiteral("Панель управления"), &TfmMain::ShowControl);
  showFindingsAction = MakeAction(QStringLiteral("П&ротокол ошибок"), view, QKeySequence(Qt::Key_F12), -1, {},
                           &TfmMain::ShowProto);
  for (QAction* check : {showPanelAction, showFindingsAction}) {
    check->setCheckable(true);
    check->setChecked(true);
  }
  buildAction = MakeAction(QStringLiteral("Компоновать PE-файл"), linker, QKeySequence(Qt::CTRL | Qt::Key_F9), 8,
                             QStringLiteral("Компоновать PE-файл"), &TfmMain::LinkerBuild);
  loadCheckAction = MakeAction(QStringLiteral("Проверить загрузку"), linker, QKeySequence(Qt::SHIFT | Qt::Key_F9), -1,
                                 {}, &TfmMain::LinkerLoadCheck);
  runAction = MakeAction(QStringLiteral("Выполнить PE-файл"), linker, QKeySequence(Qt::Key_F9), 7, {},
                           &TfmMain::LinkerRun);
  layOutAction = MakeAction(QStringLiteral("Разместить секции объекта"), linker, {}, -1, {}, &TfmMain::LinkerLayOut);
  importsAction = MakeAction(QStringLiteral("Составить таблицу импорта"), linker, {}, -1, {}, &TfmMain::LinkerImports);
  relocationsAction = MakeAction(QStringLiteral("Применить поправки"), linker, {}, -1, {}, &TfmMain::LinkerRelocations);
  linkAllAction = MakeAction(QStringLiteral("Скомпоновать всё"), linker, {}, -1, {}, &TfmMain::LinkerLinkAll);
  linkOptionsAction = MakeAction(QStringLiteral("Параметры компоновки…"), linker, {}, -1, {}, &TfmMain::LinkerOptions);
  cascadeAction = MakeAction(QStringLiteral("Расположить &каскадом"), window, {}, 6, {}, &TfmMain::WindowCascade);
  tileAction = MakeAction(QStringLiteral("Расположить &мозаикой"), window, {}, 5, {}, &TfmMain::WindowTile);
  arrangeAction = MakeAction(QStringLiteral("&Упорядочить свернутые"), window, {}, -1, {}, &TfmMain::WindowArrange);
  closeAllAction = MakeAction(QStringLiteral("&Закрыть все"), window, {}, -1, {}, &TfmMain::WindowCloseAll);
  nextWindowAction = MakeAction(QStringLiteral("&Следующее окно"), window, QKeySequence(Qt::CTRL | Qt::Key_Tab), -1, {},
                                &TfmMain::WindowNext);
  previousWindowAction = MakeAction(QStringLiteral("&Предыдущее окно"), window,
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1, {}, &TfmMain::WindowPrevious);
  closeWindowAction = MakeAction(QStringLiteral("З&акрыть окно"), window, QKeySequence(Qt::CTRL | Qt::Key_F4), -1, {},
                                 &TfmMain::WindowClose);
  helpAction = MakeAction(QStringLiteral("&Вызов справки"), help, QKeySequence(Qt::Key_F1), 9, {}, &TfmMain::Help);
  aboutAction = MakeAction(QStringLiteral("&О программе ..."), help, {}, -1, {}, &TfmMain::About);
}

// A screen reader meets the toolbar's own widgets too: the button of the
// buttons that do not fit, and the separator.
void TfmMain::NameToolBarParts() {
  for (QWidget* part : toolBar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (part->inherits("QToolBarExtension"))
      part->setAccessibleName(QStringLiteral("Другие кнопки панели"));
    else if (part->inherits("QToolBarSeparator"))
      part->setAccessibleName(QStringLiteral("Разделитель"));
  }
}

void TfmMain::CreateMenus() {
  toolBar = new QToolBar(QStringLiteral("Стандартная"), this);
  toolBar->setObjectName(QStringLiteral("Стандартная"));
  toolBar->setIconSize(QSize(16, 16));
  toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolBar->addActions({newAction, openAction, saveAction, undoAction, redoAction});
  toolBar->addSeparator();
  toolBar->addActions({buildAction, runAction});
  addToolBar(Qt::TopToolBarArea, toolBar);
  NameToolBarParts();
  for (QAction* action : toolBar->actions())
    if (QWidget* button = toolBar->widgetForAction(action)) button->installEventFilter(this);

  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("Главное меню"));
  QMenu* file = bar->addMenu(QStringLiteral("&Файл"));
  file->addActions({newAction, openAction, saveAction, saveAsAction});
  file->addSeparator();
  file->addAction(quitAction);
  QMenu* edit = bar->addMenu(QStringLiteral("&Правка"));
  edit->addActions({undoAction, redoAction});
  edit->addSeparator();
  edit->addActions({findAction, findNextAction, findPreviousAction, goToAction});
  QMenu* view = bar->addMenu(QStringLiteral("&Вид"));
  view->addActions({showPanelAction, showFindingsAction, showHistoryAction});
  view->addSeparator();
  view->addMenu(QStringLiteral("&Инструментальные панели"))->addAction(toolBar->toggleViewAction());
  QMenu* linker = bar->addMenu(QStringLiteral("&Компоновщик"));
  linker->addActions({layOutAction, importsAction, relocationsAction, linkAllAction, linkOptionsAction});
  linker->addSeparator();
  linker->addActions({buildAction, loadCheckAction});
  linker->addSeparator();
  linker->addAction(runAction);
  windowMenu = bar->addMenu(QStringLiteral("&Окно"));
  connect(windowMenu, &QMenu::aboutToShow, this, &TfmMain::RebuildWindowMenu);
  RebuildWindowMenu();
  QMenu* help = bar->addMenu(QStringLiteral("Спр&авка"));
  help->addAction(helpAction);
  help->addSeparator();
  help->addAction(aboutAction);
}

// The windows that show a project close before it goes; the title shows
// whether the project differs from its saved state; an undo or redo that
// failed says why.
void TfmMain::ConnectDocument() {
  connect(document_, &TProjectDocument::ProjectClosing, this, &TfmMain::WindowCloseAll);
  connect(document_, &TProjectDocument::SectionsChanged, this, &TfmMain::CloseWindowsBeyond);
  connect(document_, &TProjectDocument::ModifiedChanged, this, &QWidget::setWindowModified);
  connect(document_, &TProjectDocument::StepFailed, this,
          [this](const QString& message) { dialogs_.ShowDefaultError(this, message); });
}

void TfmMain::UpdateActions() {
  const bool project = !workspace_.NoProject();
  const bool children = !mdiArea->subWindowList().isEmpty();
  saveAction->setEnabled(project && document_->Modified());
  saveAsAction->setEnabled(project);
  buildAction->setEnabled(project);
  loadCheckAction->setEnabled(project);
  for (QAction* step : {layOutAction, importsAction, relocationsAction, linkAllAction, linkOptionsAction})
    step->setEnabled(project);
  runAction->setEnabled(project);
  for (QAction* a : {cascadeAction, tileAction, arrangeAction, closeAllAction, nextWindowAction, previousWindowAction})
    a->setEnabled(children);
  closeWindowAction->setEnabled(children || (history_ && history_->isVisible()));
  for (QAction* a : {findAction, findNextAction, findPreviousAction}) a->setEnabled(project && CanFind());
  goToAction->setEnabled(project);
}

// View switches.

void TfmMain::ShowControl() { navigationPanel->setVisible(showPanelAction->isChecked()); }

void TfmMain::ShowProto() {
  // The splitter's handle follows the protocol: shown above it, hidden with it.
  findingsList->setVisible(showFindingsAction->isChecked());
}

// The steps of the history in a window of its own; a click on one goes back
// (or forward) to the state after it.
void TfmMain::ShowHistory() {
  const bool first = !history_;
  if (first) {
    history_ = new QUndoView(document_->History(), this);
    history_->setWindowFlag(Qt::Tool);
    history_->setWindowTitle(QStringLiteral("История правок"));
    history_->setEmptyLabel(QStringLiteral("Исходное состояние"));
    history_->resize(320, 400);
  }
  history_->show();
  if (first) PlaceHistory();
  history_->raise();
  history_->activateWindow();  // its steps at once under the arrows
}

// At the workspace's top right, frame and all, the first time it opens: a
// window manager may otherwise put it over the menus and the panel.
void TfmMain::PlaceHistory() {
  const QRect area(mdiArea->viewport()->mapToGlobal(QPoint()), mdiArea->viewport()->size());
  const QSize frame = history_->frameGeometry().size() - history_->size();
  history_->resize(history_->size().boundedTo(area.size() - frame));
  history_->move(area.right() + 1 - history_->frameGeometry().width(), area.top());
}

// Window commands.

void TfmMain::WindowCascade() { mdiArea->cascadeSubWindows(); }

void TfmMain::WindowTile() {
  QList<QMdiSubWindow*> shown;
  QList<TTiledWindow> sizes;
  for (QMdiSubWindow* w : ChildWindows()) {
    if (!w->isVisible() || w->isMinimized()) continue;
    w->showNormal();
    shown << w;
    sizes << TTiledWindow{w->minimumSize(), w->maximumSize(), w->size()};
  }
  const QList<QRect> places = TilePlaces(sizes, mdiArea->viewport()->size());
  for (qsizetype i = 0; i < shown.size(); ++i) shown[i]->setGeometry(places[i]);
}

void TfmMain::WindowNext() { mdiArea->activateNextSubWindow(); }

void TfmMain::WindowPrevious() { mdiArea->activatePreviousSubWindow(); }

// The window in front closes: the history's while it is active, else the active child window.
void TfmMain::WindowClose() {
  if (history_ && history_->isActiveWindow()) {
    history_->close();
    activateWindow();
    return;
  }
  mdiArea->closeActiveSubWindow();
}

// F6: the keyboard focus goes from the workspace to the panel, and from the
// panel back to the active window.
void TfmMain::SwitchFocus() {
  const bool panelUsable = navigationPanel->isVisible() && navigationPanel->isEnabled();
  if (panelUsable && !navigationPanel->HasFocus()) {
    navigationPanel->TakeFocus();
    return;
  }
  if (QMdiSubWindow* active = mdiArea->activeSubWindow()) {
    active->setFocus(Qt::ShortcutFocusReason);
    return;
  }
  mdiArea->setFocus(Qt::ShortcutFocusReason);
}

void TfmMain::WindowArrange() {
  const QRect area = mdiArea->viewport()->rect();
  int x = 0;
  for (QMdiSubWindow* w : ChildWindows()) {
    if (!w->isMinimized()) continue;
    w->move(x, area.height() - w->height());
    x += w->width();
  }
}

void TfmMain::WindowCloseAll() {
  const QList<QMdiSubWindow*> windows = ChildWindows();
  for (qsizetype i = windows.size() - 1; i >= 0; --i) windows[i]->close();
}

void TfmMain::Help() { help_->Show(HelpPage()); }

QString TfmMain::HelpPage() const {
  if (findingsList->hasFocus())
    if (const QListWidgetItem* line = findingsList->currentItem())
      if (const auto finding = FindingOfLine(*line)) return HelpPageOfFinding(*finding);
  if (history_ && history_->isActiveWindow()) return QString::fromLatin1(kHistoryHelpPage);
  if (const auto* window = qobject_cast<const TChildWindow*>(mdiArea->activeSubWindow()))
    return HelpPageOfWindow(window->Item().kind);
  return {};
}

void TfmMain::About() {
  TfmAbout box(this);
  box.exec();
}

// Start and close.

void TfmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // Sizes given before the splitter is shown are scaled; from now on the
  // protocol keeps its height and the workspace takes every resize.
  findingsSplitter->setSizes({findingsSplitter->height() - kProtocolHeight, kProtocolHeight});
  setWindowState(windowState() | Qt::WindowMaximized);
  // The project named on the command line opens once the maximized window
  // is on the screen, so that a message about it is centred on the window.
  if (!arguments_.isEmpty()) windowHandle()->installEventFilter(this);
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
    windowHandle()->removeEventFilter(this);
    const QString project = arguments_.first();
    QMetaObject::invokeMethod(
        this, [this, project] { dialogs_.RunGuarded(this, [this, project] { OpenProject(project); }); },
        Qt::QueuedConnection);
  }
  // Only the commands that have a hint show one on their buttons.
  if (event->type() == QEvent::ToolTip) {
    if (auto* button = qobject_cast<QToolButton*>(watched);
        button && button->defaultAction() && button->defaultAction()->property(kHintProperty).toString().isEmpty())
      return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfmMain::closeEvent(QCloseEvent* event) {
  if (!ExitQueryAllowsClose()) {
    event->ignore();
    return;
  }
  workspace_.Release();
  event->accept();
}
