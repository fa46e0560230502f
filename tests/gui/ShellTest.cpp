// The main window's frame: start state, commands, panel, window list, view
// switches, About and Help.
#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

#include "GuiSupport.h"
#include "support/TestSupport.h"
#include "model/PEProject.h"
#include "ui/NavigationPanel.h"
#include "ui/WindowRegistry.h"
#include "ui/fuAbout.h"
#include "ui/fuCOFF.h"
#include "ui/fuDOSstub.h"
#include "ui/fuDump.h"
#include "ui/fuFH.h"
#include "ui/fuOH.h"

using namespace tessel;

namespace {

QStringList Captions(QListWidget* list) {
  QStringList captions;
  for (int i = 0; i < list->count(); ++i) captions << list->item(i)->text();
  return captions;
}

QList<int> Tags(QListWidget* list) {
  QList<int> tags;
  for (int i = 0; i < list->count(); ++i) tags << list->item(i)->data(Qt::UserRole).toInt();
  return tags;
}

void Click(TWorkbench& bench, TNavigationPanel::Group group, int row) {
  QListWidget* list = bench.main().dxControl->GroupList(group);
  emit list->itemClicked(list->item(row));
}

}  // namespace

class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  void startState();
  void commandsHaveTheirCaptionsKeysAndHints();
  void panelListsTheObjectFileAfterNew();
  void panelReusesWindowsAndReopensClosedOnes();
  void sectionsBeyondTheHundredthAreReachable();
  void windowListKeepsCreationCaptionsAndMarksTheActiveWindow();
  void f11AndF12HideAndShowPanelAndProtocol();
  void aboutShowsNameAndVersion();
  void versionTextFromOtherRecords();
  void helpOpensTheInstalledHelpFile();
};

void ShellTest::startState() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  bench.Idle();
  QCOMPARE(main.windowTitle(), QStringLiteral("Tessel"));
  QVERIFY(main.windowState() & Qt::WindowMaximized);
  QVERIFY(!main.dxControl->isEnabled());
  for (QAction* off : {main.acFileSave, main.acFileSaveAs, main.acLinkerBuild, main.acLinkerRun, main.acWindowCascade,
                       main.acWindowTile, main.acWindowArrange, main.acWindowCloseAll})
    QVERIFY2(!off->isEnabled(), qPrintable(off->text()));
  for (QAction* on : {main.acFileNew, main.acOpen, main.acQuit, main.acShowControl, main.acShowProto, main.acHelp,
                      main.acAbout})
    QVERIFY2(on->isEnabled(), qPrintable(on->text()));
  QCOMPARE(main.dxControl->count(), 4);
  QCOMPARE(main.dxControl->currentIndex(), 0);
  QCOMPARE(main.dxControl->itemText(1), QStringLiteral("Заголовок PE-файла"));
  QCOMPARE(Captions(main.dxControl->GroupList(TNavigationPanel::grCOFF)), QStringList{"Структура COFF-файла"});
  QCOMPARE(Captions(main.dxControl->GroupList(TNavigationPanel::grHeaders)),
           (QStringList{"DOS-заглушка", "PE-сигнатура", "Файловый заголовок", "Дополнительный заголовок"}));
  QCOMPARE(Tags(main.dxControl->GroupList(TNavigationPanel::grHeaders)), (QList<int>{101, 102, 103, 104}));
  QCOMPARE(main.dxControl->width(), 129);
  QCOMPARE(main.lbErrors->count(), 0);
}

void ShellTest::commandsHaveTheirCaptionsKeysAndHints() {
  TWorkbench bench;
  TfmMain& m = bench.main();
  struct Row {
    QAction* action;
    const char* caption;
    const char* category;
    QKeySequence key;
  };
  const Row rows[] = {
      {m.acFileNew, "&Новый проект ...", "Файл", QKeySequence("Ctrl+N")},
      {m.acOpen, "&Открыть проект ...", "Файл", QKeySequence("Ctrl+O")},
      {m.acFileSave, "&Сохранить проект", "Файл", QKeySequence("Ctrl+S")},
      {m.acFileSaveAs, "С&охранить проект как ...", "Файл", QKeySequence()},
      {m.acQuit, "Вы&ход", "Файл", QKeySequence("Alt+F4")},
      {m.acShowControl, "&Панель управления", "Вид", QKeySequence("F11")},
      {m.acShowProto, "П&ротокол ошибок", "Вид", QKeySequence("F12")},
      {m.acLinkerBuild, "Компоновать PE-файл", "Компоновщик", QKeySequence("Ctrl+F9")},
      {m.acLinkerRun, "Выполнить PE-файл", "Компоновщик", QKeySequence("F9")},
      {m.acWindowCascade, "Расположить &каскадом", "Окно", QKeySequence()},
      {m.acWindowTile, "Расположить &мозаикой", "Окно", QKeySequence()},
      {m.acWindowArrange, "&Упорядочить свернутые", "Окно", QKeySequence()},
      {m.acWindowCloseAll, "&Закрыть все", "Окно", QKeySequence()},
      {m.acHelp, "&Вызов справки", "Справка", QKeySequence("F1")},
      {m.acAbout, "&О программе ...", "Справка", QKeySequence()},
  };
  for (const auto& r : rows) {
    QCOMPARE(r.action->text(), QString::fromUtf8(r.caption));
    QCOMPARE(r.action->property("category").toString(), QString::fromUtf8(r.category));
    QCOMPARE(r.action->shortcut(), r.key);
  }
  QCOMPARE(m.acOpen->toolTip(), QStringLiteral("Открыть проект (Ctrl+O)"));
  QCOMPARE(m.acLinkerBuild->toolTip(), QStringLiteral("Компоновать PE-файл (Ctrl+F9)"));
  QCOMPARE(m.acShowControl->toolTip(), QStringLiteral("Панель управления (F11)"));
  QCOMPARE(m.tbStandard->windowTitle(), QStringLiteral("Стандартная"));
  QCOMPARE(m.tbStandard->actions(),
           (QList<QAction*>{m.acFileNew, m.acOpen, m.acFileSave, m.tbStandard->actions()[3], m.acLinkerBuild,
                            m.acLinkerRun}));
  QVERIFY(m.tbStandard->actions()[3]->isSeparator());
}

