// Whether the texts a window shows fit the room their widgets give them, in
// each widget's own font, and whether that font has a glyph for each of
// their characters: a wider stand-in for the design font must not cut a
// window caption, a label, a button, a field, a group caption, a tab, a
// pick-list item, a column caption, a tree cell or a line of a list that
// does not scroll sideways.
#pragma once

#include <QFont>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QListView;
class QWidget;

// One text a widget shows, the room it needs and the room it has, in pixels.
struct TShownText {
  const QWidget* widget;
  QString text;
  QFont font;
  QSize needed;
  QSize room;
  bool inSight;  // the widget lies whole inside its parents

  bool Fits() const;
  // "<class> «<text>»: needs W×H, has W×H", and why it is out of sight.
  QString Told() const;
};

// The texts of root and its visible descendants in root's window, leaving
// out the child windows inside root (each is a window of its own): a child
// window's caption in its title bar, labels, buttons, the tabs of tool boxes
// and tab bars, group box titles, combo boxes (every item), one-line text
// fields (also those inside spin boxes), column captions, and the cells of
// the structure view, the items of lists and the lines of line views in sight. An
// item of a list that may scroll sideways or wraps its items counts as
// fitting here: CutItems and CutCaptionsBelowPictures tell whether it must
// not. Menus and icon-only tool buttons show no text of the program's own.
QList<TShownText> ShownTexts(const QWidget* root);

// The shown texts that are cut, each told; empty when all fit.
QStringList CutTexts(const QWidget* root);
QStringList CutTexts(const QList<TShownText>& texts);

// The shown texts with a character their font has no glyph for, told as
// "<class> «<text>»: no glyph for «<characters>» in <family>".
QStringList TextsWithoutGlyphs(const QWidget* root);
QStringList TextsWithoutGlyphs(const QList<TShownText>& texts);

// Every item of a list that must show its items whole without scrolling
// sideways, though it could, that is wider than the list's viewport.
QStringList CutItems(const QListView* list);

// The items of a list drawn as a picture pictureHeight high with the
// caption wrapped at word breaks below it: a caption is cut when a word
// is wider than the item or the lines are taller than the room below the
// picture.
QStringList CutCaptionsBelowPictures(const QListView* list, int pictureHeight);
