#include "PanePlacement.h"

#include <QBoxLayout>
#include <algorithm>

#include "ui/controls/DisassemblyPane.h"

TPanePlace PlacePane(QBoxLayout* row, TDisassemblyPane* pane, int bytesWidth, int room) {
  if (pane->isHidden()) return {bytesWidth, false};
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
