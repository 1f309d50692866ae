// PCX and DCX files: the header table and refusals, run codes at the scanline end, the trailer
// palette, the writer's codes, and DCX pages as mip levels.
#include "Engine/Image/ImgPcx.h"
#include "ImgFileTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace ImgFileTest;

Bytes Pcx(uint32_t width, uint32_t height, uint32_t planes, uint32_t info, const Bytes & coded, bool trailer) {
    Bytes b(128);
    b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
    Le16(b, 8, width - 1);
    Le16(b, 10, height - 1);
    b[65] = uint8_t(planes);
    Le16(b, 66, width);
    Le16(b, 68, info);
    Append(b, coded);
    if (trailer) {
        b.push_back(12);
        for (uint32_t i = 0; i < 256; ++i)
            Append(b, {uint8_t(i), uint8_t(255 - i), 7});
    }
    return b;
}

Image Read(const Bytes & file) {
    return Decode(file, ImgPcxReadHeader, ImgPcxDecode);
}

Image ReadDcx(const Bytes & file) {
    return Decode(file, ImgDcxReadHeader, ImgDcxDecode);
}

TEST(ImgPcx, RunCodes) {
    // 0xC3 0x05 gives three 5; a run longer than the scanline stops at its end; 0xC0 writes
    // nothing; the next scanline starts afresh.
    Image r = Read(Pcx(4, 2, 1, 2, {0xC3, 5, 0xC0, 1, 0xC9, 6, 0xC2, 3, 200 - 192 + 192, 4}, false));
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.format, IMG_L_8);
    EXPECT_EQ(r.pixels[0], (Bytes{5, 5, 5, 6, 3, 3, 4, 4}));
    // Coded data that ends early reads as 0.
    r = Read(Pcx(4, 1, 3, 2, {1, 2, 3, 4, 0xC4, 9}, false));
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.format, IMG_RGB_888);
    EXPECT_EQ(r.pixels[0], (Bytes{0, 9, 1, 0, 9, 2, 0, 9, 3, 0, 9, 4}));
}

TEST(ImgPcx, PaletteTrailer) {
    Image r = Read(Pcx(2, 1, 1, 1, {3, 0xC1, 250}, true));
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.format, IMG_P_8);
    EXPECT_EQ(r.pixels[0], (Bytes{3, 250}));
    EXPECT_EQ(r.palette[3], 0xFF03FC07u);
    Bytes noMark = Pcx(2, 1, 1, 1, {3, 4}, true);
    noMark[noMark.size() - 769] = 11;
    EXPECT_FALSE(Read(noMark).accepted);
}

TEST(ImgPcx, Refusals) {
    Bytes good = Pcx(3, 2, 3, 1, Bytes(18, 1), false);
    ASSERT_TRUE(Read(good).accepted);
    auto with = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes oddLine = good;
    Le16(oddLine, 66, 4);  // lines padded to an even length
    Bytes inverted = good;
    Le16(inverted, 4, 5);
    const Bytes refused[] = {
        Bytes(127), with(0, 11), with(1, 4), with(2, 0), with(3, 4), with(64, 1), with(65, 2), with(68, 3),
        oddLine, inverted,
        Pcx(3, 2, 3, 1, Bytes(5), false),  // less than a byte per scanline
        Pcx(2, 1, 1, 1, {1, 2}, false),    // palettised without the trailer
    };
    for (const Bytes & file : refused)
        EXPECT_FALSE(Read(file).accepted) << &file - refused;
}

