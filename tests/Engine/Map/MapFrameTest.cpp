// The current map's lifecycle and frame cycle over the default map, on the recording graphics
// back end and the recording sound device: the steps' order, the listener rule, the overlays'
// rebuild, the preview frame leaving the frame state alone and the sounds' fade at the close.
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/PathData.h"
#include "Engine/Services/MsProgress.h"
#include "MapTestImages.h"
#include "Engine/Map/MapProp.h"
#include "Engine/Map/MapVisInt.h"
#include "Engine/Map/Props.h"
#include "Const/ConstColor.h"
#include "Engine/Map/PropsInt.h"
#include "Engine/Map/Water/MapWater.h"
#include "Engine/Map/Props/PropsPath.h"
#include "Base/rtl/Prop.h"
#include "Engine/Events/Evt.h"
#include "Engine/Events/EvtTestSupport.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Map/Env.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/Model.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Engine/Sound/Support/SndTestEntry.h"
#include "Engine/Terrain/TrnChunk.h"
#include "Engine/Terrain/TrnMap.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Zones/ZnTestWorld.h"
#include "PropsTestBody.h"

#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr Vec3 UP = {0.0f, 0.0f, -1.0f};
constexpr Vec3 TARGET = {100.0f, 200.0f, 0.0f};

std::vector<std::string> s_trace;

void Trace(const char step[]) {
    s_trace.emplace_back(step);
}

size_t Count(const std::string & step) {
    return size_t(std::count(s_trace.begin(), s_trace.end(), step));
}

class MapFrame : public GrTextureFixture {
protected:
    MapFrame() {
        // The map opens in an event context, as the program's does.
        EvtTestSetManualScheduling(true);
        EvtTestResetQuit();
        m_context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
        TestTick(m_context, m_context->lastTickMs + 1);
        PropSetContext(m_context->prop);
        SndDevSetKindDevice(SND_DEVICE_AUDIO_KIT, &m_sound);
        SndSetDeviceKind(SND_DEVICE_AUDIO_KIT);
        SndResetOptions();
        SndSetMasterVolume(1.0f);
        SndLoadCategories(L"");
        SndInitialize(1);
        MapDevSetTrace(Trace);
        {
            CTestLogLines log(true);
            EXPECT_TRUE(MapOpenWithProgress(L"no such map", nullptr, nullptr));
            EXPECT_TRUE(log.Has("Creating default map"));
        }
        s_trace.clear();
    }
    ~MapFrame() override {
        MapClose();
        MapDevSetTrace(nullptr);
        SndShutdown();
        SndSetDeviceKind(SND_DEVICE_DEFAULT);
        SndResetOptions();
        SndDevSetKindDevice(SND_DEVICE_AUDIO_KIT, nullptr);
        EvtEndCurrentContext();
        PropSetContext(nullptr);
        TestTick(m_context, m_context->lastTickMs + 1);
        EvtTestResetQuit();
    }

    static Vec3 Update(const Vec3 & eye, const Vec3 & target = TARGET) {
        Vec3 direction{};
        MapUpdate(eye, target, 0.0f, UP, &direction);
        return direction;
    }
    // The position and direction of the device's last listener line.
    std::vector<float> Listener() const {
        const std::vector<std::string> lines = m_sound.Lines("SetListener");
        std::vector<float> v(6, -1.0f);
        if (!lines.empty())
            std::sscanf(lines.back().c_str(), "SetListener(%f %f %f, %f %f %f)", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5]);
        return v;
    }

    EvtContext *  m_context = nullptr;
    CSndTestClock m_clock;
    CSndRecDevice m_sound;
};

TEST_F(MapFrame, TheDefaultMapIsCurrentWhenTheFileDoesNotLoad) {
    ASSERT_TRUE(MapIsOpen());
    MapRect rect = MapGetRect();
    EXPECT_EQ((std::vector<float>{rect.minX, rect.minY, rect.maxX, rect.maxY}),
              (std::vector<float>{-3072, -3072, 3072, 3072}));
    MapSetId(77);
    EXPECT_EQ(MapGetId(), 77u);
    MapClose();
    EXPECT_FALSE(MapIsOpen());
    EXPECT_EQ(MapGetId(), 0u);
    // Closing again does nothing.
    MapClose();
    EXPECT_EQ(s_trace, (std::vector<std::string>{"close"}));
}

