// The child windows of the main window: opening the window of a panel
// item, the window list, and what one window's Apply changes in the panel
// and in the other windows.
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <algorithm>

#include "ui/windows/NavigationPanel.h"
#include "ui/windows/WindowFactory.h"
#include "ui/editors/fuFH.h"
#include "fuMain.h"
#include "ui/editors/fuSecHdr.h"
#include "ui/builder/fuSection.h"

using NavigationTag::Kind;

TChildWindow* TfmMain::OpenWindowOfTag(int tag) {
  const auto item = NavigationTag::Decode(tag);
  if (!ItemExists(item)) return nullptr;
  TChildWindow* window = openWindows_.Find(item);
  if (window == nullptr) window = MakeWindow(item);
  ShowChildWindow(window);
  return window;
}

void TfmMain::ShowChildWindow(TChildWindow* window) {
  const bool isNew = window->mdiArea() == nullptr;
  if (isNew) AddChildWindow(window);
  if (window->isMinimized()) {
    window->showNormal();
  } else {
    window->show();
  }
  if (isNew) PlaceInsideClientArea(window);
  window->raise();
  mdiArea->setActiveSubWindow(window);
}

void TfmMain::AddChildWindow(TChildWindow* window) {
  mdiArea->addSubWindow(window);
  WireChildWindow(window);
}

void TfmMain::WireChildWindow(TChildWindow* window) {
  if (auto* fileHeader = qobject_cast<TfmFH*>(window))
    connect(fileHeader, &TfmFH::SectionCountApplied, this, &TfmMain::SectionCountApplied);
  if (auto* sectionHeader = qobject_cast<TfmSecHdr*>(window)) {
    connect(sectionHeader, &TfmSecHdr::SectionTableOffsetApplied, this, &TfmMain::SectionTableOffsetApplied);
    connect(sectionHeader, &TfmSecHdr::SectionDataResizing, this, &TfmMain::SectionDataResizing);
    connect(sectionHeader, &TfmSecHdr::SectionRenamed, dxControl, &TNavigationPanel::RenameSectionItems);
  }
}

// The panel lists the new count of sections; windows of sections the image
// no longer has close, and the section header editors left show the
// table's new size.
void TfmMain::SectionCountApplied(int count) {
  dxControl->RebuildSectionItems(count);
  for (TChildWindow* window : openWindows_.All<TChildWindow>()) {
    const auto item = window->Item();
    if ((item.kind == Kind::SectionHeader || item.kind == Kind::Section) && item.index >= count) window->close();
  }
  for (TfmSecHdr* editor : openWindows_.All<TfmSecHdr>()) editor->ShowSectionTableSize();
}

void TfmMain::SectionTableOffsetApplied(std::uint32_t offset) {
  for (TfmSecHdr* editor : openWindows_.All<TfmSecHdr>()) editor->ShowSectionTableOffset(offset);
}

// The builder shows the section's bytes: it closes before they are replaced.
void TfmMain::SectionDataResizing(int section) {
  if (TfmSecBuilder* builder = openWindows_.SecBuilderWindow(section)) builder->close();
}

// The frame places a new window by its own rule, which may leave part of it
// outside the visible client area; a window that fits is moved wholly in.
void TfmMain::PlaceInsideClientArea(QMdiSubWindow* window) {
  const QRect area = mdiArea->viewport()->rect();
  const QRect frame = window->geometry();
  if (frame.width() > area.width() || frame.height() > area.height()) return;
  window->move(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()),
               std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
}

QList<QMdiSubWindow*> TfmMain::ChildWindows() const { return mdiArea->subWindowList(QMdiArea::CreationOrder); }

QStringList TfmMain::WindowListCaptions() const {
  QStringList captions;
  for (const TChildWindow* window : openWindows_.All<TChildWindow>()) captions << window->CreationCaption();
  return captions;
}

void TfmMain::RebuildWindowMenu() {
  mnWindow->clear();
  mnWindow->addActions({acWindowCascade, acWindowTile, acWindowArrange, acWindowCloseAll});
  QMdiSubWindow* active = mdiArea->activeSubWindow();
  for (TChildWindow* child : openWindows_.All<TChildWindow>()) {
    QAction* item = mnWindow->addAction(QString(child->CreationCaption()).replace('&', QStringLiteral("&&")));
    item->setCheckable(true);
    item->setChecked(child == active);
    connect(item, &QAction::triggered, this, [this, window = QPointer<TChildWindow>(child)] {
      if (window) ShowChildWindow(window);
    });
  }
}
