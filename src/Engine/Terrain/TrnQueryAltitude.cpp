/*
 * Turns the disc's clipped bounding square into a range of cells, walks it chunk by chunk and
 * tests both triangles of each cell. The results meet in one running minimum that starts at
 * infinity, so the floor step has to come last: it also turns an infinity left by an untouched
 * disc into 0. The plain query reads the height map alone, while the drawn one may run tasks and
 * prefers a chunk's own mesh.
 */
#include "Engine/Terrain/TrnQuery.h"

#include "Base/rtl/EdError.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <algorithm>
#include <limits>

using ITerrain::CTerrain;

namespace {

// Without the raise to 1, a radius of 0 would give a square of no width, which the range test
// rejects, and a bare point would find no ground.
float QueryRadius(const Vec3 & point) {
    ASSERT(point.z >= 0);
    return std::max(point.z, 1.0f);
}

// Every cell of the range inside chunk (cx, cy): its upper-left, then its lower-right triangle.
bool ChunkOnGrid(const CTerrain * terrain, const Vec3 & point, const CellRect & cells, int32_t cx, int32_t cy,
                 uint32_t flags, float * altitude, Vec3 * normalSum) {
    // Cutting the range to this chunk lets neighbouring chunks be measured in different ways with
    // no cell counted twice: of columns 30 up to 33 (exclusive), chunk 0 takes 30 and 31 and chunk
    // 1 takes 32.
    const int32_t c0 = std::max(cells.x0, cx * int32_t(TRN_CHUNK_CELLS));
    const int32_t c1 = std::min(cells.x1, (cx + 1) * int32_t(TRN_CHUNK_CELLS));
    const int32_t r0 = std::max(cells.y0, cy * int32_t(TRN_CHUNK_CELLS));
    const int32_t r1 = std::min(cells.y1, (cy + 1) * int32_t(TRN_CHUNK_CELLS));
    const float radius = QueryRadius(point);
    const TrnMap & map = terrain->map;
    const RectF & e = terrain->extent;
    bool touched = false;
    for (int32_t row = r0; row < r1; ++row) {
        // Rows count southwards from the north edge, so y falls as the row grows. Subtracting the
        // point puts the disc's centre at the origin, as TrnTriangleDisc expects.
        const float top = e.maxY - TRN_CELL_SIZE * float(row) - point.y;
        const float bottom = top - TRN_CELL_SIZE;
        for (int32_t col = c0; col < c1; ++col) {
            const float left = e.minX + TRN_CELL_SIZE * float(col) - point.x;
            const float right = left + TRN_CELL_SIZE;
            const Vec3 tl{left, top, *TrnMapHeight(map, col, row)};
            const Vec3 tr{right, top, *TrnMapHeight(map, col + 1, row)};
            const Vec3 bl{left, bottom, *TrnMapHeight(map, col, row + 1)};
            const Vec3 br{right, bottom, *TrnMapHeight(map, col + 1, row + 1)};
            // The call stands before the || because a triangle must still lower the altitude and
            // add its normal after an earlier one has touched.
            touched = TrnTriangleDisc(tl, tr, bl, radius, flags, altitude, normalSum) || touched;
            touched = TrnTriangleDisc(tr, br, bl, radius, flags, altitude, normalSum) || touched;
        }
    }
    return touched;
}

// The floor plane at z = 0 holds up everything below it.
bool ApplyFloor(const CTerrain * terrain, bool touched, float * altitude, Vec3 * normal) {
    // An untouched disc still holds infinity here, so it lands on the floor too and counts as
    // found. Ground at 12 becomes 0; ground at -30 is above the floor and stays.
    if ((terrain->flags & TRN_FLAG_FLOOR) && *altitude > 0) {
        *altitude = 0;
        if (normal)
            *normal = {0, 0, -1};
        return true;
    }
    if (!touched)
        *altitude = 0;
    return touched;
}

} // namespace

