// The open project as the windows see it: the image and the object file to
// read, and every change to the image made as a step of one edit history
// (QUndoStack), which can be undone and redone. After each change, undo or
// redo it says what changed, so that every window shows the image as it is
// now. Modified is "differs from the saved state": the history's clean
// state. New, Open and closing the project clear the history.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "model/image/ImageEdits.h"
#include "model/project/Workspace.h"

class TEditStep;

class TProjectDocument : public QObject, private tessel::TWorkspaceObserver {
  Q_OBJECT

 public:
  // Milliseconds on a clock that only goes forward.
  using TClock = std::function<std::int64_t()>;

  // The most steps the history holds; the oldest go beyond. A step holds
  // pieces, not bytes: only what the person typed or inserted costs memory.
  static constexpr int kHistorySteps = 100000;

  // Observes workspace, the only one to do so, until destroyed.
  explicit TProjectDocument(tessel::TWorkspace& workspace, QObject* parent = nullptr);
  ~TProjectDocument() override;

  const tessel::TPE& Image() const { return *workspace_.PEImage(); }
  const tessel::TCOFF& ObjectFile() const { return *workspace_.COFFFile(); }
  bool NoProject() const { return workspace_.NoProject(); }
  bool Modified() const { return !history_.isClean(); }
  QUndoStack* History() { return &history_; }

  void SetClock(TClock clock) { clock_ = std::move(clock); }
  // The project was saved: the image as it is now is the saved state.
  void MarkSaved();

  // The changes. Each is one step of the history, named for the undo
  // command ("Отменить " + name).

  // Apply of a header editor: store changes the fixed headers; a count
  // gives the image that many sections, and the step a section count change.
  void ApplyHeaders(const QString& editorName, const std::function<void(tessel::TFixedHeaders&)>& store,
                    std::optional<std::uint16_t> sectionCount = std::nullopt);
  // Apply of a section header editor: every field of header but its raw
  // size, the raw size (the bytes resized), the section table's offset,
  // and the name as typed, which the panel and the window titles show.
  void ApplySectionHeader(int section, const tessel::IMAGE_SECTION_HEADER& header, std::uint32_t rawSize,
                          std::uint32_t tableOffset, const QString& typedName);
  // A byte typed in the grid. Bytes typed one after another at the same or
  // the next offset, less than a second apart, make one step, until the
  // run of typing ends: any other step, its undo, or EndTypingRun.
  void TypeByte(int section, std::uint32_t offset, std::uint8_t value);
  // The person went on other than by typing (the cursor moved): the next
  // byte typed starts a step of its own.
  void EndTypingRun() { ++typingRun_; }
  // The bytes pasted from offset on, clipped at the section's end, as one
  // step "Вставка N байт"; returns N, the bytes written.
  std::int64_t Paste(int section, std::uint32_t offset, std::span<const std::uint8_t> bytes);
  // The builder's operations (the section operations of the core); each
  // returns how many bytes it wrote. Each throws before changing anything.
  std::int64_t Fill(int section, std::uint32_t offset, std::int32_t count, std::uint8_t value);
  std::int64_t Copy(int section, std::uint32_t destination, int objectSection, std::uint32_t sourceOffset,
                    std::int32_t count);
  std::int64_t InsertDescriptor(int section, std::uint32_t offset, const tessel::IMAGE_IMPORT_DESCRIPTOR& descriptor);
  std::int64_t InsertWord(int section, std::uint32_t offset, std::uint32_t value);
  std::int64_t InsertString(int section, std::uint32_t offset, const QString& text);

  // A command of the linker menu, named name: link changes the image as a
  // whole. Its errors reach the caller with the image as it was.
  void Link(const QString& name, const std::function<void(tessel::TPE& image)>& link);

  // For the steps.
  std::int64_t Now() const { return clock_(); }
  // Which run of typing goes on now: steps of one run may merge.
  int TypingRun() const { return typingRun_; }
  // A step could not turn: the steps after it in this move of the history
  // stay as they are, and the history goes back to where the image is.
  void Halt(const std::exception& failure);
  bool Halted() const { return halted_.has_value(); }
  // "«.text»": a section's name for the steps' captions.
  QString QuotedSectionName(int section) const;

 signals:
  // The project's own changes, in the workspace's order.
  void ProjectClosing();
  void ObjectFileOpened();
  void ProjectOpened();
  void ProjectLost();

  // A header or part offset changed (a section header's too).
  void HeadersChanged();
  // The image now has count sections; windows of sections beyond go.
  void SectionsChanged(int count);
  // A section's bytes were replaced by a buffer of another size.
  void SectionResized(int section);
  // A section's name, as the panel and the window titles show it.
  void SectionRenamed(int section, const QString& name);
  void SectionBytesChanged(int section, std::uint32_t offset, std::int64_t count);
  void ModifiedChanged(bool modified);
  // An undo or redo failed and changed nothing; message says why.
  void StepFailed(const QString& message);

 private:
  // The steps alone change the image, each through its TEditStep::Image().
  friend class TEditStep;
  tessel::TPE& EditedImage() { return *workspace_.ImageToEdit(); }

  void OnProjectClosing() override;
  void OnObjectFileOpened() override;
  void OnProjectOpened() override;
  void OnProjectLost() override;
  // Performs a step and adds it to the history.
  void Record(std::unique_ptr<TEditStep> step);
  // A step of bytes written by operation, named stepName; how many bytes it wrote.
  std::int64_t WriteBytes(const QString& stepName, const std::function<tessel::TBytesSwap(tessel::TPE&)>& operation);
  // A section operation's step: "<name> «<section>»".
  std::int64_t WriteSectionBytes(int section, const QString& name,
                                 const std::function<tessel::TBytesSwap(tessel::TPE&)>& operation);
  // After a move of the history that a step halted: the history back where the image is, and the failure told.
  void Settle();
  void Forget();
  void Sync();

  tessel::TWorkspace& workspace_;
  QUndoStack history_;
  TClock clock_;
  int typingRun_ = 0;
  std::optional<QString> halted_;
};
