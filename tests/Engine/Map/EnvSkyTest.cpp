// The sky on the recording back end: the setups shown and their weights, the rebuilds on a change
// of the shown keys, the constants and the cloud dome's scale, and the material path each
// capability word takes.
#include "Engine/Map/EnvTestBody.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/MdlTestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace EnvTest;

constexpr RectF    MAP_RECT = {0, 0, 8192, 8192};
constexpr Vec3     VIEW = {0, 0, -1};
constexpr uint32_t P = 0x200, PATH = 0x8000, SHINE = 0x800000;
constexpr uint32_t PROGRAMS_KIND = 0x10000000;  // material object flag
constexpr uint16_t LAYER = 0, WATER = 1, NIGHT = 2;  // names of EnvTest::NAMES

class EnvSky : public testing::Test {
protected:
    ~EnvSky() override {
        if (m_env)
            EnvDestroy(m_env);
        HandleCloseSafe(m_device);
    }
    void Open(uint32_t caps, const Body & body) {
        m_device = MdlTestDevice(m_recorder, caps);
        const Bytes bytes = body.Build();
        m_env = EnvImport(bytes.size(), bytes.data(), NAMES);
        ASSERT_TRUE(m_env);
        EnvInit(m_env, MAP_RECT, nullptr, nullptr);
    }
    void At(float x, float y) { EnvUpdate(m_env, nullptr, 0.016f, {x, y, -100}, VIEW); }
    std::vector<HandleRec *> Drawn() {
        std::vector<HandleRec *> list;
        EnvDraw(m_env, {0, 0, -100}, &list);
        return list;
    }
    HandleRec * Model(int which) {
        HandleRec * models[3];
        EnvDevSkyModels(m_env, models);
        return models[which];
    }
    uint32_t Collage(int which) { return GrModelTestPart(Model(which), 0).collageId; }
    static const float * Register(const char name[]) {
        return IGrDev::g_defaultConstants.registers[GrMatConstGetRegister(name)];
    }

    CGrRecorder  m_recorder{DDI_BACKEND_DX9};
    HGrDevice    m_device = nullptr;
    EnvObject *  m_env = nullptr;
};

// A circle region of the sky entry around (x, y), full weight within `inner`.
Region SkyRegion(uint16_t sky, int32_t x, int32_t y, uint32_t inner, uint32_t outer) {
    return {{0, 0, 0, 0, 0, sky, 0, 0}, x, y, inner, outer};
}

// Three sky entries besides the base's: region 0 weighs 1 at the camera, region 1 about 0.6,
// region 2 about 0.4 (outer radius 1000, 632 and 775 units off).
Body ThreeSkies() {
    Body body;
    body.pools[5].push_back(Sky(128, {NIGHT, LAYER, NONE}, NONE, 0, 32768, 32768, 0, 0));
    body.pools[5].push_back(Sky(128, {WATER, NONE, NONE}, NONE, 0, 32768, 32768, 0, 0));
    body.pools[5].push_back(Sky(128, {LAYER, WATER, NONE}, NONE, 0, 32768, 32768, 0, 0));
    body.regions = {SkyRegion(1, 2000, 2000, 10, 1000), SkyRegion(2, 2632, 2000, 0, 1000),
                    SkyRegion(3, 2000, 2775, 0, 1000)};
    return body;
}

} // namespace

TEST_F(EnvSky, TheShownSetupsAndTheirWeights) {
    Open(0, ThreeSkies());
    const struct {
        const char *                what;
        float                       x, y;
        std::vector<EnvDevSkySetup> shown;
        bool                        rebuilt;  // against the case before
    } cases[] = {
        {"no region near: the base alone", 6000, 6000, {{-1, 1.0f}}, true},
        {"three setups 0.5, 0.3, 0.2: the two heaviest renormalised", 2000, 2000, {{0, 0.625f}, {1, 0.375f}}, true},
        {"the same place again", 2000, 2000, {{0, 0.625f}, {1, 0.375f}}, false},
        // Region 1 at full weight, region 0 at about 0.6, region 2 out of reach.
        {"the heavier setups swapped", 2632, 2000, {{1, 0.625f}, {0, 0.375f}}, true},
    };
    uint32_t collage = 0;
    for (const auto & c : cases) {
        At(c.x, c.y);
        const std::vector<EnvDevSkySetup> shown = EnvDevSkyShown(m_env);
        ASSERT_EQ(shown.size(), c.shown.size()) << c.what;
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].key, c.shown[i].key) << c.what;
            EXPECT_NEAR(shown[i].weight, c.shown[i].weight, 0.002f) << c.what;
        }
        EXPECT_EQ(Collage(0) != collage, c.rebuilt) << c.what;
        collage = Collage(0);
        // Without the shader path two setups cross-fade by the dome's colour; one leaves it.
        const uint32_t colour = GrModelTestPart(Model(0), 0).argb;
        if (shown.size() == 2) {
            const uint32_t g = 255 - uint32_t(shown[0].weight * 255.0f);
            EXPECT_EQ(colour, g * 0x01010101u) << c.what;
        }
    }
}

