/*
 * Moves a point through a uniform grid from cell edge to cell edge. GridWalkInit must set up the
 * grid first; GridWalkSegment or GridWalkRay then sets direction, length and cell limit and finds
 * the first cell, and GridWalkNext advances until it returns false. All state is in the caller's
 * GridWalk, which can be started again for another walk. Distances along the unit direction are
 * subtracted from the remaining length, which is infinite for a ray.
 */
#include "Base/rtl/GridWalk.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace IGridWalk {

constexpr float kEndless = std::numeric_limits<float>::infinity();

bool Contains(const RectF & r, const Vec2 & p) {
    return p.x >= r.minX && p.x <= r.maxX && p.y >= r.minY && p.y <= r.maxY;
}

bool CellInside(const GridWalk * walk, int32_t column, int32_t row) {
    const CellRect & bounds = walk->limit;
    return column >= bounds.x0 && column < bounds.x1 && row >= bounds.y0 && row < bounds.y1;
}

// Narrows [tEnter, tExit] to where p + t d lies between low and high on one axis.
bool ClipAxis(float p, float d, float low, float high, float * tEnter, float * tExit) {
    // Parallel to this axis the division would fail, and the position alone decides.
    if (d == 0.0f)
        return p >= low && p <= high;
    float t0 = (low - p) / d;
    float t1 = (high - p) / d;
    // A negative direction meets the high side first: p = 10, d = -1 and the range 0 to 4 give 10
    // and 6, swapped to enter at 6 and leave at 10.
    if (t0 > t1)
        std::swap(t0, t1);
    *tEnter = std::max(*tEnter, t0);
    *tExit = std::min(*tExit, t1);
    return true;
}

// Brings a start point outside the grid to where the walk enters it, within the remaining length.
bool Enter(GridWalk * walk) {
    const RectF & w = walk->world;
    Vec2 & p = walk->point;
    if (Contains(w, p))
        return true;
    const Vec2 & d = walk->direction;
    if (d.x == 0.0f && d.y == 0.0f)
        return false;
    float tEnter = 0.0f;
    float tExit = kEndless;
    if (!ClipAxis(p.x, d.x, w.minX, w.maxX, &tEnter, &tExit) || !ClipAxis(p.y, d.y, w.minY, w.maxY, &tEnter, &tExit))
        return false;
    // tEnter starts at 0, so a grid lying behind the start has tExit below it and is rejected.
    if (tEnter > tExit || tEnter > walk->remaining)
        return false;
    p = Vec2Add(p, Vec2MulScalar(d, tEnter));
    walk->remaining -= tEnter;
    return true;
}

bool Start(GridWalk * walk, const Vec2 & start) {
    // Points and directions may come from outside data: a non-number walks nowhere.
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || std::isnan(walk->direction.x) ||
        std::isnan(walk->direction.y) || std::isnan(walk->remaining))
        return false;
    walk->point = start;
    if (!Enter(walk))
        return false;
    const RectF & w = walk->world;
    Vec2 & p = walk->point;
    // Rounding in Enter can leave the point just off the edge.
    p.x = std::clamp(p.x, w.minX, w.maxX);
    p.y = std::clamp(p.y, w.minY, w.maxY);
    // A point on the right edge of 10 cells floors to 10 and is pulled back to cell 9; the bottom
    // edge works the same way for rows.
    walk->column = std::min(MathFloorClamped((p.x - w.minX) / walk->cellWidth, walk->cellsAcross), walk->cellsAcross - 1);
    walk->row = std::min(MathFloorClamped((w.maxY - p.y) / walk->cellHeight, walk->cellsDown), walk->cellsDown - 1);
    return CellInside(walk, walk->column, walk->row);
}

} // namespace IGridWalk

