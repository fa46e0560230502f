#include "ProjectDocument.h"

#include <QElapsedTimer>
#include <algorithm>

#include "EditSteps.h"
#include "model/text/Cp1251.h"
#include "model/files/Error.h"
#include "model/image/SectionOps.h"

using namespace tessel;

namespace {

// A step whose old bytes may not fit in memory asks first from this size on;
// smaller ones always fit.
constexpr std::uint64_t kAskFrom = std::uint64_t{1} << 20;

// The most steps the history holds; the oldest go beyond. Steps whose bytes
// were moved out keep only their records: this many of the largest stay
// within the memory bound.
constexpr int kHistorySteps = static_cast<int>(
    TProjectDocument::kHistoryMemory /
    (std::max({sizeof(THeadersStep), sizeof(TSectionHeaderStep), sizeof(TBytesStep), sizeof(TTypingStep)}) +
     TEditStep::kFrameworkPart));

std::int64_t MonotonicMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.elapsed();
}

// Of count bytes from a range's start, those that fall from `from` to
// from + length.
std::int32_t CountInPiece(std::int64_t count, std::uint64_t from, std::uint64_t length) {
  const std::int64_t left = count - static_cast<std::int64_t>(from);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(length)));
}

// Writes fixed bytes at offset, as many as the section holds.
TBytesStep::TWrite Placing(std::uint32_t offset, std::span<const std::uint8_t> fixed) {
  return [offset, bytes = std::vector<std::uint8_t>(fixed.begin(), fixed.end())](
             std::span<std::uint8_t> section, std::uint64_t from, std::uint64_t length) -> std::int64_t {
    if (from >= bytes.size()) return 0;
    const auto piece = std::span<const std::uint8_t>(bytes).subspan(from, std::min(length, bytes.size() - from));
    return WriteClipped(section, static_cast<std::uint32_t>(offset + from), piece);
  };
}

}  // namespace

TProjectDocument::TProjectDocument(TWorkspace& workspace, QObject* parent)
    : QObject(parent), workspace_(workspace), clock_(MonotonicMs) {
  workspace_.SetObserver(this);
  history_.setUndoLimit(kHistorySteps);
  connect(&history_, &QUndoStack::cleanChanged, this, &TProjectDocument::Sync);
  // A step, and a redo that performs a step again, may keep new bytes.
  connect(&history_, &QUndoStack::indexChanged, this, &TProjectDocument::KeepWithinBound);
}

TProjectDocument::~TProjectDocument() { workspace_.SetObserver(nullptr); }

std::uint64_t TProjectDocument::HistoryMemory() const {
  std::uint64_t total = 0;
  for (int i = 0; i < history_.count(); ++i) total += static_cast<const TEditStep*>(history_.command(i))->MemoryUsed();
  return total;
}

// Oldest first: the steps least likely to be undone give up their memory.
// When the scratch file takes no more (no room on disk), the bytes stay in
// memory: over the bound, the history still gives back every byte, and the
// next step tries again.
void TProjectDocument::KeepWithinBound() {
  std::uint64_t used = HistoryMemory();
  for (int i = 0; i < history_.count() && used > memoryBound_; ++i) {
    // The stack owns its steps and hands them out read-only.
    auto* step = const_cast<TEditStep*>(static_cast<const TEditStep*>(history_.command(i)));
    const std::uint64_t before = step->MemoryUsed();
    try {
      step->Spill();
    } catch (const std::exception&) {
      return;
    }
    used = used - before + step->MemoryUsed();
  }
}

void TProjectDocument::RunLong(const QString& label, const std::function<void(const TProgress&)>& work) const {
  if (longWork_) {
    longWork_(label, work);
  } else {
    work({});
  }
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
  if (workspace_.Untitled()) history_.resetClean();
  Sync();
  emit ProjectOpened();
}

void TProjectDocument::OnProjectLost() {
  Forget();
  emit ProjectLost();
}

bool TProjectDocument::MayPerform(std::uint64_t keptBytes, bool& recordable) const {
  recordable = keptBytes < kAskFrom || TSavedBytes::CanKeep(keptBytes);
  return recordable || (confirm_ && confirm_());
}

void TProjectDocument::Commit(std::unique_ptr<TEditStep> step, bool recordable) {
  if (recordable) {
    history_.push(step.release());
    return;
  }
  // The history before this step no longer leads to the image: it goes,
  // and no state of it is the saved one.
  history_.clear();
  history_.resetClean();
  Sync();
  step->redo();  // tells what changed
}

template <class Step>
bool TProjectDocument::Record(std::unique_ptr<Step> step, std::uint64_t keptBytes) {
  bool recordable = true;
  if (!MayPerform(keptBytes, recordable)) return false;
  step->Perform();
  Commit(std::move(step), recordable);
  return true;
}

