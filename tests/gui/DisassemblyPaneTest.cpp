// The disassembly pane beside a section's bytes: in the builder with the
// image's imports named and the object's symbols as labels, in the object file's dump with the relocations'
// symbols, selection both ways, and the pane following typed bytes.
#include <QCheckBox>
#include <QDir>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "GuiSupport.h"
#include "model/disassembly/OperandNames.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/builder/SectionGrid.h"
#include "ui/builder/fuSection.h"
#include "ui/controls/LinesView.h"
#include "ui/controls/DisassemblyPane.h"
#include "ui/views/fuDump.h"
#include "ui/windows/NavigationPanel.h"

using namespace tessel;

namespace {

// A workspace with room for the pane beside the bytes, at its own width.
[[nodiscard]] bool ShowWide(TWorkbench& bench) { return ShowMainWindowAt(bench, QSize(1600, 1000)); }

// The visible line of the instruction at offset, or -1.
int LineOf(const TDisassemblyPane* pane, std::uint64_t offset) {
  const auto visible = pane->Visible();
  for (std::size_t i = 0; i < visible.size(); ++i)
    if (visible[i].offset == offset) return static_cast<int>(i);
  return -1;
}

const TInstruction* InstructionAt(const std::vector<TInstruction>& visible, std::uint64_t offset) {
  for (const auto& instruction : visible)
    if (instruction.offset == offset) return &instruction;
  return nullptr;
}

// A point of the view's viewport on a character of a line; (-1, -1) for none in sight.
QPoint PointOf(const TLinesView* view, int line, int column) {
  for (int y = 0; y < view->viewport()->height(); ++y)
    for (int x = 0; x < view->viewport()->width(); ++x)
      if (const auto place = view->CharacterAt(QPoint(x, y)); place && place->line == line && place->column == column)
        return {x, y};
  return {-1, -1};
}

// Clicks the pane's line of the instruction at offset, at x.
void ClickLine(TDisassemblyPane* pane, std::uint64_t offset, int x) {
  const int line = LineOf(pane, offset);
  QVERIFY2(line >= 0, "the instruction is not in sight");
  int y = 0;
  while (y < pane->viewport()->height() && pane->LineAt(QPoint(x, y)) != line) ++y;
  QVERIFY2(y < pane->viewport()->height(), "no point of the viewport is on the line");
  QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, QPoint(x, y + 1));
}

}  // namespace

class DisassemblyPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void builderNamesTheImportAtItsCall();
  void builderSelectionGoesBothWays();
  void builderPaneFollowsTypedBytes();
  void switchHidesThePaneAndNarrowsTheWindow();
  void dumpShowsTheRelocationsSymbol();
  void exampleDumpNamesTheCellTheBuilderNames();
  void dumpClickOnAnyByteSelectsItsInstruction();
  void pagesAreTheCliLinesScrollingBothWays();
  void sectionWithoutBytesShowsTheNotice();
};

void DisassemblyPaneTest::builderNamesTheImportAtItsCall() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowWide(bench)) return;
  auto* builder = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  QVERIFY(builder);
  QVERIFY(builder->disassemblyPane->isVisible());  // a code section: shown at first
  QVERIFY(builder->disassemblyCheck->isChecked());
  const auto visible = builder->disassemblyPane->Visible();
  const TInstruction* call = InstructionAt(visible, 0x1F);
  QVERIFY(call);
  QCOMPARE(Q(call->text), QStringLiteral("call dword ptr [402008h]"));
  QCOMPARE(Q(call->note), QStringLiteral("kernel32.dll!ExitProcess"));
  QCOMPARE(builder->disassemblyPane->Visible().front().offset, 0u);
  // The object's symbol where its .text lies in the image's.
  QCOMPARE(builder->disassemblyPane->VisibleText().front(), QStringLiteral("_start:"));
  if (const char* folder = std::getenv("TESSEL_SCREENSHOTS")) {
    QDir().mkpath(folder);
    builder->grab().save(QString(folder) + "/disassembly-builder.png");
  }
}

