/*
 * Checks what engine textures offer a device and what that device ends up storing. The tests build
 * a patterned image, create a texture from it and touch it, which makes the recording device fetch
 * its levels through the engine's callback table. The recorder's copy and its log text are then
 * compared with levels computed straight from the same image. Flags, sizes and candidate formats
 * are also read directly through that table, without a device fetch. Tests that match exact log
 * text clear the log first, so that creation traffic stays out of the comparison.
 */
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgDxt.h"
#include "Support/TestAssert.h"

#include <cstring>

namespace {

using GrTexture = GrTextureFixture;

// Value the format query writes once a texture has no further candidate.
const uint32_t NO_FORMAT = IMG_FORMAT_COUNT;

// The index counts pixels, not bytes: index 3 at 2 bytes a pixel reads bytes 6 and 7. The value
// starts at zero, so on a little-endian machine a short pixel lands in the low bits with the rest
// clear. At most 4 bytes fit.
uint32_t PixelAt(const std::vector<uint8_t> & level, uint32_t index, uint32_t bytes) {
    uint32_t value = 0;
    std::memcpy(&value, level.data() + size_t(index) * bytes, bytes);
    return value;
}

} // namespace

// Asks for candidates with attempt 0, 1, 2 and so on until the query answers no. For "DXT1"
// attempts 0 to 4 give the five listed formats and attempt 5 ends the loop.
TEST_F(GrTexture, CandidateStorageFormatsFollowTheTable) {
    struct Row {
        ImgFormat             format;
        std::vector<uint32_t> candidates;
    };
    // Order matters, because a device takes the first candidate it supports. Each row begins with
    // the texture's own format, and "VU 88" has no substitute at all.
    const Row rows[] = {
        {IMG_DXT1, {IMG_DXT1, IMG_DXT3, IMG_ARGB_1555, IMG_ARGB_4444, IMG_ARGB_8888}},
        {IMG_ARGB_8888, {IMG_ARGB_8888, IMG_ARGB_4444}},
        {IMG_XRGB_8888, {IMG_XRGB_8888, IMG_RGB_565, IMG_RGB_555, IMG_ARGB_1555, IMG_ARGB_4444, IMG_RGB_888,
                         IMG_ARGB_8888}},
        {IMG_RGB_888, {IMG_RGB_888, IMG_ARGB_8888, IMG_RGB_565, IMG_RGB_555, IMG_ARGB_1555, IMG_ARGB_4444}},
        {IMG_L_8, {IMG_L_8, IMG_AL_88, IMG_RGB_565, IMG_RGB_555, IMG_ARGB_1555, IMG_ARGB_4444, IMG_RGB_888,
                   IMG_XRGB_8888, IMG_ARGB_8888}},
        {IMG_AL_44, {IMG_AL_44, IMG_AL_88, IMG_ARGB_4444, IMG_ARGB_8888}},
        {IMG_VU_88, {IMG_VU_88}},
        {IMG_DXTA, {IMG_DXTA, IMG_DXT5, IMG_ARGB_4444, IMG_ARGB_8888}},
        {IMG_DXT4, {IMG_DXT4, IMG_ARGB_4444, IMG_ARGB_8888}},
        {IMG_DXTN, {IMG_DXTN, IMG_RGB_565, IMG_RGB_555, IMG_ARGB_1555, IMG_ARGB_4444, IMG_RGB_888, IMG_XRGB_8888,
                    IMG_ARGB_8888}},
    };
    for (const Row & row : rows) {
        SCOPED_TRACE(row.format);
        ImgBuffer * image = GrTestPattern(row.format, {8, 8}, 1);
        HGrTexture texture = Keep(GrTextureCreate(image, row.format, {8, 8}, 1, GR_TEXTURE_NO_MIPS));
        ImgMemFree(image);
        std::vector<uint32_t> seen;
        // Declared outside the loop so that what the refused last call wrote can be checked after
        // it.
        uint32_t format = 0, bits = 0;
        for (uint32_t attempt = 0; m_recorder.Table().textureGetFormat(Id(texture), attempt, &format, &bits); ++attempt) {
            EXPECT_EQ(bits, ImgFmtBitsPerPixel(format));
            seen.push_back(format);
        }
        EXPECT_EQ(seen, row.candidates);
        // The refused call must overwrite both outputs; otherwise they would still hold the row's
        // last candidate.
        EXPECT_EQ(format, NO_FORMAT);
        EXPECT_EQ(bits, 0u);
    }
}

