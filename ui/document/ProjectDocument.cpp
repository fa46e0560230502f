/*
 * Keeps the open project's edit history and routes every change to the image through it. Each
 * public change builds an edit step, and Record performs the step once before pushing it onto the
 * QUndoStack. The push's own redo then only announces the change. The stack's clean state drives
 * the modified flag, and its index changes drive Settle, which repairs the index after a step
 * fails during undo or redo. Workspace events clear the history and are passed on as signals.
 */
#include "ProjectDocument.h"

#include <QElapsedTimer>
#include <algorithm>

#include "EditSteps.h"
#include "model/text/Cp1251.h"
#include "model/files/Error.h"
#include "model/image/SectionOps.h"

using namespace tessel;

namespace {

// The timer starts on first use, so Now returns milliseconds since then; only differences between
// readings matter, for the typing pause.
std::int64_t MonotonicMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.elapsed();
}

}  // namespace

TProjectDocument::TProjectDocument(TWorkspace& workspace, QObject* parent)
    : QObject(parent), workspace_(workspace), clock_(MonotonicMs) {
  workspace_.SetObserver(this);
  history_.setUndoLimit(kHistorySteps);
  // Moving into or out of the clean state updates the workspace's modified flag and tells the
  // windows.
  connect(&history_, &QUndoStack::cleanChanged, this, &TProjectDocument::Sync);
  // Runs after every index move, including those made by undo and redo, so that a halt raised
  // during the move is settled.
  connect(&history_, &QUndoStack::indexChanged, this, &TProjectDocument::Settle);
}

TProjectDocument::~TProjectDocument() { workspace_.SetObserver(nullptr); }

void TProjectDocument::Halt(const std::exception& failure) {
  // An allocation failure gets the program's own out-of-memory text instead of the library's
  // what().
  const bool memory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr;
  halted_ = QString::fromUtf8(memory ? kOutOfMemory : failure.what());
}

// The steps that turned before the halt are applied up to some step and
// undone after it: the history's index goes there, and every step on the
// way finds itself already turned.
void TProjectDocument::Settle() {
  // Example: undoing from index 5 to 2 undoes commands 4, 3 and 2. If command 3 throws, command 4
  // is undone, 3 stays applied, and 2 is skipped as halted. Commands 0 to 3 are then applied, so
  // applied = 4.
  if (!halted_) return;
  // The halt is cleared before setIndex, so the steps passed over (2 and 3 in the example)
  // announce themselves instead of being skipped. The indexChanged that setIndex emits then finds
  // no halt and returns at once.
  const QString message = *std::exchange(halted_, std::nullopt);
  int applied = 0;
  while (applied < history_.count() && static_cast<const TEditStep*>(history_.command(applied))->Applied()) ++applied;
  history_.setIndex(applied);
  emit StepFailed(message);
}

QString TProjectDocument::QuotedSectionName(int section) const {
  return QStringLiteral("«") + QString::fromStdString(SectionNameShown(Image().GetSectionHeader(section).Name)) +
         QStringLiteral("»");
}

void TProjectDocument::MarkSaved() { history_.setClean(); }

void TProjectDocument::Sync() {
  workspace_.SetModified(Modified());
  emit ModifiedChanged(Modified());
}

void TProjectDocument::Forget() {
  history_.clear();
  Sync();
}

void TProjectDocument::OnProjectClosing() {
  Forget();
  emit ProjectClosing();
}

void TProjectDocument::OnObjectFileOpened() { emit ObjectFileOpened(); }

// A new project was never saved: no state of its history is the saved one.
void TProjectDocument::OnProjectOpened() {
  history_.clear();
  // resetClean leaves no index clean, so an untitled project counts as modified, even after an
  // undo, until MarkSaved.
  if (workspace_.Untitled()) history_.resetClean();
  Sync();
  emit ProjectOpened();
}

void TProjectDocument::OnProjectLost() {
  Forget();
  emit ProjectLost();
}

void TProjectDocument::Record(std::unique_ptr<TEditStep> step) {
  // Any step other than typing ends the run, so the next typed byte cannot merge across it.
  if (step->id() != TTypingStep::kId) EndTypingRun();  // typing goes on only from one typed byte to the next
  // If Perform throws, the unique_ptr frees the step and nothing is pushed or changed.
  step->Perform();
  // QUndoStack takes ownership and calls redo. Because applied_ is already true, that redo only
  // announces. A typing step may then merge into the step on top.
  history_.push(step.release());  // tells what changed
}

void TProjectDocument::ApplyHeaders(const QString& editorName, const std::function<void(TFixedHeaders&)>& store,
                                    std::optional<std::uint16_t> sectionCount) {
  // store edits a copy of the current fixed headers, so fields it does not touch keep their
  // values.
  TFixedHeaders headers = FixedHeadersOf(Image());
  store(headers);
  Record(std::make_unique<THeadersStep>(*this, QStringLiteral("применение «") + editorName + QStringLiteral("»"),
                                        headers, sectionCount));
}

