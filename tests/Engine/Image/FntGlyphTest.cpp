// Drawing, zone profiles and the intensity histogram of stored glyphs, against bitmaps drawn here.
#include "Engine/Image/FntGlyph.h"
#include "Engine/Image/FntHist.h"
#include "FntTestGlyphs.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// 5 x 4 at top 2, mixing mode 1 levels.
const FntTestBitmap GLYPH = {2, 5, 4, {0,   102, 255, 255, 0,  //
                                       121, 255, 0,   0,   141,  //
                                       0,   0,   0,   247, 0,  //
                                       255, 255, 255, 255, 255}};

// The page is larger than any area drawn below, so pixels written beside the glyph show up when
// whole pages are compared.
constexpr uint32_t PAGE_W = 12;
constexpr uint32_t PAGE_H = 10;
// Lies between the glyph's levels 102 and 121: drawing must keep the background under 0 and 102
// and replace it under 121 and above, which tells a maximum from a plain copy.
constexpr uint8_t BACKGROUND = 110;

struct Page {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(PAGE_W * PAGE_H, BACKGROUND);
};

// The page after drawing `b` clipped to `clip` with the clip's corner at page (px, py).
Page Expected(const FntTestBitmap & b, const FntRect & clip, uint32_t px, uint32_t py) {
    Page page;
    for (uint32_t y = 0; y < b.height; ++y) {
        for (uint32_t x = 0; x < b.width; ++x) {
            // Clips are in cell coordinates, where the bitmap starts at row `top`, not at row 0.
            const uint32_t row = b.top + y;
            if (x < clip.x0 || x >= clip.x1 || row < clip.y0 || row >= clip.y1)
                continue;
            // For clip {1, 3, 4, 5} at page (2, 2), bitmap pixel (1, 1) is cell row 3 and lands on
            // byte 2 * 12 + 2 = 26. The test above keeps the unsigned differences from wrapping.
            uint8_t & out = page.bytes[(py + row - clip.y0) * PAGE_W + px + x - clip.x0];
            out = std::max(out, b.pixels[y * b.width + x]);
        }
    }
    return page;
}

// The glyph is drawn and profiled from the bytes it was measured in, so the two travel together.
struct Stored {
    std::vector<uint8_t> data;
    FntGlyph glyph{};
};

Stored Store(const FntTestBitmap & b) {
    Stored s;
    s.data = FntTestGlyphBytes(b);
    // A single glyph has to account for every byte written for it.
    EXPECT_EQ(FntGlyphMeasure(s.data, 0, 0, &s.glyph), s.data.size());
    return s;
}

struct ClipCase {
    const char * name;
    FntRect clip;
    uint32_t px, py;
};

// GLYPH covers columns 0-4 and rows 2-5 of its cell, and the upper bounds of a clip are exclusive.
// The last four clips therefore miss it by touching its edge or being empty, and must leave the
// page as it was. The 40 x 40 clip exceeds the page, so drawing has to stop at the glyph's own
// size.
const ClipCase CLIPS[] = {
    {"whole cell", {0, 0, 5, 6}, 1, 1},
    {"wider and taller than the glyph", {0, 0, 40, 40}, 0, 0},
    {"inner columns and rows", {1, 3, 4, 5}, 2, 2},
    {"first rows above the glyph clipped", {2, 4, 5, 6}, 0, 0},
    {"wholly left", {0, 0, 0, 6}, 0, 0},
    {"wholly right", {5, 0, 9, 6}, 0, 0},
    {"wholly above", {0, 0, 5, 2}, 0, 0},
    {"wholly below", {0, 6, 5, 9}, 0, 0},
};

TEST(FntGlyphTest, RenderClipsAndCombinesByMaximum) {
    const Stored s = Store(GLYPH);
    for (const ClipCase & c : CLIPS) {
        SCOPED_TRACE(c.name);
        Page page;
        // The destination is where the clip's corner goes, not the cell's corner.
        uint8_t * dest = page.bytes.data() + c.py * PAGE_W + c.px;
        FntGlyphRender(s.glyph, s.data, dest, PAGE_W, c.clip);
        EXPECT_EQ(page.bytes, Expected(GLYPH, c.clip, c.px, c.py).bytes);
        const std::vector<uint8_t> once = page.bytes;
        // A maximum gives the same result when repeated; adding or blending would change the page
        // on the second pass.
        FntGlyphRender(s.glyph, s.data, dest, PAGE_W, c.clip);
        EXPECT_EQ(page.bytes, once);
    }
}