// A device that stores only "ARGB 4444" gets every level of an "ARGB 8888" texture converted.
TEST_F(GrTexture, TheDeviceFetchesEveryLevelInTheFirstFormatItSupports) {
    // The table for "ARGB 8888" offers "ARGB 8888" and then "ARGB 4444", so this device accepts on
    // the second attempt, which is the "attempts=2" expected in the log.
    m_recorder.ScriptTextures({IMG_ARGB_4444});
    ImgBuffer * image = GrTestPattern(IMG_ARGB_8888, {8, 8}, 2);
    HGrTexture texture = Keep(GrTextureCreate(image, IMG_ARGB_8888, {8, 8}, 4, 0));
    Touch(texture);
    EXPECT_NE(m_recorder.Text().find("texture id=" + std::to_string(Id(texture)) +
                                     " kind=0 8x8 levels=4 flags=0x0 format=2 attempts=2"),
              std::string::npos)
        << m_recorder.Text();
    const CGrRecorder::DeviceTexture * stored = m_recorder.Texture(Id(texture));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->levels.size(), 4u);
    // The sides are 8, 4, 2 and 1, so the levels hold 64, 16, 4 and 1 pixels. The source has 4
    // bytes a pixel and the stored copy 2, hence the two strides passed to PixelAt.
    for (uint32_t level = 0; level < 4; ++level) {
        std::vector<uint8_t> source = GrTestLevel(image, IMG_ARGB_8888, {8, 8}, level);
        uint32_t pixels = uint32_t(source.size() / 4);
        for (uint32_t i = 0; i < pixels; ++i)
            EXPECT_EQ(PixelAt(stored->levels[level], i, 2),
                      ImgFmtConvertPixel(IMG_ARGB_4444, IMG_ARGB_8888, PixelAt(source, i, 4)))
                << level << " " << i;
    }
    ImgMemFree(image);
}

TEST_F(GrTexture, ATextureWithoutPixelsShowsTheTransparentPlaceholder) {
    // Though created as 64 x 64, a texture without pixels reaches the device as one 4 x 4 block.
    HGrTexture empty = Keep(GrTextureCreateEmpty(IMG_ARGB_8888, {64, 64}, 0, 0));
    Touch(empty);
    EXPECT_NE(m_recorder.Text().find("4x4 levels=1 flags=0x42 format=15 attempts=1"), std::string::npos)
        << m_recorder.Text();
    // Eight bytes of ones are a transparent "DXT1" block: equal end colours select the mode in
    // which index 3 is transparent, and each 2-bit index is 3.
    EXPECT_EQ(m_recorder.Texture(Id(empty))->levels[0], std::vector<uint8_t>(8, 0xff));

    // A cursor image must be 32 x 32: the texture stays without pixels.
    ImgBuffer * image = GrTestPattern(IMG_ARGB_8888, {16, 16}, 3);
    // Creation still returns a usable handle here; the wrong size shows up as a log message and as
    // the placeholder's size below.
    HGrTexture cursor = Keep(GrTextureCreate(image, IMG_ARGB_8888, {16, 16}, 1, GR_TEXTURE_CURSOR));
    ImgMemFree(image);
    EXPECT_EQ(Logged(), std::vector<std::string>{"Cursor dimensions must be 32x32"});
    DdiSize size;
    uint32_t levels, flags;
    m_recorder.Table().textureGetData(Id(cursor), &size, &levels, &flags);
    EXPECT_EQ(size.width, 4u);
    EXPECT_EQ(levels, 1u);
    // The caller passed the cursor flag alone; the other two are added by creation.
    EXPECT_EQ(flags, uint32_t(GR_TEXTURE_CURSOR | GR_TEXTURE_NO_MIPS | GR_TEXTURE_NO_REDUCTION));
}