bool TrnQueryAltRange(const CTerrain * terrain, const Vec3 & point, TrnAltRange * range) {
    ASSERT(terrain && range);
    const float r = QueryRadius(point);
    const RectF & e = terrain->extent;
    const float left = std::max(point.x - r, e.minX);
    const float right = std::min(point.x + r, e.maxX);
    const float bottom = std::max(point.y - r, e.minY);
    const float top = std::min(point.y + r, e.maxY);
    // Written so that a point that is not a number fails too.
    if (!(left < right && bottom < top))
        return false;
    const int32_t w = int32_t(terrain->width);
    const int32_t h = int32_t(terrain->height);
    CellRect & cells = range->cells;
    cells = {MathFloorClamped((left - e.minX) / TRN_CELL_SIZE, w), MathFloorClamped((e.maxY - top) / TRN_CELL_SIZE, h),
             MathCeilClamped((right - e.minX) / TRN_CELL_SIZE, w), MathCeilClamped((e.maxY - bottom) / TRN_CELL_SIZE, h)};
    // The shift divides by the 32 cells of a chunk, with the ends rounded up: cells 30 to 33 give
    // chunks 0 to 2, while an end of 32 gives 1.
    range->chunks = {cells.x0 >> 5, cells.y0 >> 5, (cells.x1 + 31) >> 5, (cells.y1 + 31) >> 5};
    return true;
}

bool TrnQueryAltitude(const CTerrain * terrain, const Vec3 & point, float * altitude, Vec3 * normal) {
    ASSERT(terrain && altitude);
    TrnAltRange range;
    if (!TrnQueryAltRange(terrain, point, &range)) {
        *altitude = 0;
        if (normal)
            *normal = {0, 0, 0};
        return false;
    }
    *altitude = std::numeric_limits<float>::infinity();
    Vec3 sum{0, 0, 0};
    const uint32_t flags = TRN_DISC_ALTITUDE | (normal ? TRN_DISC_NORMAL : 0);
    bool touched = false;
    for (int32_t cy = range.chunks.y0; cy < range.chunks.y1; ++cy) {
        for (int32_t cx = range.chunks.x0; cx < range.chunks.x1; ++cx)
            touched = ChunkOnGrid(terrain, point, range.cells, cx, cy, flags, altitude, &sum) || touched;
    }
    // A zero sum has no direction, so it is normalized only after a touch.
    if (normal) {
        *normal = {0, 0, 0};
        if (touched)
            Vec3NormalizeFast(normal, sum);
    }
    return ApplyFloor(terrain, touched, altitude, normal);
}

bool TrnQueryAltitudeDrawn(CTerrain * terrain, const Vec3 & point, float * altitude) {
    ASSERT(terrain && !terrain->reserved && altitude);
    TrnAltRange range;
    if (!TrnQueryAltRange(terrain, point, &range)) {
        *altitude = 0;
        return false;
    }
    *altitude = std::numeric_limits<float>::infinity();
    bool touched = false;
    for (int32_t cy = range.chunks.y0; cy < range.chunks.y1; ++cy) {
        for (int32_t cx = range.chunks.x0; cx < range.chunks.x1; ++cx) {
            // The flags are tested only after the tasks have run, since those may be what
            // completes the chunk.
            const ITerrain::Chunk * chunk = TrnChunkAt(&terrain->chunks, cx, cy);
            if (chunk)
                TrnRunTasksUntilReady(terrain, chunk, 3);
            // Outside the window, or not triangulated even so: the full grid.
            if (!chunk || (chunk->flags & (TRN_CHUNK_PRESENT | TRN_CHUNK_INCOMPLETE)) != TRN_CHUNK_PRESENT)
                touched = ChunkOnGrid(terrain, point, range.cells, cx, cy, TRN_DISC_ALTITUDE, altitude, nullptr) || touched;
            else
                touched = TrnMeshChunkAltitude(terrain, chunk, point, QueryRadius(point), altitude) || touched;
        }
    }
    return ApplyFloor(terrain, touched, altitude, nullptr);
}
