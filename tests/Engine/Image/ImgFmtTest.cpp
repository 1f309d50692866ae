// The format table, channel masks, the mask lookup and single-pixel conversion.
#include "Engine/Image/ImgFmt.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the pixel format functions against values written out by hand. One table, indexed by
// format number, covers names, flags, sizes and channel bits; the later tests keep short case
// lists of their own for masks, for the lookup from masks back to a format, and for converting one
// pixel. IMG_FORMAT_COUNT has two parts to play: the lookup returns it when nothing matches, and
// the functions that take a format assert on it.
struct FormatRow {
    const wchar_t * name;
    uint32_t        flags, bpp, alpha;
    ImgChannelBits  bits;
    uint32_t        block;
};

// The row position is the format number, so the rows must stay in the order of the ImgFormat
// values. A missing row would leave a zeroed one at the end, with a null name. The alpha column
// and bits.alpha are separate facts: "XRGB 8888" and "AL 8" both have 8 in the first and 0 in the
// second.
const FormatRow kRows[IMG_FORMAT_COUNT] = {
    {L"ARGB 8888", 0xB2, 32, 8, {8, 8, 8, 8}, 1},   {L"XRGB 8888", 0x12, 32, 8, {8, 8, 8, 0}, 1},
    {L"ARGB 4444", 0xB2, 16, 4, {4, 4, 4, 4}, 1},   {L"ARGB 1555", 0x72, 16, 1, {5, 5, 5, 1}, 1},
    {L"RGB 888", 0x12, 24, 0, {8, 8, 8, 0}, 1},     {L"RGB 565", 0x12, 16, 0, {5, 6, 5, 0}, 1},
    {L"RGB 555", 0x12, 16, 0, {5, 5, 5, 0}, 1},     {L"R 32F", 0x100, 32, 0, {0, 0, 32, 0}, 1},
    {L"AL 88", 0x1A4, 16, 8, {0, 0, 8, 8}, 1},      {L"AL 44", 0x1A4, 8, 4, {0, 0, 4, 4}, 1},
    {L"AL 8", 0x1A4, 8, 8, {0, 0, 8, 0}, 1},        {L"L 8", 0x104, 8, 0, {0, 0, 8, 0}, 1},
    {L"A 8", 0xA2, 8, 8, {0, 0, 0, 8}, 1},          {L"P 8", 0x78, 8, 1, {0, 0, 0, 0}, 1},
    {L"VU 88", 0x400, 16, 0, {0, 0, 0, 0}, 1},      {L"DXT1", 0x71, 4, 1, {0, 0, 0, 0}, 4},
    {L"DXT2", 0xB1, 8, 4, {0, 0, 0, 0}, 4},         {L"DXT3", 0xB1, 8, 4, {0, 0, 0, 0}, 4},
    {L"DXT4", 0xB1, 8, 4, {0, 0, 0, 0}, 4},         {L"DXT5", 0xB1, 8, 4, {0, 0, 0, 0}, 4},
    {L"DXTA", 0xA1, 4, 4, {0, 0, 0, 0}, 4},         {L"DXTL", 0x11, 8, 0, {0, 0, 0, 0}, 4},
    {L"DXTN", 0x201, 8, 0, {0, 0, 0, 0}, 4},
};

TEST(ImgFmt, TableRows) {
    for (ImgFormat f = 0; f < IMG_FORMAT_COUNT; ++f) {
        SCOPED_TRACE(f);
        const FormatRow & row = kRows[f];
        EXPECT_EQ(std::wstring(ImgFmtGetName(f)), row.name);
        EXPECT_EQ(ImgFmtGetFlags(f), row.flags);
        EXPECT_EQ(ImgFmtBitsPerPixel(f), row.bpp);
        EXPECT_EQ(ImgFmtAlphaBits(f), row.alpha);
        ImgChannelBits bits = ImgFmtGetChannelBits(f);
        EXPECT_EQ(bits.blue, row.bits.blue);
        EXPECT_EQ(bits.green, row.bits.green);
        EXPECT_EQ(bits.red, row.bits.red);
        EXPECT_EQ(bits.alpha, row.bits.alpha);
        // One number stands for both sides because the blocks are square, 1x1 or 4x4.
        ImgSize block = ImgFmtGetBlockSize(f);
        EXPECT_EQ(block.width, row.block);
        EXPECT_EQ(block.height, row.block);
    }
}

