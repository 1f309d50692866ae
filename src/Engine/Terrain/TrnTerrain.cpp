/*
 * Creates and destroys terrains and converts between world coordinates and the vertex grid.
 * TrnBuildTerrain assembles the object from sizes already in cells; TrnCreateTerrain uses it to
 * make flat ground with one texture and no shadows. Columns grow with world x but rows grow as
 * world y falls, so conversions measure from minX and from maxY. They round to the nearest vertex
 * rather than down to a cell. The vertex rectangles are half-open: their end column and row are
 * excluded.
 */
#include "Engine/Terrain/Terrain.h"

#include "Base/rtl/EdError.h"
#include "Engine/Terrain/Texture/TrnPrefs.h"
#include "Engine/Terrain/TrnCodecShadow.h"
#include "Engine/Terrain/TrnQueryGeo.h"
#include "Engine/Terrain/TrnQueryRay.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using ITerrain::CTerrain;

namespace {

// Rounds to whole cells first and only then up to full chunks, so a length less than half a cell
// over a chunk boundary adds no further chunk. A length that rounds to no cells at all gives 64.
uint32_t CellsForLength(float length) {
    uint32_t cells = MathRoundToUnsigned(length / TRN_CELL_SIZE);
    cells = (cells + TRN_CHUNK_CELLS - 1) / TRN_CHUNK_CELLS * TRN_CHUNK_CELLS;
    return cells ? cells : 64;
}

// The byte count comes from the grid, so sample must point to a value of the type the grid stores:
// a float for heights, one byte for texture indices and intensity.
void FillInterior(MapIterGrid * grid, uint32_t width, uint32_t height, const void * sample) {
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            std::memcpy(MapIterGridSample(grid, x, y), sample, grid->sampleSize);
    }
}

// Every chunk's record points at one coded all-clear bitmap.
void ClearShadows(TrnMap * map) {
    static const uint8_t clear[TRN_SHADOW_BYTES] = {};
    uint8_t coded[TRN_SHADOW_SIDE * 2];
    size_t size = 0;
    TrnShadowEncode(clear, TRN_SHADOW_SIDE, TRN_SHADOW_PITCH, TRN_SHADOW_SIDE, coded, sizeof(coded), &size);
    map->shadowCoded.Truncate(0);
    map->shadowCoded.Append(coded, size);
    // The records hold bare pointers into shadowCoded, so they are set after the append, which may
    // move the storage. Whatever refills that array has to set them again.
    for (TrnShadowRecord & record : map->shadows) {
        record.size = uint32_t(size);
        record.coded = map->shadowCoded.Data();
    }
}

int32_t Nearest(float v) { return MathRoundToInt(v); }

// A row of width cells has width + 1 vertices, hence the upper bounds; empty rectangles are
// refused. The iterator receives the first row but not y1, so the caller has to stop after y1 - y0
// rows.
MapIter IterGrid(const CTerrain * terrain, const MapIterGrid * grid, const CellRect & r) {
    ASSERT(terrain && !terrain->reserved);
    ASSERT(r.x0 >= 0 && r.y0 >= 0 && r.x0 < r.x1 && r.y0 < r.y1);
    ASSERT(uint32_t(r.x1) <= terrain->width + 1 && uint32_t(r.y1) <= terrain->height + 1);
    MapIter it;
    MapIterInit(&it, grid, r.x0, r.x1, r.y0);
    return it;
}

} // namespace

// width and height are expected to be multiples of TRN_CHUNK_CELLS, since the divisions below drop
// a remainder. The caller owns the result and gives it up through TrnDestroyTerrain.
CTerrain * TrnBuildTerrain(uint32_t width, uint32_t height, const RectF & extent, uint32_t flags) {
    auto * terrain = new CTerrain;
    terrain->width = width;
    terrain->height = height;
    terrain->chunksX = int32_t(width / TRN_CHUNK_CELLS);
    terrain->chunksY = int32_t(height / TRN_CHUNK_CELLS);
    terrain->flags = flags;
    terrain->extent = extent;
    TrnMapCreate(&terrain->map, width, height);
    TrnChunkGridCreate(&terrain->chunks, width, height);
    TrnTaskInit(&terrain->tasks);
    if (flags & TRN_FLAG_ALT_MATERIALS)
        TrnTexSetVariant(terrain, 1);
    TrnApplyPrefs(terrain);
    return terrain;
}

