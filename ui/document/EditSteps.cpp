/*
 * Implements the steps of the edit history. The document calls Perform once on each step before
 * pushing it; after that, every undo and redo goes through Turn, which calls Revert or Reapply and
 * then Announce. Header and section header steps keep copies of the headers before and after,
 * along with the swapped pieces of any resize or dropped sections. Byte and typing steps keep one
 * swap object that moves the replaced pieces back and forth. The link step keeps the whole image
 * before and after.
 */
#include "EditSteps.h"

#include "ProjectDocument.h"
#include "model/image/SectionOps.h"

using namespace tessel;

void TEditStep::Turn(bool applied) {
  // While the document is halted, the step neither turns nor announces, so every later step of the
  // same history move stays as it is until Settle puts the index back.
  if (document_.Halted()) return;
  // When the state already matches, only Announce runs. That happens on the redo QUndoStack::push
  // makes right after Perform, because applied_ starts true.
  if (applied_ != applied) {
    try {
      applied ? Reapply() : Revert();
    } catch (const std::exception& e) {
      // The failed step keeps its old applied_, which Settle reads to find where the image really
      // is.
      document_.Halt(e);
      return;
    }
    applied_ = applied;
  }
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

void THeadersStep::Perform() {
  // SetCount comes before the headers are stored, and the dropped sections are kept so that Revert
  // can put them back.
  if (sectionCount_) dropped_ = TDroppedSections::SetCount(Image(), *sectionCount_);
  StoreFixedHeaders(Image(), after_);
}

void THeadersStep::Revert() {
  // The sections go back first, then the old headers, in the reverse order of Perform.
  if (sectionCount_) dropped_.PutBack(Image());
  StoreFixedHeaders(Image(), before_);
}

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
  // The raw size is taken from rawSize, not from the header argument, so the stored header always
  // matches the bytes Perform resizes to.
  after_.SizeOfRawData = rawSize;
}

void TSectionHeaderStep::Store(const IMAGE_SECTION_HEADER& header, std::uint32_t tableOffset) {
  Image().SetSectionHeader(section_, header);
  Image().SetPartOffset(ppSectionTable, tableOffset);
}

void TSectionHeaderStep::Perform() {
  // The resize happens only here. Reapply and Revert swap the same pieces back and forth without
  // resizing again.
  resize_ = TBytesSwap::Resize(Image(), section_, after_.SizeOfRawData);
  Store(after_, tableOffsetAfter_);
}

void TSectionHeaderStep::Reapply() {
  resize_.Swap(Image());
  Store(after_, tableOffsetAfter_);
}

void TSectionHeaderStep::Revert() {
  resize_.Swap(Image());
  Store(before_, tableOffsetBefore_);
}

void TSectionHeaderStep::Announce() {
  emit document_.SectionResized(section_);
  // After an undo, the name shown comes from the saved header rather than from the typed text.
  const QString name = Applied() ? typedName_ : QString::fromStdString(SectionNameShown(before_.Name));
  emit document_.SectionRenamed(section_, name);
  emit document_.HeadersChanged();
}

// Section operations.

TBytesStep::TBytesStep(TProjectDocument& document, const QString& name, TOperation operation)
    : TEditStep(document, name), operation_(std::move(operation)) {}

void TBytesStep::Announce() {
  emit document_.SectionBytesChanged(change_.Section(), static_cast<std::uint32_t>(change_.Offset()), Written());
}

// Typing.

TTypingStep::TTypingStep(TProjectDocument& document, int section, std::uint32_t offset, std::uint8_t value)
    : TEditStep(document, QStringLiteral("ввод в секцию ") + document.QuotedSectionName(section)),
      section_(section),
      start_(offset),
      typed_(value),
      lastTyped_(document.Now()),
      run_(document.TypingRun()) {}

void TTypingStep::Perform() { change_ = WriteClipped(Image(), section_, start_, {&typed_, 1}); }

void TTypingStep::Revert() {
  change_.Swap(Image());
  document_.EndTypingRun();  // typing on after an undo is a step of its own
}

bool TTypingStep::mergeWith(const QUndoCommand* other) {
  const auto* typed = static_cast<const TTypingStep*>(other);
  // Steps merge only within one typing run, in one section, and less than kPauseMs apart. For
  // example, with lastTyped_ 400 and a new byte at 1500, the gap is 1100 ms, so the new byte stays
  // a step of its own.
  if (typed->run_ != run_ || typed->section_ != section_ || typed->lastTyped_ - lastTyped_ >= kPauseMs) return false;
  // Example: a run starting at 0x10 with three bytes gives next = 0x13. A byte at 0x12 merges
  // without growing the run, a byte at 0x13 extends it, and a byte at 0x14 does not merge.
  const std::uint64_t next = start_ + change_.Length();
  if (typed->start_ + 1 == next) {
    // Typed over the run's last byte: what it replaced was typed in this run.
  } else if (typed->start_ == next) {
    try {
      change_.Extend(typed->change_);
    } catch (const std::exception&) {
      return false;  // then it stays a step of its own
    }
  } else {
    return false;
  }
  // The pause is measured from the newest byte, so a steady run keeps merging however long it
  // lasts.
  lastTyped_ = typed->lastTyped_;
  return true;
}

void TTypingStep::Announce() {
  emit document_.SectionBytesChanged(section_, start_, static_cast<std::int64_t>(change_.Length()));
}

// The linker.

TLinkStep::TLinkStep(TProjectDocument& document, const QString& name, TLink link)
    : TEditStep(document, name), link_(std::move(link)) {}

// The link works on a copy, which costs the pieces, not the bytes: a
// failure leaves the image untouched.
void TLinkStep::Perform() {
  // The link runs on the copy; if it throws, the image and before_ and after_ are left unassigned.
  TPE made = Image();
  link_(made);
  before_ = Image();
  after_ = made;
  Image() = std::move(made);
}

void TLinkStep::Put(const TPE& image) {
  TPE copy = image;
  Image() = std::move(copy);
}

void TLinkStep::Announce() {
  const TPE& image = document_.Image();
  emit document_.SectionsChanged(image.SectionCount());
  // Every section is announced, because the link may resize or rename any of them.
  for (int i = 0; i < image.SectionCount(); ++i) {
    emit document_.SectionResized(i);
    emit document_.SectionRenamed(i, QString::fromStdString(SectionNameToStr(image.GetSectionHeader(i).Name)));
  }
  emit document_.HeadersChanged();
}
