// The edit history: every kind of change, driven in its window as the user
// does, is undone to the saved project byte for byte and redone to the
// change; the modified mark follows the saved state; an open editor shows
// what undo restored; typing merges into one step.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <algorithm>
#include <functional>

#include "GuiSupport.h"
#include "HelloImage.h"
#include "model/PEProject.h"
#include "support/TestSupport.h"
#include "ui/bases/EditorForm.h"
#include "ui/builder/SectionGrid.h"
#include "ui/builder/fuSection.h"
#include "ui/controls/HexEdit.h"
#include "ui/document/EditSteps.h"
#include "ui/editors/fuDOSstub.h"
#include "ui/editors/fuFH.h"
#include "ui/editors/fuOH.h"
#include "ui/editors/fuSecHdr.h"
#include "ui/editors/fuSign.h"
#include "ui/windows/WindowRegistry.h"

using namespace tessel;

namespace {

// The example project, saved and opened: its history is empty and clean.
[[nodiscard]] bool OpenExample(TWorkbench& bench, std::vector<std::uint8_t>& saved) {
  std::string project;
  return Prepared([&] {
    TPE image;
    examples::ComposeHelloImage(TCOFF(test::FixturePath("hello.obj")), image);
    project = test::SaveProjectBeside(bench.folder().path().string(), "hello.obj", image, "hello.llp");
    saved = test::ReadAll(project);
  }) && OpenProject(bench, Q(project));
}

// The project as it would be saved now.
std::vector<std::uint8_t> ProjectBytes(TWorkbench& bench) {
  TMemoryStream stream;
  WriteProject(stream, "hello.obj", *bench.workspace().PEImage());
  return stream.Bytes();
}

// Types text into a field as the user does, and leaves it.
void Type(THexEdit* field, const QString& text) {
  field->lineEdit()->selectAll();
  QTest::keyClicks(field, text);
  QFocusEvent leave(QEvent::FocusOut);
  QApplication::sendEvent(field, &leave);
}

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

TfmSecBuilder* Builder(TWorkbench& bench, int section) {
  return qobject_cast<TfmSecBuilder*>(ClickPanelItem(bench, TNavigationPanel::grSections, section));
}

template <class Editor>
Editor* Open(TWorkbench& bench, TNavigationPanel::Group group, int row) {
  return qobject_cast<Editor*>(ClickPanelItem(bench, group, row));
}

// One kind of change, made in its window: the field (if any) of the open
// editor that shows it, whose text before the change goes to shown.
struct TChange {
  const char* name;
  std::function<QLineEdit*(TWorkbench&, QString& shown)> make;
};

const TChange kChanges[] = {
    {"DOS stub", [](TWorkbench& bench, QString& shown) {
       auto* editor = Open<TfmDOSstub>(bench, TNavigationPanel::grHeaders, 0);
       shown = editor->lfanewEdit->lineEdit()->text();
       Type(editor->lfanewEdit, QStringLiteral("80"));
       Click(editor->form->applyButton);
       return editor->lfanewEdit->lineEdit();
     }},
    {"signature", [](TWorkbench& bench, QString& shown) {
       auto* editor = Open<TfmSign>(bench, TNavigationPanel::grHeaders, 1);
       shown = editor->offsetEdit->lineEdit()->text();
       editor->signatureBox->setCurrentIndex(0);
       Type(editor->offsetEdit, QStringLiteral("200"));
       Click(editor->form->applyButton);
       return editor->offsetEdit->lineEdit();
     }},
    {"fewer sections", [](TWorkbench& bench, QString& shown) {
       auto* editor = Open<TfmFH>(bench, TNavigationPanel::grHeaders, 2);
       shown = editor->sectionCountEdit->lineEdit()->text();
       Type(editor->sectionCountEdit, QStringLiteral("1"));
       Click(editor->form->applyButton);
       return editor->sectionCountEdit->lineEdit();
     }},
    {"more sections", [](TWorkbench& bench, QString& shown) {
       auto* editor = Open<TfmFH>(bench, TNavigationPanel::grHeaders, 2);
       shown = editor->sectionCountEdit->lineEdit()->text();
       Type(editor->sectionCountEdit, QStringLiteral("7"));
       Click(editor->form->applyButton);
       return editor->sectionCountEdit->lineEdit();
     }},
    {"optional header", [](TWorkbench& bench, QString& shown) {
       auto* editor = Open<TfmOH>(bench, TNavigationPanel::grHeaders, 3);
       shown = editor->imageBaseEdit->lineEdit()->text();
       Type(editor->imageBaseEdit, QStringLiteral("12345678"));
       Click(editor->form->applyButton);
       return editor->imageBaseEdit->lineEdit();
     }},
    {"section header, smaller", [](TWorkbench& bench, QString& shown) {
       auto* editor = Open<TfmSecHdr>(bench, TNavigationPanel::grSectionTable, 0);
       shown = editor->sizeOfRawDataEdit->lineEdit()->text();
       editor->nameEdit->setText(QStringLiteral("code"));
       Type(editor->sizeOfRawDataEdit, QStringLiteral("3"));
       Click(editor->form->applyButton);
       return editor->sizeOfRawDataEdit->lineEdit();
     }},
    {"section header, larger", [](TWorkbench& bench, QString& shown) {
       auto* editor = Open<TfmSecHdr>(bench, TNavigationPanel::grSectionTable, 1);
       shown = editor->offsetEdit->lineEdit()->text();
       Type(editor->sizeOfRawDataEdit, QStringLiteral("3000"));
       Type(editor->offsetEdit, QStringLiteral("1234"));
       Click(editor->form->applyButton);
       return editor->offsetEdit->lineEdit();
     }},
    {"typed bytes", [](TWorkbench& bench, QString&) -> QLineEdit* {
       Document(bench).SetClock([] { return 0; });  // no pause, however slow the machine
       TfmSecBuilder* builder = Builder(bench, 0);
       QTest::keyClicks(builder->byteGrid, QStringLiteral("abcd"));
       return nullptr;
     }},
    {"paste", [](TWorkbench& bench, QString&) -> QLineEdit* {
       TfmSecBuilder* builder = Builder(bench, 0);
       QApplication::clipboard()->setText(QStringLiteral("4D 5A 90 00"));
       builder->ShowByte(0x11);
       QTest::keyClick(builder->byteGrid, Qt::Key_V, Qt::ControlModifier);
       return nullptr;
     }},
    {"fill", [](TWorkbench& bench, QString&) -> QLineEdit* {
       TfmSecBuilder* builder = Builder(bench, 0);
       builder->fillWholeCheck->click();
       Click(builder->fillButton);
       return nullptr;
     }},
    {"copy", [](TWorkbench& bench, QString&) -> QLineEdit* {
       TfmSecBuilder* builder = Builder(bench, 1);
       Type(builder->targetOffsetEdit, QStringLiteral("2"));
       Click(builder->copyButton);
       return nullptr;
     }},
    {"import descriptor", [](TWorkbench& bench, QString&) -> QLineEdit* {
       TfmSecBuilder* builder = Builder(bench, 1);
       Type(builder->descriptorNameEdit, QStringLiteral("ABCDEF01"));
       Click(builder->insertDescriptorButton);
       return nullptr;
     }},
    {"DWORD", [](TWorkbench& bench, QString&) -> QLineEdit* {
       TfmSecBuilder* builder = Builder(bench, 0);
       Type(builder->dwordEdit, QStringLiteral("DEADBEEF"));
       Click(builder->insertDwordButton);
       return nullptr;
     }},
    {"ASCIIZ", [](TWorkbench& bench, QString&) -> QLineEdit* {
       TfmSecBuilder* builder = Builder(bench, 0);
       builder->stringEdit->setText(QStringLiteral("Привет"));
       Click(builder->insertStringButton);
       return nullptr;
     }},
};

}  // namespace

class EditHistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void everyChangeUndoesToTheSavedProjectAndRedoes();
  void typingRunsEndAtAPauseOrAMove();
  void stepCaptionsNameTheirStep();
  void bigFillIsOneStepWhateverTheTemporaryFolder();
  void failedUndoLeavesTheHistoryWhereTheImageIs();
  void bigFillAndCopyEqualPlainOnes();
};

void EditHistoryTest::everyChangeUndoesToTheSavedProjectAndRedoes() {
  for (const TChange& change : kChanges) {
    TWorkbench bench;
    std::vector<std::uint8_t> saved;
    if (!OpenExample(bench, saved)) return;
    QVERIFY2(ProjectBytes(bench) == saved, change.name);
    QString shown;
    QLineEdit* field = change.make(bench, shown);
    const QString applied = field ? field->text() : QString();
    const std::vector<std::uint8_t> changed = ProjectBytes(bench);
    QVERIFY2(changed != saved, change.name);
    QVERIFY2(bench.workspace().Modified() && bench.main().isWindowModified(), change.name);

    bench.Trigger(bench.main().undoAction);
    QVERIFY2(ProjectBytes(bench) == saved, change.name);
    QVERIFY2(!bench.workspace().Modified() && !bench.main().isWindowModified(), change.name);
    // The editor, still open, shows the value as it was saved.
    if (field) QCOMPARE(field->text(), shown);
    bench.Trigger(bench.main().redoAction);
    QVERIFY2(ProjectBytes(bench) == changed, change.name);
    QVERIFY2(bench.workspace().Modified() && bench.main().isWindowModified(), change.name);
    if (field) QCOMPARE(field->text(), applied);
  }
}

