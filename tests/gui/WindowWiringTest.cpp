// The main window adds, sizes and wires every child window it shows, made
// by its factory or by anyone else.
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "ui/bases/EditorForm.h"
#include "ui/windows/NavigationPanel.h"
#include "ui/controls/HexEdit.h"
#include "ui/editors/fuFH.h"

using namespace tessel;

class WindowWiringTest : public QObject {
  Q_OBJECT

 private slots:
  void everyWindowShowsItsClientWholeInsideItsFrame();
  void aWindowMadeElsewhereIsListedAndWiredWhenShown();
};

// The frame's border and title bar take room of their own: a window sized
// before it joined the frame would cut its client.
void WindowWiringTest::everyWindowShowsItsClientWholeInsideItsFrame() {
  TWorkbench bench;
  bench.main().show();
  QVERIFY(QTest::qWaitForWindowExposed(&bench.main()));
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  SetImageSectionCount(bench, 1);
  Workspace().ImageToEdit()->SetSectionDataSize(0, 0x20);
  for (int tag : {NavigationTag::COFFStructure, NavigationTag::Dump(0), NavigationTag::DOSStub,
                  NavigationTag::Signature, NavigationTag::FileHeader, NavigationTag::OptionalHeader,
                  NavigationTag::SectionHeader(0), NavigationTag::Section(0)}) {
    QMdiSubWindow* window = bench.main().OpenWindowOfTag(tag);
    QVERIFY2(window, qPrintable(QString::number(tag)));
    bench.Idle();
    QVERIFY2(window->contentsRect().contains(window->widget()->geometry()), qPrintable(window->windowTitle()));
  }
}

void WindowWiringTest::aWindowMadeElsewhereIsListedAndWiredWhenShown() {
  TWorkbench bench;
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  auto* editor = new TfmFH(Document(bench), bench.dialogs());
  bench.main().ShowChildWindow(editor);
  QCOMPARE(bench.windows().fmFH(), editor);
  QCOMPARE(bench.main().WindowListCaptions(), QStringList{"Файловый заголовок"});
  editor->sectionCountEdit->SetValue(2);
  QTest::mouseClick(editor->form->applyButton, Qt::LeftButton);
  QCOMPARE(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSections)->rowCount(), 2);
  editor->close();
  QVERIFY(bench.main().WindowListCaptions().isEmpty());
}

QTEST_MAIN(WindowWiringTest)
#include "WindowWiringTest.moc"
