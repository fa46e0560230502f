// Every kind of window at the main window's first size (800 × 588): it opens
// whole inside the workspace's viewport, its working fields there too and
// none squeezed below its least size, with the disassembly pane shown and
// hidden. The pane goes beside the bytes where the workspace has room, and
// Tile leaves every window its least height.
#include <QAbstractButton>
#include <QAction>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QUndoView>

#include "GuiSupport.h"
#include "ui/builder/fuSection.h"
#include "ui/controls/DisassemblyPane.h"
#include "ui/views/fuDump.h"

namespace {

const QSize kFirstSize(800, 588);

QRect InWorkspace(const TfmMain& main, const QWidget* widget) {
  return {widget->mapTo(main.mdiArea->viewport(), QPoint()), widget->size()};
}

// The fields a person works with: every field, button, list and view.
bool IsWorkingField(const QWidget* widget) {
  if (qobject_cast<const QLineEdit*>(widget) && qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()))
    return false;  // the text of a hex field, looked at as the field
  return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
         qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
         qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QTabBar*>(widget);
}

// Whether the person scrolls to the field inside its window: it lies in a
// scrolled client of the window.
bool Scrolled(const QWidget* field, const QWidget* window) {
  for (const QWidget* up = field->parentWidget(); up != window; up = up->parentWidget())
    if (qobject_cast<const QScrollArea*>(up)) return true;
  return false;
}

// What of a window lies outside the workspace's viewport or is squeezed: a
// field below its least height, a view with room for fewer than three lines.
QStringList OutOfReach(const TfmMain& main, QMdiSubWindow* window) {
  const QRect area = main.mdiArea->viewport()->rect();
  const auto told = [](const QWidget* w, const QRect& r) {
    return QStringLiteral("%1 %2 at %3,%4 %5×%6")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName())
        .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  };
  QStringList out;
  if (!area.contains(window->geometry())) out << "the window: " + told(window, window->geometry());
  for (const QWidget* field : window->widget()->findChildren<QWidget*>()) {
    if (!field->isVisible() || !IsWorkingField(field)) continue;
    const QRect place = InWorkspace(main, field);
    if (!area.contains(place) && !Scrolled(field, window)) out << told(field, place);
    const auto* view = qobject_cast<const QAbstractScrollArea*>(field);
    const bool header = qobject_cast<const QHeaderView*>(field) != nullptr;
    const bool squeezed = header ? false
                          : view ? view->viewport()->height() < 3 * view->fontMetrics().height()
                               : field->height() < field->minimumSizeHint().height();
    if (squeezed) out << "squeezed: " + told(field, place);
  }
  return out;
}

// Looks at each page of a window's tab widgets in turn.
QStringList OutOfReachOnEveryPage(TWorkbench& bench, QMdiSubWindow* window) {
  QStringList out = OutOfReach(bench.main(), window);
  for (QTabWidget* pages : window->findChildren<QTabWidget*>()) {
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      bench.Idle();
      out << OutOfReach(bench.main(), window);
    }
    pages->setCurrentIndex(0);
  }
  return out;
}

QCheckBox* PaneSwitch(QMdiSubWindow* window) {
  if (auto* builder = qobject_cast<TfmSecBuilder*>(window)) return builder->disassemblyCheck;
  if (auto* dump = qobject_cast<TfmDump*>(window)) return dump->disassemblyCheck;
  return nullptr;
}

}  // namespace

class WindowFitTest : public QObject {
  Q_OBJECT

 private slots:
  void everyWindowOpensInsideTheWorkspace_data();
  void everyWindowOpensInsideTheWorkspace();
  void paneGoesBesideTheBytesWhereThereIsRoom();
  void tileLeavesEveryWindowItsLeastHeight();
  void windowsFollowTheMainWindowsSize();
  void historyOpensInsideTheWorkspace();
};

