// The generator's map opened as the program opens it: its Occluders and VisData sections load,
// the walls near the loading camera cull the main pass, and the section's data and bias change
// what the visibility grids hide.
#include "Engine/Map/MapVisInt.h"
#include "Engine/Map/Visibility/Occluders.h"
#include "Engine/Map/Visibility/VisData.h"
#include "VisTestMap.h"

#include <algorithm>

namespace {

// The loading screen's camera of the generated map: south of it, high, looking north.
constexpr int32_t N = int32_t(MAP_VIS_CELLS);
constexpr Vec3 EYE = {12288.0f, -3000.0f, -9000.0f}, TARGET = {12288.0f, 7372.8f, 0.0f};

class VisibilityMap : public CVisTestMap {
protected:
    VisibilityMap() : CVisTestMap(true) {}

    static std::vector<IMapVis::Bounds> Heights() {
        std::vector<IMapVis::Bounds> heights(size_t(N) * N);
        for (int32_t r = 0; r < N; ++r)
            std::copy_n(MapDevVisHeights() + size_t(r) * IMapVis::HEIGHT_COLUMNS, N, heights.begin() + r * N);
        return heights;
    }
    // Grid 0's level 0 by cells, rows from the top.
    static std::vector<bool> Seen() {
        const uint32_t * words = MapVisGetLevelCells(0, 0);
        std::vector<bool> seen(size_t(N) * N);
        for (int32_t r = 0; r < N; ++r)
            for (int32_t c = 0; c < N; ++c)
                seen[size_t(r) * N + size_t(c)] = words[size_t(r) * MapVisRowWords(0) + size_t(c) / 32] >> (c % 32) & 1;
        return seen;
    }
};

TEST_F(VisibilityMap, BothSectionsLoadAndAct) {
    MapObject * map = MapGetCurrent();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->occluders, nullptr);
    EXPECT_EQ(map->occluders->list.size(), 4u);
    ASSERT_NE(map->visData, nullptr);
    EXPECT_EQ(map->visData->columns, 8u);
    EXPECT_EQ(map->visData->rows, 6u);
    EXPECT_EQ(IMapVis::Vis().heightBias, 60.0f);

    // Three walls within 20,000 units of the camera, the fourth beyond.
    Update(EYE, TARGET);
    Update(EYE, TARGET);
    EXPECT_EQ(MainPassPlanes(), 15u);

    // Low over the map's centre: the section's lower bias hides cells that the terrain with the
    // default bias shows; its raised tops change the bounds of its two blocks alone, and can only
    // bring cells back into sight.
    const Vec3 eye = {12288.0f, 2000.0f, -100.0f}, target = {12288.0f, 10000.0f, 0.0f};
    Update(eye, target);
    const std::vector<bool> withData = Seen();
    const std::vector<IMapVis::Bounds> raisedTops = Heights();
    MapToggleVisDebug();
    Update(eye, target);
    const std::vector<bool> terrainOnly = Seen();
    // The terrain alone with the section's bias, the height bounds built anew.
    MapVisReset();
    MapVisSetHeightBias(60.0f);
    Update(eye, target);
    const std::vector<bool> lowBias = Seen();
    const std::vector<IMapVis::Bounds> terrainTops = Heights();
    MapToggleVisDebug();
    EXPECT_TRUE(IMapVis::Vis().useVisData);
    EXPECT_EQ(IMapVis::Vis().heightBias, 240.0f);

    size_t hidden = 0, raised = 0, shown = 0;
    const IMapVis::State & s = IMapVis::Vis();
    for (int32_t r = 0; r < N; ++r) {
        for (int32_t c = 0; c < N; ++c) {
            const size_t k = size_t(r) * N + size_t(c);
            hidden += terrainOnly[k] && !withData[k];
            EXPECT_FALSE(lowBias[k] && !withData[k]) << c << " " << r;
            const int32_t column = (s.originColumn + 2 * c) / 32, row = (s.originRow + 2 * r) / 32;
            const bool inBlocks = row == 3 && (column == 3 || column == 4);
            const IMapVis::Bounds & a = raisedTops[k], & b = terrainTops[k];
            EXPECT_EQ(a.bottom, b.bottom);
            EXPECT_LE(a.top, b.top);
            if (a.top != b.top) {
                ++raised;
                EXPECT_TRUE(inBlocks) << column << " " << row;
            }
            if (withData[k] && !lowBias[k]) {
                ++shown;
                EXPECT_TRUE(inBlocks) << column << " " << row;
            }
        }
    }
    EXPECT_GT(hidden, 50u);
    // The wall of sixteen cells and the 4 x 16 cells of the other block stand above the ground.
    EXPECT_EQ(raised, 80u);
    EXPECT_LE(shown, raised);
}

} // namespace