void DisassemblyPaneTest::builderSelectionGoesBothWays() {
  TWorkbench bench;
  QVERIFY(OpenHelloProject(bench) && ShowWide(bench));
  auto* builder = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  QVERIFY(builder);
  QVERIFY(builder->byteGrid->SelectCell(0x12 % 16 + 1, 0x12 / 16));  // inside push 403000h at 11h
  QCOMPARE(builder->disassemblyPane->Selected(), std::optional<std::uint64_t>(0x11));
  using TBytes = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
  QCOMPARE(builder->byteGrid->TintedBytes(), TBytes(std::pair(0x11, 0x16)));
  if (const char* folder = std::getenv("TESSEL_SCREENSHOTS")) {
    QDir().mkpath(folder);
    builder->grab().save(QString(folder) + "/disassembly-builder-tint.png");
  }
  ClickLine(builder->disassemblyPane, 0x0A, 4);
  QCOMPARE(builder->byteGrid->CurrentOffset(), std::optional<std::uint32_t>(0x0A));
  QCOMPARE(builder->disassemblyPane->Selected(), std::optional<std::uint64_t>(0x0A));
  // A selection from the call at 2 down to the push at 11h: the push's
  // bytes past the cursor are tinted and not selected, those of the call
  // past 3 are selected and not tinted; the two tints are far apart in hue.
  QVERIFY(builder->byteGrid->SelectCell(0x03 % 16 + 1, 0x03 / 16));
  QTest::keyClick(builder->byteGrid, Qt::Key_Down, Qt::ShiftModifier);
  QCOMPARE(builder->byteGrid->SelectedBytes(), (std::optional<std::pair<std::uint32_t, std::uint32_t>>{{0x03, 0x14}}));
  QCOMPARE(builder->byteGrid->TintedBytes(), TBytes(std::pair(0x11, 0x16)));
  const QImage picture = builder->byteGrid->viewport()->grab().toImage();
  const auto hueAt = [&](int offset) {
    const QRect cell = builder->byteGrid->CellRect(offset % 16 + 1, offset / 16);
    return picture.pixelColor(cell.topLeft() + QPoint(2, 2)).hsvHue();
  };
  const int selected = hueAt(0x05), tinted = hueAt(0x14);
  QVERIFY2(selected >= 0 && tinted >= 0 && std::abs(selected - tinted) >= 60,
           qPrintable(QStringLiteral("selected hue %1, tinted hue %2").arg(selected).arg(tinted)));
}

void DisassemblyPaneTest::builderPaneFollowsTypedBytes() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowWide(bench)) return;
  auto* builder = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  QVERIFY(builder);
  QVERIFY(builder->byteGrid->SelectCell(1, 0));
  builder->byteGrid->setFocus();
  QTest::keyClicks(builder->byteGrid, "90");  // push -0Bh becomes nop, cmc
  QCOMPARE(Q(builder->disassemblyPane->Visible().at(0).text), QStringLiteral("nop"));
  QCOMPARE(Q(builder->disassemblyPane->Visible().at(1).text), QStringLiteral("cmc"));
}

void DisassemblyPaneTest::switchHidesThePaneAndNarrowsTheWindow() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowWide(bench)) return;
  auto* builder = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  QVERIFY(builder);
  const int wide = builder->width();
  QTest::mouseClick(builder->disassemblyCheck, Qt::LeftButton, {}, QPoint(4, builder->disassemblyCheck->height() / 2));
  QVERIFY(!builder->disassemblyPane->isVisible());
  QTRY_VERIFY2(builder->width() <= wide - TDisassemblyPane::kWidth + 20, "the window keeps the pane's room");
  QTest::mouseClick(builder->disassemblyCheck, Qt::LeftButton, {}, QPoint(4, builder->disassemblyCheck->height() / 2));
  QVERIFY(builder->disassemblyPane->isVisible());
  QTRY_COMPARE(builder->width(), wide);
  auto* data = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 2));
  QVERIFY(data);
  QVERIFY(!data->disassemblyPane->isVisible());  // a data section: hidden at first
  QVERIFY(!data->disassemblyCheck->isChecked());
}

