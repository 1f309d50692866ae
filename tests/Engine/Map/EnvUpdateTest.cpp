// The environment's frame on the recording back end: regions weighed around the camera and
// blended with the base, presets, EnvFade, the fog sent only on a change, the wind's gust.
#include "Engine/Map/EnvTestBody.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/Model.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace EnvTest;

constexpr RectF MAP_RECT = {0, 0, 8192, 8192};
constexpr uint32_t BASE_FOG = 1000;  // fog start of the base; regions give others
constexpr Vec3 VIEW = {0, 0, -1};

struct SentFog {
    uint32_t argb;
    float    start, end;
};

class EnvUpdateTest : public GrTextureFixture {
protected:
    EnvUpdateTest() {
        m_recorder.OnRecord(DDI_CMD_SET_FOG, [this](uint32_t, const DdiCommand & c) {
            const auto & fog = reinterpret_cast<const DdiCmdSetFog &>(c);
            m_fog.push_back({fog.argb, fog.start, fog.end});
        });
        m_recorder.OnRecord(DDI_CMD_SET_FOG_RANGE, [this](uint32_t, const DdiCommand &) { ++m_ranges; });
    }
    ~EnvUpdateTest() override {
        if (m_env)
            EnvDestroy(m_env);
        EnvSetFogScale(1.0f);
        // The device still holds unsent records (the destroyed environment's fog among them) until
        // the base fixture closes it, after this fixture's members are gone.
        m_recorder.OnRecord(DDI_CMD_SET_FOG, nullptr);
        m_recorder.OnRecord(DDI_CMD_SET_FOG_RANGE, nullptr);
    }

    void Open(Body body) {
        const Bytes bytes = body.Build();
        m_env = EnvImport(bytes.size(), bytes.data(), NAMES);
        ASSERT_TRUE(m_env);
        EnvInit(m_env, MAP_RECT, nullptr, nullptr);
        Sent();
    }
    static uint16_t AddFog(Body * body, uint32_t start) {
        body->pools[2].push_back(Fog(0, 0, 0, start, 20000, 0, 0));
        return uint16_t(body->pools[2].size() - 1);
    }
    void At(float x, float y) { EnvUpdate(m_env, nullptr, 0.016f, {x, y, -100}, VIEW); }
    float FogStart() const { return EnvGetEffective(m_env).fog.start; }
    // The fog commands the device received since the last call.
    std::vector<SentFog> Sent() {
        Flush();
        std::vector<SentFog> sent;
        sent.swap(m_fog);
        return sent;
    }

    EnvObject *      m_env = nullptr;
    std::vector<SentFog> m_fog;
    uint32_t         m_ranges = 0;
};

// A circle region of inner and outer radius at (x, y) with that fog entry.
Region Circle(uint16_t fog, int32_t x, int32_t y, uint32_t inner, uint32_t outer) {
    return {{0, 0, fog, 0, 0, 0, 0, 0}, x, y, inner, outer};
}

TEST_F(EnvUpdateTest, TheWeightsOfRegionsAroundTheCamera) {
    const struct {
        const char * what;
        float        x, y;
        float        fogStart;
    } cases[] = {
        {"no region near: the base", 100, 100, BASE_FOG},
        // Two regions of weight 0.75 each share the whole weight; the base gives nothing.
        {"two overlapping of 0.75", 4000, 4000, (3000 + 5000) / 2.0f},
        {"on the inner radius", 1000 + 300, 1000, 7000},
        // Halfway between the squared radii: weight 0.5.
        {"halfway", 1000 + std::sqrt((300.0f * 300 + 500.0f * 500) / 2), 1000, (7000 + BASE_FOG) / 2.0f},
        {"beyond the outer radius", 1000 + 501, 1000, BASE_FOG},
        {"inside the polygon without fade", 6100, 6900, 9000},
        {"at the polygon's edge without fade", 6000.5f, 6500, 9000},
        {"outside the polygon", 5990, 6500, BASE_FOG},
        // A fade width of 400: a quarter of the squared width from the nearest edge.
        {"in the fading polygon's edge", 200, 6500, (9000 + 3 * BASE_FOG) / 4.0f},
        {"past the fading polygon's fade", 500, 6500, 9000},
    };
    Body body;
    const uint16_t a = AddFog(&body, 3000), b = AddFog(&body, 5000), c = AddFog(&body, 7000), d = AddFog(&body, 9000);
    body.pools[2][0] = Fog(0, 0, 0, BASE_FOG, 20000, 0, 0);
    body.regions = {Circle(a, 3500, 4000, 0, 1000), Circle(b, 4500, 4000, 0, 1000), Circle(c, 1000, 1000, 300, 500),
                    Circle(d, 0, 0, 0, 0), Circle(d, 0, 0, 400, 0)};
    body.polygonChunk = true;
    body.polygons = {{3, {{6000, 6000}, {7000, 6000}, {7000, 7000}, {6000, 7000}}},
                     {4, {{0, 6000}, {1000, 6000}, {1000, 7000}, {0, 7000}}}};
    Open(body);
    for (const auto & k : cases) {
        At(k.x, k.y);
        EXPECT_NEAR(FogStart(), k.fogStart, 0.5f) << k.what;
    }
}

