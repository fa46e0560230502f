// The header editors: what they load, what Apply writes, and how the file
// header and section header editors keep the panel and other windows in step.
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QPointer>
#include <QTest>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/bases/EditorForm.h"
#include "ui/windows/NavigationPanel.h"
#include "ui/windows/WindowRegistry.h"
#include "ui/controls/CheckPopupEdit.h"
#include "ui/controls/HexEdit.h"
#include "ui/editors/fuDOSstub.h"
#include "ui/editors/fuFH.h"
#include "ui/editors/fuOH.h"
#include "ui/editors/fuSecHdr.h"
#include "ui/builder/fuSection.h"
#include "ui/editors/fuSign.h"

using namespace tessel;

namespace {

// A new project, saved, so that a test sees what sets Modified.
[[nodiscard]] bool NewUnmodifiedProject(TWorkbench& bench) {
  // Both steps fail the test themselves, and the && skips SaveAside once NewProject has failed.
  // After SaveAside the workspace counts as unmodified, so a later Modified() check sees only what
  // the test itself changed.
  return NewProject(bench, Fixture("sections.obj")) && SaveAside(bench);
}

// Types text into a field as the user does, and leaves it.
void Type(THexEdit* field, const QString& text) {
  // Selecting all first makes the typed keys replace the field's whole text rather than insert at
  // the cursor.
  field->lineEdit()->selectAll();
  QTest::keyClicks(field, text);
  // The leave event is sent straight to the field. This lets its focus-out handling run even when
  // the main window was never shown and no real focus change can happen.
  QFocusEvent leave(QEvent::FocusOut);
  QApplication::sendEvent(field, &leave);
}

// A click that the window system delivers, so that an open pop-up sees it first.
void ClickAsTheUser(QWidget* widget) {
  // The click is posted to the top-level window's QWindow, so the widget's centre is first mapped
  // into that window's coordinates.
  QWidget* window = widget->window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

// A mouse click on the apply button, so Apply goes through the same path as the user's click. The
// "Apply" closer in characteristicsPopupClosesLikeADropDown uses click() instead.
void Apply(TEditorForm* form) { QTest::mouseClick(form->applyButton, Qt::LeftButton); }

// Walks the MDI area's sub-windows in creation order and keeps the SectionIndex of those that cast
// to Window, skipping other kinds. The fixed order lets a test compare against a literal list such
// as {0, 1, 2}.
template <class Window>
QList<int> OpenSectionWindows(TWorkbench& bench) {
  QList<int> indexes;
  for (QMdiSubWindow* w : bench.main().mdiArea->subWindowList(QMdiArea::CreationOrder))
    if (auto* window = qobject_cast<Window*>(w)) indexes << window->SectionIndex();
  return indexes;
}

// Row 2 of the headers group is the file header; these tests use rows 0, 1 and 3 for the DOS stub,
// signature and optional header. If the click fails, the test has already failed and fmFH() gives
// none.
TfmFH* OpenFileHeader(TWorkbench& bench) {
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 2);
  return bench.windows().fmFH();
}

// The count is set with SetValue, not typed, and then applied. Unlike SetImageSectionCount, this
// leaves the file header editor open, so later steps may find it already there.
void SetSectionCount(TWorkbench& bench, std::uint32_t count) {
  TfmFH* fh = OpenFileHeader(bench);
  fh->sectionCountEdit->SetValue(count);
  Apply(fh->form);
}

}  // namespace

// Each private slot is one test run by QTEST_MAIN. Each test builds its own TWorkbench, so no
// window or project state passes from one test to the next.
class HeaderEditorsTest : public QObject {
  Q_OBJECT

 private slots:
  void newImageInEachEditor();
  void stubAndSignatureReachTheExecutable();
  void signatureOutsideTheListIsKept();
  void sectionCountFollowsTheFileHeader();
  void fileHeaderCharacteristicsChangeOnlyTheClickedFlag();
  void sectionCharacteristicsAreRebuiltFromTheList();
  void characteristicsMarksFollowTheTextKeptOverAReload();
  void typedCharacteristicsAreAppliedAndReloaded();
  void characteristicsPopupClosesLikeADropDown();
  void characteristicsPopupOpensFromTheKeyboard();
  void characteristicsPopupKeepsOnReturnAndRestoresOnEscape();
  void characteristicsPopupShowsEveryItemOnScreen();
  void popupOpensBelowOrAboveInsideTheScreen();
  void directoryCopyLivesUntilApply();
  void directoryFieldsFollowTheCurrentItem();
  void tenLetterSectionName();
  void rawSizeGrowsKeepingBytesAndClosesItsBuilder();
  void badCharacteristicsTextStopsApplyBeforeAnyChange();
  void characteristicsTextOfDigitsOnly();
  void editorsAloneReachAValidImage();
};

