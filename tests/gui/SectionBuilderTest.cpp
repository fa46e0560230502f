// The section builder: its grid, typing, the selection rule, the clipping
// of the four operations, and the address line.
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>

#include "GuiSupport.h"
#include "support/TestSupport.h"
#include "model/PEProject.h"
#include "ui/windows/NavigationPanel.h"
#include "ui/builder/SectionGrid.h"
#include "ui/windows/WindowRegistry.h"
#include "ui/controls/HexEdit.h"
#include "ui/bases/EditorForm.h"
#include "ui/editors/fuOH.h"
#include "ui/builder/fuSection.h"

using namespace tessel;

namespace {

// A new project whose image has one section per size, filled 00, 01, 02, ...
[[nodiscard]] bool NewProjectWithSections(TWorkbench& bench, std::initializer_list<std::uint32_t> sizes) {
  // Sizes such as {0x20, 0x11, 0} give three sections. In each, byte k holds k cut to eight bits,
  // so a section longer than 100h bytes starts over at 00. SaveAside at the end leaves the project
  // unmodified, so a test's own first edit is what sets Modified().
  if (!NewProject(bench, Fixture("sections.obj"))) return false;
  SetImageSectionCount(bench, static_cast<int>(sizes.size()));
  int i = 0;
  for (std::uint32_t size : sizes) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(k);
    bench.workspace().ImageToEdit()->SetSectionDataSize(i, size);
    test::PutBytes(*bench.workspace().ImageToEdit(), i, 0, bytes);
    ++i;
  }
  return SaveAside(bench);
}

// A label's text as a person reads it: no-break spaces as spaces, word joiners unseen.
QString AsRead(const QLabel* label) {
  // Only the returned copy is changed, and the label keeps its U+00A0 and U+2060 characters.
  return label->text().replace(QChar(0x00A0), QLatin1Char(' ')).remove(QChar(0x2060));
}

// The lines a text wraps into at width, each without its blanks around.
QStringList WrappedLines(const QString& text, const QFont& font, int width) {
  // QTextLayout lays out the whole text with word wrap. Each createLine() is given the width and
  // takes as much text as fits, until the layout returns an invalid line. Each piece is cut from
  // text by its start and length, and endLayout() closes the layout before the lines are returned.
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

// Clicks the section's row in the navigation panel and casts the window that comes back. The
// result is null if that window is not a section builder, which some tests check with QVERIFY.
TfmSecBuilder* OpenBuilder(TWorkbench& bench, int section) {
  return qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, section));
}

// Returns the model's display text. As the tests read it, column 0 is the row address, columns 1
// to 16 are the row's sixteen bytes, and column 17 is its characters.
QString Cell(TfmSecBuilder* builder, int row, int column) {
  return builder->model->data(builder->model->index(row, column)).toString();
}

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

using TByteRange = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

// Selections are half-open: Range(0x12, 0x14) covers bytes 12h and 13h.
TByteRange Range(std::uint32_t first, std::uint32_t end) { return std::pair(first, end); }

// The pointer moved over the grid with the left button held, as a drag does.
void DragTo(TByteGrid* grid, int column, int row) {
  const QPointF at = grid->CellRect(column, row).center();
  QMouseEvent move(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(grid->viewport(), &move);
}

}  // namespace

// Each private slot is a test case that QTEST_MAIN runs in declaration order, each on its own
// TWorkbench.
class SectionBuilderTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsOfFullPartialAndEmptySections();
  void bytesAndTheirCharacters();
  void typingOneTwoAndThreeDigits();
  void typingMovesOnToTheNextByte();
  void arrowsCrossRowEnds();
  void cellsOutsideTheDataCannotBeSelected();
  void selectionFillsTheOffsetFields();
  void captionAndReopening();
  void fillAndInsertionsAreClippedAtTheEnd();
  void copyFromTheObjectFile();
  void emptyStringChangesNothing();
  void chordsTypeNothing();
  void typingBringsTheCellIntoView();
  void everyCharacterKeepsItsPlace();
  void addressesOfTheSelectedByte();
  void keysStretchTheSelection();
  void selectionLineFitsAtTheFirstSize();
  void aDragOrAShiftClickSelects();
  void copiesTheSelectionInEachForm();
  void pastesBackWhatWasCopied();
  void pasteIsClippedAtTheEnd();
  void unreadablePastesChangeNothing();
};

void SectionBuilderTest::rowsOfFullPartialAndEmptySections() {
  TWorkbench bench;
  if (!NewProjectWithSections(bench, {0x20, 0x11, 0})) return;
  TfmSecBuilder* full = OpenBuilder(bench, 0);
  QCOMPARE(full->model->rowCount(), 2);
  QCOMPARE(Cell(full, 0, 0), QStringLiteral("00000000"));
  QCOMPARE(Cell(full, 1, 0), QStringLiteral("00000010"));
  // Row 1, last byte column: byte 1Fh, which holds 1Fh.
  QCOMPARE(Cell(full, 1, 16), QStringLiteral("1F"));
  QCOMPARE(full->model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("  Адрес"));
  QCOMPARE(full->model->headerData(16, Qt::Horizontal).toString(), QStringLiteral("0F"));
  // The character column's header lists the sixteen positions as hex digits.
  QCOMPARE(full->model->headerData(17, Qt::Horizontal).toString(), QStringLiteral("0123456789ABCDEF"));
  TfmSecBuilder* partial = OpenBuilder(bench, 1);
  QCOMPARE(partial->model->rowCount(), 2);
  QCOMPARE(Cell(partial, 1, 1), QStringLiteral("10"));
  for (int c = 2; c <= 16; ++c) QCOMPARE(Cell(partial, 1, c), QStringLiteral("??"));
  QCOMPARE(Cell(partial, 1, 17), QStringLiteral(" ") + QString(15, '?'));  // byte 10h is below 20h
  // A section with any byte keeps Copy enabled, while the empty section disables all five
  // operations.
  QVERIFY(partial->copyButton->isEnabled());
  TfmSecBuilder* empty = OpenBuilder(bench, 2);
  QCOMPARE(empty->model->rowCount(), 0);
  for (QPushButton* b : {empty->copyButton, empty->fillButton, empty->insertDescriptorButton, empty->insertDwordButton, empty->insertStringButton})
    QVERIFY(!b->isEnabled());
  // Typing into an empty section's grid writes nothing and leaves the project unmodified.
  QTest::keyClicks(empty->byteGrid, QStringLiteral("ab"));
  QVERIFY(!bench.workspace().Modified());
}

