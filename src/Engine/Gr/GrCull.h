// Which cells of a grid over the x-y plane the current view can see.
#pragma once
#include <cstdint>

struct GrCullRow {
    int32_t first;
    int32_t end;  // (0, 0) for a row the view does not reach
};

struct GrCullRect {
    int32_t firstColumn;
    int32_t firstRow;
    int32_t endColumn;
    int32_t endRow;
};

// Fills `rect` with the cell range under the view's footprint and each row of firstRow..endRow
// in `rows` with its column range; rows below the origin are negative, as in `rect`. Returns
// `rect`.
GrCullRect * GrCullViewGrid(float cellWidth, float cellHeight, int32_t firstRow, int32_t endRow, GrCullRow rows[],
                            GrCullRect * rect);

#ifdef OV_DEV
// Test seam: the current view's outline lines (a, b, c of a x + b y + c <= 0 inside), at most
// eight; returns their count.
uint32_t GrCullTestOutline(float lines[8][3]);
#endif