void HeaderEditorsTest::newImageInEachEditor() {
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 0);
  QCOMPARE(bench.windows().fmDOSstub()->sizeEdit->text(), QStringLiteral("00000100"));
  QCOMPARE(bench.windows().fmDOSstub()->offsetEdit->text(), QStringLiteral("00000000"));
  QCOMPARE(bench.windows().fmDOSstub()->lfanewEdit->text(), QStringLiteral("00000000"));
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 1);
  QCOMPARE(bench.windows().fmSign()->sizeEdit->text(), QStringLiteral("00000004"));
  QCOMPARE(bench.windows().fmSign()->signatureBox->currentText(), QString());
  TfmFH* fh = OpenFileHeader(bench);
  QCOMPARE(fh->machineBox->currentIndex(), -1);
  QCOMPARE(fh->sectionCountEdit->text(), QStringLiteral("0000"));
  QCOMPARE(fh->optionalHeaderSizeEdit->text(), QStringLiteral("00E0"));
  QCOMPARE(fh->sizeEdit->text(), QStringLiteral("00000014"));
  QCOMPARE(fh->characteristicsEdit->Edit()->text(), QStringLiteral("0000"));
  // Item 13 of the characteristics list is compared by its full text, quotes included.
  QCOMPARE(fh->characteristicsEdit->List()->item(13)->text(), QStringLiteral("Файл должен быть запущен только на \"мощной\" машине"));
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 3);
  TfmOH* oh = bench.windows().fmOH();
  QCOMPARE(oh->magicEdit->text(), QStringLiteral("0000"));
  QCOMPARE(oh->sizeEdit->text(), QStringLiteral("00E0"));
  QCOMPARE(oh->subsystemBox->currentIndex(), -1);
  QCOMPARE(oh->rvaCountEdit->text(), QStringLiteral("00000010"));
  // The index is padded to the width of "10", so one-digit entries such as "1  Import Directory"
  // carry two spaces.
  QCOMPARE(oh->directoryList->item(10)->text(), QStringLiteral("10 Load Configuration Directory"));
  QCOMPARE(oh->directoryList->item(1)->text(), QStringLiteral("1  Import Directory"));
  // With no directory selected, the address and size fields edit no directory;
  // directoryCopyLivesUntilApply relies on this.
  QVERIFY(oh->directoryList->selectedItems().isEmpty());
  // Nothing in the editor was changed, yet the image afterwards holds the optional header values
  // checked below. Apply from a freshly loaded editor still writes and sets Modified.
  QTest::keyClick(oh->magicEdit, Qt::Key_Return);  // Enter applies
  QVERIFY(bench.workspace().Modified());
  const IMAGE_OPTIONAL_HEADER& o = bench.workspace().PEImage()->GetOptionalHeader();
  QCOMPARE(o.MajorLinkerVersion, 2);
  QCOMPARE(o.MinorLinkerVersion, 0x17);
  QCOMPARE(o.MajorOperatingSystemVersion, 4);
  QCOMPARE(o.MinorOperatingSystemVersion, 0);
  QCOMPARE(o.MajorImageVersion, 0x1A0A);
  QCOMPARE(o.MinorImageVersion, 0x1A0A);
  QCOMPARE(o.MajorSubsystemVersion, 4);
  QCOMPARE(o.NumberOfRvaAndSizes, 16u);
  QCOMPARE(o.LoaderFlags, 0u);
}

void HeaderEditorsTest::stubAndSignatureReachTheExecutable() {
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  const TDOSStub before = bench.workspace().PEImage()->GetDOSStub();
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 0);
  // Typed as hex, "100" is 0x100 = 256. The signature is later placed at the same offset, so the
  // stub points at it.
  Type(bench.windows().fmDOSstub()->lfanewEdit, QStringLiteral("100"));
  Apply(bench.windows().fmDOSstub()->form);
  QVERIFY(bench.workspace().Modified());
  TDOSStub expected = before;
  expected[61] = 0x01;  // 00 01 00 00 at 60 to 63
  QVERIFY(bench.workspace().PEImage()->GetDOSStub() == expected);
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 1);
  // The entry is found by its text, so the test does not depend on where NT_SIGNATURE sits in the
  // box. 0x00004550 written little-endian is the bytes 'P', 'E', 0, 0.
  bench.windows().fmSign()->signatureBox->setCurrentIndex(
      bench.windows().fmSign()->signatureBox->findText(QStringLiteral("NT_SIGNATURE    00004550h")));
  Type(bench.windows().fmSign()->offsetEdit, QStringLiteral("100"));
  Apply(bench.windows().fmSign()->form);
  QCOMPARE(bench.workspace().PEImage()->GetSignature(), 0x00004550u);
  QCOMPARE(bench.workspace().PEImage()->GetPartOffset(ppSignature), 0x100u);
  // The image is written to a real file and read back as bytes. This way the checks cover the
  // writer as well as the in-memory model.
  tessel::test::TempDir dir;
  const auto bytes = tessel::test::ReadAll(WriteExecutable(*bench.workspace().PEImage(), dir / "x.llp"));
  // Bytes 60 to 63 hold the stub's lfanew as typed in its editor.
  QCOMPARE(std::vector(bytes.begin() + 60, bytes.begin() + 64), (std::vector<std::uint8_t>{0, 1, 0, 0}));
  // 256 = 0x100, the offset typed in the signature editor.
  QCOMPARE(std::vector(bytes.begin() + 256, bytes.begin() + 260), (std::vector<std::uint8_t>{'P', 'E', 0, 0}));
}

void HeaderEditorsTest::signatureOutsideTheListIsKept() {
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  // The value is set through ImageToEdit before the window opens, so the editor loads a signature
  // that matches none of the box's entries.
  bench.workspace().ImageToEdit()->SetSignature(0x00014550);
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 1);
  // Index -1: no entry matches. The following Apply must keep the stored value rather than write
  // one from the empty selection.
  QCOMPARE(bench.windows().fmSign()->signatureBox->currentIndex(), -1);
  Apply(bench.windows().fmSign()->form);
  QCOMPARE(bench.workspace().PEImage()->GetSignature(), 0x00014550u);
  QVERIFY(bench.workspace().Modified());  // also when nothing changed
}

void HeaderEditorsTest::sectionCountFollowsTheFileHeader() {
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  // Three sections give three rows in each section group. The loop then opens the header editor
  // and the builder of each section.
  SetSectionCount(bench, 3);
  for (int i = 0; i < 3; ++i) {
    ClickPanelItem(bench, TNavigationPanel::grSectionTable, i);
    ClickPanelItem(bench, TNavigationPanel::grSections, i);
  }
  QCOMPARE(OpenSectionWindows<TfmSecHdr>(bench), (QList<int>{0, 1, 2}));

  // Shrinking to one section closes only the windows of sections 1 and 2; section 0's two windows
  // stay open.
  SetSectionCount(bench, 1);
  QCOMPARE(OpenSectionWindows<TfmSecHdr>(bench), QList<int>{0});
  QCOMPARE(OpenSectionWindows<TfmSecBuilder>(bench), QList<int>{0});
  // In creation order, index 0 is the file header editor opened by SetSectionCount and index 1 is
  // section 0's header editor. Its size field shows 0x28, the 40 bytes of one section header.
  auto* editor = qobject_cast<TfmSecHdr*>(bench.main().mdiArea->subWindowList(QMdiArea::CreationOrder)[1]);
  QVERIFY(editor);
  QCOMPARE(editor->sizeEdit->text(), QStringLiteral("00000028"));
  QCOMPARE(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSections)->rowCount(), 1);
  // Closed windows leave the registry, so looking up a removed section's window gives none.
  QVERIFY(!bench.windows().SecHdrWindow(1) && !bench.windows().SecBuilderWindow(2));

  // Growing back adds sections with empty names, captioned with empty «».
  SetSectionCount(bench, 3);
  QCOMPARE(Captions(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSectionTable)),
           (QStringList{"Заголовок секции «»", "Заголовок секции «»", "Заголовок секции «»"}));
  QCOMPARE(Captions(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSections)).last(), QStringLiteral("Секция «»"));

  // Zero sections leave no section windows, no table rows and an image with no sections.
  SetSectionCount(bench, 0);
  QVERIFY(OpenSectionWindows<TfmSecHdr>(bench).isEmpty());
  QVERIFY(OpenSectionWindows<TfmSecBuilder>(bench).isEmpty());
  QCOMPARE(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSectionTable)->rowCount(), 0);
  QCOMPARE(bench.workspace().PEImage()->SectionCount(), 0);
}

