// The Environment section's reader: every pool entry decoded, the sky entry's two sizes, the wind
// elevation's wrap, regions, tags and polygons, and the bodies it refuses, with the interned
// names balanced afterwards.
#include "Engine/Map/EnvTestBody.h"

#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using namespace EnvTest;

// Builds Environment sections with the Body helper, imports them with EnvImport and compares the
// decoded settings with known values. A test changes the default body's pools, base indices,
// regions, tags or polygons, then calls Build for the bytes. The fixture records the number of
// interned names before a test and compares it afterwards, so an environment that was imported
// must be freed before the test ends. Refused bodies return null and must leave that number
// unchanged too.
constexpr float PI = std::numbers::pi_v<float>;

EnvObject * Import(const Bytes & body) {
    return EnvImport(body.size(), body.data(), NAMES);
}

class EnvImportTest : public testing::Test {
protected:
    // Runs after the test body, so a name still held by an environment that was not freed shows up
    // as a failure of that test.
    ~EnvImportTest() override { EXPECT_EQ(EnvNameCount(), m_names); }
    // Frees an environment that was never bound, as a failed map load does.
    static void Free(EnvObject * env) { EnvDestroy(env); }

    // Taken when the fixture is constructed. Comparing with this count instead of zero allows for
    // names that were interned before the test.
    size_t m_names = EnvNameCount();
};

