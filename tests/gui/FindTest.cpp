// Find in the windows of section bytes: the dialog, the next and the
// previous place across the sections' windows, every place listed, and
// patterns that cannot be read.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "ui/builder/SectionGrid.h"
#include "ui/builder/fuSection.h"
#include "ui/controls/FindDialog.h"
#include "ui/controls/GoToDialog.h"
#include "ui/controls/LinesView.h"
#include "ui/views/fuDump.h"

using namespace tessel;

namespace {

// Two image sections of zeros, ".one" at RVA 1000h and ".two" at 2000h: 4D 5A
// at 20 and 60 of the first (64 bytes), at 5 of the second (32 bytes).
[[nodiscard]] bool ProjectWithMarks(TWorkbench& bench) {
  // Each helper records its own failure at this caller and returns false, so the chain stops at
  // the first step that fails.
  if (!NewProject(bench, Fixture("sections.obj"))) return false;
  SetImageSectionCount(bench, 2);
  TPE& image = *bench.workspace().ImageToEdit();
  // The offsets are decimal: 20 and 60 are 14h and 3Ch, as the go-to messages and the find-all
  // list show them; the mark at 60 ends at byte 61, inside the 64 bytes of .one.
  const std::vector<std::pair<int, std::uint32_t>> marks = {{0, 20}, {0, 60}, {1, 5}};
  // The sizes are set before the marks are written, so offsets 20, 60 and 5 lie inside each
  // section's data.
  image.SetSectionDataSize(0, 64);
  image.SetSectionDataSize(1, 32);
  for (int section : {0, 1}) {
    test::EditSectionHeader(image, section, [section](IMAGE_SECTION_HEADER& h) {
      StrToSectionName(section == 0 ? ".one" : ".two", h.Name);
      // Section i gets RVA 1000h·(i+1), so an RVA is 1000h or 2000h plus the offset: the mark at
      // 3Ch of .one is RVA 103Ch.
      h.VirtualAddress = 0x1000 * (section + 1);
    });
  }
  for (const auto& [section, at] : marks) {
    test::PutBytes(image, section, at, {0x4D, 0x5A});
  }
  return SaveAside(bench);
}

// The dialog is not returned by the action, so each test looks it up as a child of the main window
// after triggering findAction.
TFindDialog* FindDialog(TWorkbench& bench) { return bench.main().findChild<TFindDialog*>(); }

// The project with marks, the builder of a section in front, and the find
// dialog opened from it by Ctrl+F; none after a step that failed.
TFindDialog* FindFromBuilder(TWorkbench& bench, int section) {
  if (!ShowMainWindow(bench) || !ProjectWithMarks(bench)) return nullptr;
  if (!ClickPanelItem(bench, TNavigationPanel::grSections, section)) return nullptr;
  // The action fires with the section's builder in front, and Next starts from that builder's
  // cursor, which is at offset 0 when it opens.
  bench.Trigger(bench.main().findAction);
  return FindDialog(bench);
}

// The builder in front and the byte its cursor is on.
std::pair<int, std::uint32_t> BuilderPlace(TWorkbench& bench) {
  // The place is (-1, 0) when the front window is not a builder or its grid has no current byte,
  // so a comparison with a real place fails instead of reading an empty offset.
  auto* builder = qobject_cast<TfmSecBuilder*>(bench.main().mdiArea->currentSubWindow());
  if (builder == nullptr || !builder->byteGrid->CurrentOffset()) return {-1, 0};
  return {builder->SectionIndex(), *builder->byteGrid->CurrentOffset()};
}

// The display text of one cell; the find-all list puts section, offset, RVA and VA in columns 0 to
// 3.
QString Cell(const QAbstractItemModel* model, int row, int column) {
  return model->data(model->index(row, column)).toString();
}

}  // namespace

class FindTest : public QObject {
  Q_OBJECT

 private slots:
  void nextAndPreviousMoveTheCursorAcrossSections();
  void findAllListsThePlacesAndADoubleClickGoesThere();
  void aPatternThatCannotBeReadSaysWhy();
  void fromADumpItLooksThroughTheObjectsSections();
  void goToMovesTheCursorOrSaysWhyItStays();
};