// The word of a region's key followed by the base's equals the base's alone: the keys themselves
// say that the shown setups changed.
TEST_F(EnvSky, ARegionEnteredFromTheBaseRebuilds) {
    Body body;
    body.pools[5].push_back(Sky(128, {NIGHT, LAYER, NONE}, NONE, 0, 32768, 32768, 0, 0));
    body.regions = {SkyRegion(1, 2000, 2000, 0, 1000)};
    Open(0, body);
    At(6000, 6000);
    const uint32_t base = Collage(0);
    At(2300, 2000);  // weight 0.91: the region first, the base second
    const std::vector<EnvDevSkySetup> shown = EnvDevSkyShown(m_env);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].key, 0);
    EXPECT_EQ(shown[1].key, -1);
    EXPECT_NE(Collage(0), base);
}

TEST_F(EnvSky, HazeCloudDomeAndSun) {
    const struct {
        const char * what;
        uint8_t      haze, scale, sunSize;
        uint16_t     sun;
        float        hazeScale, domeScale;
        bool         sunModel;
    } cases[] = {
        {"haze 0: none above the horizon", 0, 255, 64, NIGHT, 1e8f, 0.975f, true},
        {"haze 0.5", 128, 0, 64, NIGHT, 4.0f, 0.5f, true},
        {"no sun texture", 128, 128, 64, NONE, 4.0f, 0.75f, false},
        {"sun size 0", 128, 128, 0, NIGHT, 4.0f, 0.75f, false},
    };
    for (const auto & c : cases) {
        Body body;
        body.version = 0x00010010;  // 16-byte sky entries: with the haze offset
        body.pools[5] = {Sky(c.scale, {LAYER, WATER, NIGHT}, c.sun, c.haze, 32768, 32768, c.sunSize, 64)};
        Open(PATH | SHINE | P, body);
        At(100, 100);
        const std::vector<HandleRec *> drawn = Drawn();
        EXPECT_FLOAT_EQ(Register("skyHazeScale")[0], c.hazeScale) << c.what;
        EXPECT_FLOAT_EQ(Register("skyHazeScale")[1], -0.25f) << c.what;
        ASSERT_TRUE(Model(1)) << c.what;
        EXPECT_FLOAT_EQ(GrModelObjectGetSlotMatrix(Model(1), 0)->m[0][0], c.domeScale) << c.what;
        EXPECT_EQ(Model(2) != nullptr, c.sunModel) << c.what;
        EXPECT_EQ(drawn.size(), c.sunModel ? 3u : 2u) << c.what;
        // The sun lies beyond any fog's end: fogged it would be the fog's colour.
        if (Model(2)) {
            EXPECT_TRUE(GrModelTestPart(Model(2), 0).creationFlags & GR_MATERIAL_NO_FOG) << c.what;
        }
        EnvDestroy(m_env);
        m_env = nullptr;
        HandleCloseClear(&m_device);
    }
}

TEST_F(EnvSky, EachCapabilityWordTakesItsPath) {
    const struct {
        const char * what;
        uint32_t     caps;
        bool         refuse;
        bool         cloudDome, compiled, programs;
    } cases[] = {
        {"fixed stages", 0, false, false, false, false},
        {"compiled", PATH | SHINE, false, true, true, false},
        {"programs", PATH | SHINE | P, false, true, false, true},
        {"programs refused: fixed stages", PATH | SHINE | P, true, true, false, false},
    };
    for (const auto & c : cases) {
        m_recorder.Answer(DDI_CMD_PREPARE_MATERIAL, c.refuse ? DDI_FAILED : DDI_OK);
        Open(c.caps, ThreeSkies());
        At(2000, 2000);
        const std::vector<HandleRec *> drawn = Drawn();
        ASSERT_FALSE(drawn.empty()) << c.what;
        for (HandleRec * model : drawn)
            EXPECT_EQ(GrModelTestLayer(model), 4u) << c.what;
        EXPECT_EQ(Model(1) != nullptr, c.cloudDome) << c.what;
        const GrModelPart & dome = GrModelTestPart(Model(0), 0);
        EXPECT_EQ(DdiMaterialIsCompiled(dome.materialObjectId) != 0, c.compiled) << c.what;
        EXPECT_EQ((dome.materialFlags & PROGRAMS_KIND) != 0, c.programs) << c.what;
        if (c.caps & PATH) {
            // Two setups: their weights in the blend registers.
            EXPECT_NEAR(Register("skyBlendWeights0")[3], 0.625f, 0.002f) << c.what;
            EXPECT_NEAR(Register("skyBlendWeights1")[3], 0.375f, 0.002f) << c.what;
        }
        EnvDestroy(m_env);
        m_env = nullptr;
        HandleCloseClear(&m_device);
    }
}
