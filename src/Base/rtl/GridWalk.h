// Walks over the cells of a grid crossed by a segment or a ray, one cell at a time.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstdint>

struct GridWalk {
    RectF    world{};
    int32_t  cellsAcross = 0;
    int32_t  cellsDown = 0;
    float    cellWidth = 0.0f;
    float    cellHeight = 0.0f;
    CellRect limit{};          // the cells a limited walk may visit
    bool     limited = false;
    Vec2     point{};          // where the walk entered the current cell
    Vec2     direction{};      // unit length
    float    remaining = 0.0f;
    int32_t  column = 0;       // the current cell; rows count from the top (maximum y)
    int32_t  row = 0;
};

void GridWalkInit(GridWalk * walk, const RectF & world, int32_t cellsAcross, int32_t cellsDown);
// From start towards target; false when the segment misses the grid. The first cell is current.
bool GridWalkSegment(GridWalk * walk, const Vec2 & start, const Vec2 & target);
// An endless ray limited to the cells covered by limitRect (first cells rounded down, end cells
// up); false when it misses the grid or starts outside the limit.
bool GridWalkRay(GridWalk * walk, const Vec2 & start, const Vec2 & direction, const RectF & limitRect);
// Steps into the next cell; false at the end of the segment or when leaving the grid or limit.
bool GridWalkNext(GridWalk * walk);
RectF GridWalkGetCellRect(const GridWalk * walk);