void GridWalkInit(GridWalk * walk, const RectF & world, int32_t cellsAcross, int32_t cellsDown) {
    ASSERT(cellsAcross > 0 && cellsDown > 0);
    ASSERT(world.maxX > world.minX && world.maxY > world.minY);
    *walk = {};
    walk->world = world;
    walk->cellsAcross = cellsAcross;
    walk->cellsDown = cellsDown;
    walk->cellWidth = (world.maxX - world.minX) / float(cellsAcross);
    walk->cellHeight = (world.maxY - world.minY) / float(cellsDown);
    walk->limit = {0, 0, cellsAcross, cellsDown};
}

bool GridWalkSegment(GridWalk * walk, const Vec2 & start, const Vec2 & target) {
    walk->limited = false;
    walk->limit = {0, 0, walk->cellsAcross, walk->cellsDown};
    Vec2 direction = Vec2Sub(target, start);
    walk->remaining = std::sqrt(Vec2Dot(direction, direction));
    MathVec2Normalize(&walk->direction, direction);
    return IGridWalk::Start(walk, start);
}

bool GridWalkRay(GridWalk * walk, const Vec2 & start, const Vec2 & direction, const RectF & limitRect) {
    const RectF & w = walk->world;
    // Clamped to the grid as well, so that a limited walk never leaves it.
    walk->limited = true;
    // Rows count down from the top, so the upper y gives the first row. With the top at 10, cell
    // height 1 and a limit from y 2.5 to 4.2, the rows run from 5 up to but not including 8.
    walk->limit = {MathFloorClamped((limitRect.minX - w.minX) / walk->cellWidth, walk->cellsAcross),
                   MathFloorClamped((w.maxY - limitRect.maxY) / walk->cellHeight, walk->cellsDown),
                   MathCeilClamped((limitRect.maxX - w.minX) / walk->cellWidth, walk->cellsAcross),
                   MathCeilClamped((w.maxY - limitRect.minY) / walk->cellHeight, walk->cellsDown)};
    walk->remaining = IGridWalk::kEndless;
    MathVec2Normalize(&walk->direction, direction);
    return IGridWalk::Start(walk, start);
}

// The exit edge is the one the ray reaches first; on a tie (a corner) the horizontal edge wins,
// so the walk passes a corner through the cell above or below.
bool GridWalkNext(GridWalk * walk) {
    const Vec2 & d = walk->direction;
    if (d.x == 0.0f && d.y == 0.0f)
        return false;
    RectF cell = GridWalkGetCellRect(walk);
    Vec2 & p = walk->point;
    // An axis without movement keeps an infinite distance and so loses to the other one.
    float ty = IGridWalk::kEndless;
    float tx = IGridWalk::kEndless;
    if (d.y != 0.0f)
        ty = ((d.y > 0.0f ? cell.maxY : cell.minY) - p.y) / d.y;
    if (d.x != 0.0f)
        tx = ((d.x > 0.0f ? cell.maxX : cell.minX) - p.x) / d.x;
    bool vertical = ty <= tx;
    // Rounding can put the point slightly past its edge; the walk must not step backwards then.
    float t = std::max(vertical ? ty : tx, 0.0f);
    // The segment ends inside this cell, and the walk is left unchanged.
    if (t > walk->remaining)
        return false;
    walk->remaining -= t;
    if (vertical) {
        // The crossed coordinate is set to the edge itself, so rounding errors do not build up in
        // it.
        p = {p.x + d.x * t, d.y > 0.0f ? cell.maxY : cell.minY};
        walk->row += d.y > 0.0f ? -1 : 1;
    } else {
        p = {d.x > 0.0f ? cell.maxX : cell.minX, p.y + d.y * t};
        walk->column += d.x > 0.0f ? 1 : -1;
    }
    // On false the cell has already moved outside the limit, so it must not be used.
    return IGridWalk::CellInside(walk, walk->column, walk->row);
}

RectF GridWalkGetCellRect(const GridWalk * walk) {
    // Computed from the grid's corner rather than from the previous cell, so errors do not add up
    // over a long walk.
    float minX = walk->world.minX + float(walk->column) * walk->cellWidth;
    float maxY = walk->world.maxY - float(walk->row) * walk->cellHeight;
    return {minX, maxY - walk->cellHeight, minX + walk->cellWidth, maxY};
}