CTerrain * TrnCreateTerrain(const RectF & extent, uint32_t flags) {
    ASSERT(extent.maxX - extent.minX >= 0 && extent.maxY - extent.minY >= 0);
    const uint32_t width = CellsForLength(extent.maxX - extent.minX);
    const uint32_t height = CellsForLength(extent.maxY - extent.minY);
    ASSERT(width <= TRN_MAX_CELLS && height <= TRN_MAX_CELLS);
    // The corner (minX, maxY) stays where the caller put it; the opposite sides move so that the
    // extent matches the rounded cell counts exactly.
    RectF anchored = extent;
    anchored.maxX = extent.minX + TRN_CELL_SIZE * float(width);
    anchored.minY = extent.maxY - TRN_CELL_SIZE * float(height);
    CTerrain * terrain = TrnBuildTerrain(width, height, anchored, flags);
    TrnMap & map = terrain->map;

    const float ground = -100.0f;
    const uint8_t index = 0;
    FillInterior(&map.heights, width, height, &ground);
    FillInterior(&map.textureIndices, width, height, &index);
    // Index 0, just written to the cells, needs an entry in both tables, because TrnMapGetCellType
    // checks the index against each of them.
    map.textureOrder.Push(0);
    map.groundTypes.Push(0);
    ClearShadows(&map);
    TrnMapUpdateChunkRanges(&map, nullptr);

    const TrnTexSet & set = terrain->texSet;
    // On flat ground the sine of the light's elevation is the cosine of its angle to the surface
    // normal, so one value serves the whole map. Ambient 0.3, diffuse 0.6 and a sine of 0.5 give
    // 0.6, stored as 153. The limit of 1 keeps the product within a byte.
    const float light = std::min(1.0f, set.ambient + set.diffuse * std::sin(set.lightElevation));
    const uint8_t intensity = uint8_t(Nearest(255.0f * light));
    FillInterior(&map.intensity, width, height, &intensity);

    TrnTexLoadList(&terrain->texSet, 0, nullptr);
    TrnTexSetShadowColour(terrain, 0, 0, 0);
    return terrain;
}

void TrnDestroyTerrain(CTerrain * terrain) {
    ASSERT(terrain);
    // Pending work runs while chunks and map still exist; the queues are emptied next, and only
    // then are the grid and the map freed.
    TrnRunPending(terrain);
    TrnTaskClearAll(&terrain->tasks);
    TrnChunkGridDestroy(&terrain->chunks);
    TrnMapFree(&terrain->map);
    delete terrain;
    // A later terrain starts from empty scratch storage.
    TrnIntersectLineFreeScratch();
    TrnGeoFreeScratch();
}

Vec2 TrnGetCellSize(uint32_t level) {
    ASSERT(level <= 1);
    return level ? Vec2{TRN_CELL_SIZE, TRN_CELL_SIZE} : Vec2{TRN_CHUNK_SIZE, TRN_CHUNK_SIZE};
}

// Covers the vertices of the whole terrain, not of one chunk: 64 cells on an axis give the range 0
// to 65, end excluded.
CellRect TrnGetChunkExtent(const CTerrain * terrain) {
    ASSERT(terrain);
    return {0, 0, int32_t(terrain->width + 1), int32_t(terrain->height + 1)};
}

bool TrnPointToCell(const CTerrain * terrain, Vec2 point, int32_t * i, int32_t * j) {
    ASSERT(terrain && i && j);
    const float dx = point.x - terrain->extent.minX;
    const float dy = terrain->extent.maxY - point.y;
    const float half = TRN_CELL_SIZE / 2;
    // Points up to half a cell outside still belong to an edge vertex. The test is written as a
    // negated conjunction so that a NaN coordinate fails it too; on failure *i and *j keep their
    // values.
    if (!(dx >= -half && dy >= -half && dx < TRN_CHUNK_SIZE * float(terrain->chunksX) + half &&
          dy < TRN_CHUNK_SIZE * float(terrain->chunksY) + half))
        return false;
    *i = Nearest(dx / TRN_CELL_SIZE);
    *j = Nearest(dy / TRN_CELL_SIZE);
    return true;
}

