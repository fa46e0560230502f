/*
 * Child windows tied to one image section: each is captioned with the section's one-based number
 * and name, and is listed in a TIndexSet while open.
 */
#include "SectionWindow.h"

#include "WindowRegistry.h"
#include "model/Workspace.h"

using namespace tessel;

QString SectionCaption(const QString& prefix, int sectionIndex, const QString& name) {
  // Example: section index 0 named .text gives prefix + "1-й секции «.text»".
  return prefix + QString::number(sectionIndex + 1) + QStringLiteral("-й секции «") + name + QStringLiteral("»");
}

TSectionWindow::TSectionWindow(const QString& captionPrefix, int sectionIndex, TIndexSet& registry)
    : TChildWindow(SectionCaption(captionPrefix, sectionIndex,
                                  QString::fromStdString(SectionNameToStr(Workspace().PEImage()->GetSectionHeader(sectionIndex).Name)))),
      SectionIndex_(sectionIndex),
      registry_(registry) {
  registry_.Include(SectionIndex_);
}

void TSectionWindow::Unregister() { registry_.Exclude(SectionIndex_); }