void WindowFitTest::everyWindowOpensInsideTheWorkspace_data() {
  QTest::addColumn<int>("group");
  QTest::addColumn<int>("row");
  QTest::newRow("structure") << int(TNavigationPanel::grCOFF) << 0;
  QTest::newRow("dump of code") << int(TNavigationPanel::grCOFF) << 1;
  QTest::newRow("dump of data") << int(TNavigationPanel::grCOFF) << 2;
  QTest::newRow("DOS stub") << int(TNavigationPanel::grHeaders) << 0;
  QTest::newRow("signature") << int(TNavigationPanel::grHeaders) << 1;
  QTest::newRow("file header") << int(TNavigationPanel::grHeaders) << 2;
  QTest::newRow("optional header") << int(TNavigationPanel::grHeaders) << 3;
  QTest::newRow("section header") << int(TNavigationPanel::grSectionTable) << 0;
  QTest::newRow("builder of code") << int(TNavigationPanel::grSections) << 0;
  QTest::newRow("builder of data") << int(TNavigationPanel::grSections) << 2;
}

// A window with a pane is looked at as it opens (the pane shown for code,
// hidden for data), with the pane switched, and switched back.
void WindowFitTest::everyWindowOpensInsideTheWorkspace() {
  QFETCH(int, group);
  QFETCH(int, row);
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindowAt(bench, kFirstSize)) return;
  QMdiSubWindow* window = ClickPanelItem(bench, TNavigationPanel::Group(group), row);
  QVERIFY(window);
  bench.Idle();
  const QStringList atOpening = OutOfReachOnEveryPage(bench, window);
  QVERIFY2(atOpening.isEmpty(), qPrintable(atOpening.join("; ")));
  QCheckBox* paneSwitch = PaneSwitch(window);
  if (!paneSwitch) return;
  for (int turn = 0; turn < 2; ++turn) {
    paneSwitch->click();
    bench.Idle();
    const QStringList switched = OutOfReachOnEveryPage(bench, window);
    QVERIFY2(switched.isEmpty(), qPrintable(QStringLiteral("pane %1: ").arg(turn) + switched.join("; ")));
  }
}

// On a wide workspace the pane stands beside the bytes at its own width; on
// a narrower one beside them, narrower, while it shows the instruction
// text; on the first size below them.
void WindowFitTest::paneGoesBesideTheBytesWhereThereIsRoom() {
  const struct {
    QSize main;
    bool beside;
  } sizes[] = {{{1600, 1000}, true}, {{1280, 1024}, true}, {kFirstSize, false}};
  for (const auto& size : sizes) {
    TWorkbench bench;
    if (!OpenHelloProject(bench) || !ShowMainWindowAt(bench, size.main)) return;
    const QString what = QStringLiteral("%1×%2").arg(size.main.width()).arg(size.main.height());
    for (const auto& [group, row] : {std::pair{TNavigationPanel::grCOFF, 1}, {TNavigationPanel::grSections, 0}}) {
      QMdiSubWindow* window = ClickPanelItem(bench, group, row);
      QVERIFY(window);
      bench.Idle();
      const auto* pane = window->findChild<TDisassemblyPane*>();
      const QRect bytes = InWorkspace(bench.main(), window->findChild<QAbstractScrollArea*>());
      const QRect place = InWorkspace(bench.main(), pane);
      QVERIFY2(pane->isVisible(), qPrintable(what));
      QCOMPARE(place.left() > bytes.left(), size.beside);
      QCOMPARE(place.top() > bytes.top(), !size.beside);
      if (size.beside) QVERIFY2(pane->width() >= pane->LeastWidthBeside(), qPrintable(what));
      const QStringList out = OutOfReach(bench.main(), window);
      QVERIFY2(out.isEmpty(), qPrintable(what + ": " + out.join("; ")));
      if (size.main.width() >= 1600) QCOMPARE(pane->width(), TDisassemblyPane::kWidth);
    }
  }
}

