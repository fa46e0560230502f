// The steps of the edit history, one kind per kind of change. A step is
// performed once before it joins the history (so that a failure leaves
// nothing recorded and nothing changed); undo and redo then swap the
// pieces it replaced back and forth, copying no bytes, and each tells the
// document's windows what changed. A failed swap changes nothing: the
// document is told, and no step after it in the same move of the history
// turns, so that the history stays where the image is.
#pragma once

#include <QUndoCommand>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "model/image/ImageEdits.h"

class TProjectDocument;

class TEditStep : public QUndoCommand {
 public:
  TEditStep(TProjectDocument& document, const QString& name) : QUndoCommand(name), document_(document) {}

  // The change itself, the first time. Throws before changing anything.
  virtual void Perform() = 0;
  void redo() final { Turn(true); }
  void undo() final { Turn(false); }
  // Whether the image holds the step's change.
  bool Applied() const { return applied_; }

 protected:
  // Takes the change back, or makes it again. Throws before changing anything.
  virtual void Revert() = 0;
  virtual void Reapply() = 0;
  // Tells the windows what the step (or its undo) changed.
  virtual void Announce() = 0;

  // The image the step changes: the document gives it to its steps alone.
  tessel::TPE& Image();

  TProjectDocument& document_;

 private:
  void Turn(bool applied);
  bool applied_ = true;  // the history gets steps already performed
};

// Apply of a header editor: the fixed headers before and after, and the
// sections a smaller count dropped.
class THeadersStep : public TEditStep {
 public:
  THeadersStep(TProjectDocument& document, const QString& name, const tessel::TFixedHeaders& after,
               std::optional<std::uint16_t> sectionCount);
  void Perform() override;

 private:
  void Revert() override;
  void Reapply() override { Perform(); }
  void Announce() override;

  tessel::TFixedHeaders before_, after_;
  std::optional<std::uint16_t> sectionCount_;
  tessel::TDroppedSections dropped_;
};

// Apply of a section header editor: one section header, its raw size (the
// bytes cut or added) and the section table's offset.
class TSectionHeaderStep : public TEditStep {
 public:
  TSectionHeaderStep(TProjectDocument& document, int section, const tessel::IMAGE_SECTION_HEADER& header,
                     std::uint32_t rawSize, std::uint32_t tableOffset, const QString& typedName);
  void Perform() override;

 private:
  void Revert() override;
  void Reapply() override;
  void Announce() override;
  void Store(const tessel::IMAGE_SECTION_HEADER& header, std::uint32_t tableOffset);

  int section_;
  tessel::IMAGE_SECTION_HEADER before_, after_;
  std::uint32_t tableOffsetBefore_, tableOffsetAfter_;
  QString typedName_;
  tessel::TBytesSwap resize_;
};

// A change of a range of one section's bytes by a section operation.
class TBytesStep : public TEditStep {
 public:
  // The operation: it changes the image and returns the change; it is
  // called once, by Perform.
  using TOperation = std::function<tessel::TBytesSwap(tessel::TPE& image)>;

  TBytesStep(TProjectDocument& document, const QString& name, TOperation operation);
  void Perform() override { change_ = std::exchange(operation_, nullptr)(Image()); }
  std::int64_t Written() const { return static_cast<std::int64_t>(change_.Length()); }

 private:
  void Revert() override { change_.Swap(Image()); }
  void Reapply() override { change_.Swap(Image()); }
  void Announce() override;

  TOperation operation_;
  tessel::TBytesSwap change_;
};

// Bytes typed one after another: a run of bytes from one offset on. A byte
// typed at the run's last or next offset within a second of the last
// joins it, while the document's run of typing goes on
// (TProjectDocument::TypingRun); undoing it ends that run.
class TTypingStep : public TEditStep {
 public:
  TTypingStep(TProjectDocument& document, int section, std::uint32_t offset, std::uint8_t value);
  void Perform() override;
  int id() const override { return kId; }
  bool mergeWith(const QUndoCommand* other) override;

  static constexpr int kId = 1;
  static constexpr std::int64_t kPauseMs = 1000;

 private:
  void Revert() override;
  void Reapply() override { change_.Swap(Image()); }
  void Announce() override;

  int section_;
  std::uint32_t start_;
  std::uint8_t typed_;
  tessel::TBytesSwap change_;
  std::int64_t lastTyped_;
  int run_;
};

// A step of the linker: the whole image, headers and sections, as it was
// and as the linker left it. The linker reads the sections it rewrites
// (imports, relocations), so both states are kept whole: as pieces, which
// costs no bytes.
class TLinkStep : public TEditStep {
 public:
  using TLink = std::function<void(tessel::TPE& image)>;
  TLinkStep(TProjectDocument& document, const QString& name, TLink link);
  // Runs link; when it fails the image stays as it was, and the error goes on.
  void Perform() override;

 private:
  void Revert() override { Put(before_); }
  void Reapply() override { Put(after_); }
  void Announce() override;
  // The image made a copy of image.
  void Put(const tessel::TPE& image);

  TLink link_;
  tessel::TPE before_, after_;
};