void HeaderEditorsTest::fileHeaderCharacteristicsChangeOnlyTheClickedFlag() {
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  // 0x0142 = 0x0100 | 0x0040 | 0x0002. Only items 1 and 7 are ticked, so item 1 stands for 0x0002
  // and item 7 for 0x0100, while 0x0040 shows as no ticked item.
  test::EditFileHeader(*bench.workspace().ImageToEdit(), [](IMAGE_FILE_HEADER& h) { h.Characteristics = 0x0142; });
  TfmFH* fh = OpenFileHeader(bench);
  QCOMPARE(fh->characteristicsEdit->Edit()->text(), QStringLiteral("0142"));
  for (int k = 0; k < 15; ++k) QCOMPARE(fh->characteristicsEdit->IsChecked(k), k == 1 || k == 7);
  // Ticking item 0 ORs in its flag: 0x0142 | 0x0001 = 0x0143.
  fh->characteristicsEdit->List()->item(0)->setCheckState(Qt::Checked);  // the user ticks item 0
  QCOMPARE(fh->characteristicsEdit->Edit()->text(), QStringLiteral("0143"));
  // Unticking item 1 clears only 0x0002, giving 0x0141. A bit outside the ticked items is kept,
  // not rebuilt from the list.
  fh->characteristicsEdit->List()->item(1)->setCheckState(Qt::Unchecked);
  QCOMPARE(fh->characteristicsEdit->Edit()->text(), QStringLiteral("0141"));  // bit 6 stays set throughout
  Apply(fh->form);
  QCOMPARE(bench.workspace().PEImage()->GetFileHeader().Characteristics, 0x0141);
  // ShowPopup opens the pop-up from code, without the button, to check its title.
  fh->characteristicsEdit->ShowPopup();
  QCOMPARE(fh->characteristicsEdit->Popup()->windowTitle(), QStringLiteral("Characteristics"));
}

void HeaderEditorsTest::sectionCharacteristicsAreRebuiltFromTheList() {
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  SetSectionCount(bench, 2);
  // 0x60000020 ticks items 0, 7 and 8, so they stand for 0x20, 0x20000000 and 0x40000000.
  // 0xC0300040 ticks items 1, 8 and 9, adding 0x40 and 0x80000000; its 0x00300000 shows on no
  // ticked item.
  test::EditSectionHeader(*bench.workspace().ImageToEdit(), 0, [](auto& h) { h.Characteristics = 0x60000020; });
  test::EditSectionHeader(*bench.workspace().ImageToEdit(), 1, [](auto& h) { h.Characteristics = 0xC0300040; });
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 0);
  auto* first = qobject_cast<TfmSecHdr*>(bench.main().mdiArea->activeSubWindow());
  QCOMPARE(first->characteristicsEdit->Edit()->text(), QStringLiteral("60000020"));
  for (int k = 0; k < 10; ++k) QCOMPARE(first->characteristicsEdit->IsChecked(k), k == 0 || k == 7 || k == 8);
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 1);
  auto* second = qobject_cast<TfmSecHdr*>(bench.main().mdiArea->activeSubWindow());
  QCOMPARE(second->characteristicsEdit->Edit()->text(), QStringLiteral("C0300040"));
  for (int k = 0; k < 10; ++k) QCOMPARE(second->characteristicsEdit->IsChecked(k), k == 1 || k == 8 || k == 9);
  QListWidget* list = second->characteristicsEdit->List();
  // Emitting itemClicked sends the click signal without toggling a check state. The section field
  // is then rewritten from the list's marks alone: C0300040 loses 0x00300000 and becomes C0000040,
  // unlike the file header, which keeps unlisted bits.
  emit list->itemClicked(list->item(4));  // a click that changes no check mark
  QCOMPARE(second->characteristicsEdit->Edit()->text(), QStringLiteral("C0000040"));
}

