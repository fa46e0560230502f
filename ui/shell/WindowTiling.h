// Tiling of the child windows: rows one above another, as the platform
// tiles them horizontally, except that a window of fixed size cannot take
// a row's size and would be covered by the next one. Fixed windows are
// therefore laid side by side in rows of their own at their own size, and
// the resizable ones share the rest of the height below them.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

struct TTiledWindow {
  QSize minimum;
  QSize maximum;
  QSize current;
};

// Where each window goes in an area of the given size, in order. No two
// places overlap; when the area is too small, places run past its bottom,
// where the area scrolls to them.
QList<QRect> TilePlaces(const QList<TTiledWindow>& windows, QSize area);