TEST_F(MapFrame, UpdateAndDrawRunTheirStepsInOrder) {
    Update({TARGET.x - 1000.0f, TARGET.y, TARGET.z});
    EXPECT_EQ(s_trace, (std::vector<std::string>{"sound sources", "environment", "shore", "visibility", "light",
                                                 "terrain", "props", "ground cover", "listener",
                                                 "overlays rebuild"}));
    s_trace.clear();
    // No water in view: no reflection pass, no shore, and flag 0 for the caller.
    MapDrawReflection(0, nullptr, 0.0f);
    std::vector<HandleRec *> list;
    uint32_t water = 7, colour = 7;
    MapDraw(&list, nullptr, {0.0f, &water, &colour});
    EXPECT_EQ(water, 0u);
    EXPECT_EQ(s_trace, (std::vector<std::string>{"props draw", "ground cover draw", "overlays draw",
                                                 "terrain draw", "bind", "sky"}));
    // The default map's ground cover has no models and there is no overlay: the terrain's chunks,
    // on layer 5, then the sky's dome on layer 4 (the default settings have no sun).
    ASSERT_GT(list.size(), 1u);
    for (size_t i = 0; i + 1 < list.size(); ++i)
        EXPECT_EQ(GrModelTestLayer(list[i]), 5u);
    EXPECT_EQ(GrModelTestLayer(list.back()), 4u);
    EXPECT_EQ(MapGetCurrent()->drawFlags & MAP_DRAW_WATER, 0u);
}

// Water in view on a device without render targets: the water draws in its base tier after the
// sky, with no reflection to render, and the caller gets the flag and the fog's colour.
TEST_F(MapFrame, WaterInViewDrawsAfterTheSky) {
    Update({TARGET.x - 1000.0f, TARGET.y, TARGET.z});
    MapObject * map = MapGetCurrent();
    ASSERT_TRUE(map->water && map->cubeMap);
    map->drawFlags |= MAP_DRAW_WATER;  // what the visibility update reports over low ground
    s_trace.clear();
    MapDrawReflection(0, nullptr, 0.0f);
    std::vector<HandleRec *> list;
    uint32_t water = 0, colour = 0;
    MapDraw(&list, nullptr, {0.0f, &water, &colour});
    EXPECT_EQ(s_trace, (std::vector<std::string>{"props draw", "ground cover draw", "overlays draw", "terrain draw",
                                                 "shore draw", "bind", "sky", "water draw"}));
    ASSERT_GT(list.size(), 2u);
    EXPECT_EQ(GrModelTestLayer(list.back()), 7u);
    EXPECT_EQ(GrModelTestLayer(list[list.size() - 2]), 4u);
    EXPECT_EQ(water, 1u);
    EXPECT_EQ(colour, 0xFF608080u);  // the default fog's bytes 128, 128, 96 (blue, green, red)
    EXPECT_FLOAT_EQ(MapGetWaterLevel(), MapWaterGetLevel(map->water));
}

// The frame's environment update sends the fog when its scale changes, and the terrain programs
// take the environment's light: the default second colour (red 200, green 200, blue 255) at 0.7 as
// the ambient term.
TEST_F(MapFrame, TheFrameUpdatesTheEnvironmentAndTheTerrainLight) {
    std::vector<float> ends;
    m_recorder.OnRecord(DDI_CMD_SET_FOG, [&ends](uint32_t, const DdiCommand & c) {
        ends.push_back(reinterpret_cast<const DdiCmdSetFog &>(c).end);
    });
    // The fog the map's opening sent.
    Flush();
    EXPECT_EQ(ends, (std::vector<float>{15000.0f}));
    ends.clear();
    Update({TARGET.x - 1000.0f, TARGET.y, TARGET.z});
    Flush();
    EXPECT_TRUE(ends.empty());
    EnvSetFogScale(2.0f);
    Update({TARGET.x - 1000.0f, TARGET.y, TARGET.z});
    EnvSetFogScale(1.0f);
    Flush();
    // The close sends fog too, recorded when the fixture ends, after this body and its vector.
    m_recorder.OnRecord(DDI_CMD_SET_FOG, nullptr);
    EXPECT_EQ(ends, (std::vector<float>{30000.0f}));

    uint32_t count = 0;
    const float * vectors = nullptr;
    m_recorder.Table().deviceGetShaderConstants(GrTestDeviceId(m_device), &count, &vectors);
    const uint32_t reg = GrMatConstGetRegister("lightAmbient");
    ASSERT_LT(reg, count);
    EXPECT_NEAR(vectors[4 * reg], 200 * 0.7f / 255, 1e-6f);
    EXPECT_NEAR(vectors[4 * reg + 2], 0.7f, 1e-6f);
    MapLighting light;
    MapGetLighting(0, &light);
    EXPECT_EQ(light.shadowColor[0], 255);
    EXPECT_FLOAT_EQ(light.sunElevation, 0.7853982f);
}

