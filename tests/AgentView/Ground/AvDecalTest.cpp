// Tests of the Ground folder: what the views leave on the ground: footprints, decals, shadows
// and weapon streaks.
// Ground decals on the map stand-in's overlays: each kind's show, fades and end over its ages, and
// the shut-down closing what is left.
#include "AgentView/Ground/AvDecal.h"
#include "Engine/Map/Map.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

HMapOverlay NewOverlay() {
    HandleRec * const textures[1] = {nullptr};
    const uint32_t values[1] = {0};
    return MapOverlayCreate(1, textures, 20.0f, values);
}

TEST(AvDecal, EachKindShowsFadesAndGoesByItsAges) {
    struct Row {
        float    age;     // seconds since added
        bool     hidden;
        uint32_t alpha;
        bool     alive;
    };
    const struct {
        uint32_t         kind;
        uint32_t         rgb;
        std::vector<Row> rows;
    } kinds[] = {
        {0, 0xFFFFFF,
         {{0.25f, false, 64, true}, {0.5f, false, 128, true}, {1.5f, false, 255, true}, {100.0f, false, 255, true},
          {165.0f, false, 191, true}, {175.0f, false, 64, true}, {180.5f, true, 64, false}}},
        {1, 0x000000,
         {{0.25f, false, 128, true}, {20.0f, false, 128, true}, {25.0f, false, 64, true}, {29.0f, false, 13, true},
          {30.5f, true, 13, false}}},
    };
    for (const auto & k : kinds) {
        SCOPED_TRACE(k.kind);
        AvDecalInitialize();
        const uint32_t live = MapDevLiveOverlays();
        HMapOverlay overlay = NewOverlay();
        AvDecalAdd(k.kind, overlay);
        EXPECT_TRUE(MapDevGetOverlay(overlay).hidden);
        float age = 0.0f;
        for (const Row & row : k.rows) {
            SCOPED_TRACE(row.age);
            AvDecalUpdate(row.age - age);
            age = row.age;
            if (!row.alive) {
                EXPECT_EQ(AvDecalCount(), 0u);
                EXPECT_EQ(MapDevLiveOverlays(), live);
                continue;
            }
            const MapDevOverlayState state = MapDevGetOverlay(overlay);
            EXPECT_EQ(state.hidden, row.hidden);
            EXPECT_EQ(state.color >> 24, row.alpha);
            EXPECT_EQ(state.color & 0xFFFFFF, k.rgb);
            EXPECT_FLOAT_EQ(state.textureScale, 1.0f);
        }
        AvDecalShutdown();
    }
}

TEST(AvDecal, TheShutDownClosesEveryOverlayAndARemovedDecalsPlaceIsTakenByTheLast) {
    AvDecalInitialize();
    const uint32_t live = MapDevLiveOverlays();
    AvDecalAdd(1, NewOverlay());
    AvDecalAdd(0, NewOverlay());
    AvDecalAdd(1, NewOverlay());
    AvDecalUpdate(31.0f);  // both of kind 1 go, the first replaced by the last and examined in turn
    EXPECT_EQ(AvDecalCount(), 1u);
    EXPECT_EQ(MapDevLiveOverlays(), live + 1);
    AvDecalShutdown();
    EXPECT_EQ(AvDecalCount(), 0u);
    EXPECT_EQ(MapDevLiveOverlays(), live);
}

} // namespace