void DisassemblyPaneTest::dumpShowsTheRelocationsSymbol() {
  TWorkbench bench;
  if (!NewProject(bench, Fixture("exit7.obj")) || !ShowWide(bench)) return;
  auto* dump = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  QVERIFY(dump);
  QVERIFY(dump->disassemblyPane->isVisible());
  const auto visible = dump->disassemblyPane->Visible();
  QCOMPARE(visible.size(), 2u);
  QCOMPARE(Q(visible[1].text), QStringLiteral("call dword ptr [__imp__ExitProcess@4]"));
  QCOMPARE(dump->disassemblyPane->VisibleText().front(), QStringLiteral("_start:"));
  QVERIFY2(visible[1].hint.find("DIR32") != std::string::npos, visible[1].hint.c_str());
  ClickLine(dump->disassemblyPane, 2, 4);
  QCOMPARE(dump->dumpLines->CurrentRow(), 0);
  QCOMPARE(dump->disassemblyPane->Selected(), std::optional<std::uint64_t>(2));
  if (const char* folder = std::getenv("TESSEL_SCREENSHOTS")) {
    QDir().mkpath(folder);
    dump->grab().save(QString(folder) + "/disassembly-dump.png");
  }
}

// The example's object: at the call where the builder names the import,
// the dump names the relocation's symbol.
void DisassemblyPaneTest::exampleDumpNamesTheCellTheBuilderNames() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowWide(bench)) return;
  auto* dump = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  QVERIFY(dump);
  QVERIFY(dump->disassemblyPane->isVisible());
  const auto visible = dump->disassemblyPane->Visible();
  const TInstruction* call = InstructionAt(visible, 0x1F);
  QVERIFY(call);
  QCOMPARE(Q(call->text), QStringLiteral("call dword ptr [__imp__ExitProcess@4]"));
  QVERIFY2(call->hint.find("DIR32") != std::string::npos, call->hint.c_str());
  const TInstruction* data = InstructionAt(visible, 0x11);
  QVERIFY(data);
  QCOMPARE(Q(data->text), QStringLiteral("push offset message"));
  if (const char* folder = std::getenv("TESSEL_SCREENSHOTS")) {
    QDir().mkpath(folder);
    dump->grab().save(QString(folder) + "/disassembly-hello-dump.png");
  }
}

// A click on the third byte of call [__imp__ExitProcess@4] at 1Fh, on the
// dump's row below the call's first byte, selects the call and tints its
// six bytes across both rows.
void DisassemblyPaneTest::dumpClickOnAnyByteSelectsItsInstruction() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowWide(bench)) return;
  auto* dump = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  QVERIFY(dump);
  QTRY_VERIFY(dump->lines);
  const QPoint byte21 = PointOf(dump->dumpLines, 2, 14);  // the second digit of the line's byte 1: column 11 + 3 * 1
  QVERIFY(byte21.x() >= 0);
  QTest::mouseClick(dump->dumpLines->viewport(), Qt::LeftButton, {}, byte21);
  QCOMPARE(dump->disassemblyPane->Selected(), std::optional<std::uint64_t>(0x1F));
  QCOMPARE(dump->dumpLines->CurrentRow(), 2);
  const auto tinted = [&](int line) {
    return dump->lines->data(dump->lines->index(line), TLinesView::ChosenColumnsRole).value<QList<int>>();
  };
  QCOMPARE(tinted(1), (QList<int>{56, 57, 77}));  // byte 1Fh: its cell and its character
  QCOMPARE(tinted(2).mid(0, 3), (QList<int>{11, 12, 13}));
  QCOMPARE(tinted(2).size(), 5 * 2 + 4 + 5);  // bytes 20h to 24h: cells, blanks between, characters
  if (const char* folder = std::getenv("TESSEL_SCREENSHOTS")) {
    QDir().mkpath(folder);
    dump->grab().save(QString(folder) + "/disassembly-dump-tint.png");
  }
}

