// The fade message while the generated map is open: the preset's settings become the ones under
// the camera; a tag the map does not hold is logged and changes nothing.
#include "Client/MsCliTestSupport.h"
#include "Engine/Map/Env.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapNav.h"
#include "Engine/Map/MapObject.h"
#include "Support/TestLog.h"

#include <string>

namespace {

// The generator's tags: 1 the preset, 3 the base.
constexpr uint32_t PRESET_TAG = 1, BASE_TAG = 3;

class MsCliEnvFade : public MsCliTest {
protected:
    MsCliEnvFade() { MsCliTestOpenGeneratedMap(); }
    ~MsCliEnvFade() override { MapSetCurrent(nullptr); }

    static EnvObject * Environment() { return MapGetCurrent() ? MapGetCurrent()->environment : nullptr; }
    // The frame's blend at the loading camera's target, which lies in the preset.
    static void Update() {
        const MapRect rect = MapGetRect();
        const Vec3 target = {(rect.maxX - rect.minX) / 2, (rect.maxY - rect.minY) * 0.4f, 0};
        EnvUpdate(Environment(), nullptr, 0.016f, target, {0, 0, -1});
    }
    void Fade(uint32_t from, uint32_t to) {
        ASSERT_EQ(m_driver.Feed(GmdMsg(404, {GmdU16(from), GmdU16(to), GmdU32(1500)})), 1);
    }

    CGameMsgDriver m_driver;
};

TEST_F(MsCliEnvFade, ThePresetBecomesTheSettingsUnderTheCamera) {
    ASSERT_TRUE(Environment()) << "the generated map did not load";
    const EnvSettings & preset = EnvDevRegion(Environment(), 3);
    Update();
    MapLighting before;
    MapGetLighting(0, &before);
    EXPECT_EQ(before.shadowColor[0], 255);
    EXPECT_NE(EnvGetEffective(Environment()).fog.start, preset.fog.start);

    {
        CTestLogLines log;
        Fade(BASE_TAG, 77);
        EXPECT_TRUE(log.Has("EnvFade() could not find tagged environment 77"));
    }
    Update();
    MapLighting same;
    MapGetLighting(0, &same);
    EXPECT_EQ(std::memcmp(&same, &before, sizeof same), 0);

    Fade(BASE_TAG, PRESET_TAG);
    // The base holds the preset's values at once; the frame under the camera takes them.
    MapLighting base;
    MapGetLighting(1, &base);
    EXPECT_EQ(base.shadowColor[0], preset.lighting.secondColor[0]);
    Update();
    MapLighting after;
    MapGetLighting(0, &after);
    EXPECT_EQ(after.shadowColor[0], preset.lighting.secondColor[0]);
    EXPECT_EQ(after.lightColor[2], preset.lighting.sunColor[2]);
    EXPECT_FLOAT_EQ(after.intensity, preset.lighting.sunIntensity);
    EXPECT_FLOAT_EQ(EnvGetEffective(Environment()).fog.start, preset.fog.start);
    EXPECT_EQ(EnvGetEffective(Environment()).sky.layers[1], preset.sky.layers[1]);
}

} // namespace