// Each step starts from the cursor that the previous one left; when an address is refused, the
// cursor stays and only the message changes.
void FindTest::goToMovesTheCursorOrSaysWhyItStays() {
  struct Step {
    QString address;
    std::pair<int, std::uint32_t> place;  // where the cursor is after it
    QString message;
  };
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench) && ProjectWithMarks(bench));
  QVERIFY(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  const std::uint32_t imageBase = bench.workspace().PEImage()->GetOptionalHeader().ImageBase;
  // RVA 2005h lies in .two at 2000h, offset 5. +10 adds 10h, giving 15h. Another +10 gives 25h,
  // past the 20h bytes of .two, so the cursor stays at 15h. imageBase+1014h is offset 14h of .one.
  // RVA 10h lies below the first section. "zz" is no number, so the cursor stays at 14h.
  const Step steps[] = {
      {QStringLiteral("rva 2005"), {1, 5}, QStringLiteral("RVA 00002005h: секции 2 «.two», смещение 00000005h")},
      {QStringLiteral("+10"), {1, 0x15}, QStringLiteral("Смещение 00000015h: секции 2 «.two», смещение 00000015h")},
      {QStringLiteral("+10"), {1, 0x15}, QStringLiteral("Смещение 00000025h за концом секции 2 «.two» (в ней 00000020h байт)")},
      {Q(HexText(imageBase + 0x1014, 8)), {0, 0x14},
       QStringLiteral("VA %1h: секции 1 «.one», смещение 00000014h").arg(Q(HexText(imageBase + 0x1014, 8)))},
      {QStringLiteral("rva 10"), {0, 0x14}, QStringLiteral("RVA 00000010h в заголовках образа, до первой секции")},
      {QStringLiteral("rva zz"), {0, 0x14}, QStringLiteral("Не удалось прочитать число \"zz\"")},
  };
  bench.Trigger(bench.main().goToAction);
  auto* dialog = bench.main().findChild<TGoToDialog*>();
  QVERIFY(dialog);
  // The dialog may appear only after queued events are processed, so its visibility is polled.
  QTRY_VERIFY(dialog->isVisible());
  for (const Step& step : steps) {
    // The field is cleared first, so the typed address replaces the previous one instead of
    // extending it.
    dialog->addressEdit->clear();
    QTest::keyClicks(dialog->addressEdit, step.address);
    QTest::keyClick(dialog->addressEdit, Qt::Key_Return);
    // The cursor may move only after queued events, so the place is polled; the message is then
    // checked once.
    QTRY_COMPARE(BuilderPlace(bench), step.place);
    QCOMPARE(dialog->messageLabel->text(), step.message);
  }
}

void FindTest::nextAndPreviousMoveTheCursorAcrossSections() {
  TWorkbench bench;
  TFindDialog* dialog = FindFromBuilder(bench, 0);
  QVERIFY(dialog);
  QTRY_VERIFY(dialog->isVisible());
  // Lower-case hex digits are accepted; the pattern is the two bytes 4Dh 5Ah written at each mark.
  QTest::keyClicks(dialog->patternEdit, QStringLiteral("4d5a"));
  // Next starts from the cursor at offset 0 and stops at the first mark, offset 20.
  QTest::mouseClick(dialog->nextButton, Qt::LeftButton);
  QCOMPARE(BuilderPlace(bench), std::make_pair(0, 20u));
  bench.Trigger(bench.main().findNextAction);
  QCOMPARE(BuilderPlace(bench), std::make_pair(0, 60u));
  bench.Trigger(bench.main().findNextAction);  // on into the next section's builder
  QCOMPARE(BuilderPlace(bench), std::make_pair(1, 5u));
  // A screenshot is taken only when TESSEL_SCREENSHOTS names a folder; mkpath creates it along
  // with any missing parents.
  if (const char* folder = std::getenv("TESSEL_SCREENSHOTS")) {
    QDir().mkpath(folder);
    bench.main().grab().save(QString(folder) + "/find-next.png");
  }
  // There is no mark after .two offset 5, so the cursor stays there and the message says nothing
  // more was found.
  bench.Trigger(bench.main().findNextAction);
  QCOMPARE(BuilderPlace(bench), std::make_pair(1, 5u));
  QCOMPARE(dialog->messageLabel->text(), QStringLiteral("Больше не найдено"));
  // Previous goes back across the section boundary into the builder of .one.
  bench.Trigger(bench.main().findPreviousAction);
  QCOMPARE(BuilderPlace(bench), std::make_pair(0, 60u));
  bench.Trigger(bench.main().findPreviousAction);
  QCOMPARE(BuilderPlace(bench), std::make_pair(0, 20u));
}