// Partial changes grow one rectangle sent once; a whole change is a release to the devices
// holding the texture, and no rectangle counts until the texture has been read again.
TEST_F(GrTexture, ChangesReachOnlyTheDevicesHoldingTheTexture) {
    // This second device never touches the target, so it must receive neither updates nor releases
    // for it.
    HGrDevice other = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    GrDeviceValidate(other);
    ImgBuffer * image = GrTestPattern(IMG_ARGB_8888, {16, 16}, 4);
    HGrTexture source = Keep(GrTextureCreate(image, IMG_ARGB_8888, {16, 16}, 5, 0));
    HGrTexture target = Keep(GrTextureCreateEmpty(IMG_ARGB_8888, {64, 64}, 0, 0));
    // Gives the target pixels before the first touch, so the device holds a real 64 x 64 copy. The
    // log is cleared afterwards, leaving just the traffic of the changes that follow.
    GrTextureBltRect(target, 0, 0, source, {0, 0, 16, 16}, 0, 0);
    Touch(target);
    m_recorder.Clear();
    // The changed rectangles are (0, 0)-(16, 16) and (32, 8)-(48, 24). Their bounding box, (0,
    // 0)-(48, 24), is what the single update line must carry.
    GrTextureBltRect(target, 0, 0, source, {0, 0, 16, 16}, 0, 0);
    GrTextureBltRect(target, 32, 8, source, {0, 0, 16, 16}, 0, 0);
    Flush();
    std::string id = std::to_string(Id(target));
    // The touched textures come before the updates.
    EXPECT_EQ(m_recorder.Text(), "b1 TOUCH_TEXTURES words=1 0x0\nb1 UPDATE_TEXTURE texture=" + id +
                                     " left=0 top=0 right=48 bottom=24\nb1 -> 0\n");
    // The update was fetched into the device texture.
    const CGrRecorder::DeviceTexture * stored = m_recorder.Texture(Id(target));
    // The second copy begins at column 32, row 8 of a 64-texel-wide level, so its first row starts
    // at byte (8 * 64 + 32) * 4 = 2176. A source row is 16 * 4 = 64 bytes.
    std::vector<uint8_t> from = GrTestLevel(image, IMG_ARGB_8888, {16, 16}, 0);
    for (uint32_t y = 0; y < 16; ++y)
        EXPECT_EQ(0, std::memcmp(stored->levels[0].data() + ((8 + y) * 64 + 32) * 4, from.data() + y * 64, 64)) << y;

    m_recorder.Clear();
    // This is the whole change. The blt after it must add no update line, since the device has not
    // read the texture again.
    GrTextureRemoveLevel(target, true);
    GrTextureBltRect(target, 0, 0, source, {0, 0, 16, 16}, 0, 0);
    // Flushing the other device first shows that the release is queued just for the holder.
    IGrDev::Flush(IGrDev::Resolve(other));
    EXPECT_EQ(m_recorder.Text(), "");
    Flush();
    EXPECT_EQ(m_recorder.Text(), "b0 RELEASE_RESOURCE kind=10 id=" + id + "\nb0 -> 0\nb1 TOUCH_TEXTURES words=1 0x0\nb1 -> 0\n");
    EXPECT_FALSE(m_recorder.Texture(Id(target)));
    HandleClose(other);
    ImgMemFree(image);
}

// Handles to a writable texture have separate records that share one texture id until one of them
// writes. The write moves its own record to a new texture and raises the generation by one.
TEST_F(GrTexture, AWritableTextureSharedByTwoHandlesIsCopiedOnTheFirstWrite) {
    ImgBuffer * image = GrTestPattern(IMG_ARGB_8888, {16, 16}, 5);
    ImgBuffer * other = GrTestPattern(IMG_ARGB_8888, {16, 16}, 6);
    HGrTexture first = Keep(GrTextureCreate(image, IMG_ARGB_8888, {16, 16}, 5, GR_TEXTURE_WRITABLE));
    HGrTexture second = Keep(GrTextureAddHandle(first));
    HGrTexture source = Keep(GrTextureCreate(other, IMG_ARGB_8888, {16, 16}, 5, 0));
    EXPECT_NE(GrTextureRefFromHandle(first), GrTextureRefFromHandle(second));
    EXPECT_EQ(Id(first), Id(second));
    uint32_t generation = GrTextureGeneration();
    GrTextureBlt(second, 0, 0, source, 0);
    EXPECT_EQ(GrTextureGeneration(), generation + 1);
    EXPECT_NE(Id(first), Id(second));
    Touch(first);
    Touch(second);
    // The handle that was not written keeps the old pixels, while the written one shows the
    // source's.
    EXPECT_EQ(m_recorder.Texture(Id(first))->levels[0], GrTestLevel(image, IMG_ARGB_8888, {16, 16}, 0));
    EXPECT_EQ(m_recorder.Texture(Id(second))->levels[0], GrTestLevel(other, IMG_ARGB_8888, {16, 16}, 0));
    // The only handle left writes in place.
    GrTextureBlt(second, 0, 0, first, 0);
    EXPECT_EQ(GrTextureGeneration(), generation + 1);

    // A read-only texture shares one record between its handles.
    HGrTexture shared = Keep(GrTextureAddHandle(source));
    EXPECT_EQ(GrTextureRefFromHandle(shared), GrTextureRefFromHandle(source));
    // Flags of 0 make a texture created from an image read-only, whereas the empty textures in the
    // other tests accept a blt with the same flags.
    EXPECT_ASSERTS(GrTextureBlt(source, 0, 0, first, 0));
    ImgMemFree(image);
    ImgMemFree(other);
}

