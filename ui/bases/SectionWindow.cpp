/*
 * Builds section window captions from a zero-based section index, shown one-based, and hands the
 * caption and the item {kind, sectionIndex} to TChildWindow.
 */
#include "SectionWindow.h"

#include "ui/document/ProjectDocument.h"

using namespace tessel;

QString SectionCaption(const QString& prefix, int sectionIndex, const QString& name) {
  // Index 0 with name ".text" gives prefix + "1-й секции «.text»".
  return prefix + QString::number(sectionIndex + 1) + QStringLiteral("-й секции «") + name + QStringLiteral("»");
}

QString DumpCaption(const QString& name) { return QStringLiteral("Дамп секции «") + name + QStringLiteral("»"); }

// The name is read from the image's section header once, when the window is made.
TSectionWindow::TSectionWindow(const TProjectDocument& document, const QString& captionPrefix, WindowItem::Kind kind,
                               int sectionIndex)
    : TChildWindow(SectionCaption(captionPrefix, sectionIndex,
                                  QString::fromStdString(
                                      SectionNameShown(document.Image().GetSectionHeader(sectionIndex).Name))),
                   {kind, sectionIndex}) {}