void FindTest::findAllListsThePlacesAndADoubleClickGoesThere() {
  TWorkbench bench;
  TFindDialog* dialog = FindFromBuilder(bench, 1);
  QVERIFY(dialog);
  dialog->patternEdit->setText(QStringLiteral("4D ??"));
  // Find All is started from the builder of .two, yet it lists the places of both sections, .one
  // first.
  QTest::mouseClick(dialog->allButton, Qt::LeftButton);
  QTRY_VERIFY(dialog->hitsView->isVisible());
  const QAbstractItemModel* hits = dialog->hitsView->model();
  QCOMPARE(hits->rowCount(), 3);
  QCOMPARE(dialog->messageLabel->text(), QStringLiteral("Найдено 3"));
  const std::uint32_t imageBase = bench.workspace().PEImage()->GetOptionalHeader().ImageBase;
  QCOMPARE(Cell(hits, 1, 0), QStringLiteral("1 «.one»"));  // numbered as the windows number them
  // Row 1 is the mark at 60 = 3Ch of .one: RVA 1000h+3Ch = 103Ch, and VA imageBase+103Ch.
  QCOMPARE(Cell(hits, 1, 1), QStringLiteral("0000003C"));
  QCOMPARE(Cell(hits, 1, 2), QStringLiteral("0000103C"));
  QCOMPARE(Cell(hits, 1, 3), Q(HexText(imageBase + 0x103C, 8)));
  QCOMPARE(Cell(hits, 2, 0), QStringLiteral("2 «.two»"));
  // Row 2 is offset 5 of .two, which is RVA 2000h+5.
  QCOMPARE(Cell(hits, 2, 2), QStringLiteral("00002005"));
  if (const char* folder = std::getenv("TESSEL_SCREENSHOTS")) {
    QDir().mkpath(folder);
    dialog->grab().save(QString(folder) + "/find-all.png");
  }
  const QRect line = dialog->hitsView->visualRect(hits->index(1, 1));
  // A double click as a person makes it: a click, then the second press that makes it double.
  QTest::mouseClick(dialog->hitsView->viewport(), Qt::LeftButton, {}, line.center());
  QTest::mouseDClick(dialog->hitsView->viewport(), Qt::LeftButton, {}, line.center());
  // Activating row 1 brings the builder of .one to the front with its cursor on offset 60; the
  // move may follow queued events, so it is polled.
  QTRY_COMPARE(BuilderPlace(bench), std::make_pair(0, 60u));
}

void FindTest::aPatternThatCannotBeReadSaysWhy() {
  TWorkbench bench;
  TFindDialog* dialog = FindFromBuilder(bench, 0);
  QVERIFY(dialog);
  // Each pattern is refused before any search: the message gives the reason and the cursor stays
  // at 0:0, where the builder opened.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("4D 5"), QStringLiteral("Нечётное число цифр в «5»: у каждого байта две цифры")},
      {QStringLiteral("?"), QStringLiteral("Одиночный «?» в «?»: любой байт обозначается «??»")},
      {QStringLiteral("MZ"), QStringLiteral("Не удалось прочитать «MZ» как шестнадцатеричные байты")},
      {QString(64 + 1, 'A').repeated(2),
       QStringLiteral("Образец длиной 65 байт длиннее каждой из секций, в которых идёт поиск")},
  };
  for (const auto& [pattern, message] : cases) {
    dialog->patternEdit->setText(pattern);
    QTest::mouseClick(dialog->nextButton, Qt::LeftButton);
    QCOMPARE(dialog->messageLabel->text(), message);
    QCOMPARE(BuilderPlace(bench), std::make_pair(0, 0u));
  }
}

void FindTest::fromADumpItLooksThroughTheObjectsSections() {
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench) && NewProject(bench, Fixture("hello.obj")));
  // Row 1 of the COFF group opens a dump window; the cast checks that the click brought one.
  auto* text = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  QVERIFY(text);
  const TCOFF& object = Document(bench).ObjectFile();
  // The .data section's index is found by comparing each section name, trimmed on the right.
  int data = 0;
  while (TrimmedRight(SectionNameToStr(object.GetSectionHeader(data)->Name)) != ".data") ++data;
  const auto bytes = object.GetSectionData(data);
  const std::string word = "Tessel";
  // The offset of the first "Tessel" in the raw bytes is the place the dialog must find.
  const auto at = static_cast<std::uint64_t>(std::search(bytes.begin(), bytes.end(), word.begin(), word.end()) - bytes.begin());
  bench.Trigger(bench.main().findAction);
  TFindDialog* dialog = FindDialog(bench);
  QVERIFY(dialog);
  // With the cp1251 choice set and case ignored, "tESSEL" matches the bytes of "Tessel".
  dialog->cp1251Choice->setChecked(true);
  dialog->ignoreCaseCheck->setChecked(true);
  dialog->patternEdit->setText(QStringLiteral("tESSEL"));
  QTest::mouseClick(dialog->nextButton, Qt::LeftButton);
  // The hit brings the dump window of the .data section to the front.
  auto* found = bench.windows().DumpWindow(data);
  QVERIFY(found);
  QCOMPARE(bench.main().mdiArea->currentSubWindow(), found);
  QCOMPARE(found->CursorOffset(), at);
  QCOMPARE(found->dumpLines->CurrentRow(), static_cast<int>(at / 16));
  dialog->ignoreCaseCheck->setChecked(false);
  QTest::mouseClick(dialog->previousButton, Qt::LeftButton);  // the case counts now
  // With case counted, no "tESSEL" exists before the cursor, so Previous finds nothing.
  QCOMPARE(dialog->messageLabel->text(), QStringLiteral("Больше не найдено"));
}

QTEST_MAIN(FindTest)
#include "FindTest.moc"
