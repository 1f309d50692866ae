// BMP files: the format table, refusals of damaged headers, RLE8 decoding at the row and image
// ends, and the writers' offsets and RLE8 coder.
#include "Engine/Image/ImgBmp.h"
#include "ImgFileTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace ImgFileTest;

// A 40-byte-header bitmap; `extra` bytes (masks, palette) sit between the headers and the pixels.
Bytes Bmp(uint32_t width, uint32_t height, uint32_t bits, uint32_t compression, const Bytes & extra,
          const Bytes & pixels, uint32_t coloursUsed = 0) {
    Bytes b(54);
    b[0] = 'B';
    b[1] = 'M';
    Le32(b, 10, uint32_t(54 + extra.size()));
    Le32(b, 14, 40);
    Le32(b, 18, width);
    Le32(b, 22, height);
    Le16(b, 26, 1);
    Le16(b, 28, bits);
    Le32(b, 30, compression);
    Le32(b, 34, uint32_t(pixels.size()));
    Le32(b, 46, coloursUsed);
    Append(b, extra);
    Append(b, pixels);
    Le32(b, 2, uint32_t(b.size()));
    return b;
}

Bytes Masks(uint32_t red, uint32_t green, uint32_t blue) {
    Bytes m;
    Le32(m, 0, red);
    Le32(m, 4, green);
    Le32(m, 8, blue);
    return m;
}

Bytes GreyPalette() {
    Bytes p;
    for (uint32_t i = 0; i < 256; ++i)
        Le32(p, 4 * i, i * 0x010101);
    return p;
}

Image Read(const Bytes & file) {
    return Decode(file, ImgBmpReadHeader, ImgBmpDecode);
}

Image Rle(uint32_t width, uint32_t height, const Bytes & stream) {
    return Read(Bmp(width, height, 8, 1, GreyPalette(), stream, 256));
}

