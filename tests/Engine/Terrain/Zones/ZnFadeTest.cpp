// Fading of ground-cover objects: the distance fade between the entry's fade start and the end of
// the level's window, and the see-through fade of an object of the generator's map that stands in
// the view, driven by draws whose ray hits its model.
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Terrain/Zones/ZnFade.h"
#include "ZnTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The instance of levels 2-4 with a model large enough to hide the view nearest to a point.
ZnInstance * Hider(ZnZones * zones, Vec2 near) {
    ZnInstance * found = nullptr;
    float best = 1e30f;
    for (ZnInstance * i : zones->map.drawList[0]) {
        const auto * model = static_cast<const ZnModel *>(i->entry->modelSlots[i->modelIndex]);
        if (i->level < 2 || model->footprintRadius <= 36 || model->noSeeThrough)
            continue;
        const float dx = i->position.x - near.x, dy = i->position.y - near.y;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            found = i;
        }
    }
    return found;
}

} // namespace

TEST(ZnFade, DistanceFade) {
    const RectF map{0, 0, 6144, 6144};
    ZnTestContent content;
    content.definitions[0].entries = {ZnTestEntry{}, ZnTestEntry{}};
    content.definitions[0].entries[0].radius = 10;  // level 1
    content.definitions[0].entries[1].radius = 20;  // level 2
    const std::wstring names = ZnTestNames(2);
    ZnTestZones zones = ZnTestLoad(content, map, &names);
    ASSERT_TRUE(zones);
    const ZnDefEntry * entries = ZnDefFind(&zones->definitions, 1)->entries;
    struct Case {
        uint32_t level;
        float    at;        // 0 the fade start S, 1 the window's end E
        bool     distance;  // the distance fade decides
        float    opacity;
    } cases[] = {
        {1, -0.5f, true, 1}, {1, 0, true, 1}, {1, 0.25f, true, 0.75f}, {1, 0.5f, true, 0.5f}, {1, 1, true, 0},
        {1, 1.5f, true, 0}, {2, -0.5f, false, 0.6f}, {2, 0, false, 0.6f}, {2, 0.5f, true, 0.5f}, {2, 1, true, 0},
    };
    for (const Case & c : cases) {
        ZnInstance instance;
        instance.level = uint8_t(c.level);
        instance.entry = &entries[c.level - 1];
        instance.opacity = 0.6f;  // what the see-through fade left
        const float s = instance.entry->fadeStart, e = ZnMapFadeEnd(&zones->map, c.level);
        ASSERT_LT(s, e);
        float opacity = instance.opacity;
        EXPECT_EQ(ZnFadeDistance(&zones->map, instance, s + c.at * (e - s), &opacity), c.distance) << c.level << " " << c.at;
        EXPECT_NEAR(opacity, c.opacity, 1e-5) << c.level << " " << c.at;
    }
}

// An object between the viewer and its target: its timer runs down, then its opacity to the
// floor; with the view clear the timer comes back to 0.5, then the opacity to 1 and the timer to
// 1.5. The model's opacity is set only when its byte changes.
TEST(ZnFade, SeeThroughFade) {
    CZnTestWorld world;
    ASSERT_TRUE(world.terrain);
    ZnTestZones zones = world.Zones();
    const Vec2 star{9013, 9021};  // the generator's forest, with pines of level 3
    ZnUpdate(zones.get(), {star.x, star.y, 0}, {star.x, star.y + 1, 0});
    const ZnInstance * pine = Hider(zones.get(), star);
    ASSERT_TRUE(pine);
    // Placed within its fade start of the viewer, it starts opaque.
    EXPECT_EQ(pine->opacity, 1.0f);
    const Vec3 at = pine->position;
    // Beside it, looking through it at its middle height; beside the line, looking past it.
    uint32_t frame = 100;
    ModelRenderList list;
    auto draw = [&](const Vec3 & viewer, const Vec3 & target) {
        ZnUpdate(zones.get(), viewer, target);
        list.clear();
        ZnDraw(zones.get(), 0, 0.25f, 1, frame++, &list);
        ZnInstance * i = Hider(zones.get(), {at.x, at.y});
        EXPECT_EQ(i->position.x, at.x);
        return i;
    };
    // Looking down through it (the catalogue's models are flat), or down past it; then back
    // until the view has been clear long enough (the first draw of a model adds nothing yet).
    const Vec3 viewer{at.x - 100, at.y, at.z - 1000}, through{at.x + 100, at.y, at.z + 1000};
    const Vec3 past{at.x + 100, at.y + 2000, at.z + 1000};
    ZnInstance * i = draw(viewer, through);
    i = draw(viewer, through);
    const bool blocks = ZnFadeBlocksView(&zones->map, *i, list, 0);
    ASSERT_TRUE(blocks) << "the view's ray misses the pine";
    for (int n = 0; n < 10 && i->fadeTimer != ZN_FADE_TIMER; ++n)
        i = draw(viewer, past);
    ASSERT_EQ(i->fadeTimer, ZN_FADE_TIMER);
    ASSERT_EQ(i->opacity, 1.0f);
    struct Expect {
        bool  blocking;
        float timer, opacity;
    } steps[] = {
        {true, 1.25f, 1}, {true, 1.0f, 1}, {true, 0.75f, 1}, {true, 0.5f, 1}, {true, 0.25f, 1}, {true, 0, 1},
        {true, 0, 0.5f}, {true, 0, 0.2f}, {true, 0, 0.2f},
        {false, 0.25f, 0.2f}, {false, 0.5f, 0.2f}, {false, 1.5f, 1.0f}, {false, 1.5f, 1.0f},
    };
    ModelInstance * model = ModelFromHandle(i->model);
    for (const Expect & e : steps) {
        const float before = i->opacity;
        model->requestedOpacity = 7;  // what the fade would not set
        i = draw(viewer, e.blocking ? through : past);
        EXPECT_NEAR(i->fadeTimer, e.timer, 1e-5) << e.timer << " " << e.opacity;
        EXPECT_NEAR(i->opacity, e.opacity, 1e-5) << e.timer << " " << e.opacity;
        const bool changed = std::lround(before * 255) != std::lround(i->opacity * 255);
        EXPECT_EQ(model->requestedOpacity, changed ? uint32_t(std::lround(i->opacity * 255)) : 7u) << e.opacity;
    }
    // The wind's phase for the shaders: a quarter second of sway 1 a draw so far.
    const float * wind = IGrDev::g_defaultConstants.registers[GrMatConstGetRegister("znAfs")];
    EXPECT_EQ(wind[0], 16.0f);
    EXPECT_EQ(wind[1], 0.2f);
    EXPECT_EQ(wind[2], 0.0f);
    EXPECT_NEAR(wind[3], std::fmod(0.25f * float(frame - 100), 6.2831855f), 1e-4);
    // With updates off the view no longer fades it.
    ZnSetUpdateEnabled(zones.get(), false);
    i = draw(viewer, through);
    EXPECT_FALSE(ZnFadeBlocksView(&zones->map, *i, list, 0));
    EXPECT_EQ(i->fadeTimer, 1.5f);
}