// Moves the rectangle's centre to a multiple of the cell size, keeps its half sizes, clips it to
// the extent and converts the rest to vertices. centre and counts may be null; they describe the
// rectangle before clipping, so they are filled in even when the result is false.
bool TrnQueryCellRect(const CTerrain * terrain, const RectF & rect, uint32_t alignment, CellRect * out,
                      int32_t centre[2], int32_t counts[2]) {
    ASSERT(terrain && out);
    ASSERT(rect.maxX >= rect.minX && rect.maxY >= rect.minY && std::has_single_bit(alignment));
    const RectF & e = terrain->extent;
    const float hw = (rect.maxX - rect.minX) / 2;
    const float hh = (rect.maxY - rect.minY) / 2;
    const float gx = TRN_CELL_SIZE * float(Nearest((rect.minX + hw) / TRN_CELL_SIZE));
    const float gy = TRN_CELL_SIZE * float(Nearest((rect.minY + hh) / TRN_CELL_SIZE));
    if (counts) {
        // Counts vertices with both ends included: a snapped centre at 10 cells and a half width
        // of 2 give 12 - 8 + 1 = 5.
        counts[0] = Nearest((gx + hw) / TRN_CELL_SIZE) - Nearest((gx - hw) / TRN_CELL_SIZE) + 1;
        counts[1] = Nearest((gy + hh) / TRN_CELL_SIZE) - Nearest((gy - hh) / TRN_CELL_SIZE) + 1;
    }
    if (centre) {
        centre[0] = Nearest((gx - e.minX) / TRN_CELL_SIZE);
        centre[1] = Nearest((e.maxY - gy) / TRN_CELL_SIZE);
    }
    const float left = std::max(gx - hw, e.minX);
    const float bottom = std::max(gy - hh, e.minY);
    const float right = std::min(gx + hw, e.maxX);
    const float top = std::min(gy + hh, e.maxY);
    // Clipping a rectangle beside the extent inverts it; rounding alone would keep a column.
    if (right < left || top < bottom) {
        *out = {0, 0, 0, 0};
        return false;
    }
    // Sides 3 and 7 cells from the west edge give x0 = 3 and x1 = 8, the vertices 3 to 7. Rows
    // start from the top side, as they count down from maxY.
    CellRect r{std::max(0, Nearest((left - e.minX) / TRN_CELL_SIZE)),
               std::max(0, Nearest((e.maxY - top) / TRN_CELL_SIZE)),
               std::max(0, Nearest((right - e.minX) / TRN_CELL_SIZE) + 1),
               std::max(0, Nearest((e.maxY - bottom) / TRN_CELL_SIZE) + 1)};
    if (alignment > 1) {
        const int32_t a = int32_t(alignment);
        // The masks work only for a power of two, as asserted above. With alignment 4, the range 3
        // to 8 becomes 0 to 8.
        r.x0 &= ~(a - 1);
        r.y0 &= ~(a - 1);
        // The cap is the cell count, not the vertex count, so an aligned rectangle never includes
        // the last vertex column or row.
        r.x1 = std::min((r.x1 + a - 1) & ~(a - 1), int32_t(terrain->width));
        r.y1 = std::min((r.y1 + a - 1) & ~(a - 1), int32_t(terrain->height));
    }
    *out = r;
    // A rectangle at the far edge can start at the cap after alignment and so be empty; *out then
    // holds that empty range and the result is false.
    return r.x0 < r.x1 && r.y0 < r.y1;
}

MapIter TrnMapIterHeights(const CTerrain * terrain, const CellRect & vertices) {
    return IterGrid(terrain, &terrain->map.heights, vertices);
}

MapIter TrnMapIterCells(const CTerrain * terrain, const CellRect & vertices) {
    return IterGrid(terrain, &terrain->map.textureIndices, vertices);
}

void TrnMapCopyHeights(const CTerrain * terrain, uint32_t size[2], TArray<float> * out) {
    ASSERT(terrain && size && out);
    const TrnMap & map = terrain->map;
    out->Resize(size_t(map.width) * map.height, size_t(map.width) * map.height);
    float * dst = out->Data();
    // Samples are stored row after row, so vertex (x, y) ends up at y * size[0] + x.
    for (uint32_t y = 0; y < map.height; ++y) {
        for (uint32_t x = 0; x < map.width; ++x)
            *dst++ = *TrnMapHeight(map, x, y);
    }
    size[0] = map.width;
    size[1] = map.height;
}

const uint32_t * TrnMapGetGrid(const CTerrain * terrain, uint32_t * count) {
    ASSERT(terrain && count);
    *count = uint32_t(terrain->map.textureOrder.Count());
    // Points into the terrain's own table, not at a copy, so it must not outlive the terrain.
    return terrain->map.groundTypes.Data();
}

uint32_t TrnMapGetCellType(const CTerrain * terrain, int32_t i, int32_t j) {
    // Both bounds are inclusive: i may equal width and j may equal height, the last vertex column
    // and row.
    ASSERT(terrain && i >= 0 && j >= 0 && uint32_t(i) <= terrain->width && uint32_t(j) <= terrain->height);
    const TrnMap & map = terrain->map;
    const uint8_t index = *MapIterGridSample(&map.textureIndices, uint32_t(i), uint32_t(j));
    // Map data may name a texture beyond the tables: ground type 0 then.
    if (index >= map.textureOrder.Count() || index >= map.groundTypes.Count())
        return 0;
    return map.groundTypes[index];
}
