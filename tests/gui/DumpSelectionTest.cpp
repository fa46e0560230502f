// The section dump's bytes: a cursor and a selection moved by the keys and
// the mouse, the line telling where they lie, the selection copied in each
// form, and Go to an offset in the section or in the object file.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "GuiSupport.h"
#include "model/PEProject.h"
#include "ui/controls/GoToDialog.h"
#include "ui/views/fuDump.h"

using namespace tessel;

namespace {

using TByteRange = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

TByteRange Range(std::uint64_t first, std::uint64_t end) { return std::pair(first, end); }

// An object of one section ".count" of 45h bytes at 40h in the file.
[[nodiscard]] TfmDump* OpenCountDump(TWorkbench& bench) {
  IMAGE_SECTION_HEADER section{};
  StrToSectionName(".count", section.Name);
  section.PointerToRawData = 0x40;
  section.SizeOfRawData = 0x45;
  const std::string path = bench.folder() / "count.obj";
  if (!Prepared([&] { test::WriteObject(path, {section}, 0x85, 0x41); }) || !ShowMainWindow(bench) ||
      !NewProject(bench, QString::fromStdString(path)))
    return nullptr;
  return qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
}

// The section of hello.obj named name, and its dump opened from the panel.
std::pair<int, TfmDump*> OpenHelloDump(TWorkbench& bench, const std::string& name) {
  if (!ShowMainWindow(bench) || !NewProject(bench, Fixture("hello.obj"))) return {-1, nullptr};
  const TCOFF& object = Document(bench).ObjectFile();
  for (int i = 0; i < object.SectionHeadersInFile(); ++i)
    if (TrimmedRight(SectionNameToStr(object.GetSectionHeader(i)->Name)) == name)
      return {i, qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, i + 1))};
  return {-1, nullptr};
}

// A press, a move with buttons held (a drag) or a release of button at a point of the viewport.
void MouseTo(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  const QPointF point(at);
  QMouseEvent event(type, point, viewport->mapToGlobal(point), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &event);
}

// "4D 5A 90" and "0x4D, 0x5A, 0x90", written here byte by byte.
QString Joined(std::span<const std::uint8_t> bytes, const QString& prefix, const QString& separator) {
  QStringList texts;
  for (std::uint8_t byte : bytes) texts << prefix + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
  return texts.join(separator);
}

}  // namespace

class DumpSelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void keysMoveTheCursorAndStretchTheSelection();
  void aDragAcrossALineEndOrAShiftClickSelects();
  void copiesTheSelectionInEachForm();
  void goesToAnOffsetOrSaysWhyNot();
};

// From the byte at 12h of 45h bytes (four lines and five bytes), each key
// with Shift stretches the selection from there.
void DumpSelectionTest::keysMoveTheCursorAndStretchTheSelection() {
  struct Case {
    std::uint64_t from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    TByteRange selected;
  };
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier, controlShift = Qt::ControlModifier | Qt::ShiftModifier;
  const Case cases[] = {
      {0x12, Qt::Key_Right, shift, Range(0x12, 0x14)},
      {0x12, Qt::Key_Left, shift, Range(0x11, 0x13)},
      {0x1F, Qt::Key_Right, shift, Range(0x1F, 0x21)},  // on across the line's end
      {0x20, Qt::Key_Left, shift, Range(0x1F, 0x21)},
      {0x12, Qt::Key_Down, shift, Range(0x12, 0x23)},
      {0x12, Qt::Key_Up, shift, Range(0x02, 0x13)},
      {0x3A, Qt::Key_Down, shift, Range(0x3A, 0x45)},  // the short last line: its last byte
      {0x12, Qt::Key_End, shift, Range(0x12, 0x20)},
      {0x12, Qt::Key_Home, shift, Range(0x10, 0x13)},
      {0x12, Qt::Key_PageDown, shift, Range(0x12, 0x43)},  // the page stops at the last line
      {0x12, Qt::Key_End, controlShift, Range(0x12, 0x45)},
      {0x12, Qt::Key_Home, controlShift, Range(0x00, 0x13)},
      {0x12, Qt::Key_Right, Qt::NoModifier, Range(0x13, 0x14)},  // a plain move selects one byte
      {0x00, Qt::Key_Left, Qt::NoModifier, Range(0x00, 0x01)},   // nothing before the first
      {0x44, Qt::Key_Right, Qt::NoModifier, Range(0x44, 0x45)},  // nor after the last
      {0x12, Qt::Key_A, Qt::ControlModifier, Range(0x00, 0x45)},
  };
  TWorkbench bench;
  TfmDump* dump = OpenCountDump(bench);
  QVERIFY(dump);
  QTRY_VERIFY(dump->lines);
  for (const Case& c : cases) {
    QVERIFY(dump->dumpLines->MoveToByte(c.from));
    QTest::keyClick(dump->dumpLines, c.key, c.modifiers);
    QCOMPARE(dump->dumpLines->SelectedBytes(), c.selected);
  }
  QCOMPARE(dump->CursorOffset(), 0x44u);
  QCOMPARE(dump->selectionLabel->text(), QStringLiteral("Смещение 00000044  Файл 00000084\n"
                                                        "Выделено 00000000–00000044  Файл 00000040–00000084  длина 45h"));
  QVERIFY(!dump->dumpLines->MoveToByte(0x45));  // past the section
  QCOMPARE(dump->CursorOffset(), 0x44u);
}