// The user changes Characteristics without applying, another window's Apply
// reloads the editor and keeps that text: the pop-up, opened from its
// button, shows the marks of the text, and a mark ticked there edits it.
void HeaderEditorsTest::characteristicsMarksFollowTheTextKeptOverAReload() {
  // One row per header editor. open prepares the image and returns the field; kept is the field's
  // text after change; marked lists the items the reopened pop-up must tick; afterTick is the text
  // once item ticked is ticked.
  struct Case {
    const char* name;
    std::function<TCheckPopupEdit*(TWorkbench&)> open;
    std::function<void(TCheckPopupEdit*)> change;  // as the user does, unapplied
    QString kept;
    QList<int> marked;
    int ticked;
    QString afterTick;
  };
  // Space on an item of the open list, as the user ticks it.
  const auto tick = [](TCheckPopupEdit* field, int row) {
    // Makes the row current, then Space toggles it, as a user moving through the open list would.
    field->List()->setCurrentRow(row);
    QTest::keyClick(field->List(), Qt::Key_Space);
  };
  // File header: 0x0102 plus item 0 gives 0103, marking items 0, 1 and 7. Ticking item 3 then
  // gives 010B, so item 3 is 0x0008. Section header: C0000040 marks 1, 8 and 9, and ticking item 0
  // adds 0x20, giving C0000060.
  const Case cases[] = {
      {"file header",
       [](TWorkbench& bench) {
         test::EditFileHeader(*bench.workspace().ImageToEdit(), [](IMAGE_FILE_HEADER& h) { h.Characteristics = 0x0102; });
         return OpenFileHeader(bench)->characteristicsEdit;
       },
       [&](TCheckPopupEdit* field) {
         QTest::mouseClick(field->findChild<QToolButton*>(), Qt::LeftButton);
         tick(field, 0);
         QTest::keyClick(field->List(), Qt::Key_Return);  // closes, keeping the tick
       },
       QStringLiteral("0103"), {0, 1, 7}, 3, QStringLiteral("010B")},
      {"section header",
       [](TWorkbench& bench) {
         SetSectionCount(bench, 1);
         test::EditSectionHeader(*bench.workspace().ImageToEdit(), 0, [](auto& h) { h.Characteristics = 0x60000020; });
         ClickPanelItem(bench, TNavigationPanel::grSectionTable, 0);
         return qobject_cast<TfmSecHdr*>(bench.main().mdiArea->activeSubWindow())->characteristicsEdit;
       },
       [](TCheckPopupEdit* field) {
         field->Edit()->selectAll();
         QTest::keyClicks(field->Edit(), QStringLiteral("C0000040"));
       },
       QStringLiteral("C0000040"), {1, 8, 9}, 0, QStringLiteral("C0000060")},
  };
  for (const Case& c : cases) {
    TWorkbench bench;
    // Shown, because the pop-up must really become visible for the checks that follow.
    bench.main().show();
    if (!NewUnmodifiedProject(bench)) return;
    TCheckPopupEdit* field = c.open(bench);
    c.change(field);
    QCOMPARE(field->Edit()->text(), c.kept);

    // Applying the optional header editor reloads the other editors. The unapplied text in the
    // first editor's field must survive that reload.
    ClickPanelItem(bench, TNavigationPanel::grHeaders, 3);
    TfmOH* oh = bench.windows().fmOH();
    Type(oh->imageBaseEdit, QStringLiteral("12345678"));
    Apply(oh->form);
    QCOMPARE(bench.workspace().PEImage()->GetOptionalHeader().ImageBase, 0x12345678u);
    QVERIFY2(field->Edit()->text() == c.kept, c.name);

    // The pop-up reopens from its button, and its marks must be computed from the field's current
    // text, not from the image.
    QTest::mouseClick(field->findChild<QToolButton*>(), Qt::LeftButton);
    QVERIFY2(field->Popup()->isVisible(), c.name);
    // Every item is compared, so a stray mark fails just as a missing one does.
    for (int k = 0; k < field->List()->count(); ++k)
      QVERIFY2(field->IsChecked(k) == c.marked.contains(k),
               qPrintable(QStringLiteral("%1, item %2").arg(c.name).arg(k)));
    tick(field, c.ticked);
    QVERIFY2(field->IsChecked(c.ticked), c.name);
    QCOMPARE(field->Edit()->text(), c.afterTick);
  }
}

// Characteristics typed in either header editor, applied, reach the image
// and come back when the editor is opened again; the file header's field
// takes four digits at most.
void HeaderEditorsTest::typedCharacteristicsAreAppliedAndReloaded() {
  // The window is kept to close it, the form to apply it, and the field to type into.
  struct TOpened {
    QWidget* window;
    TEditorForm* form;
    TCheckPopupEdit* field;
  };
  struct Case {
    const char* name;
    std::function<TOpened(TWorkbench&)> open;
    // Reads back the value Apply should have stored, from whichever header the case edits.
    std::function<std::uint32_t(const TPE&)> stored;
    QString typed;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"file header",
       [](TWorkbench& bench) {
         TfmFH* fh = OpenFileHeader(bench);
         return TOpened{fh, fh->form, fh->characteristicsEdit};
       },
       [](const TPE& image) { return std::uint32_t{image.GetFileHeader().Characteristics}; }, QStringLiteral("0103"),
       0x0103},
      {"section header",
       [](TWorkbench& bench) {
         ClickPanelItem(bench, TNavigationPanel::grSectionTable, 0);
         auto* editor = qobject_cast<TfmSecHdr*>(bench.main().mdiArea->activeSubWindow());
         return TOpened{editor, editor->form, editor->characteristicsEdit};
       },
       [](const TPE& image) { return std::uint32_t{image.GetSectionHeader(0).Characteristics}; },
       QStringLiteral("C0000040"), 0xC0000040},
  };
  for (const Case& c : cases) {
    TWorkbench bench;
    if (!NewUnmodifiedProject(bench)) return;
    // One section gives the section header case a row 0. The file header case then finds its
    // editor already open from SetSectionCount.
    SetSectionCount(bench, 1);
    const TOpened opened = c.open(bench);
    opened.field->Edit()->selectAll();
    QTest::keyClicks(opened.field->Edit(), c.typed);
    Apply(opened.form);
    // No message box was shown, so Apply accepted the typed text.
    QVERIFY2(bench.dialogs().shown.isEmpty(), c.name);
    QVERIFY2(c.stored(*bench.workspace().PEImage()) == c.value, c.name);
    // close() may delete the window only later, so QTRY_VERIFY2 keeps the event loop running until
    // the QPointer is cleared.
    const QPointer<QWidget> closed(opened.window);
    opened.window->close();
    QTRY_VERIFY2(closed.isNull(), c.name);  // opened again below, it reads the image
    TCheckPopupEdit* field = c.open(bench).field;
    QCOMPARE(field->Edit()->text(), c.typed);
    // For 0x0103 item 0 (0x0001) is ticked. For C0000040, item 0 (0x20) and bit 0 are both clear,
    // so the comparison holds either way.
    QVERIFY2(field->IsChecked(0) == ((c.value & 1) != 0), c.name);
  }

  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  TfmFH* fh = OpenFileHeader(bench);
  fh->characteristicsEdit->Edit()->selectAll();
  // Five hex digits are too many for the file header's field.
  QTest::keyClicks(fh->characteristicsEdit->Edit(), QStringLiteral("10103"));
  Apply(fh->form);
  // The message quotes the text with a '$' before it; the value already stored, 0, stays.
  QCOMPARE(bench.dialogs().Texts(), QStringList{"'$10103' is not a valid integer value."});
  QCOMPARE(bench.workspace().PEImage()->GetFileHeader().Characteristics, 0);
}