// Two bytes typed one after the other at 10h and 11h, with something done
// between them: one step while the typing goes on, two when a pause or a
// move other than typing's own ended it (three with a step between).
// Undo of them all gives the saved bytes back.
void EditHistoryTest::typingRunsEndAtAPauseOrAMove() {
  struct Case {
    const char* name;
    std::function<void(TWorkbench&, TfmSecBuilder*, std::int64_t& now)> between;
    int steps;
  };
  const Case cases[] = {
      {"typing on", [](TWorkbench&, TfmSecBuilder*, std::int64_t& now) { now += 999; }, 1},
      {"a pause", [](TWorkbench&, TfmSecBuilder*, std::int64_t& now) { now += 1000; }, 2},
      {"a click on the next byte", [](TWorkbench&, TfmSecBuilder* builder, std::int64_t&) {
         QTest::mouseClick(builder->byteGrid->viewport(), Qt::LeftButton, {}, builder->byteGrid->CellRect(2, 1).center());
       }, 2},
      {"Left and Right", [](TWorkbench&, TfmSecBuilder* builder, std::int64_t&) {
         QTest::keyClick(builder->byteGrid, Qt::Key_Left);
         QTest::keyClick(builder->byteGrid, Qt::Key_Right);
       }, 2},
      {"go to", [](TWorkbench&, TfmSecBuilder* builder, std::int64_t&) { builder->ShowByte(0x11); }, 2},
      {"a fill", [](TWorkbench&, TfmSecBuilder* builder, std::int64_t&) {
         Type(builder->fillOffsetEdit, QStringLiteral("40"));
         Type(builder->fillCountEdit, QStringLiteral("4"));
         Click(builder->fillButton);
       }, 3},
      // A step made while the grid keeps the focus, as by a menu's shortcut, then undone:
      // the typing's step is the last one again.
      {"another step, undone", [](TWorkbench& bench, TfmSecBuilder*, std::int64_t&) {
         Document(bench).Fill(0, 0x40, 4, 0xAB);
         Document(bench).History()->undo();
       }, 2},
  };
  for (const Case& c : cases) {
    TWorkbench bench;
    std::vector<std::uint8_t> saved;
    if (!OpenExample(bench, saved)) return;
    std::int64_t now = 0;
    Document(bench).SetClock([&now] { return now; });
    QUndoStack& history = *Document(bench).History();
    TfmSecBuilder* builder = Builder(bench, 0);
    builder->ShowByte(0x10);
    QTest::keyClicks(builder->byteGrid, QStringLiteral("90"));
    c.between(bench, builder, now);
    QVERIFY2(builder->byteGrid->CurrentOffset() == 0x11u, c.name);
    QTest::keyClicks(builder->byteGrid, QStringLiteral("91"));
    QVERIFY2(history.count() == c.steps, c.name);
    QVERIFY2(Document(bench).Image().SectionBytes(0).Copy(0x10, 2) == (std::vector<std::uint8_t>{0x90, 0x91}), c.name);
    while (history.canUndo()) bench.Trigger(bench.main().undoAction);
    QVERIFY2(ProjectBytes(bench) == saved, c.name);
    QVERIFY2(builder->model->data(builder->model->index(1, 1)).toString() ==
                 QString::asprintf("%02X", bench.workspace().PEImage()->SectionBytes(0).At(0x10)),
             c.name);
  }
}