namespace {

// Random bytes with runs of zeros among them, as an object's only code section.
std::string WriteRandomCodeObject(const test::TempDir& dir) {
  std::mt19937 random(36);
  std::string source = "bits 32\nsection .text code\nglobal _start\n_start:\n";
  for (int row = 0; row < 512; ++row) {
    source += "db ";
    for (int i = 0; i < 16; ++i) source += std::to_string(row % 97 == 50 ? 0 : random() % 256) + (i < 15 ? "," : "\n");
  }
  std::ofstream(dir / "random.asm") << source;
  if (test::RunCommand({TESSEL_NASM, "-f", "win32", dir / "random.asm", "-o", dir / "random.obj"}).exitCode != 0)
    return {};
  return dir / "random.obj";
}

// tessel-cli's instruction lines: the text after the bytes, by offset.
std::map<std::uint64_t, std::string> CliInstructions(const std::string& object) {
  const auto result = test::RunCommand({TESSEL_CLI, "disasm", object, "0"});
  std::map<std::uint64_t, std::string> lines;
  std::istringstream text(result.output);
  static const std::regex instruction(R"(^([0-9A-F]{8})  [0-9A-F]{2}.{42}  (.*)$)");
  for (std::string line; std::getline(text, line);)
    if (std::smatch m; std::regex_match(line, m, instruction)) lines[std::stoull(m[1], nullptr, 16)] = m[2];
  return lines;
}

// The pane's instructions in sight as "OFFSET TEXT ; NOTE", checked against the CLI's lines.
QStringList Page(const TDisassemblyPane& pane, const std::map<std::uint64_t, std::string>& cli) {
  QStringList page;
  for (const TInstruction& instruction : pane.Visible()) {
    const std::string shown = instruction.text + (instruction.note.empty() ? "" : " ; " + instruction.note);
    const auto line = cli.find(instruction.offset);
    if (line == cli.end() || line->second != shown)
      return {QStringLiteral("differs from tessel-cli at %1: %2").arg(instruction.offset).arg(Q(shown))};
    page << QString::number(instruction.offset) + " " + Q(shown);
  }
  return page;
}

}  // namespace

// On random bytes every page the pane shows holds the CLI's lines at its
// offsets, and paging down and up again meets the same pages.
void DisassemblyPaneTest::pagesAreTheCliLinesScrollingBothWays() {
  test::TempDir dir;
  const std::string object = WriteRandomCodeObject(dir);
  QVERIFY(!object.empty());
  const TCOFF file(object);
  const auto cli = CliInstructions(object);
  QVERIFY(cli.size() > 1000);
  TDisassemblyPane pane([&] { return ObjectSectionDisassembly(file, 0); });
  pane.resize(TDisassemblyPane::kWidth, 400);
  pane.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pane));
  // 60 pages of 27 lines stay short of the section's end: 8 KiB decode to some 3,000 lines.
  std::vector<QStringList> down;
  for (int i = 0; i < 60; ++i) {
    down.push_back(Page(pane, cli));
    QVERIFY2(!down.back().front().startsWith("differs"), qPrintable(down.back().front()));
    QVERIFY(down.size() < 2 || down.back() != down[down.size() - 2]);
    pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  }
  for (auto page = down.rbegin(); page != down.rend(); ++page) {
    pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(Page(pane, cli), *page);
  }
  QVERIFY(pane.VisibleText().contains(QStringLiteral("_start:")));
}

// Uninitialized data: the pane says, as tessel-cli does, that there is nothing to decode.
void DisassemblyPaneTest::sectionWithoutBytesShowsTheNotice() {
  test::TempDir dir;
  std::ofstream(dir / "bss.asm") << "section .bss bss\nresb 64\n";
  QVERIFY(test::RunCommand({TESSEL_NASM, "-f", "win32", dir / "bss.asm", "-o", dir / "bss.obj"}).exitCode == 0);
  const TCOFF file(dir / "bss.obj");
  TDisassemblyPane pane([&] { return ObjectSectionDisassembly(file, 0); });
  const auto cli = test::RunCommand({TESSEL_CLI, "disasm", dir / "bss.obj", "0"});
  QCOMPARE(cli.exitCode, 2);
  QCOMPARE(pane.VisibleText(), QStringList{Q(cli.output).trimmed()});
}

QTEST_MAIN(DisassemblyPaneTest)
#include "DisassemblyPaneTest.moc"