TEST(FntGlyphTest, ProfileFindsTheEdgesPerZone) {
    // Cell height 8: zones of two rows; glyph rows 2-5 at threshold 200 fall in zones 1 and 2.
    Stored s = Store(GLYPH);
    FntGlyphProfile(&s.glyph, s.data, 8, 200, true);
    // A reference into the glyph, so it shows the results of the later calls too.
    const FntProfile & p = s.glyph.profile;
    EXPECT_EQ(p.profiled, 1u);
    // A zone with no pixel over the threshold has width 0 and the largest left edge, not 0.
    EXPECT_EQ(p.left[0], ~0u);
    EXPECT_EQ(p.width[0], 0u);
    EXPECT_EQ(p.left[1], 1u);   // rows 2-3: 255 at columns 2, 3 and 1
    EXPECT_EQ(p.width[1], 3u);
    EXPECT_EQ(p.left[2], 0u);   // rows 4-5: 247 at column 3, the full row
    EXPECT_EQ(p.width[2], 5u);
    EXPECT_EQ(p.width[3], 0u);

    // Cell height 4: zones of one row; rows 4 and 5 lie below the cell and count in zone 3 with row 3.
    FntGlyphProfile(&s.glyph, s.data, 4, 200, true);
    // Zone 2 is row 2 alone, with 255 at columns 2 and 3; the 102 at column 1 is under the
    // threshold.
    EXPECT_EQ(p.left[2], 2u);
    EXPECT_EQ(p.width[2], 2u);
    EXPECT_EQ(p.left[3], 0u);
    EXPECT_EQ(p.width[3], 5u);

    // Without profiling, each zone gets the full glyph width, replacing the edges found before.
    FntGlyphProfile(&s.glyph, s.data, 8, 200, false);
    for (int zone = 0; zone < 4; ++zone) {
        EXPECT_EQ(p.left[zone], 0u);
        EXPECT_EQ(p.width[zone], 5u);
    }
    EXPECT_EQ(p.profiled, 0u);
}

TEST(FntGlyphTest, HistogramCountsGlyphsBackToBackAndStopsAtDamage) {
    const FntTestBitmap second = {0, 3, 1, {255, 0, 255}};
    CFntTestWriter writer;
    writer.Glyph(GLYPH);
    writer.Glyph(second);  // starts mid-byte after the first
    std::vector<uint8_t> data = writer.Bytes();
    FntHist expected{};
    for (const FntTestBitmap * b : {&GLYPH, &second})
        for (uint8_t p : b->pixels)
            ++expected.count[p];
    // Left uninitialised and used again below, so FntHistBuild has to clear the counts itself on
    // each call.
    FntHist hist;
    EXPECT_TRUE(FntHistBuild(&hist, data.data(), data.data() + data.size()));
    EXPECT_TRUE(std::equal(std::begin(hist.count), std::end(hist.count), std::begin(expected.count)));

    // Cutting the second glyph short leaves the first one's counts only.
    data.pop_back();
    FntHist first{};
    for (uint8_t p : GLYPH.pixels)
        ++first.count[p];
    // The call reports failure yet leaves usable counts: the damaged glyph must not add part of
    // its pixels.
    EXPECT_FALSE(FntHistBuild(&hist, data.data(), data.data() + data.size()));
    EXPECT_TRUE(std::equal(std::begin(hist.count), std::end(hist.count), std::begin(first.count)));
}

struct StatCase {
    const char * name;
    std::vector<std::pair<uint32_t, uint32_t>> bins;  // intensity, count
    uint32_t first, last, percent;
    uint32_t peak, percentile;
};

// The percentile is the first bin where the running count exceeds the target: 25 percent of 4 is
// 1, bin 40 only reaches 1, so the answer is 41. With no counts it is the lower bound. In the last
// two cases 42949671 * 50 / 100 is 21474835, past bin 0's 21474810, but 42949672 / 100 * 50 is
// 21474800, which bin 0 already exceeds.
const StatCase STATS[] = {
    {"all zero", {}, 10, 200, 50, 10, 10},
    {"tie keeps the lower intensity", {{20, 5}, {30, 5}}, 0, 255, 50, 20, 30},
    {"bins outside the bounds are ignored", {{5, 100}, {40, 1}, {41, 3}}, 10, 255, 25, 41, 41},
    {"target below the first bin's count", {{40, 1}, {41, 3}}, 0, 255, 0, 41, 40},
    {"percent 100 passes the last bin", {{40, 1}, {41, 3}}, 0, 60, 100, 41, 60},
    {"sum 42949671 multiplies first", {{0, 21474810}, {1, 21474861}}, 0, 255, 50, 1, 1},
    {"sum 42949672 divides first", {{0, 21474810}, {1, 21474862}}, 0, 255, 50, 1, 0},
};

TEST(FntGlyphTest, HistogramPeakAndPercentile) {
    for (const StatCase & c : STATS) {
        SCOPED_TRACE(c.name);
        // Zeroed first, since a case lists only its non-empty bins.
        FntHist hist{};
        for (auto [intensity, count] : c.bins)
            hist.count[intensity] = count;
        EXPECT_EQ(FntHistPeak(hist, c.first, c.last), c.peak);
        EXPECT_EQ(FntHistPercentile(hist, c.first, c.last, c.percent), c.percentile);
    }
    const FntHist hist{};
    EXPECT_ASSERTS(FntHistPeak(hist, 3, 2));
    EXPECT_ASSERTS(FntHistPercentile(hist, 3, 2, 50));
}

} // namespace