// The bytes are 0Ah, 41h and C0h. A byte below 20h shows as a space, 41h as Latin A, and C0h as
// the Cyrillic А it is in Windows-1251; the thirteen positions past the three-byte section show as
// ?.
void SectionBuilderTest::bytesAndTheirCharacters() {
  TWorkbench bench;
  if (!NewProjectWithSections(bench, {3})) return;
  test::PutBytes(*bench.workspace().ImageToEdit(), 0, 0, {0x0A, 0x41, 0xC0});
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QCOMPARE(Cell(builder, 0, 1), QStringLiteral("0A"));
  QCOMPARE(Cell(builder, 0, 2), QStringLiteral("41"));
  QCOMPARE(Cell(builder, 0, 3), QStringLiteral("C0"));
  QCOMPARE(Cell(builder, 0, 17), QStringLiteral(" AА") + QString(13, '?'));
}

// In a 10h-byte section, digits are typed from byte 2 (column 3) onward.
void SectionBuilderTest::typingOneTwoAndThreeDigits() {
  TWorkbench bench;
  if (!NewProjectWithSections(bench, {0x10})) return;
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder->byteGrid->SelectCell(3, 0));
  // One digit shows on its own, as A, and the cursor stays on the byte waiting for a second digit.
  QTest::keyClicks(builder->byteGrid, QStringLiteral("a"));
  QCOMPARE(Cell(builder, 0, 3), QStringLiteral("A"));
  QCOMPARE(builder->byteGrid->CurrentColumn(), 3);
  QTest::keyClicks(builder->byteGrid, QStringLiteral("b"));
  QCOMPARE(Cell(builder, 0, 3), QStringLiteral("AB"));
  // Column 3 is byte 2: the second digit completes it as ABh, and the project becomes modified.
  QCOMPARE(bench.workspace().PEImage()->GetSectionData(0)[2], 0xAB);
  QVERIFY(bench.workspace().Modified());
  QCOMPARE(builder->byteGrid->CurrentColumn(), 4);  // on to the next byte
  // G, a space and a Cyrillic letter are not hex digits, so byte 3 keeps its 03.
  QTest::keyClicks(builder->byteGrid, QStringLiteral("g "));  // refused, and so is a Cyrillic letter
  QKeyEvent cyrillic(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"));
  QApplication::sendEvent(builder->byteGrid, &cyrillic);
  QCOMPARE(Cell(builder, 0, 4), QStringLiteral("03"));
  QTest::keyClicks(builder->byteGrid, QStringLiteral("c"));
  QCOMPARE(Cell(builder, 0, 4), QStringLiteral("C"));
  // Moving away after one digit completes the byte as 0Ch and moves the cursor on.
  QTest::keyClick(builder->byteGrid, Qt::Key_Right);
  QCOMPARE(Cell(builder, 0, 4), QStringLiteral("0C"));
  QCOMPARE(builder->byteGrid->CurrentColumn(), 5);
  // At byte 4 (column 5), the first digit already writes 04h into the data, shown as a space; the
  // second digit makes it 41h, shown as A.
  QTest::keyClicks(builder->byteGrid, QStringLiteral("4"));
  QCOMPARE(Cell(builder, 0, 17).at(4), QChar(' '));  // 04h is below 20h
  QTest::keyClicks(builder->byteGrid, QStringLiteral("1"));
  QCOMPARE(Cell(builder, 0, 17).at(4), QChar('A'));
  // The last byte keeps the cursor: a third digit starts the byte again.
  QVERIFY(builder->byteGrid->SelectCell(16, 0));
  QTest::keyClicks(builder->byteGrid, QStringLiteral("abc"));
  QCOMPARE(Cell(builder, 0, 16), QStringLiteral("C"));
  // a and b made ABh, and c then replaced it with a one-digit 0Ch, which is written at once.
  QCOMPARE(bench.workspace().PEImage()->GetSectionData(0)[15], 0x0C);
  QCOMPARE(builder->byteGrid->CurrentColumn(), 16);
}

// In a section of 45h bytes (four rows and five bytes), digits typed from
// a byte: where they go and where the cursor is left.
void SectionBuilderTest::typingMovesOnToTheNextByte() {
  struct Case {
    std::uint32_t from;
    const char* digits;
    std::vector<std::uint8_t> written;
    std::uint32_t cursor;
  };
  const Case cases[] = {
      {0x12, "ab", {0xAB}, 0x13},
      {0x1F, "cd", {0xCD}, 0x20},            // a row's last byte: on to the next row's first
      {0x1E, "0123", {0x01, 0x23}, 0x20},    // across the row's end
      {0x44, "ef", {0xEF}, 0x44},            // the section's last byte: the cursor stays
      {0x43, "123456", {0x12, 0x56}, 0x44},  // and typing on starts the last byte again
  };
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  QVERIFY(NewProjectWithSections(bench, {0x45}));
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder);
  // The cases run in turn on one builder, and each reads back only the bytes it just wrote. Typing
  // 123456 from 43h puts 12h at 43h and 34h at 44h, and 56 then retypes 44h.
  for (const Case& c : cases) {
    builder->ShowByte(c.from);
    QTest::keyClicks(builder->byteGrid, QString::fromLatin1(c.digits));
    // Copy reads written.size() bytes starting at the case's first offset.
    QCOMPARE(bench.workspace().PEImage()->SectionBytes(0).Copy(c.from, c.written.size()), c.written);
    QCOMPARE(builder->byteGrid->CurrentOffset(), std::optional(c.cursor));
    // After typing, the selection is the single byte under the cursor.
    QCOMPARE(builder->byteGrid->SelectedBytes(), Range(c.cursor, c.cursor + 1));
  }
}

