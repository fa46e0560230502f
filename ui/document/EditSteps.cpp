#include "EditSteps.h"

#include "ProjectDocument.h"

using namespace tessel;

namespace {

const QString kResizing = QStringLiteral("Изменение размера секции");
const QString kCounting = QStringLiteral("Изменение числа секций");

}  // namespace

void TEditStep::redo() {
  if (performed_) Repeat();
  performed_ = true;
  Announce();
}

TPE& TEditStep::Image() { return document_.EditedImage(); }

// Headers.

THeadersStep::THeadersStep(TProjectDocument& document, const QString& name, const TFixedHeaders& after,
                           std::optional<std::uint16_t> sectionCount)
    : TEditStep(document, name),
      before_(FixedHeadersOf(document.Image())),
      after_(after),
      sectionCount_(sectionCount) {}

std::uint64_t THeadersStep::BytesToKeep() const {
  std::uint64_t total = 0;
  const TPE& image = document_.Image();
  for (int i = sectionCount_.value_or(image.SectionCount()); i < image.SectionCount(); ++i)
    total += image.GetSectionData(i).size();
  return total;
}

void THeadersStep::Perform() {
  if (sectionCount_)
    document_.RunLong(kCounting, [this](const TProgress& progress) {
      dropped_ = TDroppedSections::SetCount(Image(), *sectionCount_, progress);
    });
  StoreFixedHeaders(Image(), after_);
}

void THeadersStep::undo() {
  StoreFixedHeaders(Image(), before_);
  if (sectionCount_)
    document_.RunLong(kCounting, [this](const TProgress& progress) { dropped_.PutBack(Image(), progress); });
  Announce();
}

std::uint64_t THeadersStep::OwnMemory() const { return sizeof(*this) + dropped_.MemoryUsed(); }

void THeadersStep::Announce() {
  if (sectionCount_) emit document_.SectionsChanged(document_.Image().SectionCount());
  emit document_.HeadersChanged();
}

// One section header.

TSectionHeaderStep::TSectionHeaderStep(TProjectDocument& document, int section, const IMAGE_SECTION_HEADER& header,
                                       std::uint32_t rawSize, std::uint32_t tableOffset, const QString& typedName)
    : TEditStep(document, QStringLiteral("изменение заголовка секции ") + document.QuotedSectionName(section)),
      section_(section),
      before_(document.Image().GetSectionHeader(section)),
      after_(header),
      tableOffsetBefore_(document.Image().GetPartOffset(ppSectionTable)),
      tableOffsetAfter_(tableOffset),
      // The field shows the name with the blanks that pad it; titles do not.
      typedName_(QString::fromStdString(TrimmedRight(typedName.toStdString()))) {
  after_.SizeOfRawData = rawSize;
}

std::uint64_t TSectionHeaderStep::BytesToKeep() const {
  const std::uint64_t size = before_.SizeOfRawData;
  return after_.SizeOfRawData < size ? size - after_.SizeOfRawData : 0;
}

void TSectionHeaderStep::Store(const IMAGE_SECTION_HEADER& header, std::uint32_t tableOffset) {
  Image().SetSectionHeader(section_, header);
  Image().SetPartOffset(ppSectionTable, tableOffset);
}

void TSectionHeaderStep::Perform() {
  undone_ = false;
  document_.RunLong(kResizing, [this](const TProgress& progress) {
    cut_ = TCutBytes::Resize(Image(), section_, after_.SizeOfRawData, progress);
  });
  Store(after_, tableOffsetAfter_);
}

void TSectionHeaderStep::undo() {
  undone_ = true;
  document_.RunLong(kResizing, [this](const TProgress& progress) {
    cut_.PutBack(Image(), section_, before_.SizeOfRawData, progress);
  });
  Store(before_, tableOffsetBefore_);
  Announce();
}

void TSectionHeaderStep::Announce() {
  emit document_.SectionResized(section_);
  const QString name = undone_ ? QString::fromStdString(SectionNameShown(before_.Name)) : typedName_;
  emit document_.SectionRenamed(section_, name);
  emit document_.HeadersChanged();
}

// Section operations.

