// Where a window of bytes puts its disassembly pane: beside the bytes while
// the workspace leaves the pane at least its least width there, as wide as
// the room allows up to its own width; else below the bytes, as wide as
// they are. So the window is never wider than the workspace unless its
// bytes alone are.
#pragma once

#include <QSize>

class QBoxLayout;
class QWidget;
class TDisassemblyPane;

struct TPanePlace {
  int windowWidth;
  bool below;  // the pane is shown, under the bytes
};

// row holds the bytes, then the pane; bytesWidth is the window's width
// without the pane, room the workspace's width.
TPanePlace PlacePane(QBoxLayout* row, TDisassemblyPane* pane, int bytesWidth, int room);

// Sizes window around row in a workspace of room: its width from
// PlacePane; with the pane below, its height the room's, up to drawnHeight
// and the pane's share, at least leastHeight and a few lines of the pane.
// A height the person gave it stays when there is no need to grow and it
// fits the room.
void FitPanedWindow(QWidget* window, QBoxLayout* row, TDisassemblyPane* pane, int bytesWidth, int drawnHeight,
                    int leastHeight, QSize room);
