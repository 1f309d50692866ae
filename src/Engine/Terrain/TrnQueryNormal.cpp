/*
 * Gives the ground's unit normal from the height map, pointing towards negative z because smaller
 * z is higher. A small radius reads the one triangle under the point; a large one averages the
 * vertex normals around it and falls back to that triangle when no vertex counts. The extent check
 * comes first, as both ways turn the point into map indices.
 */
#include "Engine/Terrain/TrnQuery.h"

#include "Base/rtl/EdError.h"
#include "Engine/Terrain/Terrain.h"

#include <algorithm>

using ITerrain::CTerrain;

namespace {

constexpr float SMOOTH_RADIUS = 96.0f;
// The z part of the normals before scaling: the cross product of two cell edges has this length
// along z whatever the heights are.
constexpr float CELL_AREA = TRN_CELL_SIZE * TRN_CELL_SIZE;

// The casts make a negative index a huge one, so callers must keep col and row at 0 or above.
float Height(const CTerrain * terrain, int32_t col, int32_t row) {
    return *TrnMapHeight(terrain->map, uint32_t(col), uint32_t(row));
}

// The triangle under (x, y); a point on the east or south edge takes the last cell.
Vec3 TriangleNormal(const CTerrain * terrain, float x, float y) {
    const RectF & e = terrain->extent;
    const int32_t cx = MathFloorClamped((x - e.minX) / TRN_CHUNK_SIZE, terrain->chunksX - 1);
    const int32_t cy = MathFloorClamped((e.maxY - y) / TRN_CHUNK_SIZE, terrain->chunksY - 1);
    // Rounding can put the computed chunk corner slightly past the point; taking the point instead
    // keeps the offsets below from turning negative.
    const float left = std::min(e.minX + TRN_CHUNK_SIZE * float(cx), x);
    const float top = std::max(e.maxY - TRN_CHUNK_SIZE * float(cy), y);
    const int32_t last = int32_t(TRN_CHUNK_CELLS) - 1;
    const int32_t col = cx * int32_t(TRN_CHUNK_CELLS) + MathFloorClamped((x - left) / TRN_CELL_SIZE, last);
    const int32_t row = cy * int32_t(TRN_CHUNK_CELLS) + MathFloorClamped((top - y) / TRN_CELL_SIZE, last);
    const float dx = x - (e.minX + TRN_CELL_SIZE * float(col));
    const float dy = (e.maxY - TRN_CELL_SIZE * float(row)) - y;
    const float tl = Height(terrain, col, row);
    const float tr = Height(terrain, col + 1, row);
    const float bl = Height(terrain, col, row + 1);
    const float br = Height(terrain, col + 1, row + 1);
    // The cell's diagonal runs from its north-east to its south-west corner, where dx + dy equals
    // the cell size. At 0.75 and 0.5 of a cell the sum is 1.25, so the lower-right triangle is
    // taken; a point on the diagonal takes the upper-left one. Each normal is (slope in x, slope
    // in y, -1) times the cell's area, so flat ground gives (0, 0, -1) once scaled.
    const Vec3 n = dx + dy > TRN_CELL_SIZE
                       ? Vec3{TRN_CELL_SIZE * (br - bl), TRN_CELL_SIZE * (tr - br), -CELL_AREA}
                       : Vec3{TRN_CELL_SIZE * (tr - tl), TRN_CELL_SIZE * (tl - bl), -CELL_AREA};
    Vec3 unit;
    Vec3NormalizeFast(&unit, n);
    return unit;
}

// The vertices in the disc that have all four neighbours, each with its four quadrant normals,
// weighted by nearness; false when none lies inside the disc.
bool SmoothedNormal(const CTerrain * terrain, const Vec3 & point, Vec3 * normal) {
    const RectF & e = terrain->extent;
    const float r = point.z;
    const float left = std::max(point.x - r, e.minX);
    const float right = std::min(point.x + r, e.maxX);
    const float bottom = std::max(point.y - r, e.minY);
    const float top = std::min(point.y + r, e.maxY);
    // Holds because the caller has checked that the point lies in the extent and that the radius
    // is at least SMOOTH_RADIUS, which also keeps the division by r * r below defined.
    ASSERT(left < right && bottom < top);
    const int32_t w = int32_t(terrain->width);
    const int32_t h = int32_t(terrain->height);
    // Starting at 1 leaves room for the neighbour at col - 1, and likewise for the row above.
    const int32_t c0 = std::max(1, MathFloorClamped((left - e.minX) / TRN_CELL_SIZE, w));
    const int32_t r0 = std::max(1, MathFloorClamped((e.maxY - top) / TRN_CELL_SIZE, h));
    int32_t c1 = MathCeilClamped((right - e.minX) / TRN_CELL_SIZE, w);
    int32_t r1 = MathCeilClamped((e.maxY - bottom) / TRN_CELL_SIZE, h);
    if (c1 == w)
        c1 = w - 1;
    if (r1 == h)
        r1 = h - 1;
    Vec3 total{0, 0, 0};
    bool any = false;
    for (int32_t row = r0; row < r1; ++row) {
        const float dy = e.maxY - TRN_CELL_SIZE * float(row) - point.y;
        for (int32_t col = c0; col < c1; ++col) {
            const float dx = e.minX + TRN_CELL_SIZE * float(col) - point.x;
            // Falls from 1 at the centre to 0 on the rim: with radius 96, a vertex 48 away weighs
            // 1 - 2304 / 9216 = 0.75. The square's corners come out negative and are skipped.
            const float weight = 1 - (dx * dx + dy * dy) / (r * r);
            if (!(weight > 0))
                continue;
            const float z = Height(terrain, col, row);
            const float dL = Height(terrain, col - 1, row) - z;
            const float dR = Height(terrain, col + 1, row) - z;
            const float dU = Height(terrain, col, row - 1) - z;
            const float dD = Height(terrain, col, row + 1) - z;
            // North-east, south-east, south-west, north-west. The west and south differences are
            // negated because they are measured against the direction of x and y. With dL = -8 and
            // dR = 8 all four x parts agree, an even slope.
            const Vec3 quadrants[4] = {{TRN_CELL_SIZE * dR, TRN_CELL_SIZE * dU, -CELL_AREA},
                                       {TRN_CELL_SIZE * dR, -TRN_CELL_SIZE * dD, -CELL_AREA},
                                       {-TRN_CELL_SIZE * dL, -TRN_CELL_SIZE * dD, -CELL_AREA},
                                       {-TRN_CELL_SIZE * dL, TRN_CELL_SIZE * dU, -CELL_AREA}};
            Vec3 sum{0, 0, 0};
            for (const Vec3 & q : quadrants)
                Vec3AddAssign(sum, q);
            // Scaled to unit length before weighting, so that steep ground counts no more than
            // level ground at the same distance.
            Vec3NormalizeFast(&sum, sum);
            Vec3AddAssign(total, Vec3MulScalar(sum, weight));
            any = true;
        }
    }
    if (!any)
        return false;
    Vec3NormalizeFast(normal, total);
    return true;
}

} // namespace

void TrnQueryNormal(const CTerrain * terrain, const Vec3 & point, Vec3 * normal) {
    ASSERT(terrain && !terrain->reserved && normal && point.z >= 0);
    const RectF & e = terrain->extent;
    // Points come from the server: one beside the extent (or not a number) gets level ground.
    if (!(point.x >= e.minX && point.x <= e.maxX && point.y >= e.minY && point.y <= e.maxY)) {
        *normal = {0, 0, -1};
        return;
    }
    // The order matters: smoothing is tried only from the threshold up, and when it succeeds it
    // has already written *normal.
    if (point.z < SMOOTH_RADIUS || !SmoothedNormal(terrain, point, normal))
        *normal = TriangleNormal(terrain, point.x, point.y);
}