// The listener: 360 units from the target towards the eye when the eye is farther, else at the
// eye; on the target the direction of the previous update stays. The distance is the fast square
// root's, within a few tenths of a percent.
// A frame whose visibility sweep was redone (the camera across a cell, or risen more than 50
// units) runs no terrain tasks; a frame under the same sweep runs them, as the first one does.
TEST_F(MapFrame, AFrameWhoseSweepWasRedoneRunsNoTerrainTasks) {
    static uint32_t s_steps;
    TrnDevSetStepHook([](uint32_t, uint32_t, int64_t, int64_t, int32_t) { ++s_steps; });
    struct Case {
        Vec3 eye;
        bool tasks;
    };
    const Case cases[] = {
        {{-2000.0f, 200.0f, -700.0f}, true},  {{-2000.0f, 200.0f, -700.0f}, true},
        {{-1600.0f, 200.0f, -700.0f}, false}, {{-1600.0f, 200.0f, -690.0f}, true},
        {{-1600.0f, 200.0f, -800.0f}, false}, {{-1590.0f, 200.0f, -600.0f}, true},
    };
    std::vector<uint32_t> steps;
    for (const Case & c : cases) {
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.8f, 20000.0f, 4.0f / 3.0f);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, c.eye, TARGET, UP);
        // Work for every frame: the window's chunks queued again, as a relight does.
        ITerrain::CTerrain * terrain = MapGetCurrent()->terrain;
        if (terrain->update.window.x1 > terrain->update.window.x0)
            TrnWindowRequeueStamped(terrain, terrain->update.window, TRN_ADD_TABLES_STALE);
        s_steps = 0;
        Update(c.eye);
        steps.push_back(s_steps);
    }
    TrnDevSetStepHook(nullptr);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i] > 0, cases[i].tasks) << i << ": " << steps[i];
}

TEST_F(MapFrame, TheListenerFollowsTheCamera) {
    const struct {
        const char * name;
        Vec3         eye;
        Vec3         listener;
        Vec3         direction;
    } cases[] = {
        {"1000 units", {TARGET.x - 1000.0f, TARGET.y, TARGET.z}, {TARGET.x - 360.0f, TARGET.y, 0}, {1, 0, 0}},
        {"200 units", {TARGET.x, TARGET.y + 200.0f, TARGET.z}, {TARGET.x, TARGET.y + 200.0f, 0}, {0, -1, 0}},
        {"eye on the target", TARGET, TARGET, {0, -1, 0}},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 d = Update(c.eye);
        const std::vector<float> l = Listener();
        const float want[6] = {c.listener.x, c.listener.y, c.listener.z, c.direction.x, c.direction.y, c.direction.z};
        const float got[3] = {d.x, d.y, d.z};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(l[i], want[i], i < 3 ? 2.0f : 5e-3f) << i;
            if (i >= 3) {
                EXPECT_NEAR(got[i - 3], want[i], 5e-3f) << i;
            }
        }
    }
}

// While streaming is suspended (a cinematic) the listener sits at the eye.
TEST_F(MapFrame, ASuspensionPutsTheListenerAtTheEye) {
    const Vec3 eye = {TARGET.x - 1000.0f, TARGET.y, TARGET.z};
    MapSuspendStreaming();
    Update(eye);
    EXPECT_NEAR(Listener()[0], eye.x, 0.01f);
    MapResumeStreaming();
    Update(eye);
    EXPECT_NEAR(Listener()[0], TARGET.x - 360.0f, 2.0f);
}

TEST_F(MapFrame, TheSameCameraTwiceRebuildsTheOverlaysOnce) {
    const Vec3 eye = {TARGET.x - 500.0f, TARGET.y, TARGET.z - 300.0f};
    Update(eye);
    Update(eye);
    EXPECT_EQ(Count("overlays rebuild"), 1u);
    Update(eye, {TARGET.x, TARGET.y + 1.0f, TARGET.z});
    EXPECT_EQ(Count("overlays rebuild"), 2u);
}

TEST_F(MapFrame, ThePreviewLeavesTheFrameAsItWas) {
    const Vec3 eye = {TARGET.x - 500.0f, TARGET.y, TARGET.z - 300.0f};
    Update(eye);
    s_trace.clear();
    // The preview renders and finishes its frame itself, before the update back to the camera.
    MapRenderScene({2900.0f, 2900.0f, -900.0f}, {2900.0f, 2910.0f, 0.0f}, UP, nullptr);
    const MapObject & map = *MapGetCurrent();
    EXPECT_EQ(Count("overlays draw"), 0u);
    EXPECT_EQ(Count("terrain draw"), 1u);
    EXPECT_TRUE(map.reflectionList.empty());
    EXPECT_EQ(std::vector<float>({map.eye.x, map.eye.y, map.eye.z, map.target.x, map.target.y, map.target.z}),
              std::vector<float>({eye.x, eye.y, eye.z, TARGET.x, TARGET.y, TARGET.z}));
    EXPECT_NE(map.updateFlags & MAP_UPDATE_RAN, 0u);
    EXPECT_NE(map.drawFlags & MAP_DRAW_OVERLAYS, 0u);
}

TEST_F(MapFrame, TheCloseFadesEverySoundOut) {
    CSndTestEntry entry(L"hum.wav", 1000);
    HSound kept = SndPlay(L"hum.wav", 0);
    SndPlay(L"hum.wav", SND_FLAG_NO_HANDLE);
    EXPECT_EQ(SndGetStatistic(0), 2u);
    MapClose();
    EXPECT_EQ(SndGetStatistic(0), 0u);
    EXPECT_FALSE(SndIsPlaying(kept));
    EXPECT_FALSE(MapIsOpen());
    SndRelease(kept);
}

