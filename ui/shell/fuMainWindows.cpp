// The child windows of the main window: opening the window of a panel
// item over the document, the window list, and closing the windows of
// sections that are gone.
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "ui/windows/WindowFactory.h"
#include "fuMain.h"
#include "ui/document/ProjectDocument.h"

using NavigationTag::Kind;

TChildWindow* TfmMain::OpenWindowOfTag(int tag) {
  const auto item = NavigationTag::Decode(tag);
  if (document_->NoProject() || !ItemExists(item, *document_)) return nullptr;
  TChildWindow* window = openWindows_.Find(item);
  if (window == nullptr) window = MakeWindow(item, *document_, dialogs_);
  ShowChildWindow(window);
  return window;
}

void TfmMain::ShowChildWindow(TChildWindow* window) {
  const bool isNew = window->mdiArea() == nullptr;
  if (isNew) mdiArea->addSubWindow(window);
  if (window->isMinimized()) {
    window->showNormal();
  } else {
    window->show();
  }
  if (isNew) PlaceInsideClientArea(window);
  window->raise();
  mdiArea->setActiveSubWindow(window);
}

// The sections' windows whose section the image no longer has close.
void TfmMain::CloseWindowsBeyond(int count) {
  for (TChildWindow* window : openWindows_.All<TChildWindow>()) {
    const auto item = window->Item();
    if ((item.kind == Kind::SectionHeader || item.kind == Kind::Section) && item.index >= count) window->close();
  }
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
  windowMenu->clear();
  windowMenu->addActions({cascadeAction, tileAction, arrangeAction, closeAllAction});
  QMdiSubWindow* active = mdiArea->activeSubWindow();
  for (TChildWindow* child : openWindows_.All<TChildWindow>()) {
    QAction* item = windowMenu->addAction(QString(child->CreationCaption()).replace('&', QStringLiteral("&&")));
    item->setCheckable(true);
    item->setChecked(child == active);
    connect(item, &QAction::triggered, this, [this, window = QPointer<TChildWindow>(child)] {
      if (window) ShowChildWindow(window);
    });
  }
}
