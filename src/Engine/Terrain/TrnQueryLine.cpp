// A horizontal segment draped over the drawn surface: through each chunk of the window under it,
// from triangle to triangle, a point where it crosses an edge.
#include "Engine/Terrain/TrnQueryRay.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/GridWalk.h"
#include "Base/rtl/Log.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <algorithm>
#include <cmath>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

constexpr uint32_t MAX_STEPS = 1000;
constexpr float    MERGE = 0.1f;        // points closer than this on every axis are one
constexpr float    SHORTEST = 10.0f;    // squared length of a remaining vector still traced
constexpr float    COLLINEAR = 1e-4f;

TArray<Vec3> s_points(21);

// A chunk's drawn surface in chunk-local units: x east, y south of its north-west corner.
struct Surface {
    const CTerrain * terrain;
    const Chunk *    chunk;
};

Vec3 Corner(const Surface & s, const TrnMeshCorner & c) {
    return {TRN_CELL_SIZE * float(c.x), TRN_CELL_SIZE * float(c.y),
            *TrnMapHeight(s.terrain->map, uint32_t(s.chunk->x) * TRN_CHUNK_CELLS + c.x,
                          uint32_t(s.chunk->y) * TRN_CHUNK_CELLS + c.y)};
}

Vec3 ToWorld(const Surface & s, float x, float y, float z) {
    return {s.chunk->westX + x, s.chunk->northY - y, z};
}

// The height of the triangle's plane over a local point.
float PlaneZ(const Surface & s, const TrnMeshCorner corners[3], float x, float y) {
    const Vec3 a = Corner(s, corners[0]), b = Corner(s, corners[1]), c = Corner(s, corners[2]);
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    const float u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
    const float v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
    return a.z + u * (b.z - a.z) + v * (c.z - a.z);
}

struct Crossing {
    float t;  // along the remaining vector
    Vec3  at; // local x and y, height on the edge
};

// Where p + t r (t in [0, 1]) meets the edge a to b; collinear stretches count at both ends.
// Solved in double precision: the remaining vector may be a chunk long and the edge a cell.
uint32_t EdgeCrossings(const Vec2 & p, const Vec2 & r, const Vec3 & a, const Vec3 & b, Crossing out[2]) {
    const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
    const double px = double(a.x) - p.x, py = double(a.y) - p.y;
    const double rx = r.x, ry = r.y;
    const double denominator = rx * ey - ry * ex;
    const double rr = rx * rx + ry * ry, ee = ex * ex + ey * ey;
    auto onEdge = [&](double t, double u, Crossing * c) {
        c->t = float(t);
        c->at = {float(p.x + rx * t), float(p.y + ry * t), float(a.z + (double(b.z) - a.z) * u)};
    };
    if (std::fabs(denominator) > 1e-9 * std::sqrt(rr * ee)) {
        const double t = (px * ey - py * ex) / denominator;
        const double u = (px * ry - py * rx) / denominator;
        if (t < 0 || t > 1 || u < 0 || u > 1)
            return 0;
        onEdge(t, u, &out[0]);
        return 1;
    }
    // Parallel: only a collinear edge counts, over the stretch both share.
    if (std::fabs(px * ry - py * rx) > COLLINEAR * std::sqrt(rr))
        return 0;
    const double ta = (px * rx + py * ry) / rr;
    const double tb = ta + (ex * rx + ey * ry) / rr;
    const double t0 = std::max(std::min(ta, tb), 0.0), t1 = std::min(std::max(ta, tb), 1.0);
    if (t0 > t1)
        return 0;
    uint32_t count = 0;
    for (double t : {t0, t1}) {
        const double qx = rx * t - px, qy = ry * t - py;
        onEdge(t, std::clamp((qx * ex + qy * ey) / ee, 0.0, 1.0), &out[count++]);
    }
    return count;
}

void Append(const Surface & s, const Vec3 & local) {
    s_points.Push(ToWorld(s, local.x, local.y, local.z));
}

