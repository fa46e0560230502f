// The vertical scroll bar of a view of rows of one fixed height, whose value
// is the first row in sight: the byte grid and the lines view share it.
#pragma once

class QScrollBar;

// A page is the rows in sight; the last row can scroll up to the bottom.
void SetRowRange(QScrollBar* bar, int rowCount, int visibleRows);
// Scrolls as little as brings row into sight.
void ScrollRowIntoView(QScrollBar* bar, int row, int visibleRows);
