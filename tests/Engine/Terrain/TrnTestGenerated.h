// The generated map's terrain as the build's content holds it, imported whole.
#pragma once
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "TrnTestWindow.h"

#include <regex>
#include <string>

// The map rectangle runs from the origin over the size that map.json gives in cells.
inline TrnTestTerrain TrnTestGeneratedTerrain() {
    const std::string folder = std::string("Z:") + OV_CONTENT_ROOT + "/terrain/";
    const std::string json = TestReadFile(folder + "map.json");
    std::smatch width, height;
    const bool sized = std::regex_search(json, width, std::regex("\"width\": (\\d+)")) &&
                       std::regex_search(json, height, std::regex("\"height\": (\\d+)"));
    EXPECT_TRUE(sized) << "map.json gives no size";
    if (!sized)
        return nullptr;
    const RectF rect{0, 0, std::stof(width[1]) * TRN_CELL_SIZE, std::stof(height[1]) * TRN_CELL_SIZE};
    TArray<uint8_t> bloated;
    TrnTestTerrain t(TrnImportStored(TestReadFile(folder + "map.trn"), TestReadFile(folder + "map.names"), rect,
                                     &bloated));
    if (t)
        TrnSetBudgetMode(t.get(), 0);
    return t;
}

// The generated terrain with the window around a viewer `height` above (fx, fy) chunks built.
inline TrnTestTerrain TrnTestGeneratedFlownOver(float fx, float fy, float height) {
    TrnTestTerrain t = TrnTestGeneratedTerrain();
    if (!t)
        return t;
    Vec3 viewer = TrnTestAt(t.get(), fx, fy);
    viewer.z = height;
    static const uint32_t view[3] = {};
    TrnUpdateView(t.get(), viewer, view, false);
    for (bool first = true; first || t->tasks.total; first = false)
        TrnRunTasks(t.get(), 5000);
    return t;
}

// The generated terrain built around its middle with every chunk at full detail, not near: scale
// 10 brings every chunk within the low quality's first ring.
inline TrnTestTerrain TrnTestGeneratedFullDetail() {
    TrnSetLodScale(nullptr, 10);
    TrnTestTerrain t = TrnTestGeneratedTerrain();
    if (t) {
        t->texSet.quality = 0;
        static const uint32_t view[3] = {};
        TrnUpdateView(t.get(), TrnTestAt(t.get(), 4, 3), view, false);
        for (bool first = true; first || t->tasks.total; first = false)
            TrnRunTasks(t.get(), 5000);
    }
    TrnSetLodScale(nullptr, 1);
    return t;
}