// The view of each flag: the look-at of the eye and target worked out by hand.
TEST_F(MapFrame, TheViewDropsTranslationsAndMirrorsAboutTheWater) {
    const Vec3 eye = {500.0f, -300.0f, -400.0f}, target = {800.0f, 100.0f, -50.0f};
    constexpr float LEVEL = 20.0f;
    const struct {
        uint32_t flags;
        Vec3     from, to;
    } cases[] = {
        {1, {0, 0, -400}, {300, 400, -50}},
        {2, {500, -300, 0}, {800, 100, 350}},
        {4, {500, -300, 440}, {800, 100, 90}},
        {5, {0, 0, 440}, {300, 400, 90}},
    };
    GrTransformPush(GR_TRANSFORM_VIEW);
    for (const auto & c : cases) {
        SCOPED_TRACE(c.flags);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, c.from, c.to, UP);
        const GrMatrix4x3 expected = GrTransformGetTop(GR_TRANSFORM_VIEW);
        MapSetupView(c.flags, eye, target, UP, LEVEL);
        const GrMatrix4x3 & got = GrTransformGetTop(GR_TRANSFORM_VIEW);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_NEAR(got.m[row][col], expected.m[row][col], 1e-3f) << row << " " << col;
    }
    EXPECT_ASSERTS(MapSetupView(0, eye, target, UP, LEVEL));
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
}


// The default map with props of the catalogue's pine (a unit box 400 units tall by its bounds,
// 1,473 wide), drawn without waiting for textures: at the origin, at (2500, 2500) and a
// global one at (-2500, -2500), the visibility grids' level 3 seeing only the origin's cell;
// and the catalogue's textured box beside the first.
// The default archive is set outside every context: before the frame's, cleared after it.
struct MapPropsArchive {
    CTestDefaultArchive m_propsArchive{"map_props"};
};

class MapFrameProps : private MapPropsArchive, public MapFrame {
protected:
    MapFrameProps() {
        // The catalogue's skins, which the box's slot-1 texture is one of.
        const std::filesystem::path models = std::string("Z:") + OV_CONTENT_ROOT + "/models";
        for (const auto & entry : std::filesystem::directory_iterator(models))
            if (entry.path().extension() == ".tga")
                m_propsArchive.Put(uint32_t(std::stoul(entry.path().stem().string())), TestReadFile(entry.path()));
        m_paths = ZnTestPutCatalogueModel(m_propsArchive, "zone_pine") + L'\0' +
                  ZnTestPutCatalogueModel(m_propsArchive, "textured_box") + L'\0';
        PropsTest::Bloated b;
        b.records.clear();
        for (const Vec3 & p : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{2500.0f, 2500.0f, 0.0f}, Vec3{-2500.0f, -2500.0f, 0.0f}})
            b.records.push_back({0, p, 1.0f, 0.0f, 0, {}});
        b.records[2].flags = PROP_GLOBAL;
        // A textured box beside the first, keyed 7; the unseen prop is keyed 9.
        b.records.push_back({1, {300.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0, {}});
        b.keys = {{7, 3}, {9, 1}};
        b.overrides = false;
        const PropsTest::Bytes body = b.Build();
        MapObject * map = MapGetCurrent();
        PropsDestroy(map->props);
        map->props = PropsLoad(map->params.rect, body.data(), body.size(), m_paths.c_str(), false);
        EXPECT_NE(map->props, nullptr);
        // The first update sees everything; the mask holds from the second on.
        Update(EYE, FOCUS);
        // Eye and prop in the map's chunk (1, 1): grid cell (24, 24) of level 3, bit 24 of the row's
        // first word; the map's cells (2, 2) and (3, 0) hold the other two props.
        std::vector<uint32_t> words(50 * MapVisRowWords(3), 0);
        words[24 * 2] = 1u << 24;
        MapDevSetVisMask(0, 3, words.data(), words.size());
        MapDevSetVisMask(1, 3, words.data(), words.size());
        ModelSkipTextureWait(1);
    }
    ~MapFrameProps() override {
        ModelSkipTextureWait(0);
        MapVisMarkAllVisible();
    }

    // One frame under a wide camera (all four props' cells in view): update and the main pass; the
    // pass's models on layer 3.
    std::vector<HandleRec *> Frame(const Vec3 & eye, const Vec3 & focus, float elapsed) {
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 1.4f, 20000.0f, 4.0f / 3.0f);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, focus, UP);
        Vec3 direction{};
        MapUpdate(eye, focus, elapsed, UP, &direction);
        std::vector<HandleRec *> list;
        MapDraw(&list, nullptr, {elapsed, nullptr, nullptr});
        std::vector<HandleRec *> props;
        for (HandleRec * model : list)
            if (GrModelTestLayer(model) == 3)
                props.push_back(model);
        return props;
    }
    static PropsDevState Prop(uint32_t index) {
        return PropsDevGetProp(MapGetCurrent()->props, index);
    }

    static constexpr Vec3 EYE = {0.0f, -1000.0f, 0.0f};
    static constexpr Vec3 FOCUS = {0.0f, 1000.0f, 0.0f};
    std::wstring m_paths;
};