TEST(ImgFmt, Masks) {
    struct Case {
        ImgFormat       format;
        ImgChannelMasks masks;
    };
    // The masks do not follow from the channel bits alone. "AL 8" lists no alpha bits, yet its one
    // byte is both grey and alpha, so both masks are 0xFF; "R 32F" lists 32 red bits and has no
    // mask.
    const Case cases[] = {
        {IMG_ARGB_8888, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
        {IMG_ARGB_4444, {0xF, 0xF0, 0xF00, 0xF000}},
        {IMG_ARGB_1555, {0x1F, 0x3E0, 0x7C00, 0x8000}},
        {IMG_RGB_565, {0x1F, 0x7E0, 0xF800, 0}},
        {IMG_AL_88, {0, 0, 0xFF, 0xFF00}},
        {IMG_AL_44, {0, 0, 0xF, 0xF0}},
        {IMG_AL_8, {0, 0, 0xFF, 0xFF}},
        {IMG_A_8, {0, 0, 0, 0xFF}},
        {IMG_VU_88, {0, 0xFF00, 0x00FF, 0}},
        {IMG_R_32F, {0, 0, 0, 0}},
        {IMG_P_8, {0, 0, 0, 0}},
        {IMG_DXT5, {0, 0, 0, 0}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.format);
        ImgChannelMasks m = ImgFmtGetMasks(c.format);
        EXPECT_EQ(m.blue, c.masks.blue);
        EXPECT_EQ(m.green, c.masks.green);
        EXPECT_EQ(m.red, c.masks.red);
        EXPECT_EQ(m.alpha, c.masks.alpha);
    }
}

TEST(ImgFmt, FindByMasks) {
    struct Case {
        ImgChannelMasks masks;
        uint32_t        luminance;
        ImgFormat       expected;
    };
    // The luminance argument decides which formats can match: {0, 0, 0xFF, 0xFF00} gives "AL 88"
    // with 1 and nothing with 0. All-zero masks find nothing, although "P 8" and "DXT5" have just
    // such masks.
    const Case cases[] = {
        {{0xFF, 0xFF00, 0xFF0000, 0}, 0, IMG_XRGB_8888},  // "RGB 888" has the same masks, later
        {{0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0, IMG_ARGB_8888},
        {{0x1F, 0x7E0, 0xF800, 0}, 0, IMG_RGB_565},
        {{0x1F, 0x3E0, 0x7C00, 0}, 0, IMG_RGB_555},
        {{0, 0, 0xFF, 0xFF}, 1, IMG_AL_8},
        {{0, 0, 0xFF, 0xFF00}, 1, IMG_AL_88},
        {{0, 0, 0xFF, 0}, 1, IMG_L_8},
        {{0, 0, 0, 0xFF}, 0, IMG_A_8},
        {{0, 0, 0, 0xFF}, 1, IMG_FORMAT_COUNT},             // "A 8" is found by RGB masks only
        {{0, 0, 0xFF, 0xFF00}, 0, IMG_FORMAT_COUNT},         // "AL 88" by luminance only
        {{0x1F, 0x7E0, 0xF800, 1}, 0, IMG_FORMAT_COUNT},
        {{0, 0, 0, 0}, 0, IMG_FORMAT_COUNT},
        {{0, 0, 0, 0}, 1, IMG_FORMAT_COUNT},
        {{0, 0xFF00, 0x00FF, 0}, 0, IMG_FORMAT_COUNT},       // "VU 88" carries no mask flag
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ImgFmtFindByMasks(c.masks, c.luminance), c.expected);
    }
}

TEST(ImgFmt, ConvertPixel) {
    struct Case {
        ImgFormat target, source;
        uint32_t  value, expected;
    };
    // Narrowing rounds by half a step: 4 becomes 1 in a five-bit field and 2 becomes 1 in a
    // six-bit one, so 0xFF040204 gives 0x0800 + 0x0020 + 0x0001 = 0x0821. Widening fills the whole
    // range: in 0x3C of "AL 44" the alpha 3 becomes 0x33 and the grey C becomes 0xCC. A colour
    // source without alpha comes out opaque.
    const Case cases[] = {
        {IMG_ARGB_8888, IMG_A_8, 0x80, 0x80FFFFFF},       // absent colour is white
        {IMG_ARGB_8888, IMG_L_8, 0x40, 0xFF404040},
        {IMG_ARGB_8888, IMG_AL_8, 0x40, 0x40404040},
        {IMG_ARGB_8888, IMG_AL_44, 0x3C, 0x33CCCCCC},
        {IMG_L_8, IMG_ARGB_8888, 0x80FF0000, 0x55},       // (255 + 0 + 0) / 3
        {IMG_AL_88, IMG_ARGB_8888, 0x80FF0000, 0x8055},
        {IMG_AL_8, IMG_ARGB_8888, 0x80FF0000, 0x55},       // grey only
        {IMG_ARGB_4444, IMG_ARGB_8888, 0xFF080808, 0xF111},  // 8 is the first value that rounds up
        {IMG_ARGB_4444, IMG_ARGB_8888, 0xFF070707, 0xF000},
        {IMG_ARGB_1555, IMG_ARGB_8888, 0x80000000, 0x8000},
        {IMG_ARGB_1555, IMG_ARGB_8888, 0x7FFFFFFF, 0x7FFF},
        {IMG_RGB_565, IMG_ARGB_8888, 0xFF030101, 0x0000},
        {IMG_RGB_565, IMG_ARGB_8888, 0xFF030201, 0x0020},
        {IMG_RGB_565, IMG_ARGB_8888, 0xFF040204, 0x0821},
        {IMG_RGB_565, IMG_ARGB_8888, 0xFFFFFFFF, 0xFFFF},
        {IMG_ARGB_8888, IMG_RGB_565, 0xF81F, 0xFFFF00FF},
        {IMG_ARGB_8888, IMG_RGB_555, 0x7C00, 0xFFFF0000},
        {IMG_XRGB_8888, IMG_ARGB_4444, 0x1234, 0x223344},  // alpha dropped
        {IMG_RGB_888, IMG_ARGB_1555, 0x8421, 0x080808},
        {IMG_A_8, IMG_ARGB_8888, 0x12345678, 0x12},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target << " <- " << c.source << " " << std::hex << c.value);
        EXPECT_EQ(ImgFmtConvertPixel(c.target, c.source, c.value), c.expected);
    }
}

TEST(ImgFmt, WrongArgumentsAssert) {
    EXPECT_ASSERTS(ImgFmtGetFlags(IMG_FORMAT_COUNT));
    EXPECT_ASSERTS(ImgFmtGetName(IMG_FORMAT_COUNT));
    EXPECT_ASSERTS(ImgFmtGetMasks(IMG_FORMAT_COUNT));
    // A valid format number is not enough for a conversion: a block or palette source and a float
    // target assert as well.
    EXPECT_ASSERTS(ImgFmtConvertPixel(IMG_ARGB_8888, IMG_DXT1, 0));
    EXPECT_ASSERTS(ImgFmtConvertPixel(IMG_R_32F, IMG_ARGB_8888, 0));
    EXPECT_ASSERTS(ImgFmtConvertPixel(IMG_ARGB_8888, IMG_P_8, 0));
    EXPECT_ASSERTS(ImgFmtConvertPixel(IMG_ARGB_8888, IMG_FORMAT_COUNT, 0));
}

} // namespace
