// Whether the texts a window shows fit the room their widgets give them, in
// each widget's own font: a wider stand-in for the design font must not cut
// a label, a button, a field, a group caption, a tab or a pick-list item.
#pragma once

#include <QStringList>

class QListWidget;
class QWidget;

// The cut texts of root and its visible descendants: labels, buttons, group
// box titles, tab bar tabs, combo boxes (the current text and every item)
// and one-line text fields (also those inside spin boxes). Each is told as
// "<class> «<text>»: needs W×H, has W×H"; an empty list means all fit.
QStringList CutTexts(const QWidget* root);

// The items of list that are wider than its viewport, told the same way.
QStringList CutItems(const QListWidget* list);
