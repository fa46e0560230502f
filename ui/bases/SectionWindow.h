// A child window of one image section: captioned "<prefix><n>-й секции
// «<name>»", its item the section's item of the given kind.
#pragma once

#include "ChildWindow.h"

class TProjectDocument;
QString SectionCaption(const QString& prefix, int sectionIndex, const QString& name);
// "Дамп секции «<name>»": the caption of a COFF section's dump window and of
// its panel item.
QString DumpCaption(const QString& name);

class TSectionWindow : public TChildWindow {
  Q_OBJECT

 public:
  int SectionIndex() const { return Item().index; }

 protected:
  TSectionWindow(const TProjectDocument& document, const QString& captionPrefix, WindowItem::Kind kind,
                 int sectionIndex);
};