// Left and Right go on across a row's end, as typing does, and stop at
// the section's ends.
void SectionBuilderTest::arrowsCrossRowEnds() {
  struct Case {
    std::uint32_t from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    TByteRange selected;
  };
  // Right from 0Fh goes to the next row's first byte, and Left from 10h goes back. Shift+Right
  // from 3Fh stretches across the row's end to 40h. Right at the last byte, 44h, and Left at byte
  // 0 stay where they are.
  const Case cases[] = {
      {0x0F, Qt::Key_Right, Qt::NoModifier, Range(0x10, 0x11)},
      {0x10, Qt::Key_Left, Qt::NoModifier, Range(0x0F, 0x10)},
      {0x3F, Qt::Key_Right, Qt::ShiftModifier, Range(0x3F, 0x41)},
      {0x44, Qt::Key_Right, Qt::NoModifier, Range(0x44, 0x45)},
      {0x00, Qt::Key_Left, Qt::NoModifier, Range(0x00, 0x01)},
  };
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  QVERIFY(NewProjectWithSections(bench, {0x45}));
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder);
  for (const Case& c : cases) {
    builder->ShowByte(c.from);
    QTest::keyClick(builder->byteGrid, c.key, c.modifiers);
    QCOMPARE(builder->byteGrid->SelectedBytes(), c.selected);
  }
}

void SectionBuilderTest::cellsOutsideTheDataCannotBeSelected() {
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  if (!NewProjectWithSections(bench, {0x11})) return;
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  // Byte 10h gets the single digit 7, left pending.
  QVERIFY(builder->byteGrid->SelectCell(1, 1));
  QTest::keyClicks(builder->byteGrid, QStringLiteral("7"));
  const QRect unknown = builder->byteGrid->CellRect(5, 1);  // "??"
  QTest::mouseClick(builder->byteGrid->viewport(), Qt::LeftButton, {}, unknown.center());
  QCOMPARE(Cell(builder, 1, 1), QStringLiteral("07"));  // completed even though the move was refused
  QCOMPARE(builder->byteGrid->CurrentColumn(), 1);
  QCOMPARE(builder->byteGrid->CurrentRow(), 1);
  QVERIFY(!builder->byteGrid->SelectCell(17, 0));  // the character column
  QVERIFY(!builder->byteGrid->SelectCell(0, 0));   // the address column
  // A click on a real byte, column 4 of row 0 (byte 3), moves the cursor there.
  QTest::mouseClick(builder->byteGrid->viewport(), Qt::LeftButton, {}, builder->byteGrid->CellRect(4, 0).center());
  QCOMPARE(builder->byteGrid->CurrentColumn(), 4);
  QCOMPARE(builder->byteGrid->CurrentRow(), 0);
}

// In a 2000h-byte section, column 5 of row 123h is byte 123h × 10h + 4 = 1234h, and every offset
// field takes that as the selected offset.
void SectionBuilderTest::selectionFillsTheOffsetFields() {
  TWorkbench bench;
  if (!NewProjectWithSections(bench, {0x2000})) return;
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder->byteGrid->SelectCell(5, 0x123));
  for (THexEdit* field : {builder->targetOffsetEdit, builder->descriptorOffsetEdit, builder->dwordOffsetEdit, builder->stringOffsetEdit,
                          builder->fillOffsetEdit})
    QCOMPARE(field->text(), QStringLiteral("00001234"));
  // Filling the whole section sets the fill range to offset 0 and the section's size, 2000h, and
  // disables the offset field.
  builder->fillWholeCheck->click();
  QCOMPARE(builder->fillOffsetEdit->text(), QStringLiteral("00000000"));
  QCOMPARE(builder->fillCountEdit->text(), QStringLiteral("00002000"));
  QVERIFY(!builder->fillOffsetEdit->isEnabled());
  // A new selection at byte 20h moves the other fields, but not the fill offset while
  // whole-section fill is checked.
  QVERIFY(builder->byteGrid->SelectCell(1, 2));
  QCOMPARE(builder->fillOffsetEdit->text(), QStringLiteral("00000000"));
  QCOMPARE(builder->dwordOffsetEdit->text(), QStringLiteral("00000020"));
}

// The title names the section by its 1-based number and its name, so section 2 is the 3rd. The
// registry tracks the open builder and drops it once it is closed and Idle has run. A reopened
// builder shows EEh at byte 1, read from the image.
void SectionBuilderTest::captionAndReopening() {
  TWorkbench bench;
  if (!NewProjectWithSections(bench, {4, 4, 4})) return;
  test::EditSectionHeader(*bench.workspace().ImageToEdit(), 2, [](auto& h) { h.Name = {'.', 'd', 'a', 't', 'a', 0, 0, 0}; });
  TfmSecBuilder* builder = OpenBuilder(bench, 2);
  QCOMPARE(builder->windowTitle(), QStringLiteral("Конструктор 3-й секции «.data»"));
  QVERIFY(bench.windows().SecBuilderWindow(2));
  QVERIFY(builder->byteGrid->SelectCell(2, 0));
  QTest::keyClicks(builder->byteGrid, QStringLiteral("ee"));
  builder->close();
  bench.Idle();
  QVERIFY(!bench.windows().SecBuilderWindow(2));
  builder = OpenBuilder(bench, 2);
  QCOMPARE(Cell(builder, 0, 2), QStringLiteral("EE"));
}

