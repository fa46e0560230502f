// The workbench from the keyboard alone: F6 between the panel and the
// windows, the arrows and Enter in the panel, Ctrl+Tab and Ctrl+F4 between
// and out of the windows, and undo and redo reaching the history from a
// field that has nothing of its own to take back.
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <QUndoView>

#include "GuiSupport.h"
#include "ui/bases/EditorForm.h"
#include "ui/controls/HexEdit.h"
#include "ui/editors/fuFH.h"
#include "ui/windows/NavigationTag.h"

using namespace tessel;

namespace {

QWidget* Focus() { return QApplication::focusWidget(); }

// Keys go where the focus is, as a person's do.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(Focus(), static_cast<Qt::Key>(key), modifiers);
}

// The panel's items in order, across its groups: their tags.
QList<int> PanelTags(const TNavigationPanel& panel) {
  QList<int> tags;
  for (int group = 0; group < panel.count(); ++group) {
    const TPanelGroupModel* items = panel.GroupModel(TNavigationPanel::Group(group));
    for (int row = 0; row < items->rowCount(); ++row)
      tags << items->index(row, 0).data(TPanelGroupModel::TagRole).toInt();
  }
  return tags;
}

int CurrentTag(const TNavigationPanel& panel) {
  return panel.GroupList(TNavigationPanel::Group(panel.currentIndex()))->currentIndex().data(TPanelGroupModel::TagRole).toInt();
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void everyWindowOpensAndClosesFromTheKeyboard();
  void ctrlTabMovesBetweenWindows();
  void undoFromAFieldReachesTheHistory();
};

// F6 into the panel; then for each item: Enter opens its window, which
// takes the focus, Ctrl+F4 closes it, F6 goes back to the panel, Down to the
// next item. Then the history's window, opened and closed by its keys.
void KeyboardTest::everyWindowOpensAndClosesFromTheKeyboard() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindowAt(bench, QSize(1600, 1000))) return;
  TfmMain& main = bench.main();
  QVERIFY(QTest::qWaitForWindowActive(&main));
  const TNavigationPanel& panel = *main.navigationPanel;
  const QList<int> tags = PanelTags(panel);
  QCOMPARE(tags.size(), 1 + 2 + 4 + 3 + 3);  // hello.obj's two sections, the image's three
  if (!panel.HasFocus()) Press(Qt::Key_F6);  // the panel may have the focus from the start
  QVERIFY(panel.HasFocus());
  for (int i = 0; i < tags.size(); ++i) {
    const QString what = QStringLiteral("item %1").arg(tags[i]);
    QCOMPARE(CurrentTag(panel), tags[i]);
    Press(Qt::Key_Return);
    auto* window = qobject_cast<TChildWindow*>(main.mdiArea->activeSubWindow());
    QVERIFY2(window && window->Item() == NavigationTag::Decode(tags[i]), qPrintable(what));
    QTRY_VERIFY2(window->isAncestorOf(Focus()), qPrintable(what));
    const QPointer<TChildWindow> closing = window;
    Press(Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY2(closing.isNull(), qPrintable(what));  // closed and gone
    // The offscreen platform takes the activation from the main window when a
    // disassembly pane goes; an X server leaves it active (looked at under Xvfb).
    if (!main.isActiveWindow()) {
      main.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&main));
    }
    if (!panel.HasFocus()) Press(Qt::Key_F6);
    QVERIFY2(panel.HasFocus(), qPrintable(what));
    Press(Qt::Key_Down);
  }
  QCOMPARE(CurrentTag(panel), tags.last());  // Down on the last item stays there
  Press(Qt::Key_H, Qt::ControlModifier);
  auto* history = main.findChild<QUndoView*>();
  QVERIFY(history && history->isVisible());
  QTRY_VERIFY(history->isActiveWindow());
  bench.Idle();
  Press(Qt::Key_F4, Qt::ControlModifier);
  QTRY_VERIFY(!history->isVisible());
}

void KeyboardTest::ctrlTabMovesBetweenWindows() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindow(bench)) return;
  TfmMain& main = bench.main();
  QVERIFY(QTest::qWaitForWindowActive(&main));
  QMdiSubWindow* first = ClickPanelItem(bench, TNavigationPanel::grHeaders, 0);
  QMdiSubWindow* second = ClickPanelItem(bench, TNavigationPanel::grHeaders, 1);
  QVERIFY(first && second);
  QCOMPARE(main.mdiArea->activeSubWindow(), second);
  Press(Qt::Key_Tab, Qt::ControlModifier);
  QCOMPARE(main.mdiArea->activeSubWindow(), first);
  QTRY_VERIFY(first->isAncestorOf(Focus()));
  Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(main.mdiArea->activeSubWindow(), second);
  Press(Qt::Key_F6);
  QVERIFY(main.navigationPanel->HasFocus());
  QVERIFY(!second->isAncestorOf(Focus()));
  Press(Qt::Key_F6);  // back to the window in front
  QTRY_VERIFY(second->isAncestorOf(Focus()));
}

// In the file header editor after one applied step: from an untouched
// field Ctrl+Z undoes the step and Ctrl+Y redoes it; typed digits are the
// field's own to undo first, and only then the step.
void KeyboardTest::undoFromAFieldReachesTheHistory() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindow(bench)) return;
  QVERIFY(QTest::qWaitForWindowActive(&bench.main()));
  QUndoStack* history = Document(bench).History();
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 2);
  TfmFH* fh = bench.windows().fmFH();
  QVERIFY(fh);
  const std::uint32_t stamp = Document(bench).Image().GetFileHeader().TimeDateStamp;
  fh->timeDateStampEdit->lineEdit()->setText(QStringLiteral("12345678"));
  fh->form->applyButton->click();
  QCOMPARE(history->index(), 1);
  QCOMPARE(Document(bench).Image().GetFileHeader().TimeDateStamp, 0x12345678u);

  THexEdit* field = fh->timeDateStampEdit;  // its text loaded again after each step
  field->setFocus();
  QTRY_VERIFY(field->hasFocus());
  Press(Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(history->index(), 0);
  QCOMPARE(Document(bench).Image().GetFileHeader().TimeDateStamp, stamp);
  Press(Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(history->index(), 1);

  const QString shown = field->lineEdit()->text();
  Press(Qt::Key_End);
  Press(Qt::Key_Backspace);
  QCOMPARE(field->lineEdit()->text(), shown.chopped(1));
  Press(Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(field->lineEdit()->text(), shown);
  QCOMPARE(history->index(), 1);
  Press(Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(history->index(), 0);
}

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
