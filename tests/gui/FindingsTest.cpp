// Findings in the error protocol lead to their fields: double-click or
// Enter on a line opens the editor that holds the field, focused on it.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <functional>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/windows/NavigationPanel.h"
#include "ui/windows/WindowRegistry.h"
#include "ui/controls/CheckPopupEdit.h"
#include "ui/controls/HexEdit.h"
#include "ui/editors/fuDOSstub.h"
#include "ui/editors/fuFH.h"
#include "ui/editors/fuOH.h"
#include "ui/editors/fuSecHdr.h"
#include "ui/editors/fuSign.h"

using namespace tessel;

namespace {

// A new project whose image has `sections` sections, validated into the
// protocol, in the active window, where the findings' fields take the focus.
[[nodiscard]] bool BuildNewProject(TWorkbench& bench, int sections,
                                   std::source_location where = std::source_location::current()) {
  // The window must be active, not just exposed, because the tests compare
  // QApplication::focusWidget, which lies in the active window.
  bench.main().show();
  if (!QTest::qWaitForWindowActive(&bench.main())) {
    // Qt Test cannot take an exception here, so the failure is recorded at the caller's file and
    // line, and false tells the caller to stop.
    QTest::qFail("the main window never became active", where.file_name(), static_cast<int>(where.line()));
    return false;
  }
  // where is passed on, so NewProject also reports its failure at the test's line.
  if (!NewProject(bench, Fixture("sections.obj"), where)) return false;
  // SetImageSectionCount closes the file header editor again if it was not open before.
  SetImageSectionCount(bench, sections);
  // Build validates the image and fills the findings list that the tests read.
  bench.Trigger(bench.main().buildAction);
  return true;
}

// A line matches only on its whole text, and the first such row wins; -1 means no line has it.
int LineOf(QListWidget* protocol, const QString& text) {
  for (int row = 0; row < protocol->count(); ++row)
    if (protocol->item(row)->text() == text) return row;
  return -1;
}

// Enter on the protocol's line row, as the user presses it.
void PressEnterOn(QListWidget* protocol, int row) {
  // The list takes the focus first, so a focus found on the field afterwards shows that Enter
  // moved it there.
  protocol->setFocus();
  protocol->setCurrentRow(row);
  QTest::keyClick(protocol, Qt::Key_Return);
}

}  // namespace

class FindingsTest : public QObject {
  Q_OBJECT

 private slots:
  void doubleClickOnTheLfanewFindingFocusesItsField();
  void everyFindingLeadsToItsField();
  void importFindingSelectsTheImportDirectory();
  void sectionTableOffsetWithoutSectionsLeadsToTheirCount();
};

void FindingsTest::doubleClickOnTheLfanewFindingFocusesItsField() {
  TWorkbench bench;
  // With no sections, the build reports, among others, the e_lfanew finding that this test
  // follows.
  if (!BuildNewProject(bench, 0)) return;
  QListWidget* protocol = bench.main().findingsList;
  const int row = LineOf(protocol, QStringLiteral("Неверное поле e_lfanew в MZ-заголовке DOS-заглушки"));
  QVERIFY(row >= 0);
  const QPoint line = protocol->visualItemRect(protocol->item(row)).center();
  // A single click comes before the double click, as it does in a real double click.
  QTest::mouseClick(protocol->viewport(), Qt::LeftButton, {}, line);
  QTest::mouseDClick(protocol->viewport(), Qt::LeftButton, {}, line);
  QVERIFY(bench.windows().fmDOSstub());
  // The cast gives both sides the type QMdiSubWindow*, as QCOMPARE needs.
  QCOMPARE(bench.main().mdiArea->activeSubWindow(), static_cast<QMdiSubWindow*>(bench.windows().fmDOSstub()));
  QCOMPARE(QApplication::focusWidget(), bench.windows().fmDOSstub()->lfanewEdit);
}