// Traces the segment from `from` to `to` (world) through one present chunk; true when it reached
// the end inside the chunk.
bool TraceChunk(const Surface & s, const Vec2 & from, const Vec2 & to) {
    const TrnChunkBox * box = s.chunk->active;
    const float west = s.chunk->westX, north = s.chunk->northY;
    Vec2 p{std::clamp(from.x - west, 0.0f, TRN_CHUNK_SIZE), std::clamp(north - from.y, 0.0f, TRN_CHUNK_SIZE)};
    const Vec2 end{to.x - west, north - to.y};
    Vec2 r = Vec2Sub(end, p);
    TrnMeshPlace place = TrnMeshLocate(box, p.x, p.y);
    uint32_t steps = 0;
    while (Vec2Dot(r, r) >= SHORTEST) {
        if (++steps > MAX_STEPS) {
            LogPrintA(2, "Terrain: IntersectLine step count exceeded in chunk (%d, %d)", s.chunk->x, s.chunk->y);
            return false;
        }
        Crossing crossings[6];
        uint32_t count = 0;
        for (uint32_t i = 0; i < 3; ++i)
            count += EdgeCrossings(p, r, Corner(s, place.corners[i]), Corner(s, place.corners[(i + 1) % 3]),
                                   crossings + count);
        if (!count) {
            Append(s, {end.x, end.y, PlaneZ(s, place.corners, end.x, end.y)});
            return true;
        }
        const auto [first, last] = std::minmax_element(crossings, crossings + count,
                                                       [](const Crossing & a, const Crossing & b) { return a.t < b.t; });
        // A point on the triangle's edge (where the segment enters a chunk, or after a step
        // that ended on an edge) crosses there and again at the exit: both are corners of the line.
        Append(s, first->at);
        if (last->t > first->t)
            Append(s, last->at);
        // On past the exit, one unit into the next triangle.
        p = {last->at.x, last->at.y};
        r = Vec2MulScalar(r, 1 - last->t);
        float scale = Vec2Dot(r, r);
        if (scale > 0) {
            const Vec2 unit = Vec2MulScalar(r, MathFastInvSqrt(scale));
            Vec2AddAssign(p, unit);
            Vec2SubAssign(r, unit);
        }
        // Past the chunk: the next chunk goes on, unless the step passed the end too.
        if (p.x < 0 || p.y < 0 || p.x > TRN_CHUNK_SIZE || p.y > TRN_CHUNK_SIZE)
            break;
        const TrnMeshPlace next = TrnMeshLocate(box, p.x, p.y);
        if (next.leaf == place.leaf && next.triangle == place.triangle)
            break;
        place = next;
    }
    // The end lies in this chunk, too near the last crossing or the entry to need another step,
    // or passed by the last step.
    if (end.x < 0 || end.y < 0 || end.x > TRN_CHUNK_SIZE || end.y > TRN_CHUNK_SIZE)
        return false;
    const TrnMeshPlace at = TrnMeshLocate(box, end.x, end.y);
    Append(s, {end.x, end.y, PlaneZ(s, at.corners, end.x, end.y)});
    return true;
}

bool Near(const Vec3 & a, const Vec3 & b) {
    return std::fabs(a.x - b.x) <= MERGE && std::fabs(a.y - b.y) <= MERGE && std::fabs(a.z - b.z) <= MERGE;
}

// Appends the points, merged: a point is kept when it lies more than MERGE from the next kept one
// on some axis, so the end always stays.
void CopyMerged(TArray<Vec3> * out) {
    const size_t count = s_points.Count();
    if (count <= 2) {
        out->Append(s_points.Data(), count);
        return;
    }
    Vec3 * block = out->Append(count);
    Vec3 * const blockEnd = block + count;
    // Kept points fill the block from its end backwards.
    Vec3 * next = blockEnd;
    for (size_t i = count; i-- > 0;) {
        if (next == blockEnd || !Near(s_points[i], *next))
            *--next = s_points[i];
    }
    std::copy(next, blockEnd, block);
    out->Truncate(out->Count() - size_t(next - block));
}

} // namespace

bool TrnIntersectLine(CTerrain * terrain, const Vec2 & start, const Vec2 & end, TArray<Vec3> * points) {
    ASSERT(terrain && !terrain->reserved && points);
    s_points.Truncate(0);
    points->Truncate(0);
    GridWalk chunks;
    GridWalkInit(&chunks, terrain->extent, terrain->chunksX, terrain->chunksY);
    const bool walked = GridWalkSegment(&chunks, start, end);
    if (walked) {
        float ground = 0;
        TrnQueryAltitudeDrawn(terrain, {chunks.point.x, chunks.point.y, 0}, &ground);
        s_points.Push({chunks.point.x, chunks.point.y, ground});
        do {
            const Chunk * chunk = TrnChunkAt(&terrain->chunks, chunks.column, chunks.row);
            if (!chunk)
                continue;
            TrnRunTasksUntilReady(terrain, chunk, 3);
            if ((chunk->flags & (TRN_CHUNK_PRESENT | TRN_CHUNK_INCOMPLETE)) != TRN_CHUNK_PRESENT)
                continue;
            if (TraceChunk({terrain, chunk}, chunks.point, end))
                break;
        } while (GridWalkNext(&chunks));
        CopyMerged(points);
    }
    if (points->Count() < 2) {
        points->Truncate(0);
        points->Push({start.x, start.y, 0});
        points->Push({end.x, end.y, 0});
    }
    return walked;
}

void TrnIntersectLineFreeScratch() {
    s_points.Free();
}
