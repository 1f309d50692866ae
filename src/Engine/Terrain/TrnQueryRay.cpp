// Rays and segments against the full-resolution surface: the chunks under the segment in order,
// those whose height range the segment's stretch over them reaches, and in them the cells under
// it, each cell's upper-left triangle before its lower-right one; the first hit ends the walk.
#include "Engine/Terrain/TrnQueryRay.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/GridWalk.h"
#include "Engine/Terrain/Terrain.h"

#include <algorithm>
#include <cmath>

using ITerrain::CTerrain;

namespace {

struct Segment {
    Vec3 start;
    Vec3 end;
    Vec3 along;  // end - start
};

// The plane n . p + offset = 0 is hit only by a segment running against its normal.
bool PlaneHit(const Vec3 & n, float offset, const Segment & s, float * t) {
    if (Vec3Dot(s.along, n) > 0)
        return false;
    const float a = Vec3Dot(n, s.start) + offset;
    const float b = Vec3Dot(n, s.end) + offset;
    if ((a > 0 && b > 0) || (a < 0 && b < 0))
        return false;
    *t = a == b ? 0 : a / (a - b);
    return *t >= 0;
}

bool TriangleHit(const Vec3 & a, const Vec3 & b, const Vec3 & c, const Segment & s, float * t, Vec3 * hit) {
    Vec3 n;
    Vec3Cross(&n, Vec3Sub(c, b), Vec3Sub(a, b));
    Vec3NormalizeFast(&n, n);
    if (!PlaneHit(n, -Vec3Dot(n, a), s, t))
        return false;
    *hit = Vec3Add(s.start, Vec3MulScalar(s.along, *t));
    return true;
}

// Narrows [t0, t1] to where the segment lies between low and high on one axis.
void ClipAxis(float p, float d, float low, float high, float * t0, float * t1) {
    if (d == 0)
        return;
    float a = (low - p) / d, b = (high - p) / d;
    if (a > b)
        std::swap(a, b);
    *t0 = std::max(*t0, a);
    *t1 = std::min(*t1, b);
}

// The chunk's box against the segment's stretch over the chunk's rectangle: a stretch that stays
// above or below the chunk's heights meets none of its triangles.
bool ReachesChunk(const CTerrain * terrain, int32_t cx, int32_t cy, const Segment & s) {
    const TrnBox box = TrnMapGetChunkBounds(&terrain->map, terrain->extent, uint32_t(cx), uint32_t(cy));
    float t0 = 0, t1 = 1;
    ClipAxis(s.start.x, s.along.x, box.minimum.x, box.maximum.x, &t0, &t1);
    ClipAxis(s.start.y, s.along.y, box.minimum.y, box.maximum.y, &t0, &t1);
    // The walk found the chunk under the segment: rounding may only have emptied the stretch.
    t1 = std::max(t0, t1);
    const float z0 = s.start.z + s.along.z * t0, z1 = s.start.z + s.along.z * t1;
    // A hair wider than the heights, for the rounding of the stretch's ends.
    const float slack = 1e-4f * std::fabs(s.along.z) + 1e-2f;
    return std::min(z0, z1) <= box.maximum.z + slack && std::max(z0, z1) >= box.minimum.z - slack;
}

bool ChunkHit(const CTerrain * terrain, int32_t cx, int32_t cy, const Segment & s, float * t) {
    if (!ReachesChunk(terrain, cx, cy, s))
        return false;
    const RectF & e = terrain->extent;
    const float west = e.minX + TRN_CHUNK_SIZE * float(cx), north = e.maxY - TRN_CHUNK_SIZE * float(cy);
    GridWalk cells;
    GridWalkInit(&cells, RectF{west, north - TRN_CHUNK_SIZE, west + TRN_CHUNK_SIZE, north}, TRN_CHUNK_CELLS,
                 TRN_CHUNK_CELLS);
    if (!GridWalkSegment(&cells, {s.start.x, s.start.y}, {s.end.x, s.end.y}))
        return false;
    const int32_t col0 = cx * int32_t(TRN_CHUNK_CELLS), row0 = cy * int32_t(TRN_CHUNK_CELLS);
    do {
        if (TrnIntersectCell(terrain, col0 + cells.column, row0 + cells.row, s.start, s.end, t))
            return true;
    } while (GridWalkNext(&cells));
    return false;
}

} // namespace

bool TrnIntersectSegment(const CTerrain * terrain, const Vec3 & start, const Vec3 & end, float * fraction) {
    ASSERT(terrain && fraction);
    const Segment s{start, end, Vec3Sub(end, start)};
    GridWalk chunks;
    GridWalkInit(&chunks, terrain->extent, terrain->chunksX, terrain->chunksY);
    if (!GridWalkSegment(&chunks, {start.x, start.y}, {end.x, end.y}))
        return false;
    float floor = 0;
    bool floorHit = false;
    if (terrain->flags & TRN_FLAG_FLOOR) {
        const RectF & e = terrain->extent;
        Vec3 h;
        floorHit = PlaneHit({0, 0, -1}, 0, s, &floor);
        h = Vec3Add(start, Vec3MulScalar(s.along, floor));
        floorHit = floorHit && h.x >= e.minX && h.x < e.maxX && h.y >= e.minY && h.y < e.maxY;
    }
    do {
        float t;
        if (ChunkHit(terrain, chunks.column, chunks.row, s, &t)) {
            *fraction = floorHit ? std::min(t, floor) : t;
            return true;
        }
    } while (GridWalkNext(&chunks));
    if (floorHit)
        *fraction = floor;
    return floorHit;
}

// The upper-left triangle (TL, TR, BL), then the lower-right one (TR, BR, BL).
bool TrnIntersectCell(const CTerrain * terrain, int32_t col, int32_t row, const Vec3 & start, const Vec3 & end,
                      float * t) {
    const Segment s{start, end, Vec3Sub(end, start)};
    const TrnMap & map = terrain->map;
    const float left = terrain->extent.minX + TRN_CELL_SIZE * float(col);
    const float top = terrain->extent.maxY - TRN_CELL_SIZE * float(row);
    const Vec3 tl{left, top, *TrnMapHeight(map, uint32_t(col), uint32_t(row))};
    const Vec3 tr{left + TRN_CELL_SIZE, top, *TrnMapHeight(map, uint32_t(col + 1), uint32_t(row))};
    const Vec3 bl{left, top - TRN_CELL_SIZE, *TrnMapHeight(map, uint32_t(col), uint32_t(row + 1))};
    const Vec3 br{left + TRN_CELL_SIZE, top - TRN_CELL_SIZE, *TrnMapHeight(map, uint32_t(col + 1), uint32_t(row + 1))};
    Vec3 h;
    if (TriangleHit(tl, tr, bl, s, t, &h) && h.x >= tl.x && h.y <= tl.y && h.x - tr.x <= h.y - tr.y)
        return true;
    return TriangleHit(tr, br, bl, s, t, &h) && h.x <= tr.x && h.y >= br.y && h.x - bl.x >= h.y - bl.y;
}

bool TrnIntersectRay(const CTerrain * terrain, const Vec3 & origin, const Vec3 & direction, float * distance) {
    ASSERT(terrain && distance);
    const float length = std::min(*distance, TRN_RAY_LIMIT);
    float t;
    if (!TrnIntersectSegment(terrain, origin, Vec3Add(origin, Vec3MulScalar(direction, length)), &t))
        return false;
    *distance = length * t;
    return true;
}

bool TrnIntersectRayEx(const CTerrain * terrain, const Vec3 & start, const Vec3 & end, float * fraction) {
    return TrnIntersectSegment(terrain, start, end, fraction);
}
