// The ground-cover map: level windows following the viewer (long jumps, steps, level 0's 4-cell
// steps, the detail level), and over the generator's map the same objects whichever way a cell
// comes to be populated: along a flight, afresh, in random orders, or exported without models.
#include "Engine/Terrain/Zones/ZnGround.h"
#include "ZnTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float   CELL = 96.0f;
constexpr int32_t RADII[ZN_LEVELS] = {24, 24, 20, 17, 11};  // 4 + 1920 / 96, 1 + 4416 / 192, ...

Vec3 AtCell(int32_t x, int32_t y) {
    return {float(x) * CELL + CELL / 2, float(y) * CELL + CELL / 2, 0};
}

CellRect Around(uint32_t level, int32_t cx, int32_t cy) {
    const int32_t r = RADII[level];
    return {cx - r, cy - r, cx + r, cy + r};
}

} // namespace

// Windows of a map centred on the origin, level 0 stepping in 4 cells: a move of more than 32
// cells centres level 0 on the cell rounded down to a multiple of 4, a shorter one on the cell
// rounded towards zero.
TEST(ZnMap, WindowsFollowTheViewer) {
    const RectF map{-24576, -24576, 24576, 24576};
    struct Case {
        const char *         what;
        std::vector<int32_t> path;    // the viewer's level-0 cells along x (y stays 0), from far away
        int32_t              level0;  // the centre of level 0 afterwards
    } cases[] = {
        {"33 cells rebuild every level", {28, -5}, -8},
        {"32 cells step each level", {27, -5}, -4},
        {"inside a 4-cell block", {8, 11}, 8},
        {"onto the next block", {8, 11, 12}, 12},
        {"back over it", {8, 12, 11}, 8},
        {"a block towards zero", {-8, -5}, -4},
    };
    for (const Case & c : cases) {
        ZnTestZones zones(ZnCreate(map, 0));
        for (int32_t cell : c.path)
            ZnUpdate(zones.get(), AtCell(cell, 0), AtCell(cell, 1));
        const int32_t last = c.path.back();
        EXPECT_EQ(zones->map.levels[0].window, Around(0, c.level0, 0)) << c.what;
        for (uint32_t level = 1; level < ZN_LEVELS; ++level)
            EXPECT_EQ(zones->map.levels[level].window, Around(level, last >> level, 0)) << c.what << " " << level;
    }
    // Clipped to the map's cells at each level.
    ZnTestZones zones(ZnCreate({0, 0, 6144, 3072}, 0));
    ZnUpdate(zones.get(), {10, 10, 0}, {10, 20, 0});
    const CellRect expected[ZN_LEVELS] = {{0, 0, 24, 24}, {0, 0, 24, 16}, {0, 0, 16, 8}, {0, 0, 8, 4}, {0, 0, 4, 2}};
    for (uint32_t level = 0; level < ZN_LEVELS; ++level)
        EXPECT_EQ(zones->map.levels[level].window, expected[level]) << level;
}

TEST(ZnMap, DetailLevelSizesTheWindows) {
    struct Case {
        uint32_t detail;
        int32_t  radius0, radius1;
    } cases[] = {{0, 24, 24}, {1, 24, 24}, {2, 4 + 7680 / 96, 1 + 8832 / 192}};
    for (const Case & c : cases) {
        ZnSetDetailLevel(c.detail);
        ZnTestZones zones(ZnCreate({-98304, -98304, 98304, 98304}, 0));
        ZnSetDetailLevel(1);
        const ZnLevel & l0 = zones->map.levels[0];
        EXPECT_EQ(l0.radius, c.radius0) << c.detail;
        EXPECT_EQ(l0.grid.size(), size_t(4 * c.radius0 * c.radius0)) << c.detail;
        EXPECT_EQ(zones->map.levels[1].radius, c.radius1) << c.detail;
        ZnUpdate(zones.get(), {0, 0, 0}, {0, 1, 0});
        EXPECT_EQ(l0.window, (CellRect{-c.radius0, -c.radius0, c.radius0, c.radius0})) << c.detail;
        // The fade ends a cell inside the window.
        EXPECT_EQ(ZnMapFadeEnd(&zones->map, 0), float(c.radius0 - 1) * CELL) << c.detail;
    }
}