void HeaderEditorsTest::characteristicsPopupClosesLikeADropDown() {
  TWorkbench bench;
  bench.main().show();
  if (!NewUnmodifiedProject(bench)) return;
  TfmFH* fh = OpenFileHeader(bench);
  QWidget* popup = fh->characteristicsEdit->Popup();
  // The order matters: closing the window ends the editor, so that closer comes last and no later
  // round needs the pop-up.
  const std::pair<const char*, std::function<void()>> closers[] = {
      {"Escape", [&] { QTest::keyClick(fh->characteristicsEdit->List(), Qt::Key_Escape); }},
      {"click outside", [&] { ClickAsTheUser(fh->findChild<QLabel*>()); }},  // a label left of the pop-up
      {"Apply", [&] { fh->form->applyButton->click(); }},
      {"window closed", [&] { fh->close(); }},
  };
  for (const auto& [what, close] : closers) {
    QTest::mouseClick(fh->characteristicsEdit->findChild<QToolButton*>(), Qt::LeftButton);
    QVERIFY2(popup->isVisible(), what);
    close();
    QVERIFY2(!popup->isVisible(), what);
  }
}

void HeaderEditorsTest::characteristicsPopupOpensFromTheKeyboard() {
  TWorkbench bench;
  bench.main().show();
  if (!NewUnmodifiedProject(bench)) return;
  TfmFH* fh = OpenFileHeader(bench);
  // Alt+Down and F4 are the two drop-down keys. Each one's name, taken from QKeySequence, labels
  // its failure.
  const std::pair<Qt::Key, Qt::KeyboardModifiers> openers[] = {{Qt::Key_Down, Qt::AltModifier},
                                                               {Qt::Key_F4, Qt::NoModifier}};
  for (const auto& [key, modifiers] : openers) {
    QTest::keyClick(fh->characteristicsEdit->Edit(), key, modifiers);
    QVERIFY2(fh->characteristicsEdit->Popup()->isVisible(), qPrintable(QKeySequence(key | modifiers).toString()));
    QTest::keyClick(fh->characteristicsEdit->List(), Qt::Key_Escape);
    QVERIFY(!fh->characteristicsEdit->Popup()->isVisible());
  }
  QTest::keyClick(fh->characteristicsEdit->Edit(), Qt::Key_Down);  // Down alone is no drop-down key
  QVERIFY(!fh->characteristicsEdit->Popup()->isVisible());
}

// Space ticks the current item, changing the field at once; Return closes
// and keeps that, Escape closes and gives back the text the field had.
void HeaderEditorsTest::characteristicsPopupKeepsOnReturnAndRestoresOnEscape() {
  TWorkbench bench;
  bench.main().show();
  if (!NewUnmodifiedProject(bench)) return;
  TCheckPopupEdit* field = OpenFileHeader(bench)->characteristicsEdit;
  // Each round also resets the text, because Return and Enter leave 0103 behind.
  field->Edit()->setText(QStringLiteral("0102"));
  const struct {
    Qt::Key key;
    QString text;
  } closers[] = {{Qt::Key_Escape, QStringLiteral("0102")}, {Qt::Key_Return, QStringLiteral("0103")},
                 {Qt::Key_Enter, QStringLiteral("0103")}};
  for (const auto& c : closers) {
    const QString what = QKeySequence(c.key).toString();
    field->Edit()->setText(QStringLiteral("0102"));
    QTest::keyClick(field->Edit(), Qt::Key_F4);
    QVERIFY2(field->Popup()->isVisible(), qPrintable(what));
    // Home makes item 0 current, and Space ticks it, changing the field at once.
    QTest::keyClick(field->List(), Qt::Key_Home);
    QTest::keyClick(field->List(), Qt::Key_Space);
    QCOMPARE(field->Edit()->text(), QStringLiteral("0103"));  // the first item's flag, 0001
    // Escape gives back 0102, while Return and the keypad's Enter keep 0103. Focus goes back to
    // the line edit in every case.
    QTest::keyClick(field->List(), c.key);
    QVERIFY2(!field->Popup()->isVisible(), qPrintable(what));
    QCOMPARE(field->Edit()->text(), c.text);
    QVERIFY2(field->Edit()->hasFocus(), qPrintable(what));
  }
}

void HeaderEditorsTest::characteristicsPopupShowsEveryItemOnScreen() {
  TWorkbench bench;
  bench.main().show();
  if (!NewUnmodifiedProject(bench)) return;
  // One section so that a section header editor exists. SetSectionCount leaves the file header
  // editor open, so fmFH() is not null.
  SetSectionCount(bench, 1);
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 0);
  auto* section = qobject_cast<TfmSecHdr*>(bench.main().mdiArea->activeSubWindow());
  for (TCheckPopupEdit* edit : {bench.windows().fmFH()->characteristicsEdit, section->characteristicsEdit}) {
    edit->ShowPopup();
    QWidget* popup = edit->Popup();
    // The whole frame must lie within the screen's available area and be at least 200 wide.
    const QRect screen = popup->screen()->availableGeometry();
    QVERIFY(screen.contains(popup->frameGeometry()));
    QVERIFY(popup->width() >= 200);
    QListWidget* list = edit->List();
    // As tall as its items: less than a row of room is left below the last.
    QVERIFY(list->viewport()->height() - list->count() * list->sizeHintForRow(0) < list->sizeHintForRow(0));
    QVERIFY(!list->verticalScrollBar()->isVisible() && !list->horizontalScrollBar()->isVisible());
    // Each item's rectangle must sit wholly inside the viewport, with no scrolling.
    for (int row = 0; row < list->count(); ++row)
      QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(row))));
    // The widest item's text fits in the viewport.
    QVERIFY(list->sizeHintForColumn(0) <= list->viewport()->width());
    edit->HidePopup();
  }
  // The file header's list has 15 items.
  QCOMPARE(bench.windows().fmFH()->characteristicsEdit->List()->count(), 15);
}

