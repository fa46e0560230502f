// The window of a header editor: a child window of fixed size around its
// frame (TEditorForm), over the document it edits. An editor adds its fields
// to the frame, calls Open last in its constructor, and writes only Load and
// Store. Whatever changes the headers, the editor loads them again, keeping
// what the user typed and has not applied.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "EditorForm.h"
#include "ui/document/ProjectDocument.h"

// Window is the kind of child window: TChildWindow, or TSectionWindow for
// an editor of one section.
template <class Window>
class TEditorWindow : public Window {
 public:
  TEditorForm* form;

 protected:
  template <class... WindowArguments>
  TEditorWindow(TProjectDocument& document, TDialogs& dialogs, tessel::TPEPart part,
                WindowArguments&&... windowArguments)
      : Window(std::forward<WindowArguments>(windowArguments)...),
        form(new TEditorForm(document, dialogs, part, [this] { Store(); })),
        document_(document),
        part_(part) {
    QObject::connect(&document, &TProjectDocument::HeadersChanged, this, [this] { Reload(); });
  }

  // Fixes the window around its frame, at least clientSize, and loads it.
  void Open(QSize clientSize) {
    this->SetFixedClient(form, clientSize);
    form->LoadPart();
    Load();
    form->NoteShown();
  }

  // Whether the image still has what the editor shows.
  virtual bool Shows() const { return true; }
  // Fills the editor's own fields from the image.
  virtual void Load() = 0;
  // Hands them to the document.
  virtual void Store() = 0;

  // Store of an editor of the fixed headers: store writes the editor's
  // fields, the part's file offset is added, and a count gives the image
  // that many sections; one step named after the editor.
  void ApplyHeaders(const std::function<void(tessel::TFixedHeaders&)>& store,
                    std::optional<std::uint16_t> sectionCount = std::nullopt) {
    document_.ApplyHeaders(
        this->CreationCaption(),
        [&](tessel::TFixedHeaders& headers) {
          store(headers);
          headers.partOffsets[part_] = form->PartOffset();
        },
        sectionCount);
  }

  TProjectDocument& document_;

 private:
  void Reload() {
    if (Shows())
      form->ReloadKeepingTyped([this] {
        form->LoadPart();
        Load();
      });
  }

  tessel::TPEPart part_;
};
