// The disassembly pane beside a section's bytes: in the builder with the
// image's imports named, in the object file's dump with the relocations'
// symbols, selection both ways, and the pane following typed bytes.
#include <QCheckBox>
#include <QDir>
#include <QMdiSubWindow>
#include <QTest>

#include "GuiSupport.h"
#include "HelloImage.h"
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

[[nodiscard]] bool OpenHelloProject(TWorkbench& bench) {
  std::string project;
  return Prepared([&] {
    TPE image;
    examples::ComposeHelloImage(TCOFF(test::FixturePath("hello.obj")), image);
    project = test::SaveProjectBeside(bench.folder() / "hello", "hello.obj", image, "hello.llp");
  }) && OpenProject(bench, Q(project));
}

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
};

void DisassemblyPaneTest::builderNamesTheImportAtItsCall() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindow(bench)) return;
  auto* builder = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  QVERIFY(builder);
  QVERIFY(builder->disassemblyPane->isVisible());  // a code section: shown at first
  QVERIFY(builder->disassemblyCheck->isChecked());
  const auto visible = builder->disassemblyPane->Visible();
  const TInstruction* call = InstructionAt(visible, 0x1F);
  QVERIFY(call);
  QCOMPARE(Q(call->text), QStringLiteral("call dword ptr [00402008h]"));
  QCOMPARE(Q(call->note), QStringLiteral("kernel32.dll!ExitProcess"));
  QCOMPARE(builder->disassemblyPane->Visible().front().offset, 0u);
  if (const char* folder = std::getenv("TESSEL_SCREENSHOTS")) {
    QDir().mkpath(folder);
    builder->grab().save(QString(folder) + "/disassembly-builder.png");
  }
}

void DisassemblyPaneTest::builderSelectionGoesBothWays() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindow(bench)) return;
  auto* builder = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  QVERIFY(builder);
  QVERIFY(builder->byteGrid->SelectCell(0x12 % 16 + 1, 0x12 / 16));  // inside push 403000h at 11h
  QCOMPARE(builder->disassemblyPane->Selected(), std::optional<std::uint64_t>(0x11));
  ClickLine(builder->disassemblyPane, 0x0A, 4);
  QCOMPARE(builder->byteGrid->CurrentOffset(), std::optional<std::uint32_t>(0x0A));
  QCOMPARE(builder->disassemblyPane->Selected(), std::optional<std::uint64_t>(0x0A));
}

void DisassemblyPaneTest::builderPaneFollowsTypedBytes() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindow(bench)) return;
  auto* builder = qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, 0));
  QVERIFY(builder);
  QVERIFY(builder->byteGrid->SelectCell(1, 0));
  builder->byteGrid->setFocus();
  QTest::keyClicks(builder->byteGrid, "90");  // push FFFFFFF5h becomes nop, cmc
  QCOMPARE(Q(builder->disassemblyPane->Visible().at(0).text), QStringLiteral("nop"));
  QCOMPARE(Q(builder->disassemblyPane->Visible().at(1).text), QStringLiteral("cmc"));
}

void DisassemblyPaneTest::switchHidesThePaneAndNarrowsTheWindow() {
  TWorkbench bench;
  if (!OpenHelloProject(bench) || !ShowMainWindow(bench)) return;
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
  if (!NewProject(bench, Fixture("exit7.obj")) || !ShowMainWindow(bench)) return;
  auto* dump = qobject_cast<TfmDump*>(ClickPanelItem(bench, TNavigationPanel::grCOFF, 1));
  QVERIFY(dump);
  QVERIFY(dump->disassemblyPane->isVisible());
  const auto visible = dump->disassemblyPane->Visible();
  QCOMPARE(visible.size(), 2u);
  QCOMPARE(Q(visible[1].text), QStringLiteral("call dword ptr [__imp__ExitProcess@4]"));
  QVERIFY2(visible[1].hint.find("DIR32") != std::string::npos, visible[1].hint.c_str());
  ClickLine(dump->disassemblyPane, 2, 4);
  QCOMPARE(dump->dumpLines->CurrentLine(), 0);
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
  if (!OpenHelloProject(bench) || !ShowMainWindow(bench)) return;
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
  QCOMPARE(Q(data->text), QStringLiteral("push offset .data+0"));
  if (const char* folder = std::getenv("TESSEL_SCREENSHOTS")) {
    QDir().mkpath(folder);
    dump->grab().save(QString(folder) + "/disassembly-hello-dump.png");
  }
}

QTEST_MAIN(DisassemblyPaneTest)
#include "DisassemblyPaneTest.moc"
