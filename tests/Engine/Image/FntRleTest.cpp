// Stored glyphs: hand-written nibble streams decoded and measured, and damaged glyphs refused.
#include "Engine/Image/FntGlyph.h"
#include "Engine/Image/FntRle.h"
#include "FntTestGlyphs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the glyph run decoder from two sides: streams written nibble by nibble pin down the
// format, and a bitmap sent through the test writer must come back unchanged. The case tables pair
// packed streams with the header and pixels they must give, or with a refusal. The tests walk them
// with FntRleBegin followed by pixel, run or skip calls, and hold FntGlyphMeasure to the same byte
// counts, where 0 means refused.
std::vector<uint8_t> Pack(const std::vector<uint8_t> & nibbles) {
    CFntTestWriter writer;
    for (uint8_t n : nibbles)
        writer.Nibble(n);
    return writer.Bytes();
}

// The nibbles hold top, width - 1, height - 1, the mode and then the runs. The byte count is
// rounded up, so five nibbles take 3 bytes.
struct DecodeCase {
    const char * name;
    std::vector<uint8_t> nibbles;
    uint32_t top, width, height;
    std::vector<uint8_t> pixels;
    uint32_t bytes;
};

std::vector<uint8_t> Repeat(uint8_t value, size_t count) { return std::vector<uint8_t>(count, value); }

// A size nibble of 8 or more carries the low three bits and the next nibble the rest: 14, 3 is 6 +
// 3 * 8 = 30, so height 31. A run nibble below 15 is the length - 1. After a 15 the length is 16
// plus the nibbles up to and including the first one below 15.
const std::vector<DecodeCase> DECODE_CASES = {
    {"1x1 mode 0, half-used last byte", {0, 0, 0, 0, 0}, 0, 1, 1, {0x00}, 3},
    {"run 15,15,0 is 31", {0, 0, 14, 3, 15, 15, 15, 0}, 0, 1, 31, Repeat(0xFF, 31), 4},
    {"run 15,15,15,2 is 48", {0, 0, 15, 5, 0, 15, 15, 15, 2}, 0, 1, 48, Repeat(0x00, 48), 5},
    {"width 8 is one nibble", {0, 7, 0, 15, 7}, 0, 8, 1, Repeat(0xFF, 8), 3},
    {"width 9 is two nibbles", {0, 8, 1, 0, 0, 8}, 0, 9, 1, Repeat(0x00, 9), 3},
    {"mode 0 runs toggle across rows", {0, 1, 1, 0, 0, 1, 0}, 0, 2, 2, {0, 255, 255, 0}, 4},
    {"mode 1 single codes and a run of 255", {2, 2, 0, 1, 5, 15, 0, 1}, 2, 3, 1, {165, 255, 102}, 4},
    {"mode 1 run of 0", {0, 1, 1, 1, 0, 2, 14}, 0, 2, 2, {0, 0, 0, 247}, 4},
    {"top of 127", {15, 15, 0, 0, 15, 0}, 127, 1, 1, {255}, 3},
};

TEST(FntRleTest, DecodesAndMeasuresStoredGlyphs) {
    for (const DecodeCase & c : DECODE_CASES) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = Pack(c.nibbles);
        const size_t glyphBytes = data.size();
        data.push_back(0x5A);  // a following glyph's byte must not count
        FntRle rle;
        ASSERT_TRUE(FntRleBegin(&rle, data.data(), data.data() + data.size()));
        EXPECT_EQ(rle.top, c.top);
        EXPECT_EQ(rle.width, c.width);
        EXPECT_EQ(rle.height, c.height);
        std::vector<uint8_t> pixels;
        uint8_t value;
        while (FntRleNextPixel(&rle, &value))
            pixels.push_back(value);
        EXPECT_EQ(pixels, c.pixels);
        // A false from the decoder can mean the end or damage; valid still being true shows it was
        // the end.
        EXPECT_TRUE(rle.valid);
        EXPECT_EQ(FntRleGetEnd(&rle), data.data() + c.bytes);
        EXPECT_EQ(glyphBytes, c.bytes);

        FntGlyph glyph{};
        EXPECT_EQ(FntGlyphMeasure(data, 0, 7, &glyph), c.bytes);
        EXPECT_EQ(glyph.range, 7u);
        const ImgSize size = FntGlyphGetSize(glyph, data);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        // The glyph alone, with nothing after it, still measures whole.
        data.pop_back();
        EXPECT_EQ(FntGlyphMeasure(data, 0, 0, &glyph), c.bytes);
    }
}