struct PaintCall {
    HandleRec * texture;
    uint32_t    user;
    uint32_t    slot2;
};
std::vector<PaintCall> s_painted;

void Paint(HandleRec * texture, uint32_t user, uint32_t slot2) {
    s_painted.push_back({texture, user, slot2});
}

// The prop in the seen cell and the global one are built and drawn on layer 3; the one in an
// unseen cell is never built.
TEST_F(MapFrameProps, PropsInViewAreBuiltAndDrawn) {
    const std::vector<HandleRec *> drawn = Frame(EYE, FOCUS, 0.0f);
    EXPECT_NE(Prop(0).model, nullptr);
    EXPECT_EQ(Prop(1).model, nullptr);
    EXPECT_NE(Prop(2).model, nullptr);
    EXPECT_FALSE(drawn.empty());
    // Built, the first prop stands in the partition with its model's radius.
    EXPECT_EQ(Prop(0).radius, 1473.28125f);
    // A global prop is listed once a frame.
    const size_t once = drawn.size();
    EXPECT_EQ(Frame(EYE, FOCUS, 0.0f).size(), once);
}

// A prop between the camera and its focus waits 1.5 s, fades to a fifth in 0.4 s; clear again, it
// waits 0.5 s and is back in 0.2 s, the wait armed once more. Frames of a quarter second.
TEST_F(MapFrameProps, ABlockingPropFadesAndComesBack) {
    struct Step {
        float opacity, delay;
    };
    std::vector<Step> seen;
    for (int i = 0; i < 9; ++i) {
        Frame(EYE, FOCUS, 0.25f);
        seen.push_back({Prop(0).opacity, Prop(0).fadeDelay});
    }
    // Looking past the prop: nothing in the way.
    for (int i = 0; i < 4; ++i) {
        Frame({EYE.x + 400.0f, EYE.y, EYE.z}, {FOCUS.x + 400.0f, FOCUS.y, FOCUS.z}, 0.25f);
        seen.push_back({Prop(0).opacity, Prop(0).fadeDelay});
    }
    const std::vector<Step> expected = {{1, 1.25f}, {1, 1}, {1, 0.75f}, {1, 0.5f}, {1, 0.25f}, {1, 0},
                                        {0.5f, 0}, {0.2f, 0}, {0.2f, 0},
                                        {0.2f, 0.25f}, {0.2f, 0.5f}, {1, 1.5f}, {1, 1.5f}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_FLOAT_EQ(seen[i].opacity, expected[i].opacity) << i;
        EXPECT_FLOAT_EQ(seen[i].delay, expected[i].delay) << i;
    }
}

// While streaming is suspended nothing fades: a faded prop climbs back.
TEST_F(MapFrameProps, WithFadingOffAFadedPropComesBack) {
    for (int i = 0; i < 8; ++i)
        Frame(EYE, FOCUS, 0.25f);
    EXPECT_FLOAT_EQ(Prop(0).opacity, 0.2f);
    MapSuspendStreaming();
    for (int i = 0; i < 3; ++i)
        Frame(EYE, FOCUS, 0.25f);
    MapResumeStreaming();
    EXPECT_FLOAT_EQ(Prop(0).opacity, 1.0f);
    EXPECT_FLOAT_EQ(Prop(0).fadeDelay, 1.5f);
}

