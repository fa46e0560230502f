// The main window adds, sizes and wires every child window it shows, made
// by its factory or by anyone else, and works only on the workspace and
// the dialogs it was handed.
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include "GuiSupport.h"
#include "TallyImage.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/builder/fuSection.h"
#include "ui/bases/EditorForm.h"
#include "ui/windows/NavigationPanel.h"
#include "ui/controls/CheckPopupEdit.h"
#include "ui/controls/HexEdit.h"
#include "ui/editors/fuFH.h"

using namespace tessel;

class WindowWiringTest : public QObject {
  Q_OBJECT

 private slots:
  void everyWindowShowsItsClientWholeInsideItsFrame();
  void aWindowMadeElsewhereIsListedAndWiredWhenShown();
  void sectionNamesAreShownWholeAndUnpadded();
  void twoWorkbenchesShareNothing();
};

// The frame's border and title bar take room of their own: a window sized
// before it joined the frame would cut its client.
void WindowWiringTest::everyWindowShowsItsClientWholeInsideItsFrame() {
  TWorkbench bench;
  bench.main().show();
  QVERIFY(QTest::qWaitForWindowExposed(&bench.main()));
  if (!NewProject(bench, Fixture("sections.obj"))) return;
  SetImageSectionCount(bench, 1);
  bench.workspace().ImageToEdit()->SetSectionDataSize(0, 0x20);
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

// gcc's cold section is "/4" in its header and ".text.unlikely" in the
// string table; the image's names are padded with blanks to eight bytes.
void WindowWiringTest::sectionNamesAreShownWholeAndUnpadded() {
  TWorkbench bench;
  test::TempDir dir;
  std::string project;
  if (!Prepared([&] {
        TPE image;
        tessel::examples::ComposeTallyImage(TCOFF(test::FixturePath("tally.obj")), image);
        project = test::SaveProjectBeside(dir.path().string(), "tally.obj", image, "tally.llp");
      }) ||
      !OpenProject(bench, Q(project)))
    return;
  const TNavigationPanel* panel = bench.main().navigationPanel;
  QCOMPARE(Captions(panel->GroupModel(TNavigationPanel::grCOFF)).last(), QStringLiteral("Дамп секции «.text.unlikely»"));
  QCOMPARE(Captions(panel->GroupModel(TNavigationPanel::grSections)).first(), QStringLiteral("Секция «.text»"));
  QCOMPARE(bench.main().OpenWindowOfTag(NavigationTag::Dump(4))->windowTitle(), QStringLiteral("Дамп секции «.text.unlikely»"));
  auto* builder = qobject_cast<TfmSecBuilder*>(bench.main().OpenWindowOfTag(NavigationTag::Section(1)));
  QVERIFY(builder != nullptr);
  QCOMPARE(builder->windowTitle(), QStringLiteral("Конструктор 2-й секции «.rdata»"));
  QCOMPARE(builder->sourceSectionBox->itemText(4), QStringLiteral(".text.unlikely"));
  QCOMPARE(bench.main().OpenWindowOfTag(NavigationTag::SectionHeader(3))->windowTitle(),
           QStringLiteral("Заголовок 4-й секции «.bss»"));
}

// Two workbenches side by side: each shows its own project and asks and
// tells through its own dialogs, down to a header editor's Apply.
void WindowWiringTest::twoWorkbenchesShareNothing() {
  TWorkbench first;
  TWorkbench second;
  if (!NewProject(first, Fixture("sections.obj"))) return;
  second.Idle();
  QVERIFY(first.main().saveAsAction->isEnabled());
  QVERIFY(!second.main().saveAsAction->isEnabled());
  QVERIFY(second.workspace().NoProject());
  second.Trigger(second.main().openAction);  // nothing to pick: cancelled
  QCOMPARE(first.dialogs().fileDialogKinds, QStringList{"open"});  // its New
  QCOMPARE(second.dialogs().fileDialogKinds, QStringList{"open"});

  if (!ClickPanelItem(first, TNavigationPanel::grHeaders, 2)) return;
  TfmFH* editor = first.windows().fmFH();
  editor->characteristicsEdit->Edit()->selectAll();
  QTest::keyClicks(editor->characteristicsEdit->Edit(), QStringLiteral("10103"));
  QTest::mouseClick(editor->form->applyButton, Qt::LeftButton);
  QCOMPARE(first.dialogs().Texts(), QStringList{"'$10103' is not a valid integer value."});
  QVERIFY(second.dialogs().shown.isEmpty());
}

QTEST_MAIN(WindowWiringTest)
#include "WindowWiringTest.moc"