TEST(FntRleTest, RunsAndSkipsCrossRowEnds) {
    // 4 x 2 mode 1: 0 x3, 102, 255 x4.
    const std::vector<uint8_t> data = Pack({0, 3, 1, 1, 0, 2, 1, 15, 3});
    FntRle rle;
    ASSERT_TRUE(FntRleBegin(&rle, data.data(), data.data() + data.size()));
    uint8_t value;
    uint32_t length;
    // This stops inside the run of three zeros, so the next run reports only the one that is left.
    ASSERT_TRUE(FntRleSkip(&rle, 2));
    ASSERT_TRUE(FntRleNextRun(&rle, &value, &length));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(length, 1u);
    ASSERT_TRUE(FntRleNextRun(&rle, &value, &length));
    EXPECT_EQ(value, 102);
    EXPECT_EQ(length, 1u);
    ASSERT_TRUE(FntRleNextPixel(&rle, &value));
    EXPECT_EQ(value, 255);
    EXPECT_FALSE(FntRleSkip(&rle, 4));  // only three remain
    // The refused skip has used up the last three pixels, yet asking for too many does not make
    // the glyph invalid.
    EXPECT_FALSE(FntRleNextRun(&rle, &value, &length));
    EXPECT_TRUE(rle.valid);
    EXPECT_EQ(FntRleGetEnd(&rle), data.data() + data.size());
}

struct DamageCase {
    const char * name;
    std::vector<uint8_t> nibbles;
};

// An odd count is padded with a zero nibble, so 0, 1, 0, 1, 5 is stored with a further code 0
// whose run length is missing.
const std::vector<DamageCase> DAMAGE_CASES = {
    {"mode 2", {0, 0, 0, 2, 0}},
    {"mode 14", {0, 0, 0, 14, 0}},
    {"run longer than the pixels", {0, 0, 0, 0, 1}},
    {"mode 1 run longer than the pixels", {0, 1, 0, 1, 15, 2}},
    {"endless chain of 15", {0, 0, 0, 15, 15, 15, 15, 15, 15, 15}},
    {"width 127 with no pixel data", {0, 15, 15, 0, 0}},
    {"size fields cut short", {0, 15}},
    {"next run beyond the data", {0, 2, 0, 0, 0, 0}},
    {"mode 1 code missing", {0, 1, 0, 1, 5}},
};

TEST(FntRleTest, DamagedGlyphsMeasureInvalid) {
    for (const DamageCase & c : DAMAGE_CASES) {
        SCOPED_TRACE(c.name);
        // Exactly sized so that reading beyond the glyph reads beyond the allocation.
        const std::vector<uint8_t> data = Pack(c.nibbles);
        FntGlyph glyph{};
        EXPECT_EQ(FntGlyphMeasure(data, 0, 0, &glyph), 0u);
        FntRle rle;
        // The result is not checked because the damage may lie in the header or only in the runs;
        // skipping all pixels must fail either way.
        FntRleBegin(&rle, data.data(), data.data() + data.size());
        EXPECT_FALSE(FntRleSkip(&rle, FNT_RLE_ALL));
        EXPECT_FALSE(rle.valid);
        EXPECT_LE(FntRleGetEnd(&rle), data.data() + data.size());
    }
    FntGlyph glyph{};
    // An offset equal to the data size leaves no byte to read.
    const std::vector<uint8_t> one = Pack({0, 0, 0, 0, 0});
    EXPECT_EQ(FntGlyphMeasure(one, uint32_t(one.size()), 0, &glyph), 0u);
}

TEST(FntRleTest, WriterAndDecoderAgreeOnEveryLevelAndLongRuns) {
    FntTestBitmap bitmap{3, 20, 9, {}};
    // The first 16 pixels take each level once. The 255 at index 15 joins those up to index 99 in
    // a run of 85, stored as five 15s and a 9: 16 + 4 * 15 + 9.
    for (uint32_t i = 0; i < 20 * 9; ++i)
        bitmap.pixels.push_back(i < 16 ? CFntTestWriter::LEVELS[i] : i < 100 ? 255 : i % 7 ? 0 : 141);
    const std::vector<uint8_t> data = FntTestGlyphBytes(bitmap);
    FntRle rle;
    ASSERT_TRUE(FntRleBegin(&rle, data.data(), data.data() + data.size()));
    std::vector<uint8_t> pixels;
    uint8_t value;
    while (FntRleNextPixel(&rle, &value))
        pixels.push_back(value);
    EXPECT_EQ(pixels, bitmap.pixels);
    EXPECT_EQ(rle.top, 3u);
}

} // namespace