TEST(ImgPcx, Writer) {
    Source big(IMG_L_8, {3, 1}, {200, 7, 7});
    Bytes file = Written(ImgPcxWrite, big, IMG_L_8, {3, 1}, 1);
    ASSERT_EQ(file.size(), 128 + 4 + 769u);
    EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 132), (Bytes{0xC1, 0xC8, 0xC2, 7}));
    EXPECT_EQ(file[68], 2);
    EXPECT_EQ(file[16], 240);  // header palette: trailer entries 240..255
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000 | i * 0x050301;
    for (ImgFormat format : {IMG_RGB_888, IMG_L_8, IMG_P_8}) {
        ImgSize size{70, 3};
        Bytes pixels = Pattern(size_t(ImgCalcLevelSize(format, size, 0)));
        std::fill(pixels.begin() + 5, pixels.begin() + 150, uint8_t(0xC7));
        Source src(format, size, pixels);
        file = Written(ImgPcxWrite, src, format, size, 1, palette.data());
        Image r = Read(file);
        ASSERT_TRUE(r.accepted) << format;
        EXPECT_EQ(r.format, format);
        EXPECT_EQ(r.pixels[0], pixels) << format;
        if (format == IMG_P_8) {
            EXPECT_EQ(r.palette, palette);
        }
    }
    Source argb(IMG_ARGB_8888, {1, 1}, Bytes(4));
    bool ok = true;
    Written(ImgPcxWrite, argb, IMG_ARGB_8888, {1, 1}, 1, nullptr, &ok);
    EXPECT_FALSE(ok);
}

TEST(ImgDcx, PagesAreLevels) {
    ImgSize size{64, 32};
    std::vector<uint32_t> palette(256, 0xFF336699);
    ImgBuffer * image = ImgMemAlloc(IMG_P_8, size, 7, nullptr);
    for (uint32_t n = 0; n < 7; ++n) {
        Bytes level = Pattern(size_t(ImgCalcLevelSize(IMG_P_8, size, n)), n);
        std::memcpy(image[n], level.data(), level.size());
    }
    ImgFileBytes out;
    ASSERT_TRUE(ImgDcxWrite(image, palette.data(), IMG_P_8, size, 7, &out));
    Bytes file(out.begin(), out.end());
    EXPECT_EQ(ImgFileLe32(file.data()), 0x3ADE68B1u);
    EXPECT_EQ(ImgFileLe32(file.data() + 4), 36u);
    EXPECT_EQ(ImgFileLe32(file.data() + 32), 0u);
    Image r = ReadDcx(file);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.format, IMG_P_8);
    ASSERT_EQ(r.levels, 7u);
    for (uint32_t n = 0; n < 7; ++n)
        EXPECT_EQ(0, std::memcmp(r.pixels[n].data(), image[n], r.pixels[n].size())) << n;
    EXPECT_EQ(r.palette, palette);
    // A second page that is not half the first is refused.
    uint32_t second = ImgFileLe32(file.data() + 8);
    Le16(file, second + 8, 30);
    Le16(file, second + 66, 31);
    EXPECT_FALSE(ReadDcx(file).accepted);
    ImgMemFree(image);
}

TEST(ImgDcx, PageCounts) {
    // 1,024 levels of 1 x 1 (one pixel repeated): no 0 after the table; 1,025 cannot be written.
    uint8_t pixel = 5;
    std::vector<ImgBuffer> table(1026, &pixel);
    std::vector<uint32_t> palette(256);
    ImgFileBytes out;
    ASSERT_TRUE(ImgDcxWrite(table.data(), palette.data(), IMG_P_8, {1, 1}, 1024, &out));
    Bytes file(out.begin(), out.end());
    EXPECT_EQ(ImgFileLe32(file.data() + 4), 4u + 4096);
    EXPECT_NE(ImgFileLe32(file.data() + 4096), 0u);
    // More pages than the levels of page 0 are refused.
    EXPECT_FALSE(ReadDcx(file).accepted);
    ImgFileBytes more;
    EXPECT_FALSE(ImgDcxWrite(table.data(), palette.data(), IMG_P_8, {1, 1}, 1025, &more));
    EXPECT_EQ(more.Count(), 0u);
    // Offsets that do not increase, or a table that runs off the data.
    ImgFileBytes one;
    ASSERT_TRUE(ImgDcxWrite(table.data(), palette.data(), IMG_P_8, {1, 1}, 1, &one));
    Bytes single(one.begin(), one.end());
    EXPECT_TRUE(ReadDcx(single).accepted);
    Bytes same = single;
    Le32(same, 8, ImgFileLe32(same.data() + 4));
    EXPECT_FALSE(ReadDcx(same).accepted);
    EXPECT_FALSE(ReadDcx(Bytes{0xB1, 0x68, 0xDE, 0x3A, 12, 0, 0, 0, 13, 0, 0, 0}).accepted);
}

} // namespace