void HeaderEditorsTest::popupOpensBelowOrAboveInsideTheScreen() {
  // PopupPlace is checked alone, on a 1000 × 800 screen, for a pop-up of 300 × 600.
  const QRect screen(0, 0, 1000, 800);
  const QSize size(300, 600);
  const struct {
    QRect field;
    QRect place;
  } cases[] = {
      {{100, 100, 150, 20}, {100, 120, 300, 600}},  // below
      {{100, 700, 150, 20}, {100, 100, 300, 600}},  // above: no room below
      {{800, 100, 150, 20}, {700, 120, 300, 600}},  // kept from the right edge
      {{-50, 100, 150, 20}, {0, 120, 300, 600}},    // and from the left
      {{100, 300, 150, 20}, {100, 0, 300, 600}},    // room on neither side: inside the screen
  };
  for (const auto& c : cases) QCOMPARE(PopupPlace(c.field, size, screen), c.place);
}

void HeaderEditorsTest::directoryCopyLivesUntilApply() {
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 3);
  TfmOH* oh = bench.windows().fmOH();
  Type(oh->directoryAddressEdit, QStringLiteral("1234"));  // no directory selected yet: stored nowhere
  // Sets the current row and emits itemClicked, as a click on the item would.
  auto select = [oh](int k) {
    oh->directoryList->setCurrentRow(k);
    emit oh->directoryList->itemClicked(oh->directoryList->item(k));
  };
  select(1);
  // The 1234 typed before any selection reached no directory; directory 1 still shows zero.
  QCOMPARE(oh->directoryAddressEdit->text(), QStringLiteral("00000000"));
  Type(oh->directoryAddressEdit, QStringLiteral("2000"));
  Type(oh->directorySizeEdit, QStringLiteral("3C"));
  // Each directory keeps its own edits in the editor's copy, so going back to 1 shows its 3C
  // again.
  select(12);
  Type(oh->directoryAddressEdit, QStringLiteral("2100"));
  Type(oh->directorySizeEdit, QStringLiteral("10"));
  select(1);
  QCOMPARE(oh->directorySizeEdit->text(), QStringLiteral("0000003C"));
  QCOMPARE(bench.workspace().PEImage()->GetOptionalHeader().DataDirectory[1].VirtualAddress, 0u);  // not before Apply
  // Closing without Apply drops the copy. Idle lets the close finish before the image is read.
  oh->close();
  bench.Idle();
  QCOMPARE(bench.workspace().PEImage()->GetOptionalHeader().DataDirectory[1].VirtualAddress, 0u);  // lost with the window

  ClickPanelItem(bench, TNavigationPanel::grHeaders, 3);
  oh = bench.windows().fmOH();
  oh->directoryList->setCurrentRow(1);
  emit oh->directoryList->itemClicked(oh->directoryList->item(1));
  Type(oh->directoryAddressEdit, QStringLiteral("2000"));
  Type(oh->directorySizeEdit, QStringLiteral("3C"));
  // posix_cui is stored as Subsystem 7.
  oh->subsystemBox->setCurrentIndex(oh->subsystemBox->findText(QStringLiteral("posix_cui")));
  Apply(oh->form);
  const IMAGE_OPTIONAL_HEADER& o = bench.workspace().PEImage()->GetOptionalHeader();
  QCOMPARE(o.DataDirectory[1].VirtualAddress, 0x2000u);
  QCOMPARE(o.DataDirectory[1].Size, 0x3Cu);
  // Only the selected directory is written; directory 0 stays zero.
  QCOMPARE(o.DataDirectory[0].VirtualAddress, 0u);
  QCOMPARE(o.Subsystem, 7);
}

// However the current directory changes, by mouse, keyboard or program, the
// two fields show it and the next edit goes to it.
void HeaderEditorsTest::directoryFieldsFollowTheCurrentItem() {
  TWorkbench bench;
  bench.main().show();
  if (!NewUnmodifiedProject(bench)) return;
  // Directory k gets address 0x1000·k and size k, so the fields show which directory is current.
  // For example, directory 2 shows 00002000 and 00000002.
  for (std::uint32_t k = 0; k < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++k)
    test::EditOptionalHeader(*bench.workspace().ImageToEdit(), [&](auto& h) { h.DataDirectory[k] = {0x1000 * k, k}; });
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 3);
  TfmOH* oh = bench.windows().fmOH();
  QListWidget* list = oh->directoryList;
  // A real mouse click at the centre of item 1's rectangle.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  QCOMPARE(oh->directoryAddressEdit->text(), QStringLiteral("00001000"));
  // Down moves to directory 2, and the fields follow.
  QTest::keyClick(list, Qt::Key_Down);
  QCOMPARE(oh->directoryAddressEdit->text(), QStringLiteral("00002000"));
  QCOMPARE(oh->directorySizeEdit->text(), QStringLiteral("00000002"));
  // This size edit goes to directory 2, as checked after Apply.
  Type(oh->directorySizeEdit, QStringLiteral("3C"));
  // setCurrentRow emits no itemClicked, yet the fields still follow, to directory 5.
  list->setCurrentRow(5);
  QCOMPARE(oh->directoryAddressEdit->text(), QStringLiteral("00005000"));
  Type(oh->directoryAddressEdit, QStringLiteral("7000"));
  Apply(oh->form);
  const auto& directories = bench.workspace().PEImage()->GetOptionalHeader().DataDirectory;
  // Directory 1 keeps its own size of 1, untouched by the edits made while 2 was current.
  QCOMPARE(directories[1].Size, 1u);
  QCOMPARE(directories[2].Size, 0x3Cu);
  QCOMPARE(directories[5].VirtualAddress, 0x7000u);
  QCOMPARE(directories[5].Size, 5u);
}

