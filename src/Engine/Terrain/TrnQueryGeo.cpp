// The ground geometry query: the region's box clipped to the extent, the chunks under it within
// the window, their triangles gathered into one scratch array, and the caller's geoset kept,
// replaced or cleared by the vertices' key.
#include "Engine/Terrain/TrnQueryGeo.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnGeoRegion.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

// Shared by all queries: each one empties it, fills it and makes its geoset from it before
// returning, so two queries must not overlap.
TArray<Vec3> s_vertices(21);

// The chunks under the box, ends exclusive, within the window.
CellRect TrnGeoChunkRange(const CTerrain * terrain, const RectF & box) {
    // Chunk rows count from the north, so the box's maxY gives the first row and its minY the end.
    // Where box and window do not meet, an end comes out at or below its start and the caller's
    // loops do nothing.
    const RectF & e = terrain->extent;
    const CellRect & w = terrain->update.window;
    const CellRect under{MathFloorClamped((box.minX - e.minX) / TRN_CHUNK_SIZE, terrain->chunksX),
                         MathFloorClamped((e.maxY - box.maxY) / TRN_CHUNK_SIZE, terrain->chunksY),
                         MathCeilClamped((box.maxX - e.minX) / TRN_CHUNK_SIZE, terrain->chunksX),
                         MathCeilClamped((e.maxY - box.minY) / TRN_CHUNK_SIZE, terrain->chunksY)};
    return {std::max(under.x0, w.x0), std::max(under.y0, w.y0), std::min(under.x1, w.x1), std::min(under.y1, w.y1)};
}

void Gather(CTerrain * terrain, const RectF & box, const CTrnGeoRegion & region) {
    const RectF & e = terrain->extent;
    const RectF clipped{std::max(box.minX, e.minX), std::max(box.minY, e.minY), std::min(box.maxX, e.maxX),
                        std::min(box.maxY, e.maxY)};
    // Written so that a region that is not a number gathers nothing too.
    if (!(clipped.minX < clipped.maxX && clipped.minY < clipped.maxY))
        return;
    const CellRect chunks = TrnGeoChunkRange(terrain, clipped);
    for (int32_t cy = chunks.y0; cy < chunks.y1; ++cy) {
        for (int32_t cx = chunks.x0; cx < chunks.x1; ++cx) {
            // Running the tasks first gives the chunk its chance to be complete before its flags
            // are read. One that still is not is passed on as null, with cx and cy left to name
            // the place.
            const Chunk * chunk = TrnChunkAt(&terrain->chunks, cx, cy);
            if (chunk)
                TrnRunTasksUntilReady(terrain, chunk, 3);
            const bool drawn = chunk && (chunk->flags & (TRN_CHUNK_PRESENT | TRN_CHUNK_INCOMPLETE)) == TRN_CHUNK_PRESENT;
            // Leaving both loops at once keeps this to one log line a query. The triangles
            // gathered so far stay and are still published.
            if (!TrnMeshGather(terrain, cx, cy, drawn ? chunk : nullptr, region, &s_vertices, TRN_GEO_MAX_VERTICES)) {
                LogPrintA(2, "Terrain: ground geometry stops at %zu vertices, the most one mesh takes",
                          s_vertices.Count());
                return;
            }
        }
    }
}

// Vertices are not shared between triangles, so the index list is just 0, 1, 2 and so on, built on
// the first call and reused. The limit of 16383 is 3 * 5461, whole triangles, and its highest
// index fits 16 bits. A geoset must not ask for more indices than that, which is why Gather passes
// the same limit.
const uint16_t * Indices() {
    static const std::array<uint16_t, TRN_GEO_MAX_VERTICES> indices = [] {
        std::array<uint16_t, TRN_GEO_MAX_VERTICES> a;
        std::iota(a.begin(), a.end(), uint16_t(0));
        return a;
    }();
    return indices.data();
}

void TrnGeoPublish(HandleRec ** geoset, uint32_t * key, bool * changed) {
    const uint32_t count = uint32_t(s_vertices.Count());
    // The old key is dropped along with the geoset. If it were kept, the same triangles coming
    // back would match it and the caller would be left without a mesh.
    if (!count) {
        *key = 0;
        HandleCloseClear(geoset);
        *changed = true;
        return;
    }
    // The key covers the raw bytes in gathering order, so a moved vertex and a changed order of
    // triangles both count as a change. A match leaves the caller's geoset untouched.
    const uint32_t hash = HashBytes(s_vertices.Data(), count * sizeof(Vec3)) ^ count;
    if (hash == *key) {
        *changed = false;
        return;
    }
    *key = hash;
    // The old handle is closed before the pointer is overwritten, or it would be lost.
    HandleCloseClear(geoset);
    *geoset = GrGeosetCreate(count, GR_FVF_POSITION, s_vertices.Data(), count, Indices(), 0);
    ASSERT(*geoset);
    *changed = true;
}

void Query(CTerrain * terrain, const RectF & box, const CTrnGeoRegion & region, HandleRec ** geoset, uint32_t * key,
           bool * changed) {
    ASSERT(terrain && !terrain->reserved && geoset && key && changed);
    // Gathering adds to what the array holds, so leftovers of the last query would end up in this
    // mesh and its key.
    s_vertices.Truncate(0);
    Gather(terrain, box, region);
    TrnGeoPublish(geoset, key, changed);
}

} // namespace

void TrnQueryGeometry(CTerrain * terrain, const Vec3 & disc, HandleRec ** geoset, uint32_t * key, bool * changed) {
    const float r = disc.z;
    // A radius of 0 covers nothing.
    const RectF box = r > 0 ? RectF{disc.x - r, disc.y - r, disc.x + r, disc.y + r} : RectF{0, 0, 0, 0};
    Query(terrain, box, CTrnGeoDisc(disc), geoset, key, changed);
}

void TrnQueryGeometryRect(CTerrain * terrain, const Vec2 quad[4], HandleRec ** geoset, uint32_t * key, bool * changed) {
    ASSERT(quad);
    // The box only picks the chunks to visit; the quadrilateral itself goes along as the region.
    // Corners (0, 10), (10, 20), (20, 10), (10, 0) give a box from 0 to 20 on both axes.
    RectF box{quad[0].x, quad[0].y, quad[0].x, quad[0].y};
    for (int k = 1; k < 4; ++k) {
        box.minX = std::min(box.minX, quad[k].x);
        box.minY = std::min(box.minY, quad[k].y);
        box.maxX = std::max(box.maxX, quad[k].x);
        box.maxY = std::max(box.maxY, quad[k].y);
    }
    Query(terrain, box, CTrnGeoQuad(quad), geoset, key, changed);
}

// No query relies on what an earlier one left here, so the array can be freed between any two of
// them.
void TrnGeoFreeScratch() {
    s_vertices.Free();
}