TEST_F(EnvImportTest, AMinimalBodyMakesTheBaseOfEveryPoolsFirstEntry) {
    EnvObject * env = Import(Body().Build());
    ASSERT_TRUE(env);
    const EnvSettings & s = EnvGetBase(env);
    // The base has every group bit set, in contrast to a region, which sets bits only for the
    // groups it overrides.
    EXPECT_EQ(s.groupFlags, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(s.sunElevation, PI / 4);
    EXPECT_FLOAT_EQ(s.cloud.opacity, 0.5f);
    EXPECT_FLOAT_EQ(s.cloud.fadeFraction, 0.25f);
    EXPECT_FLOAT_EQ(s.cloud.altitude, 1800.0f);
    // The stored step count is scaled and added to 1: 1 + 16 * 0.05859375 = 1.9375.
    EXPECT_FLOAT_EQ(s.cloud.tiling, 1.0f + 16 * 0.05859375f);
    EXPECT_FLOAT_EQ(s.cloud.scrollSpeed, 0.125f);
    // Wrapped in a string so that the characters are compared and not the pointers.
    EXPECT_EQ(std::wstring(s.cloud.texture), L"layer");
    EXPECT_FLOAT_EQ(s.postProc.scalar, 0.25f);
    EXPECT_FLOAT_EQ(s.postProc.passValue1, 0.5f);
    EXPECT_FLOAT_EQ(s.postProc.passValue2, 0.75f);
    EXPECT_EQ(s.postProc.color[0], 10);
    EXPECT_EQ(s.postProc.color[2], 30);
    EXPECT_EQ(s.fog.color[0], 1);
    EXPECT_EQ(s.fog.color[2], 3);
    EXPECT_FLOAT_EQ(s.fog.start, 1000.0f);
    EXPECT_FLOAT_EQ(s.fog.end, 9000.0f);
    EXPECT_FLOAT_EQ(s.fog.rangeStart, -500.0f);
    EXPECT_FLOAT_EQ(s.fog.rangeEnd, -700.0f);
    EXPECT_EQ(s.lighting.secondColor[1], 50);
    EXPECT_FLOAT_EQ(s.lighting.secondIntensity, 0.5f);
    EXPECT_EQ(s.lighting.sunColor[2], 90);
    EXPECT_FLOAT_EQ(s.lighting.sunIntensity, 0.75f);
    // An absent name is a null pointer, not an empty string; the unused sky layer and bump texture
    // below follow the same rule.
    EXPECT_EQ(s.extraName, nullptr);
    EXPECT_FLOAT_EQ(s.sky.cloudScale, 0.5f);
    EXPECT_EQ(std::wstring(s.sky.layers[0]), L"water");
    EXPECT_EQ(s.sky.layers[1], nullptr);
    // Equal names are one interned copy.
    EXPECT_EQ(s.sky.sunTexture, s.cloud.texture);
    EXPECT_FLOAT_EQ(s.sky.hazeDensity, 0.25f);
    EXPECT_FLOAT_EQ(s.sky.cloudScroll1, 0.5f);
    EXPECT_FLOAT_EQ(s.sky.cloudScroll2, -0.5f);
    EXPECT_FLOAT_EQ(s.sky.sunSize, 0.125f);
    EXPECT_EQ(s.water.mode, 2);
    // Of the flags only the three reflection bits stay.
    EXPECT_EQ(s.water.reflectFlags, 7u);
    EXPECT_FLOAT_EQ(s.water.level, -25.0f);
    EXPECT_FLOAT_EQ(s.water.waveHeight, 1.0f);
    EXPECT_FLOAT_EQ(s.water.projectionSize, 9.0f);
    EXPECT_EQ(s.water.color1[3], 4);
    EXPECT_EQ(s.water.color2[0], 5);
    EXPECT_EQ(std::wstring(s.water.baseTexture), L"water");
    EXPECT_EQ(s.water.bumpTexture, nullptr);
    EXPECT_FLOAT_EQ(s.wind.azimuth, PI / 2);
    // Elevation is stored as a byte of which 256 make a full turn, so PI / 4 corresponds to 32.
    EXPECT_FLOAT_EQ(s.wind.elevation, PI / 4);
    EXPECT_FLOAT_EQ(s.wind.turbulence, 0.0f);
    EXPECT_FLOAT_EQ(s.wind.speed, 7.8125f);
    EXPECT_EQ(EnvDevRegionCount(env), 0u);
    Free(env);
}

TEST_F(EnvImportTest, TheVersionsHighWordChoosesTheSkyEntrysSize) {
    // The haze offset exists only in the larger entry, so it reads as 0 when the version's high
    // word is 0 and as 128 / 256 = 0.5 for the high words 1 and 2.
    const struct {
        uint32_t version;
        float    hazeOffset;
    } cases[] = {{0x00010010, 0.5f}, {0x00000010, 0.0f}, {0x00020010, 0.5f}};
    for (const auto & c : cases) {
        Body body;
        body.version = c.version;
        // The second entry is read right only with the right entry size.
        body.pools[5].push_back(Sky(64, {NONE, NONE, NONE}, NONE, 32, 32768, 32768, 64, 128));
        // Selects the entry just added. With a wrong entry size the reader would start it at the
        // wrong offset, and the values below would not match.
        body.base[5] = 1;
        EnvObject * env = Import(body.Build());
        ASSERT_TRUE(env) << std::hex << c.version;
        const EnvSkySettings & sky = EnvGetBase(env).sky;
        // Bytes are read as fractions of 256: 64 gives 0.25, and the haze density's 32 gives
        // 0.125.
        EXPECT_FLOAT_EQ(sky.cloudScale, 0.25f);
        EXPECT_FLOAT_EQ(sky.hazeDensity, 0.125f);
        // The 16-bit scroll value has its zero in the middle, at 32768, so that it can run both
        // ways.
        EXPECT_FLOAT_EQ(sky.cloudScroll1, 0.0f);
        EXPECT_FLOAT_EQ(sky.sunSize, 0.25f);
        EXPECT_FLOAT_EQ(sky.hazeOffset, c.hazeOffset) << std::hex << c.version;
        Free(env);
    }
}

// One unit is PI / 128. Up to 64, a quarter turn, the angle stays as it is; from 65 on a full turn
// is subtracted, so 65 becomes about -4.69 and 255 about -0.02.
TEST_F(EnvImportTest, AWindElevationPastAQuarterTurnWrapsBelowZero) {
    const struct {
        uint8_t byte;
        float   elevation;
    } cases[] = {{64, PI / 2}, {65, 65 * PI / 128 - 2 * PI}, {0, 0.0f}, {255, 255 * PI / 128 - 2 * PI}};
    for (const auto & c : cases) {
        Body body;
        body.pools[7] = {Wind(0, c.byte, 0, 0)};
        EnvObject * env = Import(body.Build());
        ASSERT_TRUE(env);
        // An absolute tolerance is used because the subtraction of 2 * PI leaves a rounding error
        // that is large relative to a result close to zero.
        EXPECT_NEAR(EnvGetBase(env).wind.elevation, c.elevation, 1e-5f) << int(c.byte);
        Free(env);
    }
}

TEST_F(EnvImportTest, RegionsTagsAndPolygons) {
    Body body;
    // Becomes fog entry 1, which the second region picks through the third of its eight indices.
    body.pools[2].push_back(Fog(9, 9, 9, 2000, 4000, 0, 0));
    body.regions = {{{}, 100, -200, 30, 40}, {{0, 0, 1, 0, 0, 0, 0, 0}, 0, 0, 50, 0}};
    body.tags = {{7, 1, 1}, {8, 0xFFFF, 0}};
    body.polygonChunk = true;
    // Two records of one region make one polygon around the centroid of all its points.
    body.polygons = {{1, {{0, 0}, {100, 0}}}, {1, {{100, 100}, {0, 100}}}};
    EnvObject * env = Import(body.Build());
    ASSERT_TRUE(env);
    ASSERT_EQ(EnvDevRegionCount(env), 2u);
    const EnvSettings & zero = EnvDevRegion(env, 0);
    // A record of zero indices sets no group; it keeps the base's values and sun elevation.
    EXPECT_EQ(zero.groupFlags, 0u);
    // The position is taken from the record as it stands, while the radii 30 and 40 are kept
    // squared, as 900 and 1600.
    EXPECT_FLOAT_EQ(zero.x, 100.0f);
    EXPECT_FLOAT_EQ(zero.y, -200.0f);
    EXPECT_FLOAT_EQ(zero.innerRadiusSq, 900.0f);
    EXPECT_FLOAT_EQ(zero.outerRadiusSq, 1600.0f);
    EXPECT_FLOAT_EQ(zero.fog.start, 1000.0f);
    EXPECT_FLOAT_EQ(zero.sunElevation, PI / 4);
    EXPECT_EQ(zero.cloud.texture, EnvGetBase(env).cloud.texture);
    const EnvSettings & polygon = EnvDevRegion(env, 1);
    // Only the fog index is not zero, so fog is the only group this region overrides.
    EXPECT_EQ(polygon.groupFlags, uint32_t(ENV_GROUP_FOG));
    EXPECT_FLOAT_EQ(polygon.fog.start, 2000.0f);
    // Both records name region 1, so their two points each are joined into one polygon of four.
    EXPECT_EQ(EnvDevPolygonPoints(env, 1), 4u);
    // The mean of the corners: (0 + 100 + 100 + 0) / 4 = 50, and the same for y.
    EXPECT_FLOAT_EQ(polygon.x, 50.0f);
    EXPECT_FLOAT_EQ(polygon.y, 50.0f);
    // The squared distance from the centroid to a corner: 50 * 50 + 50 * 50 = 5000. It replaces
    // the 0 given in the record.
    EXPECT_FLOAT_EQ(polygon.outerRadiusSq, 5000.0f);
    EXPECT_FLOAT_EQ(polygon.innerRadiusSq, 2500.0f);
    EXPECT_TRUE(EnvDevIsPreset(env, 1));
    EXPECT_FALSE(EnvDevIsPreset(env, 0));
    // An index below zero is a valid question with the answer false.
    EXPECT_FALSE(EnvDevIsPreset(env, -1));
    Free(env);
}

TEST_F(EnvImportTest, ABodyMayEndRightAfterItsTags) {
    Body body;
    body.regions = {{{}, 0, 0, 1, 2}};
    body.tags = {};
    // Pins down the helper's default: Build adds the polygon chunk only on request, and without it
    // the body ends after the tags.
    EXPECT_FALSE(body.polygonChunk);
    EnvObject * env = Import(body.Build());
    ASSERT_TRUE(env);
    EXPECT_EQ(EnvDevRegionCount(env), 1u);
    Free(env);
}

// Each damage fails the whole section; the names interned before it are released.
TEST_F(EnvImportTest, DamagedBodiesAreRefused) {
    using BodyDamage = void (*)(Body *);
    using ByteDamage = void (*)(Bytes *);
    // A case can change the description before Build, the finished bytes after it, or both. The
    // first way keeps the rest of the body consistent, so that the named damage is the only reason
    // to refuse it.
    const struct {
        const char * what;
        BodyDamage   body;
        ByteDamage   bytes;
    } cases[] = {
        {"signature", nullptr, [](Bytes * b) { (*b)[0] ^= 1; }},
        {"version 17", [](Body * body) { body->version = 17; }, nullptr},
        {"no end tag", [](Body * body) { body->end = false; }, nullptr},
        {"another end tag", nullptr, [](Bytes * b) { b->back() = 254; }},
        {"base index past its pool", [](Body * body) { body->base[3] = 1; }, nullptr},
        {"region index past its pool", [](Body * body) { body->regions = {{{0, 0, 0, 0, 0, 0, 0, 1}, 0, 0, 1, 2}}; },
         nullptr},
        {"empty pool", [](Body * body) { body->pools[4].clear(); }, nullptr},
        {"water mode 4", [](Body * body) { body->pools[6][0][0] = 4; }, nullptr},
        {"name past the list", [](Body * body) { body->pools[0][0][8] = 3; }, nullptr},
        {"tag of no region", [](Body * body) { body->tags = {{1, 0, 0}}; }, nullptr},
        {"polygon of no region",
         [](Body * body) {
             // The default body has no regions, so region 0, which this polygon names, does not
             // exist.
             body->polygonChunk = true;
             body->polygons = {{0, {{0, 0}}}};
         },
         nullptr},
        {"polygon point not finite",
         [](Body * body) {
             // The region is supplied so that the polygon's reference is valid and the infinite
             // coordinate alone must cause the refusal.
             body->regions = {{{}, 0, 0, 0, 0}};
             body->polygonChunk = true;
             body->polygons = {{0, {{0, 0}, {INFINITY, 0}, {0, 1}}}};
         },
         nullptr},
        {"region count past the end", [](Body * body) { body->regions = {{{}, 0, 0, 1, 2}}; },
         [](Bytes * b) { b->resize(b->size() - 20); }},
    };
    for (const auto & c : cases) {
        Body body;
        if (c.body)
            c.body(&body);
        // The order matters: changes to the description only reach the bytes if they come before
        // Build, and changes to the bytes need the built body.
        Bytes bytes = body.Build();
        if (c.bytes)
            c.bytes(&bytes);
        EXPECT_EQ(Import(bytes), nullptr) << c.what;
        // Checked inside the loop so that a leaked name is reported with the case that caused it;
        // the fixture's own check could not tell them apart.
        EXPECT_EQ(EnvNameCount(), m_names) << c.what;
    }
    // No bytes at all must be refused as well, without the null pointer being read.
    EXPECT_EQ(EnvImport(0, nullptr, NAMES), nullptr);
}

} // namespace
