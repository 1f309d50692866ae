// The current map's rectangle and terrain grid queries, handed to its terrain; without a map or
// terrain they answer nothing.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQueryInt.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <algorithm>

namespace IMapQueryTerrain {
namespace {

// v within [lo, hi]; a value that is not a number goes to lo.
float ClampInto(float v, float lo, float hi) {
    // Both comparisons fail for a NaN, which therefore ends at lo. With lo 1 and hi 99, 150 gives
    // 99, -5 gives 1 and 40 stays 40.
    return v > hi ? hi : v >= lo ? v : lo;
}

} // namespace
} // namespace IMapQueryTerrain

using namespace IMapQueryTerrain;

ITerrain::CTerrain * MapCurrentTerrain() {
    const MapObject * map = MapGetCurrent();
    // The pointer belongs to the map, whose section handlers create and destroy it, so it should
    // not be kept past the map.
    return map ? map->terrain : nullptr;
}

MapRect MapGetRect() {
#if defined(OV_DEV) || defined(OV_MAP_BENCH)
    // A test's rectangle wins over the map's own.
    MapRect rect;
    if (MapDevRectDouble(&rect))
        return rect;
#endif
    const MapObject * map = MapGetCurrent();
    // Without a map the rectangle is all zeros.
    return map ? map->params.rect : MapRect{};
}

void MapClampToRect(const char caller[], uint32_t plane, float * x, float * y) {
    MapObject * map = MapGetCurrent();
    // Without a map the point stays as it is, even if a test has set a rectangle.
    if (!map)
        return;
    const MapRect r = MapGetRect();
    // A NaN coordinate fails these comparisons and so goes on to be clamped. Points on the edge
    // itself count as inside and are not moved.
    if (*x >= r.minX && *x <= r.maxX && *y >= r.minY && *y <= r.maxY)
        return;
    // Agents and server points may stray outside; one line per map is enough to find them.
    if (map->clampedQueries++ == 0)
        LogPrintA(LOG_LEVEL_ERROR, "%s() invalid params point=(%f,%f,%u) mapRect=(%f,%f,%f,%f)", caller, double(*x),
                  double(*y), plane, double(r.minX), double(r.minY), double(r.maxX), double(r.maxY));
    // The margin shrinks to the width or height when that is below 1, which keeps the result
    // within the edges. For a rectangle from 0 to 100, the point (150, 0.5) becomes (99, 1): once
    // one coordinate is outside, both are clamped.
    const float mx = std::min(1.0f, r.maxX - r.minX), my = std::min(1.0f, r.maxY - r.minY);
    *x = ClampInto(*x, r.minX + mx, r.maxX - mx);
    *y = ClampInto(*y, r.minY + my, r.maxY - my);
}

Vec2 MapGetTerrainCellSize(uint32_t level) {
    // Levels are 0 and 1; the size does not depend on the current map.
    ASSERT(level <= 1);
    return TrnGetCellSize(level);
}

CellRect MapGetTerrainExtent() {
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    return terrain ? TrnGetChunkExtent(terrain) : CellRect{};
}

bool MapQueryTerrainRect(const RectF & rect, uint32_t alignment, CellRect * out, int32_t centre[2], int32_t counts[2]) {
    ASSERT(out);
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    // Without terrain only out is cleared; centre and counts are not written, so callers must look
    // at the result first.
    if (!terrain) {
        *out = {};
        return false;
    }
    return TrnQueryCellRect(terrain, rect, alignment, out, centre, counts);
}

// The cursor is assigned in either case, so without terrain it is a value-initialised MapIter
// rather than what the caller had in it.
void MapIterTerrainHeights(MapIter * cursor, const CellRect & vertices) {
    ASSERT(cursor);
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    *cursor = terrain ? TrnMapIterHeights(terrain, vertices) : MapIter{};
}

void MapIterTerrainCells(MapIter * cursor, const CellRect & vertices) {
    ASSERT(cursor);
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    *cursor = terrain ? TrnMapIterCells(terrain, vertices) : MapIter{};
}

const uint16_t * MapGetTerrainTextureTable(uint32_t * count) {
    // The count is cleared before the lookup, so a null table comes with a count of 0.
    ASSERT(count);
    *count = 0;
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    return terrain ? TrnTexGetTable(terrain, count) : nullptr;
}

const uint32_t * MapGetTerrainGrid(uint32_t * count) {
    ASSERT(count);
    *count = 0;
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    // As with the texture table, null without terrain, with the count already 0.
    return terrain ? TrnMapGetGrid(terrain, count) : nullptr;
}

HandleRec * MapGetTerrainChunkTexture(int32_t x, int32_t y) {
    const ITerrain::CTerrain * terrain = MapCurrentTerrain();
    // Valid positions run from 0 to width - 1 and height - 1; others give null instead of reaching
    // the terrain.
    if (!terrain || x < 0 || y < 0 || uint32_t(x) >= terrain->width || uint32_t(y) >= terrain->height)
        return nullptr;
    return TrnGetChunkTexture(terrain, x, y, nullptr);
}

void MapSetTerrainUpdateMode(uint32_t mode) {
    // MapSuspendStreaming and MapResumeStreaming set the same budget mode to 1 and 0, so either
    // one replaces a mode chosen here.
    ASSERT(mode <= 2);
    if (ITerrain::CTerrain * terrain = MapCurrentTerrain())
        TrnSetBudgetMode(terrain, mode);
}

void MapToggleTerrainDebug() {
    // The flag lives in the terrain, so the toggle does not carry over to another map's terrain.
    if (ITerrain::CTerrain * terrain = MapCurrentTerrain())
        TrnSetDebugDisplay(terrain, !terrain->update.debugDisplay);
}
