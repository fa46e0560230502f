// The steps of the edit history, one kind per kind of change. A step is
// performed once before it joins the history (so that a failure leaves
// nothing recorded and nothing changed); redo repeats it, undo takes it back
// exactly, and each of them tells the document's windows what changed.
#pragma once

#include <QUndoCommand>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "model/image/ImageEdits.h"

class TProjectDocument;

class TEditStep : public QUndoCommand {
 public:
  TEditStep(TProjectDocument& document, const QString& name) : QUndoCommand(name), document_(document) {}

  // The change itself, the first time.
  virtual void Perform() = 0;
  // The process memory the step holds: its record and what it keeps for undo.
  std::uint64_t MemoryUsed() const { return kFrameworkPart + OwnMemory(); }
  // Moves the bytes it keeps in memory to the scratch file. Throws
  // TesselError when there is no room; then it keeps them as they were.
  virtual void Spill() = 0;
  void redo() override;

  // The undo framework's part of a step's record, its captions and the
  // allocator's overhead: a generous estimate.
  static constexpr std::uint64_t kFrameworkPart = 512;

 protected:
  // The step object and what it keeps for undo.
  virtual std::uint64_t OwnMemory() const = 0;
  // The change again, after an undo.
  virtual void Repeat() { Perform(); }
  // Tells the windows what the step (or its undo) changed.
  virtual void Announce() = 0;

  // The image the step changes: the document gives it to its steps alone.
  tessel::TPE& Image();

  TProjectDocument& document_;

 private:
  bool performed_ = false;
};

// Apply of a header editor: the fixed headers before and after, and the
// sections a smaller count dropped.
class THeadersStep : public TEditStep {
 public:
  THeadersStep(TProjectDocument& document, const QString& name, const tessel::TFixedHeaders& after,
               std::optional<std::uint16_t> sectionCount);
  void Perform() override;
  void undo() override;
  void Spill() override { dropped_.Spill(); }
  // Bytes the step keeps of dropped sections, to ask before performing.
  std::uint64_t BytesToKeep() const;

 private:
  std::uint64_t OwnMemory() const override;
  void Announce() override;

  tessel::TFixedHeaders before_, after_;
  std::optional<std::uint16_t> sectionCount_;
  tessel::TDroppedSections dropped_;
};

// Apply of a section header editor: one section header, its raw size (the
// cut bytes kept) and the section table's offset.
class TSectionHeaderStep : public TEditStep {
 public:
  TSectionHeaderStep(TProjectDocument& document, int section, const tessel::IMAGE_SECTION_HEADER& header,
                     std::uint32_t rawSize, std::uint32_t tableOffset, const QString& typedName);
  void Perform() override;
  void undo() override;
  void Spill() override { cut_.Spill(); }
  std::uint64_t BytesToKeep() const;

 private:
  std::uint64_t OwnMemory() const override { return sizeof(*this) + cut_.MemoryUsed(); }
  void Announce() override;
  void Store(const tessel::IMAGE_SECTION_HEADER& header, std::uint32_t tableOffset);

  int section_;
  tessel::IMAGE_SECTION_HEADER before_, after_;
  std::uint32_t tableOffsetBefore_, tableOffsetAfter_;
  QString typedName_;
  bool undone_ = false;
  tessel::TCutBytes cut_;
};

// A write of a range of one section's bytes by a section operation: the
// bytes it replaced are kept; redo writes again.
class TBytesStep : public TEditStep {
 public:
  // Writes the step's new bytes that fall from `from` to from + length in
  // its range (counted from the range's start); returns how many it wrote.
  using TWrite = std::function<std::int64_t(std::span<std::uint8_t> section, std::uint64_t from, std::uint64_t length)>;

  // label names the long work in the progress; range: the bytes write may change.
  TBytesStep(TProjectDocument& document, const QString& name, const QString& label, int section,
             std::uint32_t offset, std::int64_t count, TWrite write);
  void Perform() override;
  void undo() override;
  void Spill() override { old_.Spill(); }
  std::int64_t Written() const { return written_; }

 private:
  std::uint64_t OwnMemory() const override { return sizeof(*this) + old_.MemoryUsed(); }
  void Repeat() override;
  void Announce() override;
  std::span<std::uint8_t> Range();

  QString label_;
  int section_;
  std::uint32_t offset_;
  std::int64_t count_;
  TWrite write_;
  tessel::TSavedBytes old_;
  std::int64_t written_ = 0;
};

// Bytes typed one after another: a run of bytes from one offset on, as they
// were and as typed. A byte typed at the run's last or next offset within a
// second of the last joins it. Spilled, the run is sealed: typing on
// starts a step of its own.
class TTypingStep : public TEditStep {
 public:
  TTypingStep(TProjectDocument& document, int section, std::uint32_t offset, std::uint8_t value);
  void Perform() override;
  void undo() override;
  int id() const override { return kId; }
  bool mergeWith(const QUndoCommand* other) override;
  void Spill() override;

  static constexpr int kId = 1;
  static constexpr std::int64_t kPauseMs = 1000;

 private:
  std::uint64_t OwnMemory() const override {
    return sizeof(*this) + before_.capacity() + after_.capacity() + spilledBefore_.MemoryUsed() +
           spilledAfter_.MemoryUsed();
  }
  void Repeat() override;
  void Announce() override;
  // Writes the run as it was or as typed, from memory or, when the vector
  // is empty, from what was spilled.
  void Write(const std::vector<std::uint8_t>& bytes, const tessel::TSavedBytes& spilled);
  std::uint32_t Length() const;

  int section_;
  std::uint32_t start_;
  std::vector<std::uint8_t> before_, after_;  // empty once spilled
  tessel::TSavedBytes spilledBefore_, spilledAfter_;
  std::int64_t lastTyped_;
  bool sealed_ = false;  // undone once or spilled: typing on starts a step of its own
};

// A step of the linker: the whole image, headers and sections, as it was
// and as the linker left it. The linker reads the sections it rewrites
// (imports, relocations), so both states are kept whole.
class TLinkStep : public TEditStep {
 public:
  using TLink = std::function<void(tessel::TPE& image)>;
  TLinkStep(TProjectDocument& document, const QString& name, TLink link);
  // Runs link; when it fails the image is put back as it was, and the error goes on.
  void Perform() override;
  void undo() override;
  void Spill() override;
  // Bytes the step keeps of the image as it is now, to ask before performing.
  std::uint64_t BytesToKeep() const;

 private:
  struct TState {
    tessel::TFixedHeaders headers;
    tessel::TDroppedSections sections;
  };
  std::uint64_t OwnMemory() const override;
  void Repeat() override;
  void Announce() override;
  // The image as it is now, kept, and left as it was.
  TState Keep();
  // The image made what state holds.
  void Restore(const TState& state);

  TLink link_;
  TState before_, after_;
};