TEST_F(EnvUpdateTest, APresetCountsOnlyOnceEnvFadeCopiesIt) {
    Body body;
    const uint16_t placed = AddFog(&body, 3000), preset = AddFog(&body, 6000);
    body.pools[6].push_back(Water(3, 1, -40.0f, {}, {}, {}, 2, NONE));
    // The preset lies under the camera too.
    body.regions = {Circle(placed, 2000, 2000, 400, 400), {{0, 0, preset, 0, 0, 0, 1, 0}, 2000, 2000, 400, 400}};
    body.tags = {{5, 0, 0}, {6, 1, 1}, {7, 0xFFFF, 0}};
    Open(body);
    At(2000, 2000);
    EXPECT_FLOAT_EQ(FogStart(), 3000);
    EXPECT_EQ(EnvGetWaterMode(m_env), 2u);

    // To itself: nothing copied.
    EnvFade(m_env, 6, 6, 2.0f);
    EXPECT_EQ(EnvDevKeySignature(m_env, true), -2);
    EXPECT_EQ(EnvDevKeySignature(m_env, false), -2);
    At(2000, 2000);
    EXPECT_FLOAT_EQ(FogStart(), 3000);
    // The sky rebuilt at the update.
    EXPECT_NE(EnvDevKeySignature(m_env, true), -2);

    // Into the placed region: its groups become the preset's at once, its place stays.
    EnvFade(m_env, 5, 6, 2.0f);
    At(2000, 2000);
    EXPECT_FLOAT_EQ(FogStart(), 6000);
    EXPECT_EQ(EnvDevRegion(m_env, 0).groupFlags, uint32_t(ENV_GROUP_FOG));
    EXPECT_FLOAT_EQ(EnvDevRegion(m_env, 0).x, 2000);
    // Its water is the preset's, but the region does not set water: the base's mode stays.
    EXPECT_EQ(EnvGetWaterMode(m_env), 2u);
    EXPECT_EQ(EnvDevRegion(m_env, 0).water.mode, 3);

    // An unknown source tag copies into the base.
    EnvFade(m_env, 99, 6, 0.0f);
    At(100, 100);
    EXPECT_FLOAT_EQ(FogStart(), 6000);
    EXPECT_EQ(EnvGetWaterMode(m_env), 3u);
    EXPECT_EQ(std::wstring(EnvGetEffective(m_env).water.baseTexture), L"night");
}

TEST_F(EnvUpdateTest, AnUnknownOrBaseFadeTargetIsLoggedAndChangesNothing) {
    Body body;
    body.regions = {Circle(0, 2000, 2000, 400, 400)};
    body.tags = {{5, 0, 0}, {7, 0xFFFF, 0}};
    Open(body);
    const struct {
        uint32_t    to;
        const char * line;
    } cases[] = {{8, "EnvFade() could not find tagged environment 8"}, {7, "EnvFade() tagged environment 7 is the base"}};
    for (const auto & c : cases) {
        CTestLogLines log;
        EnvFade(m_env, 5, c.to, 1.0f);
        EXPECT_TRUE(log.Has(c.line)) << c.line;
        At(2000, 2000);
        EXPECT_FLOAT_EQ(FogStart(), BASE_FOG + 0.0f);
    }
}