TBytesStep::TBytesStep(TProjectDocument& document, const QString& name, const QString& label, int section,
                       std::uint32_t offset, std::int64_t count, TWrite write)
    : TEditStep(document, name), label_(label), section_(section), offset_(offset), count_(count), write_(std::move(write)) {}

std::span<std::uint8_t> TBytesStep::Range() {
  return SectionRange(Image().GetSectionData(section_), offset_, count_);
}

// The old bytes are kept a piece at a time, and each piece is overwritten
// right after, while it is still in the cache: a third less time than
// keeping them all and then writing all.
static constexpr std::uint64_t kCachedPiece = std::uint64_t{1} << 20;

void TBytesStep::Perform() {
  document_.RunLong(label_, [this](const TProgress& progress) {
    const std::span<const std::uint8_t> range = Range();
    TSavedBytes::TKeeper keeper(range.size());
    written_ = 0;
    InChunks(range.size(), progress, [&](std::uint64_t chunk, std::uint64_t chunkLength) {
      for (std::uint64_t from = chunk; from < chunk + chunkLength; from += kCachedPiece) {
        const std::uint64_t length = std::min(kCachedPiece, chunk + chunkLength - from);
        keeper.Add(range.subspan(from, length));
        written_ += write_(Image().GetSectionData(section_), from, length);
      }
    });
    old_ = keeper.Done();
  });
}

void TBytesStep::Repeat() {
  document_.RunLong(label_, [this](const TProgress& progress) {
    written_ = 0;
    InChunks(Range().size(), progress, [this](std::uint64_t from, std::uint64_t length) {
      written_ += write_(Image().GetSectionData(section_), from, length);
    });
  });
}

void TBytesStep::undo() {
  document_.RunLong(label_, [this](const TProgress& progress) { old_.CopyTo(Range(), progress); });
  Announce();
}

void TBytesStep::Announce() { emit document_.SectionBytesChanged(section_, offset_, written_); }

// Typing.

TTypingStep::TTypingStep(TProjectDocument& document, int section, std::uint32_t offset, std::uint8_t value)
    : TEditStep(document, QStringLiteral("ввод в секцию ") + document.QuotedSectionName(section)),
      section_(section),
      start_(offset),
      after_{value},
      lastTyped_(document.Now()) {}

std::uint32_t TTypingStep::Length() const {
  return static_cast<std::uint32_t>(after_.empty() ? spilledAfter_.Size() : after_.size());
}

void TTypingStep::Write(const std::vector<std::uint8_t>& bytes, const TSavedBytes& spilled) {
  const auto section = Image().GetSectionData(section_).subspan(start_, Length());
  if (bytes.empty()) {
    spilled.CopyTo(section);
  } else {
    std::copy(bytes.begin(), bytes.end(), section.begin());
  }
}

void TTypingStep::Perform() {
  before_ = {document_.Image().GetSectionData(section_)[start_]};
  Write(after_, spilledAfter_);
}

void TTypingStep::Repeat() { Write(after_, spilledAfter_); }

void TTypingStep::undo() {
  sealed_ = true;
  Write(before_, spilledBefore_);
  Announce();
}

// Both runs are kept on disk before either leaves memory.
void TTypingStep::Spill() {
  if (after_.empty()) return;
  TSavedBytes before = TSavedBytes::Keep(before_), after = TSavedBytes::Keep(after_);
  before.Spill();
  after.Spill();
  spilledBefore_ = std::move(before);
  spilledAfter_ = std::move(after);
  before_ = std::vector<std::uint8_t>();  // frees, as "= {}" would not
  after_ = std::vector<std::uint8_t>();
  sealed_ = true;
}

bool TTypingStep::mergeWith(const QUndoCommand* other) {
  const auto* typed = static_cast<const TTypingStep*>(other);
  if (sealed_ || typed->section_ != section_ || typed->lastTyped_ - lastTyped_ >= kPauseMs) return false;
  const std::uint32_t last = start_ + Length() - 1;
  if (typed->start_ == last) {
    after_.back() = typed->after_.front();
  } else if (typed->start_ == last + 1) {
    before_.push_back(typed->before_.front());
    after_.push_back(typed->after_.front());
  } else {
    return false;
  }
  lastTyped_ = typed->lastTyped_;
  return true;
}

void TTypingStep::Announce() {
  emit document_.SectionBytesChanged(section_, start_, Length());
}