void SectionBuilderTest::fillAndInsertionsAreClippedAtTheEnd() {
  TWorkbench bench;
  if (!NewProjectWithSections(bench, {0x10, 0x20})) return;
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  // Filling 5Ah from 0Ch for 10h bytes reaches past the 10h-byte section, so only 0Ch..0Fh
  // (columns 13 to 16) are filled, and byte 0Bh keeps 0Bh.
  builder->fillPatternEdit->SetValue(0x5A);
  builder->fillOffsetEdit->SetValue(0x0C);
  builder->fillCountEdit->SetValue(0x10);
  Click(builder->fillButton);
  QCOMPARE(Cell(builder, 0, 12), QStringLiteral("0B"));
  for (int c = 13; c <= 16; ++c) QCOMPARE(Cell(builder, 0, c), QStringLiteral("5A"));
  if (!SaveAside(bench)) return;
  builder->fillCountEdit->SetValue(0xFFFFFFFF);  // negative: nothing, but modified
  Click(builder->fillButton);
  QVERIFY(bench.workspace().Modified());

  // The dword 11223344h at 0Eh has room for two bytes. Its low bytes come first, so 44h and 33h
  // land at 0Eh and 0Fh, and the rest is dropped.
  builder->dwordEdit->SetValue(0x11223344);
  builder->dwordOffsetEdit->SetValue(0x0E);
  Click(builder->insertDwordButton);
  QCOMPARE(Cell(builder, 0, 15), QStringLiteral("44"));
  QCOMPARE(Cell(builder, 0, 16), QStringLiteral("33"));

  // The import descriptor written at offset 0 of section 1 reads back field by field.
  // ForwarderChain, which the test never sets, comes out 0, and the first byte is 40h, the low
  // byte of 2040h.
  TfmSecBuilder* second = OpenBuilder(bench, 1);
  second->originalFirstThunkEdit->SetValue(0x2040);
  second->timeDateStampEdit->SetValue(0x01020304);
  second->descriptorNameEdit->SetValue(0x2060);
  second->firstThunkEdit->SetValue(0x2000);
  second->descriptorOffsetEdit->SetValue(0);
  Click(second->insertDescriptorButton);
  const auto descriptor = RecordFrom<IMAGE_IMPORT_DESCRIPTOR>(bench.workspace().PEImage()->GetSectionData(1));
  QCOMPARE(descriptor.OriginalFirstThunk, 0x2040u);
  QCOMPARE(descriptor.TimeDateStamp, 0x01020304u);
  QCOMPARE(descriptor.ForwarderChain, 0u);
  QCOMPARE(descriptor.Name, 0x2060u);
  QCOMPARE(descriptor.FirstThunk, 0x2000u);
  QCOMPARE(Cell(second, 0, 1), QStringLiteral("40"));

  // kernel32.dll at 1Bh has only five bytes before the section ends at 20h, so row 1's last five
  // characters read kerne.
  second->stringEdit->setText(QStringLiteral("kernel32.dll"));
  second->stringOffsetEdit->SetValue(0x1B);
  Click(second->insertStringButton);
  QCOMPARE(Cell(second, 1, 17).right(5), QStringLiteral("kerne"));
  second->stringEdit->setText(QStringLiteral("Ж"));
  second->stringOffsetEdit->SetValue(0x14);
  Click(second->insertStringButton);
  QCOMPARE(bench.workspace().PEImage()->GetSectionData(1)[0x14], 0xC6);  // Windows-1251
  // The string is followed by a zero byte.
  QCOMPARE(bench.workspace().PEImage()->GetSectionData(1)[0x15], 0);

  // Whole-section fill with FFh covers all 20h bytes, including the descriptor and strings written
  // above.
  second->fillWholeCheck->click();
  second->fillPatternEdit->SetValue(0xFF);
  Click(second->fillButton);
  const auto all = bench.workspace().PEImage()->GetSectionData(1);
  QVERIFY(std::all_of(all.begin(), all.end(), [](auto b) { return b == 0xFF; }));
}

// The object fixture's sections are offered in a box of three. Choosing .data, at index 1, sets
// the copy size to that section's data size.
void SectionBuilderTest::copyFromTheObjectFile() {
  TWorkbench bench;
  if (!NewProjectWithSections(bench, {0x40})) return;
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QCOMPARE(builder->sourceSectionBox->count(), 3);
  QCOMPARE(builder->sourceSectionBox->itemText(1), QStringLiteral(".data"));
  builder->sourceSectionBox->setCurrentIndex(1);
  const auto data = bench.workspace().COFFFile()->GetSectionData(1);
  QCOMPARE(builder->copySizeEdit->Value(), static_cast<std::uint32_t>(data.size()));
  // Copying 100h bytes from offset 2 to 3Eh is clipped by both sections, so only two bytes arrive:
  // data[2] at 3Eh and data[3] at 3Fh.
  builder->sourceOffsetEdit->SetValue(2);
  builder->copySizeEdit->SetValue(0x100);  // clipped to the COFF section
  builder->targetOffsetEdit->SetValue(0x3E);   // and to the image section
  Click(builder->copyButton);
  QCOMPARE(bench.workspace().PEImage()->GetSectionData(0)[0x3E], data[2]);
  QCOMPARE(bench.workspace().PEImage()->GetSectionData(0)[0x3F], data[3]);
  // Whole section disables the source offset and resets it to 0. Copied to offset 0, the image
  // section then starts with all of .data.
  builder->wholeSectionCheck->click();
  QVERIFY(!builder->sourceOffsetEdit->isEnabled());
  QCOMPARE(builder->sourceOffsetEdit->Value(), 0u);
  builder->targetOffsetEdit->SetValue(0);
  Click(builder->copyButton);
  QVERIFY(std::equal(data.begin(), data.end(), bench.workspace().PEImage()->GetSectionData(0).begin()));
  // A source offset one past the end of .data copies nothing, so byte 20h keeps its value.
  builder->sourceOffsetEdit->SetValue(static_cast<std::uint32_t>(data.size()) + 1);
  builder->targetOffsetEdit->SetValue(0x20);
  const std::uint8_t before = bench.workspace().PEImage()->GetSectionData(0)[0x20];
  Click(builder->copyButton);
  QCOMPARE(bench.workspace().PEImage()->GetSectionData(0)[0x20], before);
}

// With the string field empty, Insert string writes nothing and leaves the project unmodified.
// Insert dword, with its fields as they start out, does mark it modified.
void SectionBuilderTest::emptyStringChangesNothing() {
  TWorkbench bench;
  if (!NewProjectWithSections(bench, {0x10})) return;
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  Click(builder->insertStringButton);
  QVERIFY(!bench.workspace().Modified());
  Click(builder->insertDwordButton);
  QVERIFY(bench.workspace().Modified());
}