// Through the frame cycle, a wall across the default map west of its props: from behind it the
// chunks and props past it are neither built nor drawn, only the camera's own chunks and the
// global prop; from in front of it they are.
TEST_F(MapFrameProps, AWallHidesTheChunksAndPropsBehindIt) {
    MapObject * map = MapGetCurrent();
    ITerrain::CTerrain * terrain = map->terrain;
    // Samples 6-10 of every row: grid cells 3 and 4 of the map's first block, 5,000 units high.
    for (uint32_t y = 0; y <= terrain->height; ++y)
        for (uint32_t x = 6; x <= 10; ++x)
            *TrnMapHeight(terrain->map, x, y) = -5000.0f;
    MapVisReset();
    MapVisMarkAllVisible();
    struct Drawn {
        std::set<std::pair<int32_t, int32_t>> chunks;
        std::set<uint32_t> props;
    };
    const auto frame = [&](float x) {
        const Vec3 eye = {x, 0.0f, -400.0f}, focus = {x + 2000.0f, 0.0f, -100.0f};
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 1.4f, 20000.0f, 4.0f / 3.0f);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, focus, UP);
        Vec3 direction{};
        MapUpdate(eye, focus, 0.0f, UP, &direction);
        std::vector<HandleRec *> list;
        MapDraw(&list, nullptr, {0.0f, nullptr, nullptr});
        Drawn drawn;
        for (int32_t cy = 0; cy < 2; ++cy)
            for (int32_t cx = 0; cx < 2; ++cx)
                if (const ITerrain::Chunk * chunk = TrnChunkAt(&terrain->chunks, cx, cy);
                    chunk && chunk->model && std::find(list.begin(), list.end(), chunk->model) != list.end())
                    drawn.chunks.insert({cx, cy});
        const Props * props = map->props;
        for (uint32_t i = 0; i < 4; ++i)
            if (std::find(props->visible.begin(), props->visible.end(), props->props[i]) != props->visible.end())
                drawn.props.insert(i);
        return drawn;
    };
    // Once to build the chunks, everything seen on the map's first frame and while they come.
    for (int i = 0; i < 8; ++i)
        frame(-2950.0f);
    const Drawn behind = frame(-2950.0f);
    EXPECT_EQ(behind.chunks, (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}}));
    EXPECT_EQ(behind.props, std::set<uint32_t>{2});
    EXPECT_EQ(Prop(3).model, nullptr);
    const Drawn before = frame(-1800.0f);
    EXPECT_EQ(before.chunks, (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(before.props, (std::set<uint32_t>{0, 1, 2, 3}));
}

// The game's calls by key reach the keyed prop: painter, colour and sequence are kept and applied
// to its model, whose texture is in slot 0 only, so nothing is painted (slots 2 and 1 are); an
// unknown key changes nothing; a prop not built yet keeps them for its model.
TEST_F(MapFrameProps, KeyedCallsReachTheProp) {
    Frame(EYE, FOCUS, 0.0f);
    ASSERT_NE(Prop(3).model, nullptr);
    s_painted.clear();
    const Props * props = MapGetCurrent()->props;
    MapSetPropTexturePainter(7, 812, Paint);
    const ConstColorTransform colour = {0.1f, 1.2f, 0.5f, 0.8f, 1.0f};
    MapSetPropColorAdjust(7, &colour);
    MapPlayPropSequence(7, 0x200, 0);
    MapPreparePropTexture(7, 1);
    EXPECT_TRUE(s_painted.empty());
    EXPECT_EQ(props->props[3]->texturePainter, 1u);
    EXPECT_EQ(props->props[3]->colourAdjust, 1u);
    EXPECT_EQ(props->props[3]->sequence[0], 0x200u);

    MapSetPropTexturePainter(99, 5, Paint);
    MapSetPropColorAdjust(99, &colour);
    MapPlayPropSequence(99, 0x100, 0);
    EXPECT_EQ(props->painters.size(), 2u);
    EXPECT_EQ(props->colourAdjusts.size(), 2u);
    for (const IProps::Prop * prop : props->props)
        EXPECT_NE(prop->sequence[0], 0x100u);

    MapSetPropTexturePainter(9, 813, Paint);
    MapPlayPropSequence(9, 0x300, 1);
    EXPECT_EQ(Prop(1).model, nullptr);
    // With the grids the sweep's again, the camera stands above the default map's ground, 100 units up.
    MapVisMarkAllVisible();
    Frame({EYE.x, EYE.y, -600.0f}, FOCUS, 0.0f);
    ASSERT_NE(Prop(1).model, nullptr);
    EXPECT_EQ(props->props[1]->texturePainter, 2u);
    EXPECT_EQ(props->props[1]->sequence[1], 1u);
}

// The developer keys' cycle runs from the normal display (6) through modes 0-5; mode 5 paints
// by part count (texture mode 2) and the step to 6 puts texture mode 0 back.
TEST_F(MapFrameProps, TheDebugCycleRestoresTheTextureMode) {
    Frame(EYE, FOCUS, 0.0f);
    const ModelInstance * box = ModelFromHandle(Prop(3).model);
    std::vector<int32_t> modes;
    for (int i = 0; i < 7; ++i) {
        MapTogglePropDebug();
        modes.push_back(box->textureMode);
    }
    EXPECT_EQ(modes, (std::vector<int32_t>{0, 0, 0, 0, 0, 2, 0}));
    EXPECT_EQ(MapGetCurrent()->props->debugMode, 6u);
}

// A prop animated by the reflection pass and then the main pass of one frame key advances once.
TEST_F(MapFrameProps, OneFrameKeyAdvancesAPropOnce) {
    Frame(EYE, FOCUS, 0.0f);
    const ModelInstance * box = ModelFromHandle(Prop(3).model);
    Props * props = MapGetCurrent()->props;
    const uint32_t key = MapGetCurrent()->frameCounter + 1;
    std::vector<HandleRec *> list;
    const int32_t before = box->primary.time;
    PropsDraw(props, true, key, 0.1f, &list, nullptr);
    const int32_t once = box->primary.time;
    PropsDraw(props, false, key, 0.1f, &list, nullptr);
    EXPECT_EQ(once - before, 10000);  // in units of 1e-5 s
    EXPECT_EQ(box->primary.time, once);
    // The next key advances it again, by the main pass's speed factor for its place.
    PropsDraw(props, false, key + 1, 0.1f, &list, nullptr);
    EXPECT_GT(box->primary.time, once);
}

// The prop queries on drawn and unseen props: the pine at the origin is drawn, the one at
// (2500, 2500) never built but sharing its model file's bounds (radius 1473.28, 400 units tall
// above z = 0, the world's up being -z).
TEST_F(MapFrameProps, PropQueriesOnDrawnAndUnseenProps) {
    Frame(EYE, FOCUS, 0.0f);
    const Props * props = MapGetCurrent()->props;
    ASSERT_EQ(PropsGetCount(props), 4u);
    EXPECT_EQ(PropsGetFileName(props, 1), nullptr);
    EXPECT_EQ(MapGetPropFileName(1), nullptr);
    ASSERT_NE(PropsGetFileName(props, 0), nullptr);
    EXPECT_EQ(std::wstring(MapGetPropFileName(0)), std::wstring(m_paths.c_str()));
    HandleRec * model = PropsGetModel(props, 0);
    EXPECT_NE(model, nullptr);
    HandleClose(model);
    EXPECT_EQ(PropsGetModel(props, 1), nullptr);
    // Horizontal rays along +x towards each prop's axis, 5,000 units long.
    struct Ray {
        uint32_t prop;
        float    z;
        bool     cylinder, models;
    };
    const Ray rays[] = {
        {0, -0.25f, true, true},     // through the drawn prop (a unit box at its foot)
        {0, -1000.0f, false, false}, // above its band
        {0, 50.0f, false, false},    // below it
        {1, -100.0f, true, false},   // the cylinder of a prop not drawn: never its models
    };
    for (const Ray & r : rays) {
        const Vec3 at = r.prop ? Vec3{2500.0f - 3000.0f, 2500.0f, r.z} : Vec3{-3000.0f, 0.0f, r.z};
        const Vec3 east = {1.0f, 0.0f, 0.0f};
        float distance = 5000.0f;
        EXPECT_EQ(PropsIntersectCylinder(props, r.prop, at, east, &distance), r.cylinder) << r.prop << " " << r.z;
        if (r.cylinder) {
            EXPECT_NEAR(distance, 3000.0f - 1473.28125f, 0.01f);
        }
        distance = 5000.0f;
        EXPECT_EQ(PropsIntersectModels(props, r.prop, at, east, &distance), r.models) << r.prop << " " << r.z;
        uint32_t hit = 99;
        distance = 5000.0f;
        EXPECT_EQ(MapIntersectProps(at, east, &distance, &hit), r.models) << r.prop << " " << r.z;
        if (r.models) {
            EXPECT_EQ(hit, r.prop);
        }
    }
    float tooShort = 0.05f;
    EXPECT_FALSE(PropsIntersectCylinder(props, 0, {-1000.0f, 0.0f, -100.0f}, {1.0f, 0.0f, 0.0f}, &tooShort));
    // The export: one record per prop in order, with its key or -1.
    std::vector<PropsExportRecord> out;
    PropsExport(props, &out);
    ASSERT_EQ(out.size(), 4u);
    const int32_t keys[] = {-1, 9, -1, 7};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].index, i);
        EXPECT_EQ(out[i].key, keys[i]) << i;
        EXPECT_EQ(out[i].flags, Prop(i).flags) << i;
    }
    EXPECT_EQ(std::wstring(out[3].path), std::wstring(m_paths.c_str() + m_paths.find(L'\0') + 1));
    // The client's load keeps no path data.
    std::vector<PropPathPoint> points;
    std::vector<Vec2> pairs;
    PropsGetPathData(props, &points, &pairs);
    EXPECT_TRUE(points.empty() && pairs.empty());
}

