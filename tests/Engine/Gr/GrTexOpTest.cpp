/*
 * Checks the operations that write to textures (blits, colour changes, level removal) and the
 * sampling of alpha. The tests make textures from patterns, act on them and look at the outcome
 * from two sides: the queue lengths and the budget counter, and the recorder, whose lines and
 * stored levels show what the device was sent. Work beyond a frame's budget of 60 units waits in a
 * queue until the next present or until the device needs the texture. Before a recorder line is
 * checked, the device has fetched the texture and the recorder has been cleared, so the line comes
 * from the operation under test.
 */
#include "Base/rtl/Handle.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Image/ImgAdj.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgUnpack.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <functional>

namespace {

class GrTexOp : public GrTextureFixture {
protected:
    // GR_TEXTURE_TRANSFER hands the image over to the texture, so it is not freed here. Where a
    // test creates a texture with flags 0, the image stays the caller's and the test frees it.
    HGrTexture Source(ImgFormat format, ImgSize size, uint32_t seed) {
        ImgBuffer * image = GrTestPattern(format, size, seed);
        HGrTexture texture = Keep(GrTextureCreate(image, format, size, ImgCalcMaxLevels(size), GR_TEXTURE_TRANSFER));
        return texture;
    }
    // Touching first makes the device fetch the texture, which also forces work still queued on
    // it. The level must be one the device holds; a texture the recorder does not know fails the
    // test and gives an empty vector.
    std::vector<uint8_t> DeviceLevel(HGrTexture texture, uint32_t level = 0) {
        Touch(texture);
        const CGrRecorder::DeviceTexture * stored = m_recorder.Texture(Id(texture));
        EXPECT_TRUE(stored);
        return stored ? stored->levels[level] : std::vector<uint8_t>();
    }
};

} // namespace

TEST_F(GrTexOp, BlendingBlitsOfLargeSourcesWaitForTheNextFrame) {
    struct Case {
        bool     budget;
        ImgSize  source;
        uint32_t blits;
        uint32_t queued;
        uint32_t used;
    };
    // A 128x128 blend costs 10 units and a 64x64 one costs 1. Six large blends use 6 * 10 = 60 and
    // all run; the seventh is queued and the counter stays at 60. Seven small ones use 7. Without
    // the budget all seven large ones run at once and the counter goes on to 70.
    const Case cases[] = {
        {true, {128, 128}, 6, 0, 60},
        {true, {128, 128}, 7, 1, 60},
        {true, {64, 64}, 7, 0, 7},
        {false, {128, 128}, 7, 0, 70},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.blits);
        // The setting outlasts the loop, whose last case turns the budget off, so it is turned on
        // again below.
        GrTextureSetImmediateWork(c.budget);
        GrTextureResetBudget();
        HGrTexture source = Source(IMG_RGB_888, c.source, 1);
        HGrTexture target = Keep(GrTextureCreateEmpty(IMG_RGB_888, c.source, 0, 0));
        for (uint32_t n = 0; n < c.blits; ++n)
            GrTextureBlt(target, 0, 0, source, IMG_BLT_BLEND);
        EXPECT_EQ(GrTextureTestQueueLength(target), c.queued);
        EXPECT_EQ(GrTextureTestBudgetUsed(), c.used);
        // Copies cost nothing.
        if (!c.queued) {
            GrTextureBlt(target, 0, 0, source, 0);
            EXPECT_EQ(GrTextureTestBudgetUsed(), c.used);
            continue;
        }
        GrDevicePresent(m_device);
        EXPECT_EQ(GrTextureTestQueueLength(target), 0u);
        // The counter started again with the new frame: 10 is the one blend that had waited, not
        // 60 + 10.
        EXPECT_EQ(GrTextureTestBudgetUsed(), 10u);
    }
    // A device that needs the target forces its queue.
    GrTextureSetImmediateWork(true);
    HGrTexture source = Source(IMG_RGB_888, {128, 128}, 2);
    HGrTexture target = Keep(GrTextureCreateEmpty(IMG_RGB_888, {128, 128}, 0, 0));
    GrTextureResetBudget();
    for (uint32_t n = 0; n < 8; ++n)
        GrTextureBlt(target, 0, 0, source, IMG_BLT_BLEND);
    // Eight blends need 80 units: six run, two wait. The fetch below empties the queue with no new
    // frame, although the budget is spent.
    EXPECT_EQ(GrTextureTestQueueLength(target), 2u);
    Touch(target);
    EXPECT_EQ(GrTextureTestQueueLength(target), 0u);
    // Work that must wait may not read its own target.
    EXPECT_ASSERTS(GrTextureBlt(target, 0, 0, target, IMG_BLT_BLEND));
}