TEST_F(EnvUpdateTest, FogIsSentOnlyWhenItChanges) {
    Body body;
    body.pools[2][0] = Fog(16, 32, 64, BASE_FOG, 8000, -100, -200);
    const uint16_t region = AddFog(&body, 3000);
    body.regions = {Circle(region, 4000, 4000, 0, 1000)};
    m_fog.clear();
    Open(body);
    // Walking towards the region: one command per new value, none while it stays.
    At(100, 100);
    At(100, 100);
    EXPECT_TRUE(Sent().empty());
    uint32_t changes = 0;
    float last = BASE_FOG;
    for (float x = 2900; x <= 4000; x += 100) {
        At(x, 4000);
        const std::vector<SentFog> sent = Sent();
        const bool changed = FogStart() != last;
        changes += changed;
        EXPECT_EQ(sent.size(), changed ? 1u : 0u) << x;
        if (!sent.empty()) {
            EXPECT_FLOAT_EQ(sent[0].start, FogStart());
        }
        last = FogStart();
    }
    EXPECT_EQ(changes, 10u);
    // The base's colour with alpha 255; the region's range differs from the base's.
    At(100, 100);
    const std::vector<SentFog> back = Sent();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].argb, 0xFF402010u);
    EXPECT_FLOAT_EQ(back[0].end, 8000);

    // A new scale resends the same fog with its end scaled, the range not.
    const uint32_t ranges = m_ranges;
    EnvSetFogScale(2.0f);
    At(100, 100);
    const std::vector<SentFog> scaled = Sent();
    ASSERT_EQ(scaled.size(), 1u);
    EXPECT_FLOAT_EQ(scaled[0].end, 16000);
    EXPECT_EQ(m_ranges, ranges);
    EXPECT_FLOAT_EQ(EnvGetDrawDistance(m_env), 8000 * 2.5f);
    At(100, 100);
    EXPECT_TRUE(Sent().empty());
    EnvSetFogScale(0.01f);
    At(100, 100);
    EXPECT_FLOAT_EQ(Sent().at(0).end, 800);
}

TEST_F(EnvUpdateTest, LightWindAndPostProcessingFollowTheWeights) {
    Body body;
    body.pools[1].push_back(PostProc(128, 0, 0, 0, 0, 0));
    body.pools[3].push_back(Lighting({0, 0, 0}, 0, {250, 250, 250}, 0));
    body.pools[7] = {Wind(0, 0, 0, 0), Wind(0, 32, 0, 2)};
    body.pools[3][0] = Lighting({0, 0, 0}, 0, {50, 50, 50}, 0);
    body.regions = {{{0, 1, 0, 1, 0, 0, 0, 1}, 4000, 4000, 0, 1000}};
    Open(body);
    // Half way in by the squared distance: weight 0.5.
    At(4000 + std::sqrt(500000.0f), 4000);
    EXPECT_EQ(EnvGetEffective(m_env).lighting.sunColor[0], 150);
    EXPECT_NEAR(EnvGetEffective(m_env).postProc.scalar, 0.375f, 1e-6f);
    // The post-processing at rest shows the environment's scalar.
    EXPECT_NEAR(PostProcTestGetOutputs().bloom, 0.375f, 1e-6f);
    EXPECT_NEAR(EnvGetWindSway(m_env), 0.5f * 7.8125f * 0.00125f, 1e-6f);
}

TEST_F(EnvUpdateTest, TheGustAppliesOnlyWithTurbulence) {
    Body body;
    body.pools[7] = {Wind(0, 0, 0, 0), Wind(0, 32, 0, 2), Wind(0, 32, 255, 2)};
    body.regions = {{{0, 0, 0, 0, 0, 0, 0, 1}, 2000, 2000, 100, 100}, {{0, 0, 0, 0, 0, 0, 0, 2}, 6000, 6000, 100, 100}};
    Open(body);
    ModelSetWind({9, 9, 9});
    At(100, 100);
    // The base's still wind is not sent again.
    EXPECT_FLOAT_EQ(ModelWind().x, 9);
    At(2000, 2000);
    const float s = 7.8125f * std::sqrt(0.5f);
    EXPECT_NEAR(ModelWind().x, s, 1e-4f);
    EXPECT_NEAR(ModelWind().z, s, 1e-4f);
    ModelSetWind({9, 9, 9});
    At(2000, 2000);
    EXPECT_FLOAT_EQ(ModelWind().x, 9);
    // Full turbulence: the wind follows the level gust, every frame.
    for (int frame = 0; frame < 3; ++frame) {
        At(6000, 6000);
        const Vec3 w = ModelWind();
        EXPECT_NEAR(std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z), 7.8125f, 1e-3f);
        EXPECT_LT(std::fabs(w.z), 0.05f);
    }
    const Vec3 d = EnvDevWindDirection(m_env);
    EXPECT_NEAR(d.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(d.z, std::sqrt(0.5f), 1e-5f);
}

} // namespace
