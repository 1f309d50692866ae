// The generated terrain section (OV_BENCH_TERRAIN) as the only section of the current map, over a
// rectangle of its size from the origin, as the map benchmarks use it.
#pragma once
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "TrnBench.h"

// False when the terrain does not import. The map's destruction expects its other sections:
// a benchmark that made it ends with std::_Exit.
inline bool MapBenchTerrainMap(RectF * rect) {
    ITerrain::CTerrain * terrain = TrnBenchImport();
    if (!terrain)
        return false;
    const CellRect vertices = TrnGetChunkExtent(terrain);
    *rect = {0.0f, 0.0f, float(vertices.x1 - 1) * TRN_CELL_SIZE, float(vertices.y1 - 1) * TRN_CELL_SIZE};
    auto * map = new MapObject;
    MapObjectInit(map);
    map->params.rect = *rect;
    map->terrain = terrain;
    MapSetCurrent(map);
    return true;
}