void TProjectDocument::ApplyHeaders(const QString& editorName, const std::function<void(TFixedHeaders&)>& store,
                                    std::optional<std::uint16_t> sectionCount) {
  TFixedHeaders headers = FixedHeadersOf(Image());
  store(headers);
  auto step = std::make_unique<THeadersStep>(
      *this, QStringLiteral("применение «") + editorName + QStringLiteral("»"), headers, sectionCount);
  const std::uint64_t kept = step->BytesToKeep();
  Record(std::move(step), kept);
}

void TProjectDocument::ApplySectionHeader(int section, const IMAGE_SECTION_HEADER& header, std::uint32_t rawSize,
                                          std::uint32_t tableOffset, const QString& typedName) {
  if (rawSize > kMaxSectionSize) throw TesselError(kOutOfMemory);  // before anything changes
  auto step = std::make_unique<TSectionHeaderStep>(*this, section, header, rawSize, tableOffset, typedName);
  const std::uint64_t kept = step->BytesToKeep();
  Record(std::move(step), kept);
}

void TProjectDocument::TypeByte(int section, std::uint32_t offset, std::uint8_t value) {
  Record(std::make_unique<TTypingStep>(*this, section, offset, value), 1);
}

std::optional<std::int64_t> TProjectDocument::WriteBytes(int section, std::uint32_t offset, std::int64_t count,
                                                         const QString& name, const QString& label,
                                                         TBytesStep::TWrite write) {
  auto step = std::make_unique<TBytesStep>(*this, name + QStringLiteral(" ") + QuotedSectionName(section), label,
                                           section, offset, count, std::move(write));
  bool recordable = true;
  if (!MayPerform(SectionRange(EditedImage().GetSectionData(section), offset, count).size(), recordable))
    return std::nullopt;
  step->Perform();
  const std::int64_t written = step->Written();
  Commit(std::move(step), recordable);
  return written;
}

std::optional<std::int64_t> TProjectDocument::Fill(int section, std::uint32_t offset, std::int32_t count,
                                                   std::uint8_t value) {
  return WriteBytes(section, offset, count, QStringLiteral("заполнение секции"), QStringLiteral("Заполнение секции"),
                    [offset, count, value](std::span<std::uint8_t> bytes, std::uint64_t from, std::uint64_t length) {
                      return FillBytes(bytes, static_cast<std::uint32_t>(offset + from),
                                       CountInPiece(count, from, length), value);
                    });
}

std::optional<std::int64_t> TProjectDocument::Copy(int section, std::uint32_t destination, int objectSection,
                                                   std::uint32_t sourceOffset, std::int32_t count) {
  // No section picked copies nothing, as a section without bytes does.
  const auto header = ObjectFile().GetSectionHeader(objectSection);
  const auto source = header ? ObjectFile().GetSectionData(objectSection) : std::span<const std::uint8_t>();
  const std::uint32_t declared = header ? std::uint32_t{header->SizeOfRawData} : 0u;
  return WriteBytes(section, destination, ClippedCount(declared, sourceOffset, count),
                    QStringLiteral("копирование в секцию"), QStringLiteral("Копирование в секцию"),
                    [=](std::span<std::uint8_t> bytes, std::uint64_t from, std::uint64_t length) {
                      const auto skipped = static_cast<std::uint32_t>(from);
                      return CopyBytes(bytes, destination + skipped, source, declared, sourceOffset + skipped,
                                       CountInPiece(count, from, length));
                    });
}

std::int64_t TProjectDocument::InsertDescriptor(int section, std::uint32_t offset,
                                                const IMAGE_IMPORT_DESCRIPTOR& descriptor) {
  return *WriteBytes(section, offset, sizeof(descriptor), QStringLiteral("вставку ImageImportDescriptor в секцию"), {},
                    Placing(offset, BytesOf(descriptor)));
}

std::int64_t TProjectDocument::InsertWord(int section, std::uint32_t offset, std::uint32_t value) {
  const le32 word = value;
  return *WriteBytes(section, offset, sizeof(word), QStringLiteral("вставку DWORD в секцию"), {},
                    Placing(offset, BytesOf(word)));
}

std::int64_t TProjectDocument::InsertString(int section, std::uint32_t offset, const QString& text) {
  const std::vector<std::uint8_t> bytes = ZeroTerminated(Utf8ToCp1251(text.toStdString()));
  return *WriteBytes(section, offset, static_cast<std::int64_t>(bytes.size()),
                    QStringLiteral("вставку ASCIIZ-строки в секцию"), {}, Placing(offset, bytes));
}