// A drag from byte 0Eh over the line's end to the character of 11h, then a
// Shift+click on the address of the third line: its first byte.
void DumpSelectionTest::aDragAcrossALineEndOrAShiftClickSelects() {
  TWorkbench bench;
  TfmDump* dump = OpenCountDump(bench);
  QVERIFY(dump);
  QTRY_VERIFY(dump->lines);
  QWidget* viewport = dump->dumpLines->viewport();
  MouseTo(viewport, QEvent::MouseButtonPress, DumpCharacterPoint(dump, 0, 11 + 3 * 14), Qt::LeftButton, Qt::LeftButton);
  const QPoint rightOfTheText(viewport->width() - 3, DumpCharacterPoint(dump, 0, 0).y());
  MouseTo(viewport, QEvent::MouseMove, rightOfTheText, Qt::NoButton, Qt::LeftButton);
  QCOMPARE(dump->dumpLines->SelectedBytes(), Range(0x0E, 0x10));
  MouseTo(viewport, QEvent::MouseMove, DumpCharacterPoint(dump, 1, 62 + 1), Qt::NoButton, Qt::LeftButton);
  MouseTo(viewport, QEvent::MouseButtonRelease, DumpCharacterPoint(dump, 1, 62 + 1), Qt::LeftButton, Qt::NoButton);
  QCOMPARE(dump->dumpLines->SelectedBytes(), Range(0x0E, 0x12));
  QCOMPARE(dump->selectionLabel->text().section(QLatin1Char('\n'), 1),
           QStringLiteral("Выделено 0000000E–00000011  Файл 0000004E–00000051  длина 4h"));
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, DumpCharacterPoint(dump, 2, 2));
  QCOMPARE(dump->dumpLines->SelectedBytes(), Range(0x0E, 0x21));
  QTest::mouseClick(viewport, Qt::LeftButton, {}, DumpCharacterPoint(dump, 2, 11 + 3 * 5 + 1));
  QCOMPARE(dump->dumpLines->SelectedBytes(), Range(0x25, 0x26));
  QCOMPARE(dump->selectionLabel->text(), QStringLiteral("Смещение 00000025  Файл 00000065"));
}