void FindingsTest::everyFindingLeadsToItsField() {
  TWorkbench bench;
  if (!BuildNewProject(bench, 2)) return;
  // The DOS stub moves to file offset 1 and section 1's raw data to 201h; a second build then
  // lists the findings these edits add.
  bench.workspace().ImageToEdit()->SetPartOffset(ppDOSStub, 1);
  test::EditSectionHeader(*bench.workspace().ImageToEdit(), 1, [](IMAGE_SECTION_HEADER& h) { h.PointerToRawData = 0x201; });
  bench.workspace().ImageToEdit()->SetSectionDataSize(1, 0x10);  // above its virtual size of 0
  bench.Trigger(bench.main().buildAction);

  using Field = std::function<QWidget*()>;
  // open is taken now, but the lambdas query it only when called, so each field is looked up after
  // Enter has opened its editor.
  const TOpenWindows open = bench.windows();
  const std::pair<const char*, Field> expected[] = {
      {"Неверное файловое смещение DOS-заглушки", [&] { return open.fmDOSstub()->offsetEdit; }},
      {"Неверное файловое смещение PE-сигнатуры", [&] { return open.fmSign()->offsetEdit; }},
      {"Неверное файловое смещение файлового заголовка", [&] { return open.fmFH()->offsetEdit; }},
      {"Неверное файловое смещение дополнительного заголовка", [&] { return open.fmOH()->offsetEdit; }},
      {"Неверное файловое смещение таблицы секций", [&] { return open.SecHdrWindow(0)->offsetEdit; }},
      {"Неверное поле e_lfanew в MZ-заголовке DOS-заглушки", [&] { return open.fmDOSstub()->lfanewEdit; }},
      {"Неверная сигнатура PE-файла", [&] { return open.fmSign()->signatureBox; }},
      {"Неверный тип процессора", [&] { return open.fmFH()->machineBox; }},
      {"Проект не является образом исполняемого файла", [&] { return open.fmFH()->characteristicsEdit->Edit(); }},
      {"Неверный адрес точки входа", [&] { return open.fmOH()->entryPointEdit; }},
      {"Ваше приложение не запустится под Windows 9X (поле ImageBase слишком мало)",
       [&] { return open.fmOH()->imageBaseEdit; }},
      {"Неверное поле SectionAlignment", [&] { return open.fmOH()->sectionAlignmentEdit; }},
      {"Неверное поле FileAlignment", [&] { return open.fmOH()->fileAlignmentEdit; }},
      {"Неверный суммарный размер заголовков", [&] { return open.fmOH()->sizeOfHeadersEdit; }},
      {"Неверная подсистема пользовательского интерфейса", [&] { return open.fmOH()->subsystemBox; }},
      {"Неверный размер резервируемой под стек памяти", [&] { return open.fmOH()->stackReserveEdit; }},
      {"Неверный размер резервируемой под кучу памяти", [&] { return open.fmOH()->heapReserveEdit; }},
      {"Неверный размер связываемой под стек памяти", [&] { return open.fmOH()->stackCommitEdit; }},
      {"Неверный размер связываемой под кучу памяти", [&] { return open.fmOH()->heapCommitEdit; }},
      {"Отсутствуют сведения о таблице импорта", [&] { return open.fmOH()->directoryAddressEdit; }},
      {"Неверное файловое смещение 0-й секции «»", [&] { return open.SecHdrWindow(0)->pointerToRawDataEdit; }},
      {"Неверное файловое смещение 1-й секции «»", [&] { return open.SecHdrWindow(1)->pointerToRawDataEdit; }},
      {"Виртуальный размер меньше реального для 1-й секции «»", [&] { return open.SecHdrWindow(1)->virtualSizeEdit; }},
      {"Неверный размер исполняемого образа", [&] { return open.fmOH()->sizeOfImageEdit; }},
  };
  QListWidget* protocol = bench.main().findingsList;
  // Equal counts plus every expected line found mean the list holds exactly these 24 lines, in any
  // order.
  QCOMPARE(protocol->count(), static_cast<int>(std::size(expected)));
  for (const auto& [text, field] : expected) {
    const int row = LineOf(protocol, QString::fromUtf8(text));
    QVERIFY2(row >= 0, text);
    PressEnterOn(protocol, row);
    // field() runs after Enter, when the editor that holds it exists.
    QVERIFY2(QApplication::focusWidget() == field(), text);
    QVERIFY2(bench.main().mdiArea->activeSubWindow()->isAncestorOf(field()), text);
    QWidget* view = bench.main().mdiArea->viewport();  // scrolled to the field
    // The field's rectangle, mapped into viewport coordinates, must lie wholly inside the
    // viewport, so the editor has been brought into view.
    QVERIFY2(view->rect().contains(QRect(field()->mapTo(view, QPoint()), field()->size())), text);
  }
}

void FindingsTest::importFindingSelectsTheImportDirectory() {
  TWorkbench bench;
  if (!BuildNewProject(bench, 0)) return;
  // Entry 1 of the PE data directory is the import table; an address of 2000h with size 0 raises
  // the finding, and le32 stores the values little-endian.
  test::EditOptionalHeader(*bench.workspace().ImageToEdit(), [&](auto& h) { h.DataDirectory[1] = {le32(0x2000), le32(0)}; });  // an address, no size
  bench.Trigger(bench.main().buildAction);
  QListWidget* protocol = bench.main().findingsList;
  PressEnterOn(protocol, LineOf(protocol, QStringLiteral("Отсутствуют сведения о таблице импорта")));
  QVERIFY(bench.windows().fmOH());
  // Enter selects the import entry in the directory list, not only its field.
  QCOMPARE(bench.windows().fmOH()->directoryList->currentItem()->text(), QStringLiteral("1  Import Directory"));
  QVERIFY(bench.windows().fmOH()->directoryList->currentItem()->isSelected());
  QCOMPARE(bench.windows().fmOH()->directoryAddressEdit->Value(), 0x2000u);  // the directory's own fields are shown
  QCOMPARE(QApplication::focusWidget(), bench.windows().fmOH()->directoryAddressEdit);
}

void FindingsTest::sectionTableOffsetWithoutSectionsLeadsToTheirCount() {
  TWorkbench bench;
  if (!BuildNewProject(bench, 0)) return;
  QListWidget* protocol = bench.main().findingsList;
  // With no sections, the section table offset finding leads to the section count in the file
  // header editor.
  PressEnterOn(protocol, LineOf(protocol, QStringLiteral("Неверное файловое смещение таблицы секций")));
  QVERIFY(bench.windows().fmFH());
  QCOMPARE(QApplication::focusWidget(), bench.windows().fmFH()->sectionCountEdit);
  // A second finding about the same field must reuse the editor that is already open.
  PressEnterOn(protocol, LineOf(protocol, QStringLiteral("Проект EXE-файла не содержит ни одной секции")));
  QCOMPARE(bench.main().mdiArea->subWindowList().size(), 1);  // the same editor, not a second one
  QCOMPARE(QApplication::focusWidget(), bench.windows().fmFH()->sectionCountEdit);
}

QTEST_MAIN(FindingsTest)
#include "FindingsTest.moc"
