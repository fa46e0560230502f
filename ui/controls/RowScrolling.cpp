/*
 * Sets a row-counting scroll bar's range from the row count, and scrolls it only as far as needed
 * to show a row.
 */
#include "RowScrolling.h"

#include <QScrollBar>
#include <algorithm>

void SetRowRange(QScrollBar* bar, int rowCount, int visibleRows) {
  bar->setPageStep(visibleRows);
  bar->setRange(0, std::max(0, rowCount - visibleRows));
}

void ScrollRowIntoView(QScrollBar* bar, int row, int visibleRows) {
  if (row < bar->value())
    bar->setValue(row);
  else if (row >= bar->value() + visibleRows)
    bar->setValue(row - visibleRows + 1);
}
