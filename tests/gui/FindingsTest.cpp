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
  bench.main().show();
  if (!QTest::qWaitForWindowActive(&bench.main())) {
    QTest::qFail("the main window never became active", where.file_name(), static_cast<int>(where.line()));
    return false;
  }
  if (!NewProject(bench, Fixture("sections.obj"), where)) return false;
  SetImageSectionCount(bench, sections);
  bench.Trigger(bench.main().acLinkerBuild);
  return true;
}

int LineOf(QListWidget* protocol, const QString& text) {
  for (int row = 0; row < protocol->count(); ++row)
    if (protocol->item(row)->text() == text) return row;
  return -1;
}

// Enter on the protocol's line row, as the user presses it.
void PressEnterOn(QListWidget* protocol, int row) {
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
  if (!BuildNewProject(bench, 0)) return;
  QListWidget* protocol = bench.main().lbErrors;
  const int row = LineOf(protocol, QStringLiteral("Неверное поле e_lfanew в MZ-заголовке DOS-заглушки"));
  QVERIFY(row >= 0);
  const QPoint line = protocol->visualItemRect(protocol->item(row)).center();
  QTest::mouseClick(protocol->viewport(), Qt::LeftButton, {}, line);
  QTest::mouseDClick(protocol->viewport(), Qt::LeftButton, {}, line);
  QVERIFY(bench.windows().fmDOSstub());
  QCOMPARE(bench.main().mdiArea->activeSubWindow(), static_cast<QMdiSubWindow*>(bench.windows().fmDOSstub()));
  QCOMPARE(QApplication::focusWidget(), bench.windows().fmDOSstub()->edDOSelfa_new);
}

void FindingsTest::everyFindingLeadsToItsField() {
  TWorkbench bench;
  if (!BuildNewProject(bench, 2)) return;
  Workspace().PEImage()->SetPartOffset(ppDOSStub, 1);
  test::EditSectionHeader(*Workspace().PEImage(), 1, [](IMAGE_SECTION_HEADER& h) { h.PointerToRawData = 0x201; });
  Workspace().PEImage()->SetSectionDataSize(1, 0x10);  // above its virtual size of 0
  bench.Trigger(bench.main().acLinkerBuild);

  using Field = std::function<QWidget*()>;
  const TOpenWindows open = bench.windows();
  const std::pair<const char*, Field> expected[] = {
      {"Неверное файловое смещение DOS-заглушки", [&] { return open.fmDOSstub()->edDOSPos; }},
      {"Неверное файловое смещение PE-сигнатуры", [&] { return open.fmSign()->edPESignPos; }},
      {"Неверное файловое смещение файлового заголовка", [&] { return open.fmFH()->edFHPos; }},
      {"Неверное файловое смещение дополнительного заголовка", [&] { return open.fmOH()->edOHPos; }},
      {"Неверное файловое смещение таблицы секций", [&] { return open.SecHdrWindow(0)->edSHFileOfs; }},
      {"Неверное поле e_lfanew в MZ-заголовке DOS-заглушки", [&] { return open.fmDOSstub()->edDOSelfa_new; }},
      {"Неверная сигнатура PE-файла", [&] { return open.fmSign()->cbPESign; }},
      {"Неверный тип процессора", [&] { return open.fmFH()->cbFHMach; }},
      {"Проект не является образом исполняемого файла", [&] { return open.fmFH()->edChar->Edit(); }},
      {"Неверный адрес точки входа", [&] { return open.fmOH()->edOHAdrEPnt; }},
      {"Ваше приложение не запустится под Windows 9X (поле ImageBase слишком мало)",
       [&] { return open.fmOH()->edOHImageBase; }},
      {"Неверное поле SectionAlignment", [&] { return open.fmOH()->edOHSecAlg; }},
      {"Неверное поле FileAlignment", [&] { return open.fmOH()->edOHFileAlg; }},
      {"Неверный суммарный размер заголовков", [&] { return open.fmOH()->edOHSizeHdr; }},
      {"Неверная подсистема пользовательского интерфейса", [&] { return open.fmOH()->cbOHSubsys; }},
      {"Неверный размер резервируемой под стек памяти", [&] { return open.fmOH()->edOHStackRes; }},
      {"Неверный размер резервируемой под кучу памяти", [&] { return open.fmOH()->edOHHeapRes; }},
      {"Неверный размер связываемой под стек памяти", [&] { return open.fmOH()->edOHStackCom; }},
      {"Неверный размер связываемой под кучу памяти", [&] { return open.fmOH()->edOHHeapCom; }},
      {"Отсутствуют сведения о таблице импорта", [&] { return open.fmOH()->edOHDDVa; }},
      {"Неверное файловое смещение 0-й секции «»", [&] { return open.SecHdrWindow(0)->edSHPointToRawData; }},
      {"Неверное файловое смещение 1-й секции «»", [&] { return open.SecHdrWindow(1)->edSHPointToRawData; }},
      {"Виртуальный размер меньше реального для 1-й секции «»", [&] { return open.SecHdrWindow(1)->edSHVirtualSize; }},
      {"Неверный размер исполняемого образа", [&] { return open.fmOH()->edOHSizeImage; }},
  };
  QListWidget* protocol = bench.main().lbErrors;
  QCOMPARE(protocol->count(), static_cast<int>(std::size(expected)));
  for (const auto& [text, field] : expected) {
    const int row = LineOf(protocol, QString::fromUtf8(text));
    QVERIFY2(row >= 0, text);
    PressEnterOn(protocol, row);
    QVERIFY2(QApplication::focusWidget() == field(), text);
    QVERIFY2(bench.main().mdiArea->activeSubWindow()->isAncestorOf(field()), text);
    QWidget* view = bench.main().mdiArea->viewport();  // scrolled to the field
    QVERIFY2(view->rect().contains(QRect(field()->mapTo(view, QPoint()), field()->size())), text);
  }
}

