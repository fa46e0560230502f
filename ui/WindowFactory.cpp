/*
 * Opens or re-shows the window that a navigation tag addresses, and returns it. Fixed windows are
 * reused while their QPointer is live. Per-section windows are looked up through their TIndexSet
 * registry and the frame's child windows, and are made only when the registry does not list the
 * index.
 */
#include "WindowFactory.h"

#include <functional>

#include "NavigationPanel.h"
#include "WindowRegistry.h"
#include "fuCOFF.h"
#include "fuDOSstub.h"
#include "fuDump.h"
#include "fuFH.h"
#include "fuMain.h"
#include "fuOH.h"
#include "fuSecHdr.h"
#include "fuSection.h"
#include "fuSign.h"
#include "model/Workspace.h"

using namespace tessel;

namespace {

template <class Window>
QMdiSubWindow* ShowSingle(QPointer<Window>& reference) {
  // ShowChildWindow is given the existing window or a new one in the same way.
  QMdiSubWindow* window = reference ? reference.data() : new Window();
  fmMain->ShowChildWindow(window);
  return window;
}

// The open window of a section, found in the frame's child order.
template <class Window>
Window* FindSectionWindow(int index, bool (*matches)(Window*, int)) {
  for (QMdiSubWindow* child : fmMain->ChildWindows())
    if (auto* window = qobject_cast<Window*>(child); window && matches(window, index)) return window;
  return nullptr;
}

template <class Window>
QMdiSubWindow* ShowSectionWindow(int index, const TIndexSet& registry, bool (*matches)(Window*, int),
                                 const std::function<Window*()>& create) {
  // When the registry lists the index but no child matches, the result is null and nothing is
  // shown.
  Window* window = registry.Contains(index) ? FindSectionWindow(index, matches) : create();
  if (window != nullptr) fmMain->ShowChildWindow(window);
  return window;
}

bool DumpMatches(TfmDump* w, int index) { return w->Tag() == index; }
template <class Window>
bool IndexMatches(Window* w, int index) {
  return w->SectionIndex() == index;
}

}  // namespace

QMdiSubWindow* OpenWindowOfTag(int tag) {
  using NavigationTag::Kind;
  const auto target = NavigationTag::Decode(tag);
  const int k = target.index;
  switch (target.kind) {
    case Kind::COFFStructure: return ShowSingle(fmCOFF);
    case Kind::DOSStub: return ShowSingle(fmDOSstub);
    case Kind::Signature: return ShowSingle(fmSign);
    case Kind::FileHeader: return ShowSingle(fmFH);
    case Kind::OptionalHeader: return ShowSingle(fmOH);
    case Kind::Dump:
      // An index past the current count returns null without opening anything.
      if (k >= Workspace().COFFFile()->SectionHeadersInFile()) return nullptr;
      return ShowSectionWindow<TfmDump>(k, DumpWindows, DumpMatches, [k] {
        const QString name = QString::fromStdString(SectionNameToStr(Workspace().COFFFile()->GetSectionHeader(k)->Name));
        // The caption matches the panel's dump item: the prefix ending in «, then the name, then
        // ».
        return new TfmDump(QStringLiteral("Дамп секции «") + name + QStringLiteral("»"), k);
      });
    case Kind::SectionHeader:
      // Header and section windows check the image's section count, while dumps check the object
      // file's header count.
      if (k >= Workspace().PEImage()->SectionCount()) return nullptr;
      return ShowSectionWindow<TfmSecHdr>(k, SecHdrWindows, IndexMatches<TfmSecHdr>, [k] { return new TfmSecHdr(k); });
    case Kind::Section:
      if (k >= Workspace().PEImage()->SectionCount()) return nullptr;
      return ShowSectionWindow<TfmSecBuilder>(k, SecBuilderWindows, IndexMatches<TfmSecBuilder>,
                                              [k] { return new TfmSecBuilder(k); });
    case Kind::None: return nullptr;
  }
  // Reached only if kind holds a value outside Kind's enumerators.
  return nullptr;
}
