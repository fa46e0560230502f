// Where a window of bytes puts its disassembly pane: beside the bytes while
// the workspace leaves the pane at least its least width there, as wide as
// the room allows up to its own width; else below the bytes, as wide as
// they are. So the window is never wider than the workspace unless its
// bytes alone are.
#pragma once

class QBoxLayout;
class TDisassemblyPane;

struct TPanePlace {
  int windowWidth;
  bool below;  // the pane is shown, under the bytes
};

// row holds the bytes, then the pane; bytesWidth is the window's width
// without the pane, room the workspace's width.
TPanePlace PlacePane(QBoxLayout* row, TDisassemblyPane* pane, int bytesWidth, int room);