// The generator's map as the program opens it, its Path section the generator's path maps (the
// deck, path map 1, is the bridge prop's), the catalogue's models in the archive.
struct MapGeneratedArchive {
    MapGeneratedArchive() {
        const std::filesystem::path models = std::string("Z:") + OV_CONTENT_ROOT + "/models";
        for (const auto & entry : std::filesystem::directory_iterator(models))
            if (entry.path().extension() == ".mdl" || entry.path().extension() == ".tga")
                m_archive.Put(uint32_t(std::stoul(entry.path().stem().string())), TestReadFile(entry.path()));
    }
    CTestDefaultArchive m_archive{"map_generated_props"};
    CTestFolder         m_mapFolder{"map_generated_props_file"};
};

class MapFrameGenerated : private MapGeneratedArchive, public MapFrame {
protected:
    MapFrameGenerated() {
        MapClose();
        const Bytes stored = Generated();
        const std::string path = TestReadFile(std::string("Z:") + OV_CONTENT_ROOT + "/terrain/map.path");
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        TArray<uint8_t> bloated;
        EXPECT_TRUE(MapDataBloat(L"map.dat", stored.size(), stored.data(), MAP_KIND_CLIENT, MAP_VARIANT_BLOATED,
                                 &progress, &bloated));
        Chunks chunks = Read(Bytes(bloated.begin(), bloated.end()));
        chunks[MapChunkId(MAP_SECTION_PATH, MAP_VARIANT_BLOATED)] = Bytes(path.begin(), path.end());
        const Bytes image = Container(3, chunks);
        m_mapFolder.Put(L"props.map", std::string(image.begin(), image.end()));
        MsProgressInit(&progress, nullptr, nullptr);
        m_opened = MapOpen(m_mapFolder.Path(L"props.map").c_str(), MAP_KIND_CLIENT, false, &progress);
        ModelSkipTextureWait(1);
    }
    ~MapFrameGenerated() override { ModelSkipTextureWait(0); }

