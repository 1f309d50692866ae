// The current map's terrain grid, read for the eye push.
#include "Ui/Game/Camera/GmCamTerrain.h"
#include "Base/rtl/EdError.h"
#include "Engine/Map/Map.h"

bool GmCamTerrainCells(CellRect * cells) {
    const CellRect extent = MapGetTerrainExtent();
    // The extent counts vertices: one more than cells each way.
    *cells = {extent.x0, extent.y0, extent.x1 - 1, extent.y1 - 1};
    return cells->x1 > cells->x0 && cells->y1 > cells->y0;
}

void GmCamTerrainHeights(const CellRect & vertices, std::vector<float> * heights) {
    ASSERT(vertices.x0 < vertices.x1 && vertices.y0 < vertices.y1);
    heights->clear();
    MapIter it;
    MapIterTerrainHeights(&it, vertices);
    // Without a terrain the cursor walks nothing: the cells are level.
    const size_t count = size_t(vertices.x1 - vertices.x0) * size_t(vertices.y1 - vertices.y0);
    if (!it.grid) {
        heights->assign(count, 0.0f);
        return;
    }
    // Each run is contiguous within its tile; the cursor moves to the next row by itself.
    while (heights->size() < count) {
        const float * sample = MapIterFloats(it);
        for (int32_t i = 0; i < it.runLength; ++i)
            heights->push_back(sample[i]);
        ASSERT(it.runLength > 0);
        MapIterNext(&it);
    }
}