// Chords with Alt, Control or Meta carry letters or digits as their text, yet they must type
// nothing into byte 1 (column 2), which keeps 01h.
void SectionBuilderTest::chordsTypeNothing() {
  TWorkbench bench;
  if (!NewProjectWithSections(bench, {0x10})) return;
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder->byteGrid->SelectCell(2, 0));
  const std::pair<Qt::Key, Qt::KeyboardModifiers> chords[] = {
      {Qt::Key_F, Qt::AltModifier},     {Qt::Key_E, Qt::AltModifier},
      {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_1, Qt::MetaModifier},
      {Qt::Key_B, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier},
  };
  for (const auto& [key, modifiers] : chords) {
    // For letters and digits a Qt::Key value equals the character's uppercase code, so
    // QChar(key).toLower() gives the text the plain key would carry.
    QKeyEvent chord(QEvent::KeyPress, key, modifiers, QString(QChar(key)).toLower());  // the text X11 gives
    QApplication::sendEvent(builder->byteGrid, &chord);
  }
  QCOMPARE(Cell(builder, 0, 2), QStringLiteral("01"));
  QCOMPARE(bench.workspace().PEImage()->GetSectionData(0)[1], 1);
  QVERIFY(!bench.workspace().Modified());
  QVERIFY(builder->byteGrid->SelectCell(2, 0));  // Ctrl+A selected every byte, the cursor on the last
  // Shift and the keypad are plain typing.
  QKeyEvent shifted(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
  QApplication::sendEvent(builder->byteGrid, &shifted);
  QKeyEvent keypad(QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"));
  QApplication::sendEvent(builder->byteGrid, &keypad);
  // Shift+A types A and keypad 7 types 7, which together make A7h.
  QCOMPARE(Cell(builder, 0, 2), QStringLiteral("A7"));
  QCOMPARE(bench.workspace().PEImage()->GetSectionData(0)[1], 0xA7);
  QVERIFY(bench.workspace().Modified());
}

// A 2000h-byte section is tall enough to scroll. The cursor sits at byte 2 while the view is
// scrolled to the bottom, away from it.
void SectionBuilderTest::typingBringsTheCellIntoView() {
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  if (!NewProjectWithSections(bench, {0x2000})) return;
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder->byteGrid->SelectCell(3, 0));
  QScrollBar* bar = builder->byteGrid->verticalScrollBar();
  bar->setValue(bar->maximum());  // the wheel took the view away
  const QRect inSight = builder->byteGrid->viewport()->rect();
  QVERIFY(!inSight.contains(builder->byteGrid->CellRect(3, 0)));
  // A single digit is enough to scroll back: the cell is in sight again, and 0Eh is already
  // written.
  QTest::keyClicks(builder->byteGrid, QStringLiteral("e"));
  QVERIFY(inSight.contains(builder->byteGrid->CellRect(3, 0)));
  QCOMPARE(bench.workspace().PEImage()->GetSectionData(0)[2], 0x0E);
}

// Row r holds byte r and then fifteen letters W: whatever byte r draws as
// (no glyph, one of no width, one from another font), the letters after it
// must come out pixel for pixel the same in every row.
void SectionBuilderTest::everyCharacterKeepsItsPlace() {
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  if (!NewProjectWithSections(bench, {256 * 16})) return;
  std::vector<std::uint8_t> bytes(256 * 16);
  // The first byte of each row holds that row's number, i/16, and every other byte holds W, so 256
  // rows cover every byte value.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = i % 16 == 0 ? static_cast<std::uint8_t>(i / 16) : 'W';
  test::PutBytes(*bench.workspace().ImageToEdit(), 0, 0, bytes);
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  TByteGrid* grid = builder->byteGrid;
  // The rectangle runs from the row's second character to just inside the character cell's right
  // and bottom lines, and holds the fifteen Ws.
  const auto letters = [grid](int row) {
    const QRect first = grid->CharRect(row, 1), cell = grid->CellRect(TSectionByteModel::kCharColumn, row);
    return QRect(first.topLeft(), QPoint(cell.right() - 1, cell.bottom() - 1));  // inside the cell's lines
  };
  QImage reference;
  // The scroll bar's value is set to the row to show first. Each pass grabs the viewport once and
  // checks every row whose address cell is wholly in sight against the first row's image.
  for (int row = 0; row < 256;) {
    grid->verticalScrollBar()->setValue(row);
    const QImage shown = grid->viewport()->grab().toImage();
    const int first = row;
    for (; row < 256 && grid->viewport()->rect().contains(grid->CellRect(0, row)); ++row) {
      const QImage image = shown.copy(letters(row));
      if (reference.isNull()) reference = image;
      QVERIFY2(image == reference, qPrintable(QStringLiteral("after byte %1").arg(row, 2, 16, QChar('0'))));
    }
    QVERIFY(row > first);  // a page of rows each time
  }
  bool drawn = false;  // the letters are there to compare
  // At least one pixel must differ from the corner; otherwise every row could match as blank.
  for (int x = 0; x < reference.width(); ++x)
    for (int y = 0; y < reference.height(); ++y) drawn = drawn || reference.pixel(x, y) != reference.pixel(0, 0);
  QVERIFY(drawn);
}