void FindingsTest::importFindingSelectsTheImportDirectory() {
  TWorkbench bench;
  if (!BuildNewProject(bench, 0)) return;
  Workspace().PEImage()->GetOptionalHeader().DataDirectory[1] = {le32(0x2000), le32(0)};  // an address, no size
  bench.Trigger(bench.main().acLinkerBuild);
  QListWidget* protocol = bench.main().lbErrors;
  PressEnterOn(protocol, LineOf(protocol, QStringLiteral("Отсутствуют сведения о таблице импорта")));
  QVERIFY(bench.windows().fmOH());
  QCOMPARE(bench.windows().fmOH()->lbDataDir->currentItem()->text(), QStringLiteral("1  Import Directory"));
  QVERIFY(bench.windows().fmOH()->lbDataDir->currentItem()->isSelected());
  QCOMPARE(bench.windows().fmOH()->edOHDDVa->Value(), 0x2000u);  // the directory's own fields are shown
  QCOMPARE(QApplication::focusWidget(), bench.windows().fmOH()->edOHDDVa);
}

void FindingsTest::sectionTableOffsetWithoutSectionsLeadsToTheirCount() {
  TWorkbench bench;
  if (!BuildNewProject(bench, 0)) return;
  QListWidget* protocol = bench.main().lbErrors;
  PressEnterOn(protocol, LineOf(protocol, QStringLiteral("Неверное файловое смещение таблицы секций")));
  QVERIFY(bench.windows().fmFH());
  QCOMPARE(QApplication::focusWidget(), bench.windows().fmFH()->edFHNumSec);
  PressEnterOn(protocol, LineOf(protocol, QStringLiteral("Проект EXE-файла не содержит ни одной секции")));
  QCOMPARE(bench.main().mdiArea->subWindowList().size(), 1);  // the same editor, not a second one
  QCOMPARE(QApplication::focusWidget(), bench.windows().fmFH()->edFHNumSec);
}

QTEST_MAIN(FindingsTest)
#include "FindingsTest.moc"