// A render target reports its real size, unlike an empty texture, which reports the 4 x 4
// placeholder.
TEST_F(GrTexture, ARenderTargetHasItsSizeButNoPixelsAndIsDroppedWhenResized) {
    HGrTexture target = Keep(GrTextureCreateRenderTarget({256, 128}, false));
    DdiSize size;
    uint32_t levels, flags;
    m_recorder.Table().textureGetData(Id(target), &size, &levels, &flags);
    EXPECT_EQ(size.width, 256u);
    EXPECT_EQ(size.height, 128u);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(flags, uint32_t(GR_TEXTURE_RENDER_TARGET | GR_TEXTURE_LEVEL_COUNT | GR_TEXTURE_NO_REDUCTION |
                              GR_TEXTURE_NO_MIPS));
    EXPECT_EQ(m_recorder.Table().textureGetKind(Id(target)), 0u);
    uint32_t format, bits;
    EXPECT_TRUE(m_recorder.Table().textureGetFormat(Id(target), 0, &format, &bits));
    EXPECT_EQ(format, uint32_t(IMG_XRGB_8888));
    Touch(target);
    m_recorder.Clear();
    GrTextureResizeTarget(target, {512, 512}, IMG_ARGB_8888);
    Flush();
    // Resizing keeps the texture id, so the device has to drop its old storage under that id
    // before anything else in the batch.
    EXPECT_EQ(m_recorder.Lines().front(), "b0 RELEASE_RESOURCE kind=10 id=" + std::to_string(Id(target)));
    // There are no pixels to hand out, so asking for them is a caller's fault.
    EXPECT_ASSERTS(m_recorder.Table().textureBltAll(Id(target), nullptr, IMG_ARGB_8888, 0, 0));
    HGrTexture plain = Keep(GrTextureCreateEmpty(IMG_ARGB_8888, {64, 64}, 0, 0));
    EXPECT_ASSERTS(GrTextureResizeTarget(plain, {8, 8}, IMG_ARGB_8888));
}

TEST_F(GrTexture, CreationRefusesWhatNoCallerMayAsk) {
    // One image serves the refused calls and is then given away by the last creation, so this test
    // does not free it.
    ImgBuffer * image = GrTestPattern(IMG_ARGB_8888, {16, 16}, 7);
    EXPECT_ASSERTS(GrTextureCreate(image, IMG_ARGB_8888, {3, 16}, 1, 0));
    // 12 is a multiple of the 4-texel block size but not a power of two, so block alignment alone
    // is not enough.
    EXPECT_ASSERTS(GrTextureCreate(image, IMG_ARGB_8888, {12, 16}, 1, 0));
    EXPECT_ASSERTS(GrTextureCreate(image, IMG_P_8, {16, 16}, 1, 0));
    EXPECT_ASSERTS(GrTextureCreate(image, IMG_FORMAT_COUNT, {16, 16}, 1, 0));
    EXPECT_ASSERTS(GrTextureCreate(image, IMG_ARGB_8888, {16, 16}, 0, 0));
    EXPECT_ASSERTS(GrTextureCreate(nullptr, IMG_ARGB_8888, {16, 16}, 1, 0));
    EXPECT_ASSERTS(GrTextureCreateEmpty(IMG_ARGB_8888, {16, 16}, 2, 0));
    // For an unknown id the kind query asserts, while the existence query simply answers no.
    EXPECT_ASSERTS(m_recorder.Table().textureGetKind(0xfff0));
    EXPECT_FALSE(m_recorder.Table().textureExists(0xfff0));
    // An explicit level count is honoured with its flag; a transferred buffer is adopted.
    HGrTexture two = Keep(GrTextureCreate(image, IMG_ARGB_8888, {16, 16}, 2,
                                          GR_TEXTURE_LEVEL_COUNT | GR_TEXTURE_TRANSFER));
    DdiSize size;
    uint32_t levels, flags;
    m_recorder.Table().textureGetData(Id(two), &size, &levels, &flags);
    // A full chain for 16 x 16 would have 5 levels.
    EXPECT_EQ(levels, 2u);
    // The transfer flag acts during creation and is not kept on the texture.
    EXPECT_EQ(flags, uint32_t(GR_TEXTURE_LEVEL_COUNT));
    EXPECT_TRUE(m_recorder.Table().textureExists(Id(two)));
}