// Section 0 is at RVA 1000h and file offset 400h, with image base 400000h. Offset 1234h then gives
// RVA 1000h + 1234h = 2234h, VA 402234h, and file offset 400h + 1234h = 1634h.
void SectionBuilderTest::addressesOfTheSelectedByte() {
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  if (!NewProjectWithSections(bench, {0x2000, 0})) return;
  test::EditSectionHeader(*bench.workspace().ImageToEdit(), 0, [](auto& h) {
    h.VirtualAddress = 0x1000;
    h.PointerToRawData = 0x400;
  });
  test::EditOptionalHeader(*bench.workspace().ImageToEdit(), [&](auto& h) { h.ImageBase = 0x400000; });
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QCOMPARE(builder->addressLabel->text(), QStringLiteral("Смещение 00000000  RVA 00001000  VA 00401000  Файл 00000400"));
  QVERIFY(builder->byteGrid->SelectCell(5, 0x123));
  QCOMPARE(builder->addressLabel->text(), QStringLiteral("Смещение 00001234  RVA 00002234  VA 00402234  Файл 00001634"));
  // A single byte is no selection, so the selection line stays hidden.
  QVERIFY(builder->selectionLabel->isHidden());
  // SelectBytes takes a half-open range: 1234h to 1331h is FDh bytes, and the address line follows
  // the last of them, 1330h.
  builder->byteGrid->SelectBytes(0x1234, 0x1331);
  QCOMPARE(builder->addressLabel->text(), QStringLiteral("Смещение 00001330  RVA 00002330  VA 00402330  Файл 00001730"));
  QCOMPARE(AsRead(builder->selectionLabel),
           QStringLiteral("Выделено 00001234–00001330  RVA 00002234–00002330  VA 00402234–00402330  длина FDh"));
  QVERIFY(builder->selectionLabel->isVisible());
  QVERIFY(builder->byteGrid->SelectCell(5, 0x123));

  // The optional header editor moves the image while the builder stays open.
  ClickPanelItem(bench, TNavigationPanel::grHeaders, 3);
  QVERIFY(bench.windows().fmOH());
  bench.windows().fmOH()->imageBaseEdit->SetValue(0x10000000);
  Click(bench.windows().fmOH()->form->applyButton);
  bench.main().mdiArea->setActiveSubWindow(builder);
  QCOMPARE(builder->addressLabel->text(), QStringLiteral("Смещение 00001234  RVA 00002234  VA 10002234  Файл 00001634"));

  // With the section at RVA FFFFF000h, offset 1004h gives FFFFF000h + 1004h, which is past 32
  // bits, so RVA and VA read as out of range. The file offset, 1404h, still fits.
  test::EditSectionHeader(*bench.workspace().ImageToEdit(), 0, [](auto& h) { h.VirtualAddress = 0xFFFFF000; });
  QVERIFY(builder->byteGrid->SelectCell(5, 0x100));
  QCOMPARE(builder->addressLabel->text(), QStringLiteral("Смещение 00001004  RVA вне 32 бит  VA вне 32 бит  Файл 00001404"));
  builder->byteGrid->SelectBytes(0xFF0, 0x1001);  // the selection ends past 32 bits
  QCOMPARE(AsRead(builder->selectionLabel),
           QStringLiteral("Выделено 00000FF0–00001000  RVA вне 32 бит  VA вне 32 бит  длина 11h"));

  TfmSecBuilder* empty = OpenBuilder(bench, 1);
  QVERIFY(empty->addressLabel->text().isEmpty());  // no byte to tell of
}


// From the byte at 12h of a section of 45h bytes (four rows and five bytes),
// each key with Shift stretches the selection from there.
void SectionBuilderTest::keysStretchTheSelection() {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    TByteRange selected;
  };
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier, controlShift = Qt::ControlModifier | Qt::ShiftModifier;
  // From 12h, Down and Up move by a row of 10h, and End and Home go to the row's ends. PageDown
  // stops at 42h in the last row, and Control+Shift+End and Control+Shift+Home reach the section's
  // ends.
  const Case cases[] = {
      {Qt::Key_Right, shift, Range(0x12, 0x14)},
      {Qt::Key_Left, shift, Range(0x11, 0x13)},
      {Qt::Key_Down, shift, Range(0x12, 0x23)},
      {Qt::Key_Up, shift, Range(0x02, 0x13)},
      {Qt::Key_End, shift, Range(0x12, 0x20)},
      {Qt::Key_Home, shift, Range(0x10, 0x13)},
      {Qt::Key_PageDown, shift, Range(0x12, 0x43)},  // the page stops at the last row
      {Qt::Key_End, controlShift, Range(0x12, 0x45)},
      {Qt::Key_Home, controlShift, Range(0x00, 0x13)},
      {Qt::Key_Right, Qt::NoModifier, Range(0x13, 0x14)},  // a plain move selects one byte
      {Qt::Key_Backtab, shift, Range(0x11, 0x12)},        // Shift+Tab moves back, it does not stretch
      {Qt::Key_A, Qt::ControlModifier, Range(0x00, 0x45)},
  };
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  QVERIFY(NewProjectWithSections(bench, {0x45}));
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder);
  for (const Case& c : cases) {
    // Every case starts again from byte 12h, at column 3 of row 1.
    QVERIFY(builder->byteGrid->SelectCell(3, 1));
    QTest::keyClick(builder->byteGrid, c.key, c.modifiers);
    QCOMPARE(builder->byteGrid->SelectedBytes(), c.selected);
  }
  // The last case, Ctrl+A, leaves all 45h bytes selected, and the selection line reports that.
  QVERIFY(builder->selectionLabel->isVisible());
  QVERIFY2(AsRead(builder->selectionLabel).startsWith(QStringLiteral("Выделено 00000000–00000044  RVA ")) &&
               AsRead(builder->selectionLabel).endsWith(QStringLiteral("  длина 45h")),
           qPrintable(builder->selectionLabel->text()));
}

