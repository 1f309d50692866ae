/*
 * Runs two mission map rules over tables of literal inputs and expected results, printing a row's
 * inputs when it fails.
 */
#include "Client/Mission/MsnMapRules.h"

#include <gtest/gtest.h>

TEST(MsnMapRules, RegionSlotLookup) {
    struct Case {
        uint32_t flag, key, slot;
    };
    // 17 answers both an unknown key such as 99 and a known key under the wrong flag: 13 gives 0
    // with flag 0 but 17 with flag 1.
    const Case cases[] = {
        {0, 13, 0},  {1, 13, 17}, {0, 20, 17}, {1, 20, 16}, {0, 1, 5},   {7, 1, 6},  {0, 19, 15},
        {0, 12, 7},  {1, 12, 8},  {1, 3, 10},  {0, 3, 17},  {0, 10, 3},  {1, 10, 17}, {2, 18, 1},
        {0, 99, 17}, {1, 0xFFFFFFFF, 17},
    };
    for (const Case & c : cases)
        EXPECT_EQ(MsnRegionSlotLookup(c.flag, c.key), c.slot) << c.flag << " " << c.key;
}

TEST(MsnMapRules, MapTypeRule) {
    struct Case {
        int32_t  territory;
        uint32_t kind, type, flags;
        int      result;
    };
    // Territory -2 passes even with type 99.
    const Case cases[] = {
        {-2, 0, 0, 0, 1},       {-2, 2, 99, 0, 1},  {0, 1, 6, 0, 1},  {0, 2, 6, 0, 0},  {0, 0, 4, 0, 1},
        {0, 1, 0, 0x40000, 1},  {0, 2, 0, 0x40000, 0}, {0, 1, 0, 0x3FFFF, 0}, {-1, 1, 5, 0, 0},
    };
    for (const Case & c : cases)
        EXPECT_EQ(MsnCheckMapTypeRule(c.territory, c.kind, c.type, c.flags), c.result)
            << c.territory << " " << c.kind << " " << c.type << " " << c.flags;
}
