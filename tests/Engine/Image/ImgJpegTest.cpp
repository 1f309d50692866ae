// The raw writer, and the JPEG writer's refusals and (on Windows) a complete file.
#include "Engine/Image/ImgJpeg.h"
#include "Engine/Image/ImgRaw.h"
#include "ImgFileTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace ImgFileTest;

// Runs the raw and JPEG writers on small images and looks at the bytes they append and the success
// flag they return. A refusal must give false and leave the output empty.
TEST(ImgRaw, LevelZeroAsStored) {
    Bytes pixels = Pattern(12);
    Source src(IMG_RGB_565, {3, 2}, pixels);
    bool ok = false;
    EXPECT_EQ(Written(ImgRawWrite, src, IMG_RGB_565, {3, 2}, 1, nullptr, &ok), pixels);
    EXPECT_TRUE(ok);
    // The palette is supplied, so the refusal is due to the format and not to a missing argument.
    std::vector<uint32_t> palette(256);
    Source p(IMG_P_8, {3, 2}, Bytes(6));
    EXPECT_TRUE(Written(ImgRawWrite, p, IMG_P_8, {3, 2}, 1, palette.data(), &ok).empty());
    EXPECT_FALSE(ok);
}

TEST(ImgJpeg, Refusals) {
    struct Case {
        ImgFormat format;
        ImgSize   size;
        uint32_t  levels;
    } cases[] = {
        {IMG_RGB_888, {4, 4}, 1}, {IMG_ARGB_8888, {4, 4}, 1}, {IMG_XRGB_8888, {0, 0}, 1}, {IMG_XRGB_8888, {4, 4}, 2},
    };
    for (const Case & c : cases) {
        // The 0x0 case still needs a real source, so 1x1 is allocated while the writer is told
        // 0x0.
        ImgSize alloc = c.size.width ? c.size : ImgSize{1, 1};
        Source src(c.format, alloc, Bytes(size_t(ImgCalcLevelSize(c.format, alloc, 0))), c.levels);
        bool ok = true;
        EXPECT_TRUE(Written(ImgJpegWrite, src, c.format, c.size, c.levels, nullptr, &ok).empty());
        EXPECT_FALSE(ok) << &c - cases;
    }
}

#ifdef _WIN32
TEST(ImgJpeg, CompleteFile) {
    ImgSize size{40, 24};
    Bytes pixels(40 * 24 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i % 4 == 3 ? 0 : (i * 7) >> 4);
    Source src(IMG_XRGB_8888, size, pixels);
    ImgFileBytes out;
    out.Push(0xEE);  // what was in the array stays ahead of the file
    ASSERT_TRUE(ImgJpegWrite(src.image, nullptr, IMG_XRGB_8888, size, 1, &out));
    // Stops here if the file is too short, since the checks below index back from the end. A JPEG
    // stream starts with FF D8 and ends with FF D9.
    ASSERT_GT(out.Count(), 100u);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0xD8);
    EXPECT_EQ(out[out.Count() - 2], 0xFF);
    EXPECT_EQ(out[out.Count() - 1], 0xD9);
}
#endif

} // namespace
