// The window of a header editor: a child window of fixed size around its
// frame (TEditorForm). An editor adds its fields to the frame, calls Open
// last in its constructor, and writes only Load and Store.
#pragma once

#include <utility>

#include "EditorForm.h"

// Window is the kind of child window: TChildWindow, or TSectionWindow for
// an editor of one section.
template <class Window>
class TEditorWindow : public Window {
 public:
  TEditorForm* form;

 protected:
  template <class... WindowArguments>
  explicit TEditorWindow(tessel::TPEPart part, WindowArguments&&... windowArguments)
      : Window(std::forward<WindowArguments>(windowArguments)...), form(new TEditorForm(part, [this] { Store(); })) {}

  // Fixes the window around its frame, at least clientSize, and loads it.
  void Open(QSize clientSize) {
    this->SetFixedClient(form, clientSize);
    form->LoadPart();
    Load();
  }

  // Fills the editor's own fields from the image.
  virtual void Load() = 0;
  // Writes them into the image; the frame stores the part's offset after.
  virtual void Store() = 0;
};