// The longest selection line there is, of eight-digit addresses and a
// length of seven digits, in the builder at the main window's first size:
// on one line, and the window no wider for it.
void SectionBuilderTest::selectionLineFitsAtTheFirstSize() {
  TWorkbench bench;
  QVERIFY(NewProjectWithSections(bench, {0x1000000}));
  // The section is at RVA EFFF0000h with image base 0F000000h. Its 1000000h bytes span RVA
  // EFFF0000h..F0FEFFFFh and VA FEFF0000h..FFFEFFFFh, all eight digits and all within 32 bits.
  test::EditSectionHeader(*bench.workspace().ImageToEdit(), 0, [](auto& h) { h.VirtualAddress = 0xEFFF0000; });
  test::EditOptionalHeader(*bench.workspace().ImageToEdit(), [&](auto& h) { h.ImageBase = 0x0F000000; });
  QVERIFY(ShowMainWindowAt(bench, QSize(800, 588)));
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder);
  bench.Idle();
  // This is the width before selecting; showing the selection line must not widen the builder.
  const int width = builder->width();
  QTest::keyClick(builder->byteGrid, Qt::Key_A, Qt::ControlModifier);
  bench.Idle();
  QLabel* line = builder->selectionLabel;
  QCOMPARE(AsRead(line),
           QStringLiteral("Выделено 00000000–00FFFFFF  RVA EFFF0000–F0FEFFFF  VA FEFF0000–FFFEFFFF  длина 1000000h"));
  QVERIFY(line->isVisible());
  // The text's advance must fit the label's content width, which keeps it on one line.
  QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width(),
           qPrintable(QStringLiteral("%1 in %2").arg(line->fontMetrics().horizontalAdvance(line->text())).arg(line->contentsRect().width())));
  QCOMPARE(builder->width(), width);
  // Where a wider font wraps it, each wrapped line starts with a name and
  // keeps its value beside it.
  const QStringList names = {QStringLiteral("Выделено"), QStringLiteral("RVA"), QStringLiteral("VA"), QStringLiteral("длина")};
  // At a half and at a quarter of that width the text wraps, and each wrapped line must start with
  // a name followed by a no-break space.
  for (int narrow : {line->contentsRect().width() / 2, line->contentsRect().width() / 4}) {
    const QStringList lines = WrappedLines(line->text(), line->font(), narrow);
    QVERIFY(lines.size() > 1);
    for (const QString& wrapped : lines)
      QVERIFY2(std::ranges::any_of(names, [&](const QString& name) { return wrapped.startsWith(name + QChar(0x00A0)); }),
               qPrintable(lines.join(QLatin1Char('|'))));
  }
}

// In a 45h-byte section, the press lands on byte 1 (column 2, row 0).
void SectionBuilderTest::aDragOrAShiftClickSelects() {
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  QVERIFY(NewProjectWithSections(bench, {0x45}));
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder);
  TByteGrid* grid = builder->byteGrid;
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 0).center());
  // Column 8 of row 1 is byte 17h, so the selection runs from 01h to 17h.
  DragTo(grid, 8, 1);
  QCOMPARE(grid->SelectedBytes(), Range(0x01, 0x18));
  DragTo(grid, 9, 4);  // a "??" cell past the last byte: the selection stays
  QCOMPARE(grid->SelectedBytes(), Range(0x01, 0x18));
  // Column 5 of row 4 is the last byte, 44h.
  DragTo(grid, 5, 4);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(5, 4).center());
  QCOMPARE(grid->SelectedBytes(), Range(0x01, 0x45));
  // A Shift-click at column 1 of row 3 (byte 30h) keeps the anchor at 01h and moves only the end.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->CellRect(1, 3).center());
  QCOMPARE(grid->SelectedBytes(), Range(0x01, 0x31));
  // A plain click selects only byte 30h.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 3).center());
  QCOMPARE(grid->SelectedBytes(), Range(0x30, 0x31));
  QVERIFY(builder->selectionLabel->isHidden());  // one byte is no selection to tell of
}

// Bytes 41h to 44h ("ABCD" in a section counting up), selected by keys.
void SectionBuilderTest::copiesTheSelectionInEachForm() {
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  QVERIFY(NewProjectWithSections(bench, {0x50}));
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder);
  // Column 2 of row 4 is byte 41h, and three Shift+Right presses reach 44h.
  QVERIFY(builder->byteGrid->SelectCell(2, 4));
  for (int i = 0; i < 3; ++i) QTest::keyClick(builder->byteGrid, Qt::Key_Right, Qt::ShiftModifier);
  // The clipboard is cleared before each copy and polled afterwards, since its text may arrive
  // later.
  QApplication::clipboard()->clear();
  QTest::keyClick(builder->byteGrid, Qt::Key_C, Qt::ControlModifier);
  QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("41 42 43 44"));
  // The right button inside the selection, as for the context menu, keeps it.
  const QPointF inside = builder->byteGrid->CellRect(3, 4).center();
  QMouseEvent rightPress(QEvent::MouseButtonPress, inside, builder->byteGrid->viewport()->mapToGlobal(inside),
                         Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(builder->byteGrid->viewport(), &rightPress);
  QCOMPARE(builder->byteGrid->SelectedBytes(), Range(0x41, 0x45));
  // The C array form gives the byte count and each byte as 0x.., the text form gives the bytes as
  // characters, and the hex form gives two digits per byte.
  const std::pair<QAction*, QString> copies[] = {
      {builder->copyCArrayAction, QStringLiteral("unsigned char bytes[4] = {\n  0x41, 0x42, 0x43, 0x44\n};\n")},
      {builder->copyTextAction, QStringLiteral("ABCD")},
      {builder->copyHexAction, QStringLiteral("41 42 43 44")},
  };
  for (const auto& [action, text] : copies) {
    QVERIFY(builder->byteGrid->actions().contains(action));  // in the grid's context menu
    QApplication::clipboard()->clear();
    action->trigger();
    QTRY_COMPARE(QApplication::clipboard()->text(), text);
  }
}