void TProjectDocument::ApplySectionHeader(int section, const IMAGE_SECTION_HEADER& header, std::uint32_t rawSize,
                                          std::uint32_t tableOffset, const QString& typedName) {
  // The size is checked before the step exists, so an oversized section leaves the image and the
  // history untouched.
  if (rawSize > kMaxSectionSize) throw TesselError(kOutOfMemory);  // before anything changes
  Record(std::make_unique<TSectionHeaderStep>(*this, section, header, rawSize, tableOffset, typedName));
}

void TProjectDocument::Link(const QString& name, const std::function<void(TPE& image)>& link) {
  Record(std::make_unique<TLinkStep>(*this, name, link));
}

void TProjectDocument::TypeByte(int section, std::uint32_t offset, std::uint8_t value) {
  Record(std::make_unique<TTypingStep>(*this, section, offset, value));
}

std::int64_t TProjectDocument::WriteBytes(const QString& stepName, const std::function<TBytesSwap(TPE&)>& operation) {
  auto step = std::make_unique<TBytesStep>(*this, stepName, operation);
  // The reference stays usable after the move because the stack keeps the new step. Only the
  // oldest steps go beyond the limit, and a byte step has QUndoCommand's default id, so it never
  // merges.
  const TBytesStep& recorded = *step;
  Record(std::move(step));
  return recorded.Written();
}

std::int64_t TProjectDocument::WriteSectionBytes(int section, const QString& name,
                                                 const std::function<TBytesSwap(TPE&)>& operation) {
  return WriteBytes(name + QStringLiteral(" ") + QuotedSectionName(section), operation);
}

// Named before it is made, by the bytes that will fit, as WriteClipped counts them.
std::int64_t TProjectDocument::Paste(int section, std::uint32_t offset, std::span<const std::uint8_t> bytes) {
  // The count is clamped at 0, so an offset at or past the section's end names the step "Вставка 0
  // байт".
  const std::int64_t fitting = std::max<std::int64_t>(
      0, ClippedCount(Image().GetSectionHeader(section).SizeOfRawData, offset, static_cast<std::int64_t>(bytes.size())));
  return WriteBytes(QStringLiteral("Вставка %1 байт").arg(fitting),
                    [=](TPE& image) { return WriteClipped(image, section, offset, bytes); });
}

std::int64_t TProjectDocument::Fill(int section, std::uint32_t offset, std::int32_t count, std::uint8_t value) {
  return WriteSectionBytes(section, QStringLiteral("заполнение секции"),
                           [=](TPE& image) { return FillBytes(image, section, offset, count, value); });
}

std::int64_t TProjectDocument::Copy(int section, std::uint32_t destination, int objectSection,
                                    std::uint32_t sourceOffset, std::int32_t count) {
  // No section picked copies nothing, as a section without bytes does.
  const auto header = ObjectFile().GetSectionHeader(objectSection);
  // With no header for objectSection, the source is empty and its declared size 0, so nothing is
  // copied.
  const TSectionBytes source = header ? ObjectFile().SectionPieces(objectSection) : TSectionBytes();
  const std::uint32_t declared = header ? std::uint32_t{header->SizeOfRawData} : 0u;
  // The capture by reference is used only within Record's call to Perform, before this function
  // returns.
  return WriteSectionBytes(section, QStringLiteral("копирование в секцию"), [&](TPE& image) {
    return CopyBytes(image, section, destination, source, declared, sourceOffset, count);
  });
}

std::int64_t TProjectDocument::InsertDescriptor(int section, std::uint32_t offset,
                                                const IMAGE_IMPORT_DESCRIPTOR& descriptor) {
  return WriteSectionBytes(section, QStringLiteral("вставку ImageImportDescriptor в секцию"),
                           [&](TPE& image) { return InsertImportDescriptor(image, section, offset, descriptor); });
}

std::int64_t TProjectDocument::InsertWord(int section, std::uint32_t offset, std::uint32_t value) {
  return WriteSectionBytes(section, QStringLiteral("вставку DWORD в секцию"),
                           [=](TPE& image) { return tessel::InsertWord(image, section, offset, value); });
}

std::int64_t TProjectDocument::InsertString(int section, std::uint32_t offset, const QString& text) {
  // The text is converted to CP1251 before the step is built, so the operation writes single-byte
  // characters.
  const std::string bytes = Utf8ToCp1251(text.toStdString());
  return WriteSectionBytes(section, QStringLiteral("вставку ASCIIZ-строки в секцию"),
                           [&](TPE& image) { return tessel::InsertString(image, section, offset, bytes); });
}
