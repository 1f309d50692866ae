// Damaged glyph ranges through measuring, drawing, profiles and the histogram, the way the font
// layer walks a range: no assertion, nothing read outside the data, and consistent answers.
#include "Engine/Image/FntGlyph.h"
#include "Engine/Image/FntHist.h"
#include "FntTestGlyphs.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr uint32_t SEED = 40151;
constexpr int CASES = 3000;
constexpr uint32_t LINE_HEIGHT = 21;

struct Range {
    CFntTestWriter writer;
    std::vector<FntTestBitmap> glyphs;
    std::vector<size_t> starts;  // nibble index of every glyph
};

FntTestBitmap RandomGlyph(std::mt19937 & random) {
    auto pick = [&](uint32_t from, uint32_t to) { return std::uniform_int_distribution<uint32_t>(from, to)(random); };
    FntTestBitmap b{pick(0, 12), pick(1, 18), pick(1, 24), {}};
    const bool binary = pick(0, 1);
    for (uint32_t i = 0; i < b.width * b.height; ++i) {
        const uint32_t index = pick(0, 5) ? (pick(0, 1) ? 0 : 15) : pick(0, 15);
        b.pixels.push_back(binary ? (index < 8 ? 0 : 255) : CFntTestWriter::LEVELS[index]);
    }
    return b;
}

Range SeedRange(std::mt19937 & random) {
    Range range;
    for (int i = 0; i < 12; ++i) {
        range.glyphs.push_back(RandomGlyph(random));
        range.starts.push_back(range.writer.Nibbles().size());
        range.writer.Glyph(range.glyphs.back());
        range.writer.EndGlyph();
    }
    return range;
}

std::vector<uint8_t> Damage(Range range, std::mt19937 & random) {
    auto pick = [&](size_t from, size_t to) { return std::uniform_int_distribution<size_t>(from, to)(random); };
    std::vector<uint8_t> & n = range.writer.Nibbles();
    const int edits = int(pick(1, 3));
    for (int e = 0; e < edits && n.size() > 8; ++e) {
        const size_t glyph = range.starts[pick(0, range.starts.size() - 1)];
        const size_t at = pick(0, n.size() - 1);
        switch (pick(0, 4)) {
        case 0: {  // a mode nibble 2-14: the mode follows the three size fields
            size_t mode = glyph;
            for (int field = 0; field < 3 && mode < n.size(); ++field)
                mode += n[mode] < 8 ? 1 : 2;
            if (mode < n.size())
                n[mode] = uint8_t(pick(2, 14));
            break;
        }
        case 1:  // an endless chain of 15 up to the end of the data
            std::fill(n.begin() + ptrdiff_t(at), n.end(), uint8_t(15));
            break;
        case 2:  // a width or height of 127
            if (glyph + 4 < n.size())
                n[glyph + pick(1, 2)] = n[glyph + 3] = 15;
            break;
        case 3:  // the data ends inside a glyph, often after its low nibble
            n.resize(at);
            break;
        default:
            n[at] = uint8_t(pick(0, 15));
            break;
        }
    }
    // Exactly sized, so that a read past the glyph is a read past the allocation.
    return range.writer.Bytes();
}

// Walks the range like the font layer; answers the pixels of the glyphs that measured valid.
uint64_t Walk(const std::vector<uint8_t> & data, bool * reachedEnd) {
    uint64_t pixels = 0;
    uint32_t offset = 0;
    *reachedEnd = true;
    while (offset < data.size()) {
        FntGlyph glyph{};
        const uint32_t length = FntGlyphMeasure(data, offset, 0, &glyph);
        if (!length) {
            *reachedEnd = false;
            break;
        }
        EXPECT_LE(offset + length, data.size());
        const ImgSize size = FntGlyphGetSize(glyph, data);
        EXPECT_LE(size.width, 128u);
        EXPECT_LE(size.height, 128u);
        std::vector<uint8_t> cell(size_t(size.width) * (LINE_HEIGHT + 128 + size.height));
        FntGlyphRender(glyph, data, cell.data(), size.width, {0, 0, size.width, LINE_HEIGHT + 128 + size.height});
        FntGlyphRender(glyph, data, cell.data(), size.width, {1, 3, size.width / 2 + 1, LINE_HEIGHT});
        FntGlyphProfile(&glyph, data, LINE_HEIGHT, 128, true);
        pixels += uint64_t(size.width) * size.height;
        offset += length;
    }
    return pixels;
}

} // namespace

TEST(FntMutationTest, DamagedRangesFailCleanly) {
    std::printf("glyph-range mutation seed %u, %d cases\n", SEED, CASES);
    std::mt19937 random(SEED);
    const Range range = SeedRange(random);
    const std::vector<uint8_t> seed = range.writer.Bytes();

    // The undamaged range: every glyph measures to where the next begins and draws its bitmap.
    uint32_t offset = 0;
    for (size_t i = 0; i < range.glyphs.size(); ++i) {
        const FntTestBitmap & b = range.glyphs[i];
        FntGlyph glyph{};
        const uint32_t length = FntGlyphMeasure(seed, offset, 0, &glyph);
        const size_t end = i + 1 < range.starts.size() ? range.starts[i + 1] / 2 : seed.size();
        ASSERT_EQ(offset + length, end) << "glyph " << i;
        std::vector<uint8_t> cell(b.width * (b.top + b.height));
        FntGlyphRender(glyph, seed, cell.data(), b.width, {0, 0, b.width, b.top + b.height});
        EXPECT_TRUE(std::equal(b.pixels.begin(), b.pixels.end(), cell.begin() + b.top * b.width)) << "glyph " << i;
        offset += length;
    }

    CTestAssertCatcher catcher;
    int refused = 0;
    for (int i = 0; i < CASES; ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t> data = i ? Damage(range, random) : seed;
        try {
            bool reachedEnd;
            const uint64_t pixels = Walk(data, &reachedEnd);
            refused += !reachedEnd;
            FntHist hist;
            EXPECT_EQ(FntHistBuild(&hist, data.data(), data.data() + data.size()), reachedEnd);
            EXPECT_EQ(std::accumulate(std::begin(hist.count), std::end(hist.count), uint64_t(0)), pixels);
        } catch (const TestAssertion & a) {
            ADD_FAILURE() << "assertion at " << a.file << ":" << a.line;
        }
    }
    std::printf("%d of %d damaged ranges stopped at a damaged glyph\n", refused, CASES);
    EXPECT_GT(refused, CASES / 4);
}