// The first four bytes of hello's .text, selected by the keys, as the
// object file holds them.
void DumpSelectionTest::copiesTheSelectionInEachForm() {
  TWorkbench bench;
  const auto [section, dump] = OpenHelloDump(bench, ".text");
  QVERIFY(dump);
  QTRY_VERIFY(dump->lines);
  const auto bytes = Document(bench).ObjectFile().GetSectionData(section).first(4);
  QTest::mouseClick(dump->dumpLines->viewport(), Qt::LeftButton, {}, DumpCharacterPoint(dump, 0, 62));  // the first byte
  QTRY_VERIFY(dump->dumpLines->hasFocus());
  for (int i = 0; i < 3; ++i) QTest::keyClick(dump->dumpLines, Qt::Key_Right, Qt::ShiftModifier);
  QApplication::clipboard()->clear();
  QTest::keyClick(dump->dumpLines, Qt::Key_C, Qt::ControlModifier);
  QTRY_COMPARE(QApplication::clipboard()->text(), Joined(bytes, {}, QStringLiteral(" ")));
  // The right button inside the selection, as for the context menu, keeps it.
  MouseTo(dump->dumpLines->viewport(), QEvent::MouseButtonPress, DumpCharacterPoint(dump, 0, 62 + 2), Qt::RightButton,
          Qt::RightButton);
  QCOMPARE(dump->dumpLines->SelectedBytes(), Range(0, 4));
  const std::pair<QAction*, QString> copies[] = {
      {dump->copyCArrayAction,
       QStringLiteral("unsigned char bytes[4] = {\n  %1\n};\n").arg(Joined(bytes, QStringLiteral("0x"), QStringLiteral(", ")))},
      {dump->copyHexAction, Joined(bytes, {}, QStringLiteral(" "))},
  };
  for (const auto& [action, text] : copies) {
    QVERIFY(dump->dumpLines->actions().contains(action));  // in the lines' context menu
    QApplication::clipboard()->clear();
    action->trigger();
    QTRY_COMPARE(QApplication::clipboard()->text(), text);
  }
  QVERIFY(dump->dumpLines->actions().contains(dump->copyTextAction));
}

// From the dump of hello's .text: an offset in it, a step, an offset in the
// file in .data (its dump opens), and addresses of no byte, which leave the
// cursor where it is.
void DumpSelectionTest::goesToAnOffsetOrSaysWhyNot() {
  struct Step {
    QString address;
    std::pair<int, std::uint64_t> place;  // the dump in front and its cursor after it
    QString message;
  };
  TWorkbench bench;
  const auto [text, dump] = OpenHelloDump(bench, ".text");
  QVERIFY(dump);
  const TCOFF& object = Document(bench).ObjectFile();
  int data = 0;
  while (TrimmedRight(SectionNameToStr(object.GetSectionHeader(data)->Name)) != ".data") ++data;
  const std::uint32_t dataStart = object.GetSectionHeader(data)->PointerToRawData;
  const std::uint32_t textSize = object.GetSectionHeader(text)->SizeOfRawData;
  const QString textName = QStringLiteral("секции %1 «.text»").arg(text + 1);
  const Step steps[] = {
      {QStringLiteral("10"), {text, 0x10}, QStringLiteral("Смещение 00000010h: %1, смещение 00000010h").arg(textName)},
      {QStringLiteral("+4"), {text, 0x14}, QStringLiteral("Смещение 00000014h: %1, смещение 00000014h").arg(textName)},
      {Q("off " + HexText(textSize, 1)), {text, 0x14},
       QStringLiteral("Смещение %1h за концом %2 (в ней %1h байт)").arg(Q(HexText(textSize, 8)), textName)},
      {QStringLiteral("rva 1000"), {text, 0x14},
       QStringLiteral("У объектного файла нет RVA и VA: введите смещение в секции (20), в файле (file 200) или шаг (+20)")},
      {QStringLiteral("file 4"), {text, 0x14}, QStringLiteral("Смещение в файле 00000004h в заголовках файла")},
      {Q("file " + HexText(dataStart + 2, 1)), {data, 2},
       QStringLiteral("Смещение в файле %1h: секции %2 «.data», смещение 00000002h")
           .arg(Q(HexText(dataStart + 2, 8)))
           .arg(data + 1)},
  };
  QTRY_VERIFY(dump->lines);
  bench.Trigger(bench.main().goToAction);
  auto* dialog = bench.main().findChild<TGoToDialog*>();
  QVERIFY(dialog);
  QTRY_VERIFY(dialog->isVisible());
  QCOMPARE(dialog->addressEdit->placeholderText(), QStringLiteral("20, off 20, file 200, +20"));
  for (const Step& step : steps) {
    dialog->addressEdit->clear();
    QTest::keyClicks(dialog->addressEdit, step.address);
    QTest::keyClick(dialog->addressEdit, Qt::Key_Return);
    QCOMPARE(dialog->messageLabel->text(), step.message);
    TfmDump* shown = bench.windows().DumpWindow(step.place.first);
    QVERIFY(shown);
    QCOMPARE(bench.main().mdiArea->currentSubWindow(), shown);
    QCOMPARE(shown->CursorOffset(), step.place.second);
  }
}

QTEST_MAIN(DumpSelectionTest)
#include "DumpSelectionTest.moc"
