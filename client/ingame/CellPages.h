// The paging of an item list shown as a page of 2 x 2 cells (the market's and the
// blacksmith's): which cell a point names, and how a page step moves the first row
// and the selected cell (0-3, or -1 off the page) with it.
#pragma once

#include "platform/Windows.h"

#include <cstdint>

namespace cellpage {

constexpr int kCellWidth = 113;
constexpr int kCellHeight = 90;

// The cell (0-3) under a screen point of a window at `parent`, or -1 off the page.
int CellAt(POINT parent, int x, int y);
// One row (two entries) back, not before 0: a selected cell of the lower row leaves
// the page, one of the upper row moves down. `cell` may be null.
void PageUp(int32_t* first, int* cell);
// One row on, while the page does not start past the rows.
void PageDown(int32_t* first, int count, int* cell);
// The scroll bar's thumb: the first and last shown entries as parts of the count.
void Ratios(int first, int count, float* top, float* bottom);
// The first entry for a thumb ratio: an even entry, at most the count.
int FirstFromRatio(int count, float ratio);

}  // namespace cellpage
