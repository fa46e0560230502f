// Renders the main window with a project open, panel and protocol visible,
// and the About box, to PNG files for a look by eye.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/NavigationPanel.h"
#include "ui/fuAbout.h"
#include "ui/controls/CheckPopupEdit.h"
#include "ui/fuCOFF.h"
#include "ui/fuFH.h"
#include "ui/WindowRegistry.h"
#include "ui/COFFTreeModel.h"
#include <QTreeView>

using namespace tessel;

namespace {

QString ScreenshotPath(const QString& name) {
  const QString folder = qEnvironmentVariable("TESSEL_SCREENSHOTS", QDir::currentPath() + "/screenshots");
  QDir().mkpath(folder);
  return folder + '/' + name;
}

void Save(QWidget& widget, const QString& name) {
  const QImage image = widget.grab().toImage();
  QVERIFY(!image.isNull());
  QVERIFY(image.save(ScreenshotPath(name)));
  QVERIFY(QFile(ScreenshotPath(name)).size() > 1000);
}

void Click(TfmMain& main, TNavigationPanel::Group group, int row) {
  QListView* list = main.dxControl->GroupList(group);
  emit list->clicked(list->model()->index(row, 0));
}

}  // namespace

class LooksTest : public QObject {
  Q_OBJECT

 private slots:
  void mainWindowWithAProject();
  void aboutBox();
  void headerEditors();
  void sectionBuilder_data();
  void sectionBuilder();
  void inspectionViews();
};

void LooksTest::mainWindowWithAProject() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  Workspace().PEImage()->SetSectionCount(2);
  test::NameSection(*Workspace().PEImage(), 0, ".text");
  test::NameSection(*Workspace().PEImage(), 1, ".idata");
  main.dxControl->RebuildSectionItems(2);
  bench.Trigger(main.acLinkerBuild);  // fills the protocol with the findings of the new image
  QVERIFY(main.lbErrors->count() > 10);
  Click(main, TNavigationPanel::grCOFF, 1);
  Click(main, TNavigationPanel::grHeaders, 2);
  bench.Trigger(main.acWindowCascade);
  bench.Idle();
  Save(main, QStringLiteral("main-window.png"));
  main.dxControl->setCurrentIndex(TNavigationPanel::grHeaders);
  bench.Idle();
  Save(main, QStringLiteral("main-window-headers.png"));
}

void LooksTest::aboutBox() {
  TfmAbout box;
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  Save(box, QStringLiteral("about.png"));
}

void LooksTest::headerEditors() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.resize(1280, 1000);
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  Workspace().PEImage()->SetSectionCount(1);
  test::NameSection(*Workspace().PEImage(), 0, ".text");
  test::EditSectionHeader(*Workspace().PEImage(), 0, [](auto& h) { h.Characteristics = 0x60000020; });
  main.dxControl->RebuildSectionItems(1);
  for (int row : {3, 2, 1, 0}) Click(main, TNavigationPanel::grHeaders, row);
  Click(main, TNavigationPanel::grSectionTable, 0);
  bench.Idle();
  const char* const names[] = {"optional-header", "file-header", "signature", "dos-stub", "section-header"};
  const QList<QMdiSubWindow*> windows = main.mdiArea->subWindowList(QMdiArea::CreationOrder);
  QCOMPARE(windows.size(), 5);
  for (int i = 0; i < windows.size(); ++i) Save(*windows[i], QStringLiteral("%1.png").arg(names[i]));
  bench.windows().fmFH()->edChar->ShowPopup();
  Save(*bench.windows().fmFH()->edChar->Popup(), QStringLiteral("file-header-characteristics.png"));
}

void LooksTest::sectionBuilder_data() {
  QTest::addColumn<QString>("wider");  // none: the program's own Tahoma 8
  QTest::addColumn<QString>("picture");
  QTest::newRow("Tahoma 8") << QString() << QStringLiteral("section-builder.png");
  QTest::newRow("wider font") << QStringLiteral("DejaVu Sans") << QStringLiteral("section-builder-wider-font.png");
}

void LooksTest::sectionBuilder() {
  QFETCH(QString, wider);
  QFETCH(QString, picture);
  TWorkbench bench;
  if (!wider.isEmpty()) QApplication::setFont(QFont(wider, 9));
  TfmMain& main = bench.main();
  main.show();
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  Workspace().PEImage()->SetSectionCount(1);
  test::NameSection(*Workspace().PEImage(), 0, ".data");
  Workspace().PEImage()->SetSectionDataSize(0, 0x45);
  const std::string_view text = "Привет, Tessel! \x01\x02 kernel32.dll";
  const std::string bytes = Utf8ToCp1251(text);
  std::copy(bytes.begin(), bytes.end(), Workspace().PEImage()->GetSectionData(0).begin());
  main.dxControl->RebuildSectionItems(1);
  Click(main, TNavigationPanel::grSections, 0);
  bench.Idle();
  Save(*main.mdiArea->activeSubWindow(), picture);
}

void LooksTest::inspectionViews() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  Click(main, TNavigationPanel::grCOFF, 0);
  auto* tree = qobject_cast<TfmCOFF*>(main.mdiArea->activeSubWindow());
  QVERIFY(tree);
  tree->COFFTree->expandToDepth(1);
  tree->COFFTree->expand(tree->model->index(1, 0, tree->model->index(1, 0, tree->model->index(0, 0))));
  bench.Idle();
  Save(*tree, QStringLiteral("coff-structure.png"));
  Click(main, TNavigationPanel::grCOFF, 2);
  bench.Idle();
  Save(*main.mdiArea->activeSubWindow(), QStringLiteral("section-dump.png"));
}

QTEST_MAIN(LooksTest)
#include "LooksTest.moc"