void EditHistoryTest::stepCaptionsNameTheirStep() {
  TWorkbench bench;
  std::vector<std::uint8_t> saved;
  if (!OpenExample(bench, saved)) return;
  bench.Idle();
  QVERIFY(!bench.main().undoAction->isEnabled() && !bench.main().redoAction->isEnabled());
  TfmSecBuilder* builder = Builder(bench, 0);
  builder->fillWholeCheck->click();
  Click(builder->fillButton);
  bench.Idle();
  QCOMPARE(bench.main().undoAction->text(), QStringLiteral("&Отменить заполнение секции «.text»"));
  QVERIFY(bench.main().undoAction->isEnabled() && !bench.main().redoAction->isEnabled());
  bench.Trigger(bench.main().undoAction);
  QCOMPARE(bench.main().redoAction->text(), QStringLiteral("&Повторить заполнение секции «.text»"));
  QCOMPARE(bench.main().undoAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  QCOMPARE(bench.main().redoAction->shortcuts(),
           (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
}

// A step that cannot be taken back: its undo runs out of memory.
class TFailingStep : public TEditStep {
 public:
  explicit TFailingStep(TProjectDocument& document) : TEditStep(document, QStringLiteral("сбой")) {}
  void Perform() override {}

 private:
  void Revert() override { throw std::bad_alloc(); }
  void Reapply() override {}
  void Announce() override {}
};

// A section of random bytes filled over 100 MiB from offset 11, as a user
// did with the temporary folder full: nothing is asked, the fill is one
// step, and undo and redo give the bytes back exactly. The history keeps
// pieces, so the temporary folder plays no part.
void EditHistoryTest::bigFillIsOneStepWhateverTheTemporaryFolder() {
  constexpr std::uint32_t kSize = 8 << 20;
  TWorkbench bench;
  const std::string object = bench.folder() / "random.obj";
  IMAGE_SECTION_HEADER data{};
  StrToSectionName(".data", data.Name);
  data.PointerToRawData = 0x200;
  data.SizeOfRawData = kSize;
  const bool made = Prepared([&] {
    test::WriteObject(object, {data}, 0x200 + kSize, 0);
    auto bytes = test::ReadAll(object);
    for (std::uint32_t i = 0; i < kSize; ++i) bytes[0x200 + i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    test::WriteAll(object, bytes);
  });
  if (!made || !NewProject(bench, Q(object))) return;
  const test::ScratchFolderAt scratch(bench.folder() / "gone");  // no such folder: nothing can be written there
  TProjectDocument& document = Document(bench);
  document.ApplyHeaders(QStringLiteral("Файловый заголовок"), [](TFixedHeaders&) {}, std::uint16_t{1});
  document.ApplySectionHeader(0, document.Image().GetSectionHeader(0), kSize, 0, QStringLiteral(".data"));
  document.Copy(0, 0, 0, 0, kSize);
  const std::vector<std::uint8_t> before = ProjectBytes(bench);

  TfmSecBuilder* builder = Builder(bench, 0);
  QVERIFY(builder);
  builder->operationPages->setCurrentIndex(1);
  Type(builder->fillOffsetEdit, QStringLiteral("11"));
  Type(builder->fillCountEdit, QStringLiteral("06400000"));
  Type(builder->fillPatternEdit, QStringLiteral("AB"));
  const int steps = document.History()->count();
  Click(builder->fillButton);
  QVERIFY2(bench.dialogs().shown.isEmpty(), qPrintable(bench.dialogs().shown.value(0).text));
  QCOMPARE(document.History()->count(), steps + 1);
  const auto bytes = document.Image().SectionBytes(0).Copy(0, kSize);
  QVERIFY(std::all_of(bytes.begin() + 0x11, bytes.end(), [](std::uint8_t b) { return b == 0xAB; }));
  QCOMPARE(bytes[0x10], before[before.size() - kSize + 0x10]);
  const std::vector<std::uint8_t> filled = ProjectBytes(bench);

  bench.Trigger(bench.main().undoAction);
  QVERIFY(ProjectBytes(bench) == before);
  bench.Trigger(bench.main().redoAction);
  QVERIFY(ProjectBytes(bench) == filled);
}

// An undo that fails in the middle of a jump through the history (a click
// on an early step of the history view) stops there: the steps after it
// stay undone, the failing one and those before it stay done, the history
// shows just that, and the user is told why.
void EditHistoryTest::failedUndoLeavesTheHistoryWhereTheImageIs() {
  TWorkbench bench;
  std::vector<std::uint8_t> saved;
  if (!OpenExample(bench, saved)) return;
  TProjectDocument& document = Document(bench);
  document.Fill(0, 0, 4, 0x11);
  const std::vector<std::uint8_t> first = ProjectBytes(bench);
  document.History()->push(new TFailingStep(document));
  document.Fill(0, 8, 4, 0x22);

  document.History()->setIndex(0);
  QCOMPARE(document.History()->index(), 2);  // the first fill and the failing step
  QVERIFY(ProjectBytes(bench) == first);
  QCOMPARE(bench.dialogs().shown.size(), 1);
  QCOMPARE(bench.dialogs().shown[0].text, QString::fromUtf8(kOutOfMemory) + '.');

  document.History()->setIndex(3);
  QCOMPARE(document.History()->index(), 3);
  QCOMPARE(document.Image().SectionBytes(0).At(8), 0x22);
}

// A fill and a copy of a big section: the bytes are those a plain fill
// and a plain copy give, and undo gives the section back as it was.
void EditHistoryTest::bigFillAndCopyEqualPlainOnes() {
  constexpr std::uint32_t kBig = (16 << 20) + 0x1235, kData = 0x200;
  TWorkbench bench;
  bench.main().show();
  const std::string object = bench.folder() / "big.obj";
  IMAGE_SECTION_HEADER text{};
  StrToSectionName(".text", text.Name);
  text.PointerToRawData = kData;
  text.SizeOfRawData = kBig;
  const bool made = Prepared([&] {
    test::WriteObject(object, {text}, kData + kBig, 0);
    auto bytes = test::ReadAll(object);
    // No period of a piece's length: a piece copied from the wrong place shows.
    for (std::uint32_t i = 0; i < kBig; ++i) bytes[kData + i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    test::WriteAll(object, bytes);
  });
  if (!made || !NewProject(bench, Q(object))) return;
  TProjectDocument& document = Document(bench);
  document.ApplyHeaders(QStringLiteral("Файловый заголовок"), [](TFixedHeaders&) {}, std::uint16_t{1});
  document.ApplySectionHeader(0, document.Image().GetSectionHeader(0), kBig, 0, QStringLiteral(".text"));
  const auto section = [&document] { return document.Image().SectionBytes(0).Copy(0, kBig); };
  const std::vector<std::uint8_t> before = section();

  QCOMPARE(document.Fill(0, 3, 0x7FFFFFFF, 0x5A), std::int64_t{kBig - 3});
  auto filled = before;
  std::fill(filled.begin() + 3, filled.end(), 0x5A);
  QVERIFY(section() == filled);

  QCOMPARE(document.Copy(0, 1, 0, 5, 0x7FFFFFFF), std::int64_t{kBig - 5});
  const auto source = document.ObjectFile().GetSectionData(0);
  auto copied = filled;
  std::copy(source.begin() + 5, source.end(), copied.begin() + 1);
  QVERIFY(section() == copied);

  document.History()->undo();
  QVERIFY(section() == filled);
  document.History()->undo();
  QVERIFY(section() == before);
}

QTEST_MAIN(EditHistoryTest)
#include "EditHistoryTest.moc"