TEST_F(GrTexOp, AReadWaitsBehindTheWritesQueuedBeforeIt) {
    HGrTexture first = Source(IMG_RGB_888, {128, 128}, 3);
    HGrTexture second = Source(IMG_RGB_888, {128, 128}, 4);
    HGrTexture middle = Keep(GrTextureCreateEmpty(IMG_RGB_888, {128, 128}, 0, 0));
    HGrTexture last = Keep(GrTextureCreateEmpty(IMG_RGB_888, {128, 128}, 0, 0));
    for (uint32_t n = 0; n < 6; ++n)
        GrTextureBlt(middle, 0, 0, first, IMG_BLT_BLEND);
    // Over budget: queued on the middle texture, then the read of it queues behind.
    GrTextureBlt(middle, 0, 0, second, IMG_BLT_BLEND);
    // A copy costs nothing, yet it has to wait: run now, it would read the middle texture before
    // the queued blend has written it.
    GrTextureBlt(last, 0, 0, middle, 0);
    // The waiting copy counts in the queues of both its textures: the middle one has the blend
    // into it and the copy out of it, the last one just the copy.
    EXPECT_EQ(GrTextureTestQueueLength(middle), 2u);
    EXPECT_EQ(GrTextureTestQueueLength(last), 1u);
    GrDevicePresent(m_device);
    EXPECT_EQ(GrTextureTestQueueLength(middle), 0u);
    EXPECT_EQ(GrTextureTestQueueLength(last), 0u);
    // Blending a source without alpha replaces the pixels, so the result is the second pattern.
    // Had the copy overtaken the blend, the first would show.
    EXPECT_EQ(DeviceLevel(last), DeviceLevel(second));
}

TEST_F(GrTexOp, ABlitIntoAFreshTargetFillsItAndOneIntoPixelsRecordsTheRectangle) {
    HGrTexture source = Source(IMG_ARGB_8888, {64, 64}, 5);
    std::vector<uint8_t> from = DeviceLevel(source);
    std::string released = "b0 RELEASE_RESOURCE kind=10 id=";

    HGrTexture same = Keep(GrTextureCreateEmpty(IMG_ARGB_8888, {64, 64}, 0, 0));
    // The device must hold the still empty texture before the blit, or there would be nothing for
    // it to release.
    Touch(same);
    m_recorder.Clear();
    GrTextureBlt(same, 0, 0, source, 0);
    Flush();
    EXPECT_EQ(m_recorder.Lines().front(), released + std::to_string(Id(same)));
    EXPECT_EQ(DeviceLevel(same), from);

    HGrTexture larger = Keep(GrTextureCreateEmpty(IMG_ARGB_8888, {128, 128}, 0, 0));
    Touch(larger);
    m_recorder.Clear();
    GrTextureBlt(larger, 32, 32, source, 0);
    Flush();
    EXPECT_EQ(m_recorder.Lines().front(), released + std::to_string(Id(larger)));
    std::vector<uint8_t> filled = DeviceLevel(larger);
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            // Pixels the blit does not cover must be zero. The 64x64 source put at 32,32 covers 32
            // to 95 both ways.
            uint32_t pixel, expected = 0;
            std::memcpy(&pixel, filled.data() + (y * 128 + x) * 4, 4);
            if (x >= 32 && x < 96 && y >= 32 && y < 96)
                std::memcpy(&expected, from.data() + ((y - 32) * 64 + x - 32) * 4, 4);
            ASSERT_EQ(pixel, expected) << x << "," << y;
        }
    }

    m_recorder.Clear();
    // The target now has pixels, so the device keeps its texture and is sent a rectangle instead.
    // Right and bottom are exclusive: 32 + 64 = 96.
    GrTextureBlt(larger, 32, 32, source, 0);
    Flush();
    // The touched-textures record comes first.
    EXPECT_EQ(m_recorder.Lines().at(1),
              "b1 UPDATE_TEXTURE texture=" + std::to_string(Id(larger)) + " left=32 top=32 right=96 bottom=96");
    // From a smaller level of the source the whole target counts as changed.
    m_recorder.Clear();
    GrTextureBltRect(larger, 0, 0, source, {0, 0, 8, 8}, 2, 0);
    Flush();
    EXPECT_EQ(m_recorder.Lines().at(1),
              "b1 UPDATE_TEXTURE texture=" + std::to_string(Id(larger)) + " left=0 top=0 right=128 bottom=128");
}

