// Renders the main window with a project open, panel and protocol visible,
// and the About box, to PNG files for a look by eye.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTest>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/NavigationPanel.h"
#include "ui/fuAbout.h"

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

}  // namespace

class LooksTest : public QObject {
  Q_OBJECT

 private slots:
  void mainWindowWithAProject();
  void aboutBox();
};

void LooksTest::mainWindowWithAProject() {
  TWorkbench bench;
  TfmMain& main = bench.main();
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  bench.dialogs().picks << Fixture("sections.obj");
  bench.Trigger(main.acFileNew);
  PEImage->SetSectionCount(2);
  StrToSectionName(".text", PEImage->GetSectionHeader(0).Name);
  StrToSectionName(".idata", PEImage->GetSectionHeader(1).Name);
  main.dxControl->RebuildSectionItems(2);
  bench.Trigger(main.acLinkerBuild);  // fills the protocol with the findings of the new image
  QVERIFY(main.lbErrors->count() > 10);
  emit main.dxControl->GroupList(TNavigationPanel::grCOFF)->itemClicked(
      main.dxControl->GroupList(TNavigationPanel::grCOFF)->item(1));
  emit main.dxControl->GroupList(TNavigationPanel::grHeaders)->itemClicked(
      main.dxControl->GroupList(TNavigationPanel::grHeaders)->item(2));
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

QTEST_MAIN(LooksTest)
#include "LooksTest.moc"