void HeaderEditorsTest::tenLetterSectionName() {
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  SetSectionCount(bench, 1);
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 0);
  auto* editor = qobject_cast<TfmSecHdr*>(bench.main().mdiArea->activeSubWindow());
  // The title counts from one: section index 0 is the "1-й".
  QCOMPARE(editor->windowTitle(), QStringLiteral("Заголовок 1-й секции «»"));
  // Ten letters are typed, but the header's Name holds eight bytes. The image keeps "abcdefgh",
  // while the title and the panel keep all ten.
  editor->nameEdit->setText(QStringLiteral("abcdefghij"));
  Apply(editor->form);
  QCOMPARE(SectionNameToStr(bench.workspace().PEImage()->GetSectionHeader(0).Name), std::string("abcdefgh"));
  QCOMPARE(editor->windowTitle(), QStringLiteral("Заголовок 1-й секции «abcdefghij»"));
  QCOMPARE(Captions(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSections)),
           QStringList{"Секция «abcdefghij»"});
  QCOMPARE(bench.main().WindowListCaptions(), (QStringList{"Файловый заголовок", "Заголовок 1-й секции «»"}));
  // Applying the count again rebuilds the section table captions from the image, which holds only
  // eight letters.
  SetSectionCount(bench, 1);
  QCOMPARE(Captions(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSectionTable)),
           QStringList{"Заголовок секции «abcdefgh»"});
}

void HeaderEditorsTest::rawSizeGrowsKeepingBytesAndClosesItsBuilder() {
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  SetSectionCount(bench, 3);
  // Section 0 gets 0x200 bytes of 0xAB. Builders 0 and 1 and header editors 0 and 2 are then
  // opened.
  bench.workspace().ImageToEdit()->SetSectionDataSize(0, 0x200);
  test::FillSection(*bench.workspace().ImageToEdit(), 0, 0xAB);
  ClickPanelItem(bench, TNavigationPanel::grSections, 0);
  ClickPanelItem(bench, TNavigationPanel::grSections, 1);
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 0);
  auto* first = qobject_cast<TfmSecHdr*>(bench.main().mdiArea->activeSubWindow());
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 2);
  auto* third = qobject_cast<TfmSecHdr*>(bench.main().mdiArea->activeSubWindow());
  // Raising SizeOfRawData from 0x200 to 0x400 keeps the first 0x200 bytes and fills the rest with
  // zeros. It also closes section 0's builder, leaving builder 1 open.
  Type(first->sizeOfRawDataEdit, QStringLiteral("400"));
  Apply(first->form);
  const auto data = bench.workspace().PEImage()->GetSectionData(0);
  QCOMPARE(data.size(), 0x400u);
  QVERIFY(std::all_of(data.begin(), data.begin() + 0x200, [](auto b) { return b == 0xAB; }));
  QVERIFY(std::all_of(data.begin() + 0x200, data.end(), [](auto b) { return b == 0; }));
  QCOMPARE(OpenSectionWindows<TfmSecBuilder>(bench), QList<int>{1});
  // The offset typed in section 2's editor moves the whole section table, so section 0's editor
  // shows the same 1F8.
  Type(third->offsetEdit, QStringLiteral("1F8"));
  Apply(third->form);
  QCOMPARE(first->offsetEdit->text(), QStringLiteral("000001F8"));
  QCOMPARE(bench.workspace().PEImage()->GetPartOffset(ppSectionTable), 0x1F8u);
}

void HeaderEditorsTest::badCharacteristicsTextStopsApplyBeforeAnyChange() {
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  SetSectionCount(bench, 1);
  // Saved again after the count change, so the workspace is unmodified before the bad Apply.
  if (!SaveAside(bench)) return;
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 0);
  auto* editor = qobject_cast<TfmSecHdr*>(bench.main().mdiArea->activeSubWindow());
  editor->nameEdit->setText(QStringLiteral(".code"));
  Type(editor->virtualSizeEdit, QStringLiteral("1000"));
  Type(editor->offsetEdit, QStringLiteral("1F8"));
  editor->characteristicsEdit->Edit()->setText(QStringLiteral("XYZ"));
  // The history's length before Apply. An Apply that fails must add no step.
  const int steps = Document(bench).History()->count();
  Apply(editor->form);
  // The whole Apply stops at the first bad field, so the name, virtual size and offset typed
  // beside it never reach the image.
  QCOMPARE(bench.dialogs().Texts(), QStringList{"'$XYZ' is not a valid integer value."});
  QCOMPARE(bench.dialogs().shown.first().icon, QMessageBox::Critical);
  // Nothing happened: an Apply is one step, whole or not at all.
  QVERIFY(!bench.workspace().Modified());
  QCOMPARE(Document(bench).History()->count(), steps);
  QCOMPARE(SectionNameToStr(bench.workspace().PEImage()->GetSectionHeader(0).Name), std::string());
  QCOMPARE(bench.workspace().PEImage()->GetSectionHeader(0).VirtualSize, 0u);
  QCOMPARE(editor->windowTitle(), QStringLiteral("Заголовок 1-й секции «»"));
  QCOMPARE(Captions(bench.main().navigationPanel->GroupModel(TNavigationPanel::grSections)), QStringList{"Секция «»"});
  QCOMPARE(bench.workspace().PEImage()->GetPartOffset(ppSectionTable), 0u);
  // An empty text, a negative one and nine digits (0x123456789, past 32 bits) are rejected.
  // Sixteen characters are accepted when leading zeros keep the value within 32 bits.
  for (const char* bad : {"", "123456789", "-1"}) QVERIFY_THROWS_EXCEPTION(TesselError, HexTextToInteger(bad));
  QCOMPARE(HexTextToInteger(QStringLiteral("00000000C0000040")), 0xC0000040u);
}