// Colour adjustment and unpacking rewrite every level, each step only when its values are not neutral,
// and send the whole texture again.
TEST_F(GrTexOp, ColourWritesChangeEveryLevelAndTheWholeTexture) {
    struct Case {
        const char * name;
        float        colour[5];  // brightness, contrast, hue, saturation, grey scale; no values: unpack
        uint32_t     key;
    };
    const Case cases[] = {
        {"neutral", {0, 1, 0, 1, 1}, 0},
        {"brightness", {0.25f, 1, 0, 1, 1}, 0},
        {"greyed", {0, 1, 0, 0.3f, 0.8f}, 0},
        {"both", {-0.1f, 1.2f, 0.5f, 1, 1.25f}, 0},
        {"unpack 0", {}, 0},
        {"unpack 1", {}, 1},
    };
    const ImgSize size = {16, 16};
    const uint32_t levels = ImgCalcMaxLevels(size);
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // The unpack cases leave all five values zero, so a contrast of 0 marks them; an
        // adjustment case must not use that contrast.
        const bool unpack = c.colour[1] == 0;
        // The same seed as the source blitted into the target below, so both start from equal
        // pixels.
        ImgBuffer * expected = GrTestPattern(IMG_ARGB_8888, size, 9);
        if (unpack) {
            ImgUnpackApply(expected, IMG_ARGB_8888, size, levels, c.key);
        } else {
            ImgAdjParams params;
            ImgAdjParamsInit(&params);
            if (c.colour[0] != 0 || c.colour[1] != 1)
                ImgAdjSetBrightnessContrast(&params, c.colour[0], c.colour[1]);
            if (c.colour[2] != 0 || c.colour[3] != 1 || c.colour[4] != 1)
                ImgAdjSetHueSaturation(&params, c.colour[2], c.colour[3], c.colour[4]);
            ImgAdjApply(expected, IMG_ARGB_8888, size, levels, &params);
        }
        HGrTexture target = Keep(GrTextureCreateEmpty(IMG_ARGB_8888, size, 0, 0));
        GrTextureBlt(target, 0, 0, Source(IMG_ARGB_8888, size, 9), 0);
        Touch(target);
        m_recorder.Clear();
        // Reset after the blit and the fetch, so that the counter shows the colour write alone.
        // Even the neutral case costs its unit and sends the whole texture.
        GrTextureResetBudget();
        if (unpack)
            GrTextureUnpack(target, c.key);
        else
            GrTextureAdjustColor(target, c.colour[0], c.colour[1], c.colour[2], c.colour[3], c.colour[4]);
        EXPECT_EQ(GrTextureTestBudgetUsed(), 1u);
        Flush();
        EXPECT_EQ(m_recorder.Lines().at(1),
                  "b1 UPDATE_TEXTURE texture=" + std::to_string(Id(target)) + " left=0 top=0 right=16 bottom=16");
        // The largest and the smallest level, 16x16 and 1x1, stand for the chain.
        for (uint32_t level : {0u, levels - 1})
            EXPECT_EQ(DeviceLevel(target, level), GrTestLevel(expected, IMG_ARGB_8888, size, level)) << level;
        ImgMemFree(expected);
    }
    // Once the frame's budget is spent they wait for the next frame.
    HGrTexture target = Keep(GrTextureCreateEmpty(IMG_ARGB_8888, size, 0, 0));
    GrTextureBlt(target, 0, 0, Source(IMG_ARGB_8888, size, 9), 0);
    GrTextureResetBudget();
    // At one unit each, 60 adjustments run and the 61st waits; the unpack then queues behind it,
    // which makes two.
    for (uint32_t n = 0; n < 61; ++n)
        GrTextureAdjustColor(target, 0, 1, 0, 0.3f, 0.8f);
    GrTextureUnpack(target, 1);
    EXPECT_EQ(GrTextureTestQueueLength(target), 2u);
    GrDevicePresent(m_device);
    EXPECT_EQ(GrTextureTestQueueLength(target), 0u);
}