// Alpha picks the format: 0 and 255 fit "DXT1", anything between needs "DXT5". The buffer has 16
// bytes for the larger block; a "DXT1" block fills 8.
TEST(GrTextureSolid, OneBlockOfOneColour) {
    struct Case {
        uint32_t  argb;
        ImgFormat format;
        uint32_t  alpha;
    };
    const Case cases[] = {
        {0x00123456, IMG_DXT1, 0}, {0xff102030, IMG_DXT1, 255}, {0x80ff0000, IMG_DXT5, 128}, {0x01000000, IMG_DXT5, 1},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.argb);
        ImgFormat format;
        uint8_t block[16];
        GrBuildSolidBlock(c.argb, &format, block);
        EXPECT_EQ(format, c.format);
        // A transparent block has no colour worth comparing, so its exact bytes are checked and
        // decoding is skipped.
        if (c.alpha == 0) {
            EXPECT_EQ(std::vector<uint8_t>(block, block + 8), std::vector<uint8_t>(8, 0xff));
            continue;
        }
        uint32_t pixels[16];
        ImgDxtDecodeBlock(pixels, block, format == IMG_DXT1 ? IMG_DXT_ONE_BIT : IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT);
        for (uint32_t pixel : pixels) {
            EXPECT_EQ(pixel >> 24, c.alpha);
            // Colours are stored as 5:6:5. A 5-bit channel moves in steps of about 8, so rounding
            // may be off by about 4.
            for (uint32_t shift : {0u, 8u, 16u})
                EXPECT_NEAR(double(pixel >> shift & 0xff), double(c.argb >> shift & 0xff), 4.0) << shift;
        }
        if (format == IMG_DXT5) {
            // The first byte of a "DXT5" block is an alpha end point, which holds the requested
            // alpha exactly.
            EXPECT_EQ(block[0], c.alpha);
        }
    }
}

// A full chain of 4096 x 4096 has 13 levels, one more than a converter call takes.
TEST_F(GrTexture, FullChainsOfMoreThanTwelveLevelsAreConvertedInPieces) {
    const ImgSize size = {4096, 4096};
    ImgBuffer * image = GrTestPattern(IMG_DXT1, size, 9);
    // 4096 is 2 to the 12th, so twelve halvings lead to 1 x 1 and make 13 levels.
    HGrTexture texture = Keep(GrTextureCreate(image, IMG_DXT1, size, 13, 0));
    HGrTexture copy = Keep(GrTextureCreateEmpty(IMG_DXT1, size, 0, 0));
    GrTextureBlt(copy, 0, 0, texture, 0);
    // The first texture got its levels from creation and the second from a blt, so both paths are
    // checked.
    for (HGrTexture each : {texture, copy}) {
        Touch(each);
        const CGrRecorder::DeviceTexture * stored = m_recorder.Texture(Id(each));
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->levels.size(), 13u);
        // Index 11 is the last level that fits in a call of twelve and index 12 the first beyond
        // it.
        for (uint32_t level : {0u, 11u, 12u})
            EXPECT_EQ(stored->levels[level], GrTestLevel(image, IMG_DXT1, size, level)) << level;
    }
    ImgMemFree(image);
}