void ShellTest::panelListsTheObjectFileAfterNew() {
  TWorkbench bench;
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  QListWidget* coff = bench.main().dxControl->GroupList(TNavigationPanel::grCOFF);
  QCOMPARE(Captions(coff), (QStringList{"Структура COFF-файла", "Дамп секции «.text»", "Дамп секции «.data»",
                                        "Дамп секции «.bss»"}));
  QCOMPARE(Tags(coff), (QList<int>{0, 1, 2, 3}));
  QCOMPARE(bench.main().dxControl->GroupList(TNavigationPanel::grSectionTable)->count(), 0);
  PEImage->SetSectionCount(2);  // as the file header editor does
  bench.main().dxControl->RebuildSectionItems(2);
  QCOMPARE(Captions(bench.main().dxControl->GroupList(TNavigationPanel::grSectionTable)),
           (QStringList{"Заголовок секции «»", "Заголовок секции «»"}));
  QCOMPARE(Tags(bench.main().dxControl->GroupList(TNavigationPanel::grSections)), (QList<int>{300, 301}));
  bench.main().dxControl->RenameSectionItems(1, QStringLiteral(".idata"));
  QCOMPARE(bench.main().dxControl->GroupList(TNavigationPanel::grSections)->item(1)->text(),
           QStringLiteral("Секция «.idata»"));
}

void ShellTest::panelReusesWindowsAndReopensClosedOnes() {
  TWorkbench bench;
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  QMdiArea* area = bench.main().mdiArea;
  Click(bench, TNavigationPanel::grCOFF, 2);
  Click(bench, TNavigationPanel::grHeaders, 0);
  Click(bench, TNavigationPanel::grCOFF, 2);  // the dump again: brought to the front
  QCOMPARE(area->subWindowList().size(), 2);
  auto* dump = qobject_cast<TfmDump*>(area->activeSubWindow());
  QVERIFY(dump);
  QCOMPARE(dump->Tag(), 1);
  QCOMPARE(dump->windowTitle(), QStringLiteral("Дамп секции «.data»"));
  QVERIFY(DumpWindows.Contains(1));
  dump->close();
  bench.Idle();
  QVERIFY(!DumpWindows.Contains(1));
  Click(bench, TNavigationPanel::grCOFF, 2);
  QCOMPARE(area->subWindowList().size(), 2);
  QVERIFY(qobject_cast<TfmDump*>(area->activeSubWindow()));
  Click(bench, TNavigationPanel::grHeaders, 0);
  QCOMPARE(area->activeSubWindow(), static_cast<QMdiSubWindow*>(fmDOSstub.data()));
}

void ShellTest::sectionsBeyondTheHundredthAreReachable() {
  TWorkbench bench;
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  PEImage->SetSectionCount(300);
  test::NameSection(*PEImage, 299, "last");
  bench.main().dxControl->RebuildSectionItems(300);
  QListWidget* headers = bench.main().dxControl->GroupList(TNavigationPanel::grSectionTable);
  QSet<int> tags;
  for (int tag : Tags(headers)) tags.insert(tag);
  tags.unite(QSet<int>{101, 102, 103, 104});
  for (int tag : Tags(bench.main().dxControl->GroupList(TNavigationPanel::grSections))) tags.insert(tag);
  QCOMPARE(tags.size(), 4 + 600);  // no tag stands for two things
  Click(bench, TNavigationPanel::grSectionTable, 299);
  Click(bench, TNavigationPanel::grSectionTable, 100);
  Click(bench, TNavigationPanel::grSectionTable, 299);
  QCOMPARE(bench.main().mdiArea->subWindowList().size(), 2);
  QCOMPARE(bench.main().mdiArea->activeSubWindow()->windowTitle(), QStringLiteral("Заголовок 300-й секции «last    »"));
  QCOMPARE(NavigationTag::Decode(NavigationTag::Dump(100)).index, 100);
  QVERIFY(NavigationTag::Decode(NavigationTag::Dump(100)).kind == NavigationTag::Kind::Dump);
  QVERIFY(NavigationTag::Decode(105).kind == NavigationTag::Kind::None);
  QVERIFY(NavigationTag::Decode(400).kind == NavigationTag::Kind::None);
  QVERIFY(NavigationTag::Decode(200050).kind == NavigationTag::Kind::None);  // a classic index in the wide range
}