TEST_F(GrTexOp, WritesThatCannotHappenLogWhy) {
    HGrTexture source = Source(IMG_ARGB_8888, {64, 64}, 6);
    HGrTexture target = Keep(GrTextureCreateEmpty(IMG_ARGB_8888, {64, 64}, 0, 0));
    GrTextureBlt(target, 0, 0, source, 0);
    // Reading the log empties it, so the first case starts without earlier lines.
    Logged();
    struct Case {
        const char *               name;
        std::function<void()>      act;
        std::vector<std::string>   lines;
    };
    HGrTexture block = Keep(GrTextureCreateEmpty(IMG_DXT5, {4, 4}, 0, 0));
    // The target's columns are 0 to 63, so 64 is just outside. The empty rectangle has its first
    // and third edges both at 8. A 64x64 source has the levels 0 to 6, so 7 is one too many. A 4x4
    // DXT5 texture is a single block and cannot lose its top level.
    const Case cases[] = {
        {"at the right edge", [&] { GrTextureBlt(target, 64, 0, source, 0); },
         {"ProcessBlt(): Rectangle entirely outside bounds"}},
        {"an empty rectangle", [&] { GrTextureBltRect(target, 0, 0, source, {8, 8, 8, 16}, 0, 0); },
         {"ProcessBlt(): Rectangle entirely outside bounds"}},
        {"beyond the source's levels", [&] { GrTextureBltRect(target, 0, 0, source, {0, 0, 1, 1}, 7, 0); },
         {"ProcessBlt(): Level offset beyond available level data"}},
        {"the last level of blocks", [&] { GrTextureRemoveLevel(block, true); },
         {"ProcessRemoveLevel(): Attempted to remove last level"}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(Logged(), c.lines);
    }
    HGrTexture big = Keep(GrTextureCreateEmpty(IMG_ARGB_8888, {256, 256}, 0, 0));
    // Dropping the top level of a texture that has more halves it: 256x256 with nine levels
    // becomes 128x128 with eight.
    GrTextureRemoveLevel(big, false);
    DdiSize size;
    uint32_t levels, flags;
    GrTextureBlt(big, 0, 0, source, 0);
    m_recorder.Table().textureGetData(Id(big), &size, &levels, &flags);
    EXPECT_EQ(size.width, 128u);
    EXPECT_EQ(size.height, 128u);
    EXPECT_EQ(levels, 8u);
}

TEST_F(GrTexOp, SamplingReadsTheAlphaOfOneTexel) {
    ImgBuffer * image = GrTestPattern(IMG_DXT5, {16, 16}, 7);
    HGrTexture blocks = Keep(GrTextureCreate(image, IMG_DXT5, {16, 16}, 5, 0));
    // A level beyond the chain is clamped to the last: 16x16 has five levels, so 99 reads level 4.
    EXPECT_EQ(GrTextureSampleAlpha(blocks, 0.5f, 0.25f, 99), GrTextureSampleAlpha(blocks, 0.5f, 0.25f, 4));
    EXPECT_EQ(GrTextureSampleAlpha(blocks, 1, 1, 0), ImgSampleAlpha(image[0], IMG_DXT5, {16, 16}, 1, 1));
    ImgMemFree(image);
    // Other formats: that texel's alpha as "ARGB 8888".
    ImgBuffer * pixels = GrTestPattern(IMG_ARGB_4444, {16, 16}, 8);
    HGrTexture other = Keep(GrTextureCreate(pixels, IMG_ARGB_4444, {16, 16}, 5, 0));
    for (float u : {0.0f, 0.3f, 1.0f}) {
        // Scaling by 15, not 16, keeps a coordinate of 1 on the last texel. The fraction is cut
        // off: u = 0.3 gives x = 4 from 4.5 and y = 10 from 10.5.
        uint32_t x = uint32_t(15 * u), y = uint32_t(15 * (1 - u));
        uint16_t texel;
        std::memcpy(&texel, pixels[0] + (y * 16 + x) * 2, 2);
        // The top four bits are the alpha, and times 17 spreads 0..15 over 0..255: 10 becomes 170.
        EXPECT_EQ(GrTextureSampleAlpha(other, u, 1 - u, 0), (texel >> 12) * 17u) << u;
    }
    ImgMemFree(pixels);
}

TEST_F(GrTexOp, ClosingTheLastHandleOfATargetDiscardsItsWorkAndReleasesTheSources) {
    HGrTexture busy = Source(IMG_RGB_888, {128, 128}, 9);
    // Not passed to Keep, because the test closes this handle itself.
    HGrTexture target = GrTextureCreateEmpty(IMG_RGB_888, {128, 128}, 0, 0);
    // These spend the frame's 60 units, so the blend from the second source below has to wait.
    for (uint32_t n = 0; n < 6; ++n)
        GrTextureBlt(target, 0, 0, busy, IMG_BLT_BLEND);
    ImgBuffer * image = GrTestPattern(IMG_RGB_888, {128, 128}, 10);
    HGrTexture source = GrTextureCreate(image, IMG_RGB_888, {128, 128}, 1, 0);
    ImgMemFree(image);
    // Taken now, since the handles cannot be asked once they are closed.
    uint32_t sourceId = Id(source), targetId = Id(target);
    GrTextureBlt(target, 0, 0, source, IMG_BLT_BLEND);
    EXPECT_EQ(GrTextureTestQueueLength(source), 1u);
    HandleClose(source);
    // The queued blend still needs the source and keeps it alive after its only handle is gone.
    EXPECT_TRUE(m_recorder.Table().textureExists(sourceId));
    HandleClose(target);
    // Closing the target dropped the waiting blend, and with it the last hold on the source.
    EXPECT_FALSE(m_recorder.Table().textureExists(sourceId));
    EXPECT_FALSE(m_recorder.Table().textureExists(targetId));
}
