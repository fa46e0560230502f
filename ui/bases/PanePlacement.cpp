/*
 * Decides whether the disassembly pane sits beside or below the bytes by turning the row's
 * direction, and sets the pane's limits to match; FitPanedWindow then uses that placement to set
 * the window's width, its least height and its height within the workspace.
 */
#include "PanePlacement.h"

#include <QBoxLayout>
#include <QWidget>
#include <algorithm>

#include "ui/controls/DisassemblyPane.h"

namespace {

constexpr int kPaneShareBelow = 240;  // the height the pane adds below the bytes when there is room

}  // namespace

TPanePlace PlacePane(QBoxLayout* row, TDisassemblyPane* pane, int bytesWidth, int room) {
  // A hidden pane leaves the window as wide as its bytes and counts as not below.
  if (pane->isHidden()) return {bytesWidth, false};
  // With room 900, bytes 500 and spacing 6, 394 is left: the pane gets at most kWidth of it, and
  // goes below if that is under its least width beside.
  const int besideWidth = std::min(TDisassemblyPane::kWidth, room - bytesWidth - row->spacing());
  const bool beside = besideWidth >= pane->LeastWidthBeside();
  row->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (!beside) {
    pane->setMinimumSize(0, pane->LeastHeightBelow());
    pane->setMaximumWidth(QWIDGETSIZE_MAX);
    return {bytesWidth, true};
  }
  pane->setMinimumHeight(0);
  pane->setFixedWidth(besideWidth);
  return {bytesWidth + row->spacing() + besideWidth, false};
}

void FitPanedWindow(QWidget* window, QBoxLayout* row, TDisassemblyPane* pane, int bytesWidth, int drawnHeight,
                    int leastHeight, QSize room) {
  const TPanePlace place = PlacePane(row, pane, bytesWidth, room.width());
  const int least = leastHeight + (place.below ? pane->LeastHeightBelow() : 0);
  // With the pane below, the window wants its drawn height plus 240, cut to the room's height.
  const int wanted = place.below ? std::min(room.height(), drawnHeight + kPaneShareBelow) : drawnHeight;
  window->setMinimumSize(place.windowWidth, least);
  window->setMaximumWidth(place.windowWidth);
  // Never higher than the room unless its least height is.
  window->resize(place.windowWidth, std::max(least, std::min(std::max(window->height(), wanted), room.height())));
}