// A blank or a sign around the digits is no number either.
void HeaderEditorsTest::characteristicsTextOfDigitsOnly() {
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  SetSectionCount(bench, 1);
  test::EditSectionHeader(*bench.workspace().ImageToEdit(), 0, [](auto& h) { h.Characteristics = 0x40; });
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 0);
  auto* editor = qobject_cast<TfmSecHdr*>(bench.main().mdiArea->activeSubWindow());
  QLineEdit* text = editor->characteristicsEdit->Edit();
  // Each round saves first, so Modified is checked for that round alone. "$20" fails too, quoted
  // as '$$20'.
  for (const char* typed : {" 20", "20 ", "+20", "2 0", "$20"}) {
    if (!SaveAside(bench)) return;
    text->clear();
    QTest::keyClicks(text, QString::fromLatin1(typed));
    Apply(editor->form);
    QCOMPARE(bench.dialogs().Texts().last(), QStringLiteral("'$%1' is not a valid integer value.").arg(typed));
    QCOMPARE(bench.workspace().PEImage()->GetSectionHeader(0).Characteristics, 0x40u);
    QVERIFY(!bench.workspace().Modified());
  }
  text->clear();
  // Lower-case hex digits are accepted.
  QTest::keyClicks(text, QStringLiteral("e0000020"));
  Apply(editor->form);
  QCOMPARE(bench.workspace().PEImage()->GetSectionHeader(0).Characteristics, 0xE0000020u);
  QVERIFY(bench.workspace().Modified());
}

// From a new project to an image without findings, through the editors alone.
void HeaderEditorsTest::editorsAloneReachAValidImage() {
  tessel::test::TempDir dir;
  TWorkbench bench;
  if (!NewUnmodifiedProject(bench)) return;
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 0);
  // The layout is built by hand: the signature at 0x100, the file header at 0x104 (after 4
  // signature bytes), the optional header at 0x118 (0x104 + 0x14), and the section table at 0x1F8
  // (0x118 + 0xE0).
  Type(bench.windows().fmDOSstub()->lfanewEdit, QStringLiteral("100"));
  Apply(bench.windows().fmDOSstub()->form);
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 1);
  bench.windows().fmSign()->signatureBox->setCurrentIndex(3);
  Type(bench.windows().fmSign()->offsetEdit, QStringLiteral("100"));
  Apply(bench.windows().fmSign()->form);
  TfmFH* fh = OpenFileHeader(bench);
  fh->machineBox->setCurrentIndex(0);
  Type(fh->offsetEdit, QStringLiteral("104"));
  Type(fh->sectionCountEdit, QStringLiteral("1"));
  Type(fh->timeDateStampEdit, QStringLiteral("5F5E0FF"));
  // Items 1 and 7 give 0x0002 | 0x0100 = 0x0102, the Characteristics read back from the built
  // file.
  fh->characteristicsEdit->List()->item(1)->setCheckState(Qt::Checked);
  fh->characteristicsEdit->List()->item(7)->setCheckState(Qt::Checked);
  Apply(fh->form);
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 3);
  TfmOH* oh = bench.windows().fmOH();
  const std::pair<THexEdit*, const char*> fields[] = {
      {oh->offsetEdit, "118"},        {oh->magicEdit, "10B"},      {oh->entryPointEdit, "1000"},  {oh->imageBaseEdit, "400000"},
      {oh->sectionAlignmentEdit, "1000"},    {oh->fileAlignmentEdit, "200"},    {oh->sizeOfImageEdit, "2000"}, {oh->sizeOfHeadersEdit, "400"},
      {oh->stackReserveEdit, "100000"}, {oh->stackCommitEdit, "1000"}, {oh->heapReserveEdit, "100000"}, {oh->heapCommitEdit, "1000"},
  };
  for (auto [field, text] : fields) Type(field, QString::fromLatin1(text));
  // Subsystem index 2 is stored as 3.
  oh->subsystemBox->setCurrentIndex(2);
  oh->directoryList->setCurrentRow(1);
  emit oh->directoryList->itemClicked(oh->directoryList->item(1));
  Type(oh->directoryAddressEdit, QStringLiteral("1010"));
  Type(oh->directorySizeEdit, QStringLiteral("28"));
  Apply(oh->form);
  ClickPanelItem(bench, TNavigationPanel::grSectionTable, 0);
  auto* section = qobject_cast<TfmSecHdr*>(bench.main().mdiArea->activeSubWindow());
  section->nameEdit->setText(QStringLiteral(".text"));
  // The raw data of 0x200 bytes at 0x400 ends at 0x600, the size of the built executable.
  Type(section->offsetEdit, QStringLiteral("1F8"));
  Type(section->virtualSizeEdit, QStringLiteral("1000"));
  Type(section->virtualAddressEdit, QStringLiteral("1000"));
  Type(section->sizeOfRawDataEdit, QStringLiteral("200"));
  Type(section->pointerToRawDataEdit, QStringLiteral("400"));
  section->characteristicsEdit->Edit()->setText(QStringLiteral("60000020"));
  Apply(section->form);

  std::vector<std::string> findings;
  // Validate collects findings into the vector, and an empty vector means none.
  bench.workspace().PEImage()->Validate(findings);
  QCOMPARE(findings, std::vector<std::string>{});
  // Saved into dir so that the build writes typed.exe beside the project.
  bench.main().SaveProject(Q(dir / "typed.llp"));
  bench.dialogs().answers = {QMessageBox::Yes};  // the sections hold no code yet: the load check warns
  bench.Trigger(bench.main().buildAction);
  const auto exe = tessel::test::ReadAll(dir / "typed.exe");
  QCOMPARE(exe.size(), 0x600u);
  // 260 = 0x104, 280 = 0x118 and 504 = 0x1F8: the offsets typed into the editors.
  const auto fileHeader = RecordFrom<IMAGE_FILE_HEADER>(std::span(exe).subspan(260));
  QCOMPARE(fileHeader.TimeDateStamp, 0x5F5E0FFu);
  QCOMPARE(fileHeader.Characteristics, 0x0102);
  const auto optional = RecordFrom<IMAGE_OPTIONAL_HEADER>(std::span(exe).subspan(280));
  QCOMPARE(optional.Magic, 0x10B);
  QCOMPARE(optional.ImageBase, 0x400000u);
  QCOMPARE(optional.Subsystem, 3);
  QCOMPARE(optional.DataDirectory[1].Size, 0x28u);
  const auto header = RecordFrom<IMAGE_SECTION_HEADER>(std::span(exe).subspan(504));
  QCOMPARE(header.Characteristics, 0x60000020u);
  // The typed ".text" comes back from the file padded with spaces to eight characters.
  QCOMPARE(SectionNameToStr(header.Name), std::string(".text   "));
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(HeaderEditorsTest)
#include "HeaderEditorsTest.moc"
