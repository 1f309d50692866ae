// The current map's lifecycle and frame cycle over the default map, on the recording graphics
// back end and the recording sound device: the steps' order, the listener rule, the overlays'
// rebuild, the preview frame leaving the frame state alone and the sounds' fade at the close.
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Base/rtl/Prop.h"
#include "Engine/Events/Evt.h"
#include "Engine/Events/EvtTestSupport.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Engine/Sound/Support/SndTestEntry.h"

#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
    // on layer 5.
    EXPECT_FALSE(list.empty());
    for (HandleRec * model : list)
        EXPECT_EQ(GrModelTestLayer(model), 5u);
    EXPECT_EQ(MapGetCurrent()->drawFlags & MAP_DRAW_WATER, 0u);
}

// The listener: 360 units from the target towards the eye when the eye is farther, else at the
// eye; on the target the direction of the previous update stays. The distance is the fast square
// root's, within a few tenths of a percent.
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

} // namespace