// Bytes 20h to 3Fh of one section, selected by keys and copied in each form,
// pasted over another section's bytes from the selection's start (the
// cursor at its end): the same bytes, in one step, which undo takes back
// exactly and redo makes again.
void SectionBuilderTest::pastesBackWhatWasCopied() {
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  QVERIFY(NewProjectWithSections(bench, {0x50, 0x30}));
  TfmSecBuilder* source = OpenBuilder(bench, 0);
  TfmSecBuilder* target = OpenBuilder(bench, 1);
  QVERIFY(source && target);
  const TSectionBytes& targetBytes = bench.workspace().PEImage()->SectionBytes(1);
  const std::vector<std::uint8_t> copied = bench.workspace().PEImage()->SectionBytes(0).Copy(0x20, 0x20);
  const std::vector<std::uint8_t> before = targetBytes.Copy(0, 0x30);
  QUndoStack& history = *Document(bench).History();
  // The undo history already holds the steps that built the project, and each paste must add
  // exactly one more.
  const int steps = history.count();  // those that made the project
  // The C array copy is pasted through the hex paste, so the hex paste must read both forms.
  const std::pair<QAction*, QAction*> ways[] = {
      {source->copyHexAction, target->pasteHexAction},
      {source->copyCArrayAction, target->pasteHexAction},
      {source->copyTextAction, target->pasteTextAction},
  };
  for (const auto& [copy, paste] : ways) {
    source->ShowByte(0x20);
    // Shift+Down from 20h reaches 30h, and Shift+End goes on to the row's end, 3Fh: thirty-two
    // bytes in all.
    QTest::keyClick(source->byteGrid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(source->byteGrid, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(source->byteGrid->SelectedBytes(), Range(0x20, 0x40));
    QApplication::clipboard()->clear();
    copy->trigger();
    QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty());
    target->ShowByte(0x08);
    // The target selection, 08h..0Bh, only fixes where the paste starts. All 20h bytes are written
    // from 08h and then selected.
    for (int i = 0; i < 3; ++i) QTest::keyClick(target->byteGrid, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(target->byteGrid->actions().contains(paste));  // in the grid's context menu
    if (paste == target->pasteHexAction) {
      QTest::keyClick(target->byteGrid, Qt::Key_V, Qt::ControlModifier);
    } else {
      paste->trigger();
    }
    QVERIFY2(bench.dialogs().shown.isEmpty(), qPrintable(bench.dialogs().Texts().join('\n')));
    QCOMPARE(targetBytes.Copy(0x08, 0x20), copied);
    QCOMPARE(target->byteGrid->SelectedBytes(), Range(0x08, 0x28));  // the pasted bytes
    QCOMPARE(history.count(), steps + 1);
    // The undo text counts the bytes in decimal: 20h is 32.
    QCOMPARE(history.undoText(), QStringLiteral("Вставка 32 байт"));
    const std::vector<std::uint8_t> pasted = targetBytes.Copy(0, 0x30);
    bench.Trigger(bench.main().undoAction);
    QCOMPARE(targetBytes.Copy(0, 0x30), before);
    bench.Trigger(bench.main().redoAction);
    QCOMPARE(targetBytes.Copy(0, 0x30), pasted);
    // This last undo returns the target to its first bytes, so the next way starts from them.
    bench.Trigger(bench.main().undoAction);
  }
}

// Five bytes are pasted at 1Eh of a 20h-byte section. 01h and 02h fill 1Eh and 1Fh, the other
// three are dropped and the message says so, and bytes 1Ch and 1Dh keep their values.
void SectionBuilderTest::pasteIsClippedAtTheEnd() {
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  QVERIFY(NewProjectWithSections(bench, {0x20}));
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder);
  // The C-array style, with a line break inside it, is read by the hex paste that Ctrl+V triggers.
  QApplication::clipboard()->setText(QStringLiteral("0x01, 0x02, 0x03,\n0x04, 0x05"));
  QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty());
  builder->ShowByte(0x1E);
  QTest::keyClick(builder->byteGrid, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(bench.workspace().PEImage()->SectionBytes(0).Copy(0x1C, 4), (std::vector<std::uint8_t>{0x1C, 0x1D, 1, 2}));
  QCOMPARE(bench.dialogs().Texts(),
           QStringList{QStringLiteral("Вставлено 2 байт из 5: 3 байт не поместились до конца секции и отброшены.")});
  QCOMPARE(Document(bench).History()->undoText(), QStringLiteral("Вставка 2 байт"));
}

// A paste that cannot be read says why and writes nothing.
void SectionBuilderTest::unreadablePastesChangeNothing() {
  TWorkbench bench;
  QVERIFY(ShowMainWindow(bench));
  QVERIFY(NewProjectWithSections(bench, {0x20}));
  TfmSecBuilder* builder = OpenBuilder(bench, 0);
  QVERIFY(builder);
  // The cases are: a word that is not hex after good bytes, an odd number of digits, an empty or
  // blank clipboard for the hex paste, an empty one for the text paste, and a character outside
  // Windows-1251.
  const struct {
    QAction* paste;
    QString clipboard;
    QString told;
  } cases[] = {
      {builder->pasteHexAction, QStringLiteral("4D 5A\nне hex"),
       QStringLiteral("Не удалось прочитать «не» как шестнадцатеричные байты. Ничего не вставлено.")},
      {builder->pasteHexAction, QStringLiteral("4D 5A 9"),
       QStringLiteral("Нечётное число цифр в «9»: у каждого байта две цифры. Ничего не вставлено.")},
      {builder->pasteHexAction, QString(), QStringLiteral("В буфере обмена нет байтов: вставлять нечего.")},
      {builder->pasteHexAction, QStringLiteral(" \n"), QStringLiteral("В буфере обмена нет байтов: вставлять нечего.")},
      {builder->pasteTextAction, QString(), QStringLiteral("В буфере обмена нет байтов: вставлять нечего.")},
      {builder->pasteTextAction, QStringLiteral("Привет, 世界"),
       QStringLiteral("Знака «世» нет в кодировке Windows-1251. Ничего не вставлено.")},
  };
  const std::vector<std::uint8_t> before = bench.workspace().PEImage()->SectionBytes(0).Copy(0, 0x20);
  const int steps = Document(bench).History()->count();
  // For each case, the shown messages are cleared, the clipboard is set and waited for, the cursor
  // is put at byte 4, and the paste is triggered. Exactly one message must follow, and the bytes,
  // the modified flag and the undo history must all be unchanged.
  for (const auto& c : cases) {
    bench.dialogs().shown.clear();
    QApplication::clipboard()->setText(c.clipboard);
    QTRY_COMPARE(QApplication::clipboard()->text(), c.clipboard);
    builder->ShowByte(4);
    c.paste->trigger();
    QCOMPARE(bench.dialogs().Texts(), QStringList{c.told});
    QCOMPARE(bench.workspace().PEImage()->SectionBytes(0).Copy(0, 0x20), before);
    QVERIFY(!bench.workspace().Modified());
    QCOMPARE(Document(bench).History()->count(), steps);
  }
}

QTEST_MAIN(SectionBuilderTest)
#include "SectionBuilderTest.moc"