void ShellTest::windowListKeepsCreationCaptionsAndMarksTheActiveWindow() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  main.mnWindow->popup({0, 0});
  main.mnWindow->hide();
  QCOMPARE(main.mnWindow->actions().size(), 4);  // no entries without windows
  Click(bench, TNavigationPanel::grHeaders, 2);
  Click(bench, TNavigationPanel::grCOFF, 0);
  Click(bench, TNavigationPanel::grHeaders, 3);
  QCOMPARE(main.WindowListCaptions(),
           (QStringList{"Файловый заголовок", "Структура COFF-файла", "Дополнительный заголовок"}));
  main.mdiArea->subWindowList().first()->setWindowTitle(QStringLiteral("changed later"));
  main.mnWindow->popup({0, 0});
  const QList<QAction*> entries = main.mnWindow->actions().mid(5);
  main.mnWindow->hide();
  QCOMPARE(entries.size(), 3);
  QCOMPARE(entries[0]->text(), QStringLiteral("Файловый заголовок"));
  QVERIFY(!entries[0]->isChecked());
  QVERIFY(entries[2]->isChecked());
  entries[0]->trigger();
  QCOMPARE(main.mdiArea->activeSubWindow()->windowTitle(), QStringLiteral("changed later"));
  bench.Idle();
  QVERIFY(main.acWindowCloseAll->isEnabled());
  bench.Trigger(main.acWindowCloseAll);
  bench.Idle();
  QVERIFY(main.mdiArea->subWindowList().isEmpty());
  QVERIFY(main.WindowListCaptions().isEmpty());
  QVERIFY(!fmFH && !fmCOFF && !fmOH);
  QVERIFY(!main.acWindowCascade->isEnabled());
}

void ShellTest::f11AndF12HideAndShowPanelAndProtocol() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  const int areaWidth = main.mdiArea->width();
  QTest::keyClick(&main, Qt::Key_F11);
  bench.Idle();
  QVERIFY(!main.dxControl->isVisible());
  QVERIFY(!main.acShowControl->isChecked());
  QVERIFY(main.mdiArea->width() > areaWidth);
  QTest::keyClick(&main, Qt::Key_F11);
  bench.Idle();
  QVERIFY(main.dxControl->isVisible());
  QCOMPARE(main.mdiArea->width(), areaWidth);

  QTest::keyClick(&main, Qt::Key_F12);
  bench.Idle();
  QVERIFY(!main.lbErrors->isVisible());
  QVERIFY(!main.Splitter1->handle(1)->isVisible());
  QTest::keyClick(&main, Qt::Key_F12);
  bench.Idle();
  QVERIFY(main.lbErrors->isVisible());
  QVERIFY(main.Splitter1->handle(1)->isVisible());
  QVERIFY(main.Splitter1->handle(1)->geometry().top() < main.lbErrors->geometry().top());
  QCOMPARE(main.lbErrors->height(), 41);
}

void ShellTest::aboutShowsNameAndVersion() {
  SetUpApplication();  // the picture is a resource
  for (int showing = 0; showing < 2; ++showing) {
    TfmAbout box;
    QVERIFY(fmAbout == &box);
    box.show();
    QCOMPARE(box.windowTitle(), QStringLiteral("О программе \"Tessel\""));
    QCOMPARE(box.lbName->text(), QStringLiteral("Tessel"));
    QCOMPARE(box.lbVersion->text(), QStringLiteral("Версия 1.0.1.20"));
    QCOMPARE(box.size(), QSize(447, 231));
    box.accept();
  }
  QVERIFY(!fmAbout);
}

void ShellTest::versionTextFromOtherRecords() {
  QCOMPARE(VersionText(std::nullopt), std::string("Версия "));
  TFixedFileInfo beta{(2u << 16) | 5u, 7u, 0, 0, VS_FF_PRERELEASE, VS_FF_PRERELEASE};
  QCOMPARE(VersionText(beta), std::string("Версия 2.5.0.7 Beta"));
  beta.FileFlagsMask = 0;
  QCOMPARE(VersionText(beta), std::string("Версия 2.5.0.7"));
}

class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

void ShellTest::helpOpensTheInstalledHelpFile() {
  TWorkbench bench;
  UrlRecorder recorder;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
  bench.Trigger(bench.main().acHelp);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  QVERIFY(!recorder.urls.isEmpty());
  QCOMPARE(recorder.urls.size(), 1);
  QCOMPARE(recorder.urls.last().toLocalFile(), HelpFilePath());
  QVERIFY(HelpFilePath().endsWith(QStringLiteral("/share/tessel/Tessel.chm")));  // none beside the tests
}

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
