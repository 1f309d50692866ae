// A model number's glyphs, cells, width and first cell, and the atlas its kind, value and source
// choose.
#include "Ui/Game/Labels/AtModelNumber.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Table checks of the digit cells and of the atlas choice. In the rows a positive value leads with
// glyph 11, a negative one with 10 and zero with neither. At most the lowest five digits follow,
// so 123456 shows 2 3 4 5 6.
TEST(AtModelNumber, DigitsOfTheValue) {
    struct Case {
        int32_t              value;
        std::vector<uint8_t> glyphs;
        float                width, firstX;
    } const cases[] = {
        {0, {0}, 16, -8},
        {-7, {10, 7}, 32, -16},
        {9, {11, 9}, 32, -16},
        {10, {11, 1, 0}, 48, -24},
        {9999, {11, 9, 9, 9, 9}, 80, -40},
        {10000, {11, 1, 0, 0, 0, 0}, 96, -48},
        {123456, {11, 2, 3, 4, 5, 6}, 96, -48},
        // The magnitude in 64 bits: no overflow of the most negative value.
        {-2147483647 - 1, {10, 8, 3, 6, 4, 8}, 96, -48},
    };
    for (const Case & c : cases) {
        const AtDigits d = AtModelNumberDigits(c.value);
        // The cell count includes the sign: 10 fills three cells of 16, so it is 48 wide and
        // starts at -24, centred on 0.
        EXPECT_EQ(std::vector<uint8_t>(d.glyphs, d.glyphs + d.cells), c.glyphs) << c.value;
        EXPECT_EQ(d.width, c.width) << c.value;
        EXPECT_EQ(d.firstX, c.firstX) << c.value;
        EXPECT_EQ(d.height, 52.0f);
    }
}

TEST(AtModelNumber, AtlasOfKindValueAndSource) {
    struct Case {
        uint32_t kind;
        int32_t  value;
        bool     friendly;
        uint32_t atlas;
    } const cases[] = {
        {0, 5, false, 265565}, {0, 5, true, 265565},  {0, 0, true, 265568},  {0, -5, true, 265568},
        {0, -5, false, 265567}, {2, 5, false, 265566}, {2, -5, true, 265566}, {1, 5, true, 265569},
        {7, -5, false, 265569},
    };
    // Only kind 0 rows differ by source, and only at zero or below: -5 gives 265568 when friendly,
    // 265567 when not.
    for (const Case & c : cases)
        EXPECT_EQ(AtModelNumberAtlas(c.kind, c.value, c.friendly), c.atlas) << c.kind << " " << c.value;
}

} // namespace