// Along a seeded flight (steps of a few cells and jumps across the map) every window holds what a
// fresh zones object populating it at once holds; cells released and populated again in random
// orders come back the same.
TEST(ZnMap, WindowsHoldWhatFreshPopulationGives) {
    CZnTestWorld world;
    ASSERT_TRUE(world.terrain);
    ZnTestZones zones = world.Zones();
    std::mt19937 random(227);
    const RectF & r = world.rect;
    // Steps of up to 300 units around each zone of the generator's, jumping from one to the next.
    const Vec3 zoneCentres[] = {{2660, 2500, 0}, {15500, 4200, 0}, {9013, 9021, 0}, {900, r.maxY - 900, 0}};
    std::uniform_real_distribution<float> step(-300, 300);
    Vec3 viewer{};
    uint32_t objects = 0;
    for (int i = 0; i < 40; ++i) {
        if (i % 10 == 0)
            viewer = zoneCentres[i / 10];
        else
            viewer = {std::clamp(viewer.x + step(random), r.minX, r.maxX), std::clamp(viewer.y + step(random), r.minY, r.maxY), 0};
        ZnUpdate(zones.get(), viewer, {viewer.x + 500, viewer.y, 0});
        if (i % 5 != 4)
            continue;
        ZnTestZones fresh = world.Zones();
        ZnUpdate(fresh.get(), viewer, {viewer.x + 500, viewer.y, 0});
        for (uint32_t level = 0; level < ZN_LEVELS; ++level)
            ASSERT_EQ(zones->map.levels[level].window, fresh->map.levels[level].window) << i << " " << level;
        const ZnTestCells flown = ZnTestWindowCells(zones.get());
        ASSERT_TRUE(flown == ZnTestWindowCells(fresh.get())) << "step " << i;
        for (const auto & [key, cell] : flown)
            objects += uint32_t(cell.second.size());
    }
    EXPECT_GT(objects, 1000u);

    // Back by the meadow, where every level has objects.
    ZnUpdate(zones.get(), zoneCentres[0], {zoneCentres[0].x, zoneCentres[0].y + 500, 0});
    const ZnTestCells before = ZnTestWindowCells(zones.get());
    std::set<uint32_t> levels;
    for (const auto & [key, cell] : before)
        levels.insert(std::get<0>(key));
    EXPECT_GE(levels.size(), 3u);
    for (uint32_t level = ZN_LEVELS; level-- > 0;) {
        std::vector<std::pair<int32_t, int32_t>> cells;
        const CellRect w = zones->map.levels[level].window;
        for (int32_t cy = w.y0; cy < w.y1; ++cy)
            for (int32_t cx = w.x0; cx < w.x1; ++cx)
                if (random() % 2)
                    cells.emplace_back(cx, cy);
        std::shuffle(cells.begin(), cells.end(), random);
        for (auto [cx, cy] : cells)
            ZnReleaseCell(zones.get(), level, cx, cy);
        for (auto [cx, cy] : cells)
            ZnPopulateCell(zones.get(), level, cx, cy);
    }
    EXPECT_TRUE(ZnTestWindowCells(zones.get()) == before);
}

// The export run over the whole map without models gives the windows' objects too, each cell once,
// leaves out flag-0x2 models and, when asked, zero collision radii; the windows come back after,
// and their models go with the zones.
TEST(ZnMap, ExportHoldsTheWindowsObjects) {
    CZnTestWorld world;
    ASSERT_TRUE(world.terrain);
    const uint32_t noModels = ModelGetLiveCount();
    ZnTestZones zones = world.Zones();
    const Vec3 viewer{2800, 2700, 0};  // by the generator's meadow
    ZnUpdate(zones.get(), viewer, {viewer.x, viewer.y + 500, 0});
    const ZnTestCells before = ZnTestWindowCells(zones.get());
    const uint32_t liveModels = ModelGetLiveCount();
    EXPECT_GT(liveModels, noModels);

    std::vector<ZnExportRecord> all, skipped;
    ZnPopulateArea(zones.get(), 0, 0, &all);
    ZnPopulateArea(zones.get(), 0, ZN_EXPORT_SKIP_ZERO, &skipped);
    EXPECT_TRUE(ZnTestWindowCells(zones.get()) == before);
    EXPECT_EQ(ModelGetLiveCount(), liveModels);

    std::set<ZnTestObject> exported;
    std::set<std::wstring> names;
    for (const ZnExportRecord & e : all) {
        EXPECT_TRUE(exported.insert({e.model, e.position, e.forward, e.up, e.scale}).second)
            << "exported twice at " << e.position.x << " " << e.position.y;
        names.insert(e.model);
    }
    // The flag-0x2 models are never written; every other model of the map's entries is.
    const ZnDefinition * meadow = ZnDefFind(&zones->definitions, 3);
    ASSERT_TRUE(meadow);
    EXPECT_EQ(meadow->entries[0].flags[0] & ZN_MODEL_NO_EXPORT, ZN_MODEL_NO_EXPORT);
    EXPECT_EQ(names.count(meadow->entries[0].names[0]), 0u);
    EXPECT_EQ(names.count(meadow->entries[0].names[1]), 1u);
    uint32_t compared = 0;
    for (const auto & [key, cell] : before) {
        for (const ZnTestObject & o : cell.second) {
            if (o.model == meadow->entries[0].names[0])
                continue;
            EXPECT_EQ(exported.count(o), 1u) << "level " << std::get<0>(key) << " at " << o.position.x << " " << o.position.y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 20u);
    std::vector<ZnExportRecord> expected;
    for (const ZnExportRecord & e : all)
        if (e.collisionRadius != 0)
            expected.push_back(e);
    ASSERT_EQ(skipped.size(), expected.size());
    EXPECT_GT(expected.size(), 0u);
    EXPECT_LT(expected.size(), all.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(skipped[i].model, expected[i].model);
        EXPECT_EQ(skipped[i].collisionRadius, expected[i].collisionRadius);
        EXPECT_EQ(skipped[i].position.x, expected[i].position.x);
    }
    // Destroying the zones closes every model of its windows.
    zones.reset();
    EXPECT_EQ(ModelGetLiveCount(), noModels);
}
