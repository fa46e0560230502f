/*
 * Computes tile rectangles in two passes. Windows that cannot stretch flow left to right at their
 * bounded size, wrapping under the tallest window of the row. Stretching windows then stack
 * full-width below them.
 */
#include "WindowTiling.h"

#include <algorithm>
#include <utility>

namespace {

// A window that a full-width row of any height fits.
bool Stretches(const TTiledWindow& window, QSize area) {
  return window.maximum.width() >= area.width() && window.maximum.height() > window.minimum.height();
}

QSize Bounded(QSize size, const TTiledWindow& window) { return size.expandedTo(window.minimum).boundedTo(window.maximum); }

}  // namespace

QList<QRect> TilePlaces(const QList<TTiledWindow>& windows, QSize area) {
  QList<QRect> places(windows.size());
  QPoint next;
  int rowHeight = 0;
  for (qsizetype i = 0; i < windows.size(); ++i) {
    if (Stretches(windows[i], area)) continue;
    const QSize size = Bounded(windows[i].current, windows[i]);
    // Checking x > 0 puts a window wider than the area alone at the start of a row, so the row is
    // never left empty.
    if (next.x() > 0 && next.x() + size.width() > area.width()) next = {0, next.y() + std::exchange(rowHeight, 0)};
    places[i] = QRect(next, size);
    next.rx() += size.width();
    rowHeight = std::max(rowHeight, size.height());
  }
  int top = next.y() + rowHeight;
  const auto stretching = std::count_if(windows.begin(), windows.end(), [&](const auto& w) { return Stretches(w, area); });
  if (stretching == 0) return places;
  // For example, with an area 500 high, fixed rows ending at 200 and two stretching windows, each
  // gets 150 before its own limits clamp it.
  const int share = std::max(area.height() - top, 0) / static_cast<int>(stretching);
  for (qsizetype i = 0; i < windows.size(); ++i) {
    if (!Stretches(windows[i], area)) continue;
    places[i] = QRect(QPoint(0, top), Bounded(QSize(area.width(), share), windows[i]));
    top += places[i].height();
  }
  return places;
}
