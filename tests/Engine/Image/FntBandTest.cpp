// Band plans of text lines and the quads built from them.
#include "Engine/Image/FntBand.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

namespace {

constexpr FntClip NO_CLIP{-1e6f, -1e6f, 1e6f, 1e6f};

struct PlanCase {
    const char * name;
    ImgSize      pixels;
    float        size;
    FntPoint     position;
    FntClip      clip;
    uint32_t     x0, y0, x1, y1;           // visible rectangle
    uint32_t     bandWidth, bandHeight;
    uint32_t     bands, textures;
    ImgSize      last, full;
    uint32_t     lastLevels;
};

TEST(FntBandTest, PlansAsTable) {
    const PlanCase cases[] = {
        // w = 302: two bands sharing one texture of 256 x 64.
        {"300x20", {300, 20}, 20, {0, 0}, NO_CLIP, 0, 0, 300, 20, 256, 32, 2, 1, {256, 64}, {256, 64}, 9},
        {"10x12", {10, 12}, 12, {0, 0}, NO_CLIP, 0, 0, 10, 12, 16, 16, 1, 1, {16, 16}, {16, 16}, 5},
        // Output twice the pixel size: the left half and the top quarter clipped away.
        {"clipped", {100, 20}, 40, {0, 0}, {100, -10, 1000, 30}, 50, 5, 100, 20, 64, 16, 1, 1, {64, 16}, {64, 16}, 7},
        // 2,000 pixels wide and 4 high: 8 bands of 4 rows fill one 256-pixel texture 64 high.
        {"long", {2000, 4}, 4, {0, 0}, NO_CLIP, 0, 0, 2000, 4, 256, 8, 8, 1, {256, 64}, {256, 64}, 9},
        // 70 bands of 8 rows, 32 to a texture: three textures; the last holds 6 bands.
        {"textures", {17800, 7}, 7, {0, 0}, NO_CLIP, 0, 0, 17800, 7, 256, 8, 70, 3, {256, 64}, {256, 256}, 9},
        // One band wider than eight times its height: the aspect stays 8:1.
        {"aspect", {200, 2}, 2, {0, 0}, NO_CLIP, 0, 0, 200, 2, 256, 4, 1, 1, {256, 32}, {256, 32}, 9},
        {"outside right", {100, 20}, 20, {0, 0}, {500, 0, 600, 20}, 0, 0, 0, 0, 4, 4, 1, 1, {4, 4}, {4, 4}, 3},
        {"outside below", {100, 20}, 20, {0, 100}, {0, 0, 600, 50}, 0, 0, 0, 0, 4, 4, 1, 1, {4, 4}, {4, 4}, 3},
        {"no pixels", {0, 20}, 20, {0, 0}, NO_CLIP, 0, 0, 0, 0, 4, 4, 1, 1, {4, 4}, {4, 4}, 3},
    };
    for (const PlanCase & c : cases) {
        SCOPED_TRACE(c.name);
        FntBand plan;
        FntBandInit(&plan, c.size, c.position, c.clip, c.pixels);
        EXPECT_EQ(plan.x0, c.x0);
        EXPECT_EQ(plan.y0, c.y0);
        EXPECT_EQ(plan.x1, c.x1);
        EXPECT_EQ(plan.y1, c.y1);
        EXPECT_EQ(plan.bandWidth, c.bandWidth);
        EXPECT_EQ(plan.bandHeight, c.bandHeight);
        const FntBandLayout layout = FntBandPlan(plan);
        EXPECT_EQ(layout.bands, c.bands);
        EXPECT_EQ(layout.textures, c.textures);
        EXPECT_EQ(layout.lastSize.width, c.last.width);
        EXPECT_EQ(layout.lastSize.height, c.last.height);
        EXPECT_EQ(layout.fullSize.width, c.full.width);
        EXPECT_EQ(layout.fullSize.height, c.full.height);
        EXPECT_EQ(layout.lastLevels, c.lastLevels);
        // Every level of the buffer is there and writable.
        for (uint32_t i = 0; i < plan.levelCount; ++i)
            plan.levels[i][0] = 1;
        uint32_t width = 0;
        FntBandRect rect;
        int32_t lastColumn = 0;
        EXPECT_EQ(FntBandGetRect(plan, 0, &width, &rect, &lastColumn), c.x1 > c.x0);
    }
}

TEST(FntBandTest, BandsShareOneColumnAndFillTexturesInRows) {
    FntBand plan;
    FntBandInit(&plan, 20, {0, 0}, NO_CLIP, {300, 20});
    struct Expected {
        int32_t x0, x1;
        uint32_t textureWidth;
    };
    const Expected bands[] = {{-1, 255, 256}, {254, 301, 64}};
    for (uint32_t n = 0; n < 2; ++n) {
        uint32_t width = 0;
        FntBandRect rect;
        int32_t lastColumn = 0;
        ASSERT_TRUE(FntBandGetRect(plan, n, &width, &rect, &lastColumn));
        EXPECT_EQ(rect.x0, bands[n].x0);
        EXPECT_EQ(rect.x1, bands[n].x1);
        EXPECT_EQ(rect.y0, 0);
        EXPECT_EQ(rect.y1, 20);
        EXPECT_EQ(lastColumn, bands[n].x1 - 1);
        EXPECT_EQ(width, bands[n].textureWidth);
        ImgSize offset;
        EXPECT_EQ(FntBandCellPosition(plan, n, &offset), 0u);
        EXPECT_EQ(offset.width, 0u);
        EXPECT_EQ(offset.height, 32 * n);
    }
    uint32_t width = 0;
    FntBandRect rect;
    int32_t lastColumn = 0;
    EXPECT_FALSE(FntBandGetRect(plan, 2, &width, &rect, &lastColumn));

    ImgSize offset;
    FntBand tall;
    FntBandInit(&tall, 200, {0, 0}, NO_CLIP, {5000, 200});  // band height 256: one band per texture
    EXPECT_EQ(FntBandCellPosition(tall, 3, &offset), 3u);
    EXPECT_EQ(offset.height, 0u);
}

TEST(FntBandTest, ClearPageZeroesOnlyTheGivenBytes) {
    FntBand plan;
    FntBandInit(&plan, 12, {0, 0}, NO_CLIP, {10, 12});
    std::fill(plan.levels[0], plan.levels[0] + 256, uint8_t(7));
    uint8_t * page = FntBandClearPage(&plan, {10, 3});
    EXPECT_EQ(page, plan.levels[0]);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(page[i], 0) << i;
    EXPECT_EQ(page[30], 7);
    EXPECT_ASSERTS(FntBandClearPage(&plan, {17, 16}));
}

TEST(FntBandTest, NeighbouringQuadsShareAColumnAndTexturesRestartTheirIndices) {
    // A 300-pixel line drawn 40 units high at (10, 5): scale 2.
    FntBand plan;
    FntBandInit(&plan, 40, {10, 5}, NO_CLIP, {300, 20});
    std::vector<FntQuadVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> offsets;
    FntGeoBuildQuads({10, 5, 0.5f}, NO_CLIP, 40, {300, 20}, plan, 2, &vertices, &indices, &offsets);
    ASSERT_EQ(vertices.size(), 8u);
    ASSERT_EQ(indices.size(), 12u);
    ASSERT_EQ(offsets, (std::vector<uint32_t>{0, 8}));
    // Band 0: 256 columns over 255 pixels of width; band 1 starts where band 0 ends.
    EXPECT_FLOAT_EQ(vertices[0].x, 10);
    EXPECT_FLOAT_EQ(vertices[1].x, 10 + 2 * 255);
    EXPECT_FLOAT_EQ(vertices[4].x, vertices[1].x);
    EXPECT_FLOAT_EQ(vertices[5].x, vertices[4].x + 2 * 46);
    EXPECT_FLOAT_EQ(vertices[0].y, 5 + 40);
    EXPECT_FLOAT_EQ(vertices[2].y, 5);
    EXPECT_FLOAT_EQ(vertices[3].z, 0.5f);
    // Texture 256 x 64: band 0 in rows 0-19, band 1 in rows 32-51, 47 texels wide.
    EXPECT_FLOAT_EQ(vertices[1].u, 1.0f);
    EXPECT_FLOAT_EQ(vertices[2].v, 20.0f / 64);
    EXPECT_FLOAT_EQ(vertices[4].v, 32.0f / 64);
    EXPECT_FLOAT_EQ(vertices[5].u, 47.0f / 256);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));

    // Three textures: the index base restarts with each.
    FntBand wide;
    FntBandInit(&wide, 7, {0, 0}, NO_CLIP, {17800, 7});
    FntGeoBuildQuads({0, 0, 0}, NO_CLIP, 7, {17800, 7}, wide, 70, &vertices, &indices, &offsets);
    ASSERT_EQ(offsets, (std::vector<uint32_t>{0, 128, 256, 280}));
    EXPECT_EQ(indices[6 * 32], 0);
    EXPECT_EQ(indices[6 * 31 + 5], 127);
    EXPECT_FLOAT_EQ(vertices[4 * 69 + 2].v, (8.0f * 5 + 7) / 64);  // band 69: row 5 of the last texture
}

} // namespace