TEST(ImgBmp, FormatTable) {
    // 32 bits uncompressed: the fourth byte is dropped.
    Image r = Read(Bmp(1, 2, 32, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.format, IMG_RGB_888);
    EXPECT_EQ(r.pixels[0], (Bytes{5, 6, 7, 1, 2, 3}));
    r = Read(Bmp(2, 1, 16, 3, Masks(0xF800, 0x07E0, 0x001F), {1, 2, 3, 4}));
    EXPECT_EQ(r.format, IMG_RGB_565);
    EXPECT_EQ(r.pixels[0], (Bytes{1, 2, 3, 4}));
    r = Read(Bmp(1, 1, 32, 3, Masks(0xFF0000, 0xFF00, 0xFF), {1, 2, 3, 4}));
    EXPECT_EQ(r.format, IMG_XRGB_8888);
    r = Read(Bmp(1, 1, 16, 0, {}, {1, 2, 0, 0}));
    EXPECT_EQ(r.format, IMG_RGB_555);
    // 8 bits: the palette fills what the file holds, the rest opaque black.
    Bytes two;
    Le32(two, 0, 0x112233);
    Le32(two, 4, 0x445566);
    r = Read(Bmp(3, 1, 8, 0, two, {1, 0, 1, 0}, 2));
    EXPECT_EQ(r.format, IMG_P_8);
    EXPECT_EQ(r.palette[0], 0xFF112233u);
    EXPECT_EQ(r.palette[1], 0xFF445566u);
    EXPECT_EQ(r.palette[2], 0xFF000000u);
    EXPECT_EQ(r.pixels[0], (Bytes{1, 0, 1}));
}

TEST(ImgBmp, Refusals) {
    Bytes good = Bmp(2, 2, 24, 0, {}, Bytes(16));
    ASSERT_TRUE(Read(good).accepted);
    auto with = [&](size_t at, uint32_t value) {
        Bytes b = good;
        Le32(b, at, value);
        return b;
    };
    Bytes shortRows = good;
    shortRows.resize(shortRows.size() - 1);
    Le32(shortRows, 2, uint32_t(shortRows.size()));
    Le32(shortRows, 34, 0);  // image size 0: the rows are still needed
    Bytes manyColours = Bmp(1, 1, 8, 0, Bytes(8), {0, 0, 0, 0}, 3);
    const Bytes refused[] = {
        Bytes(29),
        with(2, uint32_t(good.size() + 1)),  // file size
        with(6, 1),                          // reserved
        with(10, 53),                        // pixels inside the headers
        with(10, 0xFFFFFF00),                // pixels past the end
        with(14, 15),                        // header size
        with(14, 0x7FFFFFF0),                // header past the end
        with(22, 0xFFFFFFFE),                // negative height
        with(18, 0),                         // no width
        with(30, 1),                         // RLE8 needs 8 bits
        with(30, 2),                         // RLE4
        with(34, 0xFFFFFFF0),                // image size past the end
        with(34, 15),                        // image size below height x stride, the rows all there
        shortRows,
        manyColours,
        Bmp(1, 1, 16, 3, Masks(0xF00, 0xF0, 0xF), {0, 0, 0, 0}),  // no such format
    };
    for (const Bytes & file : refused)
        EXPECT_FALSE(Read(file).accepted) << &file - refused;
}

TEST(ImgBmp, Rle8RowAndImageEnds) {
    struct Case {
        uint32_t width, height;
        Bytes    stream, image;
    } cases[] = {
        // End of line fills the row's rest with 255; end of bitmap fills every pixel not written.
        {4, 2, {2, 5, 0, 0, 0, 1}, {255, 255, 255, 255, 5, 5, 255, 255}},
        // A delta of (1, 1) sets the width + 1 pixels passed over to 0.
        {3, 2, {0, 2, 1, 1, 1, 9, 0, 1}, {0, 9, 255, 0, 0, 0}},
        // Runs stop at the row end; the next end of line sets nothing on the full row.
        {2, 2, {5, 7, 0, 0, 1, 8, 0, 1}, {8, 255, 7, 7}},
        // An absolute run (odd, padded) past the row end; then a run on the dropped part.
        {2, 2, {0, 3, 1, 2, 3, 0, 4, 9, 0, 0, 0, 1}, {255, 255, 1, 2}},
        // A delta past the last row ends decoding; unwritten pixels stay 0.
        {2, 2, {1, 6, 0, 2, 0, 200, 1, 7}, {0, 0, 6, 0}},
        // Data that ends early leaves the rest 0, even inside an absolute run.
        {3, 1, {0, 5, 1, 2}, {1, 2, 0}},
        {3, 1, {2, 4, 0}, {4, 4, 0}},
    };
    for (const Case & c : cases) {
        Image r = Rle(c.width, c.height, c.stream);
        ASSERT_TRUE(r.accepted) << &c - cases;
        EXPECT_EQ(r.pixels[0], c.image) << &c - cases;
    }
}

TEST(ImgBmp, WriterOffsets) {
    struct Case {
        ImgFormat format;
        uint32_t  pixelsAt, compression;
    } cases[] = {
        {IMG_RGB_888, 56, 0}, {IMG_RGB_555, 56, 0}, {IMG_XRGB_8888, 68, 3}, {IMG_RGB_565, 68, 3}, {IMG_P_8, 1080, 0},
    };
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000 | i * 0x030201;
    for (const Case & c : cases) {
        ImgSize size{5, 3};
        Bytes pixels = Pattern(size_t(ImgCalcLevelSize(c.format, size, 0)));
        Source src(c.format, size, pixels);
        for (ImgFileWrite write : {ImgBmpWrite, ImgBmpWriteEx}) {
            Bytes file = Written(write, src, c.format, size, 1, palette.data());
            ASSERT_GT(file.size(), 54u);
            EXPECT_EQ(ImgFileLe32(file.data() + 10), c.pixelsAt) << c.format;
            EXPECT_EQ(ImgFileLe32(file.data() + 30), c.compression) << c.format;
            EXPECT_EQ(ImgFileLe32(file.data() + 34), file.size() - c.pixelsAt);
            Image r = Read(file);
            ASSERT_TRUE(r.accepted) << c.format;
            EXPECT_EQ(r.format, c.format);
            EXPECT_EQ(r.pixels[0], pixels) << c.format;
            if (c.format == IMG_P_8) {
                EXPECT_EQ(r.palette, palette);
            }
        }
    }
    Source alpha(IMG_ARGB_8888, {1, 1}, Bytes(4));
    bool ok = true;
    Written(ImgBmpWrite, alpha, IMG_ARGB_8888, {1, 1}, 1, nullptr, &ok);
    EXPECT_FALSE(ok);
}

TEST(ImgBmp, WriterRle8) {
    std::vector<uint32_t> palette(256, 0xFF000000);
    Source sevens(IMG_P_8, {4, 1}, {7, 7, 7, 7});
    Bytes file = Written(ImgBmpWriteEx, sevens, IMG_P_8, {4, 1}, 1, palette.data());
    ASSERT_EQ(file.size(), 1082u);
    EXPECT_EQ(ImgFileLe32(file.data() + 30), 1u);
    EXPECT_EQ(Bytes(file.begin() + 1078, file.end()), (Bytes{4, 7, 0, 1}));
    Source two(IMG_P_8, {2, 1}, {1, 2});
    file = Written(ImgBmpWriteEx, two, IMG_P_8, {2, 1}, 1, palette.data());
    EXPECT_EQ(file.size(), 1084u);
    EXPECT_EQ(ImgFileLe32(file.data() + 30), 0u);
    EXPECT_EQ(file[1078], 0);  // the gap before the pixels is 0
    // Literal groups, long runs and row ends read back the same.
    ImgSize size{300, 4};
    Bytes pixels = Pattern(1200);
    std::fill(pixels.begin() + 10, pixels.begin() + 290, uint8_t(9));
    std::fill(pixels.begin() + 600, pixels.begin() + 900, uint8_t(4));
    Source mixed(IMG_P_8, size, pixels);
    file = Written(ImgBmpWriteEx, mixed, IMG_P_8, size, 1, palette.data());
    EXPECT_EQ(ImgFileLe32(file.data() + 30), 1u);
    EXPECT_EQ(Read(file).pixels[0], pixels);
}

} // namespace