// Two builders, a dump and an editor tiled at the first size: none is lower
// than its least height or overlaps another, and the workspace scrolls to
// the bottom of the lowest.
void WindowFitTest::tileLeavesEveryWindowItsLeastHeight() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindowAt(bench, kFirstSize)) return;
  QList<QMdiSubWindow*> windows;
  for (const auto& [group, row] : {std::pair{TNavigationPanel::grSections, 0}, {TNavigationPanel::grSections, 1},
                                   {TNavigationPanel::grCOFF, 1}, {TNavigationPanel::grHeaders, 2}})
    windows << ClickPanelItem(bench, group, row);
  QVERIFY(!windows.contains(nullptr));
  bench.Trigger(bench.main().tileAction);
  bench.Idle();
  int bottom = 0;
  for (int i = 0; i < windows.size(); ++i) {
    QMdiSubWindow* w = windows[i];
    QVERIFY2(w->height() >= w->minimumHeight(), qPrintable(w->windowTitle()));
    bottom = std::max(bottom, w->geometry().bottom());
    for (int j = 0; j < i; ++j)
      QVERIFY2(!w->geometry().intersects(windows[j]->geometry()),
               qPrintable(w->windowTitle() + " over " + windows[j]->windowTitle()));
  }
  QScrollBar* scroll = bench.main().mdiArea->verticalScrollBar();
  scroll->setValue(scroll->maximum());
  bench.Idle();
  int lowest = 0;
  for (QMdiSubWindow* w : windows) lowest = std::max(lowest, w->geometry().bottom());
  QVERIFY2(lowest < bench.main().mdiArea->viewport()->height(),
           qPrintable(QStringLiteral("the lowest window ends at %1").arg(lowest)));
}

// A builder and a dump opened on a wide workspace, the pane beside their
// bytes, then the main window brought down to its first size: both fit
// inside the workspace, the pane below; brought up again, the pane goes
// back beside the bytes.
void WindowFitTest::windowsFollowTheMainWindowsSize() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindowAt(bench, QSize(1600, 1000))) return;
  QList<QMdiSubWindow*> windows;
  for (const auto& [group, row] : {std::pair{TNavigationPanel::grSections, 0}, {TNavigationPanel::grCOFF, 1}})
    windows << ClickPanelItem(bench, group, row);
  QVERIFY(!windows.contains(nullptr));
  windows[1]->move(200, 300);  // low and to the right, as a person may leave it
  const auto paneBeside = [&](QMdiSubWindow* window) {
    const auto* pane = window->findChild<TDisassemblyPane*>();
    const QRect bytes = InWorkspace(bench.main(), window->findChild<QAbstractScrollArea*>());
    return InWorkspace(bench.main(), pane).left() > bytes.left();
  };
  const struct {
    QSize main;
    bool beside;
  } steps[] = {{kFirstSize, false}, {QSize(1600, 1000), true}};
  for (const auto& step : steps) {
    QVERIFY(ShowMainWindowAt(bench, step.main));
    for (QMdiSubWindow* window : windows) {
      const QString what = QStringLiteral("%1 at %2×%3").arg(window->windowTitle()).arg(step.main.width()).arg(step.main.height());
      QTRY_COMPARE(paneBeside(window), step.beside);
      const QStringList out = OutOfReach(bench.main(), window);
      QVERIFY2(out.isEmpty(), qPrintable(what + ": " + out.join("; ")));
    }
  }
}

// The history is a window of its own, not a child of the workspace; it
// opens inside the workspace all the same, not over the menus and the panel.
void WindowFitTest::historyOpensInsideTheWorkspace() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindowAt(bench, kFirstSize)) return;
  TfmMain& main = bench.main();
  main.showHistoryAction->trigger();
  auto* history = main.findChild<QUndoView*>();
  QVERIFY(history);
  QTRY_VERIFY(history->isVisible());
  const QWidget* viewport = main.mdiArea->viewport();
  const QRect area(viewport->mapToGlobal(QPoint()), viewport->size());
  QVERIFY2(area.contains(history->frameGeometry()),
           qPrintable(QStringLiteral("%1,%2 %3×%4 outside %5,%6 %7×%8")
                          .arg(history->frameGeometry().x()).arg(history->frameGeometry().y())
                          .arg(history->frameGeometry().width()).arg(history->frameGeometry().height())
                          .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
}

QTEST_MAIN(WindowFitTest)
#include "WindowFitTest.moc"
