// The edit history: every kind of change, driven in its window as the user
// does, is undone to the saved project byte for byte and redone to the
// change; the modified mark follows the saved state; an open editor shows
// what undo restored; typing merges into one step.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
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
       TfmSecBuilder* builder = Builder(bench, 0);
       QTest::keyClicks(builder->byteGrid, QStringLiteral("ab"));
       QTest::keyClick(builder->byteGrid, Qt::Key_Right);
       QTest::keyClicks(builder->byteGrid, QStringLiteral("cd"));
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
  void typingMergesUntilAPauseOrAJump();
  void stepCaptionsNameTheirStep();
  void historyMemoryStaysWithinItsBound();
  void bigFillAndCopyEqualPlainOnesWithSteadyProgress();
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

void EditHistoryTest::typingMergesUntilAPauseOrAJump() {
  TWorkbench bench;
  std::vector<std::uint8_t> saved;
  if (!OpenExample(bench, saved)) return;
  std::int64_t now = 0;
  Document(bench).SetClock([&now] { return now; });
  QUndoStack& history = *Document(bench).History();
  TfmSecBuilder* builder = Builder(bench, 0);
  for (int i = 0; i < 4; ++i) {  // four bytes, one after another
    QTest::keyClicks(builder->byteGrid, QStringLiteral("9"));
    now += 400;
    QTest::keyClicks(builder->byteGrid, QStringLiteral("0"));
    QTest::keyClick(builder->byteGrid, Qt::Key_Right);
  }
  QCOMPARE(history.count(), 1);
  now += 1000;  // a pause
  QTest::keyClicks(builder->byteGrid, QStringLiteral("90"));
  QCOMPARE(history.count(), 2);
  QTest::keyClick(builder->byteGrid, Qt::Key_Down);  // a jump
  QTest::keyClicks(builder->byteGrid, QStringLiteral("90"));
  QCOMPARE(history.count(), 3);
  const auto bytes = bench.workspace().PEImage()->GetSectionData(0);
  QCOMPARE(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 5), std::vector<std::uint8_t>(5, 0x90));
  for (int i = 0; i < 3; ++i) bench.Trigger(bench.main().undoAction);
  QVERIFY(ProjectBytes(bench) == saved);
  QCOMPARE(builder->model->data(builder->model->index(0, 1)).toString(), QString::asprintf("%02X", bytes[0]));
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

// Many small steps of every kind, each keeping its bytes in memory, add up
// to far more than the bound; the history stays within it by moving the
// oldest steps' bytes to disk, or, with no room there, keeps them in memory.
// Either way undoing every step gives back the saved project exactly.
void EditHistoryTest::historyMemoryStaysWithinItsBound() {
  constexpr std::uint64_t kBound = 128 << 10;
  constexpr std::uint32_t kSection = 64 << 10, kPiece = 8000;
  for (const bool roomOnDisk : {true, false}) {
    TWorkbench bench;
    std::vector<std::uint8_t> saved;
    if (!OpenExample(bench, saved)) return;
    const test::ScratchFolderAt scratch(roomOnDisk ? bench.folder().path().string() : bench.folder() / "gone");
    TProjectDocument& document = Document(bench);
    document.SetMemoryBound(kBound);
    std::int64_t now = 0;
    document.SetClock([&now] { return now; });
    const TPE& image = document.Image();
    const auto at = [](int i, std::uint32_t stride) { return static_cast<std::uint32_t>(i) * stride; };
    const std::vector<std::function<void(int)>> steps = {
        [&](int i) { document.Fill(0, at(i, 997) % (kSection - kPiece), kPiece, static_cast<std::uint8_t>(i)); },
        [&](int i) {  // a hundred bytes typed in one go
          for (std::uint32_t k = 0; k < 100; ++k) document.TypeByte(0, at(i, 211) + k, static_cast<std::uint8_t>(k));
          now += TTypingStep::kPauseMs;
        },
        [&](int i) { document.InsertWord(0, at(i, 331), 0xDEADBEEF - at(i, 1)); },
    };
    document.ApplySectionHeader(0, image.GetSectionHeader(0), kSection, image.GetPartOffset(ppSectionTable),
                                QStringLiteral(".text"));
    for (int i = 0; i < 60; ++i) {
      steps[static_cast<std::size_t>(i) % steps.size()](i);
      if (roomOnDisk) QVERIFY2(document.HistoryMemory() <= kBound, qPrintable(QString::number(i)));
    }
    // One section left: the others' headers and bytes are kept too.
    document.ApplyHeaders(QStringLiteral("Файловый заголовок"), [](TFixedHeaders&) {}, std::uint16_t{1});
    QCOMPARE(document.HistoryMemory() <= kBound, roomOnDisk);
    const std::vector<std::uint8_t> changed = ProjectBytes(bench);

    QUndoStack& history = *document.History();
    QVERIFY(history.count() > 60);
    history.setIndex(0);
    QVERIFY(ProjectBytes(bench) == saved);
    history.setIndex(history.count());
    QVERIFY(ProjectBytes(bench) == changed);
  }
}

// A fill and a copy over two progress chunks (the second short), made
// through the history a piece at a time: the bytes are those one plain
// fill and one plain copy give, the progress goes steadily to the end, and
// undo gives the section back as it was.
void EditHistoryTest::bigFillAndCopyEqualPlainOnesWithSteadyProgress() {
  constexpr std::uint32_t kBig = kProgressChunk + 0x1235, kData = 0x200;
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
  test::ProgressReports reports;
  document.SetLongWork([&reports](const QString&, const std::function<void(const TProgress&)>& work) {
    work(reports.Recorder());
  });
  const auto section = [&document] {
    const auto bytes = document.Image().GetSectionData(0);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  };
  const std::vector<std::uint8_t> before = section();

  QCOMPARE(document.Fill(0, 3, 0x7FFFFFFF, 0x5A), std::optional<std::int64_t>(kBig - 3));
  auto filled = before;
  std::fill(filled.begin() + 3, filled.end(), 0x5A);
  QVERIFY(section() == filled);
  QCOMPARE(reports.SteadyTo(kBig - 3), std::string());

  QCOMPARE(document.Copy(0, 1, 0, 5, 0x7FFFFFFF), std::optional<std::int64_t>(kBig - 5));
  const auto source = document.ObjectFile().GetSectionData(0);
  auto copied = filled;
  std::copy(source.begin() + 5, source.end(), copied.begin() + 1);
  QVERIFY(section() == copied);
  QCOMPARE(reports.SteadyTo(kBig - 5), std::string());

  document.History()->undo();
  QVERIFY(section() == filled);
  document.History()->undo();
  QVERIFY(section() == before);
}

QTEST_MAIN(EditHistoryTest)
#include "EditHistoryTest.moc"