    // One frame looking down at the bridge from the south.
    void Frame() {
        const Vec3 eye = {4900.0f, -1500.0f, -1500.0f}, focus = {4900.0f, 1000.0f, 100.0f};
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 1.4f, 20000.0f, 4.0f / 3.0f);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, focus, UP);
        Vec3 direction{};
        MapUpdate(eye, focus, 0.0f, UP, &direction);
        std::vector<HandleRec *> list;
        MapDraw(&list, nullptr, {0.0f, nullptr, nullptr});
    }

    bool m_opened = false;
};

constexpr uint32_t BRIDGE = 12, FENCE = 13, POST = 14, SIGN = 0, DECK = 1;
// The terrain under the bridge, and its deck 150 units (scaled) above the bridge's foot at 8408.
constexpr float    GROUND_Z = 8408.1035f, DECK_Z = 8408.0f - 150.0f * 1.00390625f;

// A point on the deck stands on the bridge's collision surface, above the terrain; off the deck
// plane the terrain answers.
TEST_F(MapFrameGenerated, TheDeckPlaneStandsOnTheBridge) {
    ASSERT_TRUE(m_opened);
    Frame();
    ASSERT_NE(MapGetPropFileName(BRIDGE), nullptr);
    float altitude = 0.0f;
    Vec3 normal{};
    EXPECT_TRUE(MapQueryAltitude(4900.0f, 1000.0f, 0, 0.0f, &altitude, &normal));
    EXPECT_NEAR(altitude, GROUND_Z, 0.01f);
    EXPECT_TRUE(MapQueryAltitude(4900.0f, 1000.0f, DECK, 0.0f, &altitude, &normal));
    EXPECT_NEAR(altitude, DECK_Z, 0.01f);
    EXPECT_TRUE(normal.x == 0.0f && normal.y == 0.0f && normal.z == -1.0f);
    // Off the bridge's surface the prop test fails.
    EXPECT_FALSE(MapQueryAltitude(3000.0f, 1000.0f, DECK, 0.0f, &altitude, &normal));
}

// The ground type of a prop plane comes from its model's file flags, 0x100 before 0x10 before 0x80.
TEST_F(MapFrameGenerated, PropPlanesTakeTheirModelsSurfaces) {
    ASSERT_TRUE(m_opened);
    MapObject * map = MapGetCurrent();
    struct Case {
        uint32_t prop, type;
    };
    for (const Case & c : {Case{BRIDGE, 28}, Case{FENCE, 40}, Case{POST, 12}, Case{SIGN, 0}}) {
        PropBuildModel(map->props, map->props->props[c.prop]);
        map->path->set.pathMaps[DECK].propIndex = int32_t(c.prop);
        EXPECT_EQ(MapGetGroundType({4900.0f, 1000.0f, DECK, 0}), c.type) << c.prop;
    }
    map->path->set.pathMaps[DECK].propIndex = int32_t(BRIDGE);
}

// A ray down onto the drawn bridge meets its deck and names the deck's path map; beside the
// bridge it meets the terrain.
TEST_F(MapFrameGenerated, ARayFromAboveMeetsTheBridgeDeck) {
    ASSERT_TRUE(m_opened);
    Frame();
    Vec3 hit{};
    uint32_t plane = 99;
    EXPECT_TRUE(MapIntersectRay({4900.0f, 1000.0f, -2000.0f}, {0.0f, 0.0f, 1.0f}, &hit, &plane));
    EXPECT_EQ(plane, DECK);
    EXPECT_NEAR(hit.z, DECK_Z, 0.1f);
    EXPECT_TRUE(MapIntersectRay({3000.0f, 1000.0f, -2000.0f}, {0.0f, 0.0f, 1.0f}, &hit, &plane));
    EXPECT_EQ(plane, 0u);
    EXPECT_NEAR(hit.z, MapGetTerrainAltitude({3000.0f, 1000.0f}), 5.0f);
}

} // namespace
