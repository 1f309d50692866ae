// PSD files: modes and channel counts, raw and PackBits planes, refusals of damaged sections and
// rows, and the writer's planes.
#include "Engine/Image/ImgPsd.h"
#include "ImgFileTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace ImgFileTest;

// Header, colour mode data, empty resources and layers, compression, then `data`.
Bytes Psd(uint32_t channels, uint32_t width, uint32_t height, uint32_t mode, const Bytes & colourData,
          uint32_t compression, const Bytes & data) {
    Bytes b = {'8', 'B', 'P', 'S'};
    Be16(b, 4, 1);
    Be16(b, 12, channels);
    Be32(b, 14, height);
    Be32(b, 18, width);
    Be16(b, 22, 8);
    Be16(b, 24, mode);
    Be32(b, 26, uint32_t(colourData.size()));
    Append(b, colourData);
    Append(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(compression)});
    Append(b, data);
    return b;
}

Image Read(const Bytes & file) {
    return Decode(file, ImgPsdReadHeader, ImgPsdDecode);
}

TEST(ImgPsd, ModesAndChannels) {
    // Five raw channels of a 2 x 1 image: RGB, alpha and a spot channel that is ignored.
    Image r = Read(Psd(5, 2, 1, 3, {}, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.format, IMG_ARGB_8888);
    EXPECT_EQ(r.pixels[0], (Bytes{5, 3, 1, 7, 6, 4, 2, 8}));
    r = Read(Psd(3, 2, 1, 3, {}, 0, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(r.format, IMG_RGB_888);
    EXPECT_EQ(r.pixels[0], (Bytes{5, 3, 1, 6, 4, 2}));
    r = Read(Psd(2, 2, 1, 1, {}, 0, {1, 2, 3, 4}));
    EXPECT_EQ(r.format, IMG_L_8);
    EXPECT_EQ(r.pixels[0], (Bytes{1, 2}));
    Bytes tables(768);
    tables[5] = 0x11, tables[256 + 5] = 0x22, tables[512 + 5] = 0x33;
    r = Read(Psd(1, 2, 1, 2, tables, 0, {5, 0}));
    EXPECT_EQ(r.format, IMG_P_8);
    EXPECT_EQ(r.palette[5], 0xFF112233u);
    EXPECT_EQ(r.palette[0], 0xFF000000u);
}

TEST(ImgPsd, PackBitsRows) {
    // Two grey rows of 4: 0xFE 0x7F gives three 0x7F, then one literal; 0x80 gives 129 copies,
    // cut to the width.
    Bytes data;
    Be16(data, 0, 4);
    Be16(data, 2, 2);
    Append(data, {0xFE, 0x7F, 0x00, 0x09, 0x80, 0x44});
    Image r = Read(Psd(1, 4, 2, 1, {}, 1, data));
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.pixels[0], (Bytes{0x7F, 0x7F, 0x7F, 0x09, 0x44, 0x44, 0x44, 0x44}));
    // A row whose bytes end early keeps 0 in the rest; a literal longer than the row is cut.
    data.clear();
    Be16(data, 0, 2);
    Be16(data, 2, 4);
    Append(data, {0x00, 0x05, 0x05, 1, 2, 3, 4, 5});
    r = Read(Psd(1, 3, 2, 1, {}, 1, data));
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.pixels[0], (Bytes{5, 0, 0, 1, 2, 3}));
}

TEST(ImgPsd, Refusals) {
    Bytes rows;
    Be16(rows, 0, 2);
    Append(rows, {0x00, 0x05});
    const Bytes refused[] = {
        Psd(3, 2, 1, 2, Bytes(768), 0, Bytes(6)),    // indexed with 3 channels
        Psd(1, 2, 1, 2, Bytes(767), 0, Bytes(2)),    // indexed without its table
        Psd(2, 2, 1, 3, {}, 0, Bytes(4)),            // RGB with 2 channels
        Psd(0, 2, 1, 1, {}, 0, Bytes(4)),            // no channel
        Psd(3, 2, 1, 3, {}, 0, Bytes(5)),            // raw planes short
        Psd(3, 2, 1, 3, {}, 2, Bytes(6)),            // compression 2
        Psd(1, 2, 1, 1, {}, 1, Bytes(1)),            // count table past the end
        Psd(1, 4, 1, 1, {}, 1, {0, 9, 0, 5}),        // coded rows past the end
        Psd(1, 0, 1, 1, {}, 0, {}),
        Bytes(25),
    };
    for (const Bytes & file : refused)
        EXPECT_FALSE(Read(file).accepted) << &file - refused;
    EXPECT_TRUE(Read(Psd(1, 4, 1, 1, {}, 1, rows)).accepted);
    // Section lengths that wrap or leave the data.
    Bytes good = Psd(1, 2, 1, 1, {}, 0, {1, 2});
    ASSERT_TRUE(Read(good).accepted);
    for (size_t at : {26u, 30u, 34u}) {
        for (uint32_t length : {0xFFFFFFFFu, 0xFFFFFFFCu, 7u}) {
            Bytes b = good;
            Be32(b, at, length);
            EXPECT_FALSE(Read(b).accepted) << at << " " << length;
        }
    }
}

TEST(ImgPsd, Writer) {
    Source argb(IMG_ARGB_8888, {2, 1}, {1, 2, 3, 4, 5, 6, 7, 8});
    Bytes file = Written(ImgPsdWrite, argb, IMG_ARGB_8888, {2, 1}, 1);
    ASSERT_EQ(file.size(), 48u);
    EXPECT_EQ(Bytes(file.begin() + 40, file.end()), (Bytes{3, 7, 2, 6, 1, 5, 4, 8}));
    EXPECT_EQ(Read(file).pixels[0], (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000 | i * 0x010305;
    for (ImgFormat format : {IMG_RGB_888, IMG_L_8, IMG_P_8}) {
        ImgSize size{7, 3};
        Bytes pixels = Pattern(size_t(ImgCalcLevelSize(format, size, 0)));
        Source src(format, size, pixels);
        file = Written(ImgPsdWrite, src, format, size, 1, palette.data());
        EXPECT_EQ(file.size(), 40 + (format == IMG_P_8 ? 768 : 0) + pixels.size());
        Image r = Read(file);
        ASSERT_TRUE(r.accepted);
        EXPECT_EQ(r.format, format);
        EXPECT_EQ(r.pixels[0], pixels);
        if (format == IMG_P_8) {
            EXPECT_EQ(r.palette, palette);
        }
    }
    Source two(IMG_ARGB_8888, {2, 2}, Bytes(16), 2);
    bool ok = true;
    Written(ImgPsdWrite, two, IMG_ARGB_8888, {2, 2}, 2, nullptr, &ok);
    EXPECT_FALSE(ok);
    Source x(IMG_XRGB_8888, {2, 2}, Bytes(16));
    Written(ImgPsdWrite, x, IMG_XRGB_8888, {2, 2}, 1, nullptr, &ok);
    EXPECT_FALSE(ok);
}

} // namespace
