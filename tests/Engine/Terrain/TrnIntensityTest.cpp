// Vertex intensities: flat ground, slopes toward and away from the sun, the terrain's edges.
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnIntensity.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

std::vector<uint8_t> Flat(const Vec3 & sun) {
    std::vector<float> tiles(64 * 32, 40.0f);
    TArray<uint8_t> out;
    TrnIntensityTerrain(64, 32, sun, tiles.data(), &out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

} // namespace

TEST(TrnIntensity, Cases) {
    // Flat ground lit along its normal is full light everywhere; a horizontal sun gives none.
    for (uint8_t v : Flat(Vec3{0, 0, 1}))
        ASSERT_EQ(v, 255);
    for (uint8_t v : Flat(Vec3{1, 0, 0}))
        ASSERT_EQ(v, 0);

    const Vec3 low{std::cos(0.5f), 0, std::sin(0.5f)};
    struct Case {
        float c, w, e, n, s;
        int expected;
    };
    // o = 1 - l, 255 (1 - o^4): flat at 0.5 rad gives l = sin 0.5.
    const float l = std::sin(0.5f), o = 1 - l;
    const int flat = int(std::lround((1 - o * o * o * o) * 255));
    const Case cases[] = {
        {0, 0, 0, 0, 0, flat},
        {0, 96, -96, 0, 0, 255},  // 45 degrees down toward the sun: nearly facing it
        {0, -96, 96, 0, 0, 0},    // 45 degrees up: facing away
        {0, 0, 0, 300, -300, -1}, // a north-south slope leaves x alone: darker than flat
    };
    for (const Case & c : cases) {
        const int got = TrnIntensityOf(c.c, c.w, c.e, c.n, c.s, low);
        if (c.expected >= 0)
            EXPECT_NEAR(got, c.expected, 1) << c.w << " " << c.e << " " << c.n << " " << c.s;
        else
            EXPECT_LT(got, flat);
    }
    EXPECT_ASSERTS(Flat(Vec3{0, 0.5f, 0.5f}));
}

TEST(TrnIntensity, EdgesUseTheVertexItselfAndRelightKeepsToItsRectangle) {
    // A ridge along the first row and column: with the vertex itself standing in for the missing
    // neighbour, the corner sees the same slopes as a flat vertex would on its outer side.
    std::vector<float> tiles(32 * 32, 0.0f);
    tiles[1] = 100.0f;  // (1, 0)
    TArray<uint8_t> out;
    const Vec3 sun{std::cos(0.7f), 0, std::sin(0.7f)};
    TrnIntensityTerrain(32, 32, sun, tiles.data(), &out);
    EXPECT_EQ(out[0], TrnIntensityOf(0, 0, 100, 0, 0, sun));
    EXPECT_EQ(out[2], TrnIntensityOf(0, 100, 0, 0, 0, sun));
    EXPECT_EQ(out[31 * 32 + 31], TrnIntensityOf(0, 0, 0, 0, 0, sun));

    std::unique_ptr<ITerrain::CTerrain, void (*)(ITerrain::CTerrain *)> t(
        TrnCreateTerrain(RectF{0, 0, 6144, 3072}, 0), TrnDestroyTerrain);
    TrnTexSetLightAngle(t.get(), 0.7f);
    *TrnMapHeight(t->map, 33, 10) = 500.0f;
    TrnRelight(t.get(), 32, 0, 65, 33);
    EXPECT_EQ(*MapIterGridSample(&t->map.intensity, 33, 10), TrnIntensityOf(500, -100, -100, -100, -100, sun));
    EXPECT_EQ(*MapIterGridSample(&t->map.intensity, 32, 10), TrnIntensityOf(-100, -100, 500, -100, -100, sun));
    EXPECT_EQ(*MapIterGridSample(&t->map.intensity, 31, 10), 255);  // outside the rectangle: untouched
    // The last column's vertex uses itself for its eastern neighbour (the border holds 0).
    EXPECT_EQ(*MapIterGridSample(&t->map.intensity, 64, 10), TrnIntensityOf(0, -100, 0, 0, 0, sun));
}
