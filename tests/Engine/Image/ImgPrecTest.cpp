// The precision and alpha tables at the values where their rules turn.
#include "Engine/Image/ImgPrec.h"

#include <gtest/gtest.h>

namespace {

// Checks the precision and alpha tables purely by lookup. Selected entries are compared with
// literal values, the places where the 8-to-4 reduction steps up are listed one by one, and whole
// tables are compared with small formulas. The tests only read constant tables and share no state,
// so they can run in any order.
TEST(ImgPrec, Entries) {
    struct Case {
        const uint32_t * table;
        uint32_t         index, expected;
    };
    const Case cases[] = {
        {ImgPrecReduce8To5, 3, 0},    {ImgPrecReduce8To5, 4, 1},   {ImgPrecReduce8To5, 250, 30},
        {ImgPrecReduce8To5, 251, 31}, {ImgPrecReduce8To5, 255, 31}, {ImgPrecReduce8To6, 1, 0},
        {ImgPrecReduce8To6, 2, 1},    {ImgPrecReduce8To6, 255, 63}, {ImgPrecReduce6To5, 1, 1},
        {ImgPrecReduce6To5, 62, 31},  {ImgPrecReduce5To4, 3, 2},   {ImgPrecReduce5To4, 31, 15},
        {ImgPrecReduce6To4, 63, 15},  {ImgPrecExpand4To5, 15, 31}, {ImgPrecExpand4To6, 15, 63},
        {ImgPrecExpand4To8, 15, 255}, {ImgPrecExpand5To6, 31, 63}, {ImgPrecExpand5To8, 31, 255},
        {ImgPrecExpand6To8, 63, 255}, {ImgPrecExpand5To8, 1, 8},   {ImgPrecExpand6To8, 1, 4},
        {ImgPrecExpand4To5, 0, 0},    {ImgPrecExpand5To8, 0, 0},   {ImgPrecExpand6To8, 0, 0},
        {ImgAlphaExpand4, 8, 0x88000000},
    };
    for (const Case & c : cases)
        EXPECT_EQ(c.table[c.index], c.expected) << "index " << c.index;
}

TEST(ImgPrec, Reduce8To4TurnsAtTheMidpoints) {
    const uint32_t turns[] = {8, 25, 42, 59, 76, 93, 110, 127, 145, 162, 179, 196, 213, 230, 247};
    uint32_t next = 0;
    for (uint32_t v = 1; v < 256; ++v) {
        if (ImgPrecReduce8To4[v] != ImgPrecReduce8To4[v - 1]) {
            // The bound is asserted before turns[next++] is read, so a table with too many steps
            // stops the test instead of indexing past the array.
            ASSERT_LT(next, std::size(turns));
            EXPECT_EQ(v, turns[next++]);
            // next has just been incremented, so it equals the value expected after this turn: at
            // v = 8 it becomes 1 and the table must give 1. A step of two would fail here.
            EXPECT_EQ(ImgPrecReduce8To4[v], next);
        }
    }
    // Without this a table that stopped rising early would pass, since the loop only looks at
    // changes.
    EXPECT_EQ(next, std::size(turns));
}

TEST(ImgAlpha, ScaleHalvesAddUp) {
    EXPECT_EQ(ImgAlphaScale4[8][255], 136u);
    EXPECT_EQ(ImgAlphaScale4[7][255], 119u);
    EXPECT_EQ(ImgAlphaScale4[1][255], 17u);
    for (uint32_t a = 0; a < 16; ++a) {
        // Both halves cannot round up. For v = 1, row 7 gives (7 + 8) / 15 = 1, so row 8 must give
        // 0, although the same formula would give 1 there too.
        for (uint32_t v = 0; v < 256; ++v)
            ASSERT_EQ(ImgAlphaScale4[a][v] + ImgAlphaScale4[15 - a][v], v) << a << " " << v;
    }
    for (uint32_t v = 0; v < 256; ++v) {
        EXPECT_EQ(ImgAlphaScale4[15][v], v);
        EXPECT_EQ(ImgAlphaScale4[0][v], 0u);
    }
}

// Every entry against the table's own rule, written out per table (the start-up check derives
// them from one general expansion and reduction).
TEST(ImgPrec, EveryEntryFollowsItsRule) {
    struct Rule {
        const char *     name;
        const uint32_t * table;
        uint32_t         entries;
        uint32_t (*rule)(uint32_t v);
    };
    // Expansions repeat the high bits below, so the maximum stays the maximum: 4 to 5 turns 15
    // into 30 | 1 = 31. Reductions subtract v / 2^n before rounding to keep the top in range: 8 to
    // 5 turns 255 into (255 - 7 + 4) >> 3 = 31, where 259 >> 3 would be 32.
    const Rule rules[] = {
        {"4 to 5", ImgPrecExpand4To5, 16, [](uint32_t v) { return (v << 1) | (v >> 3); }},
        {"4 to 6", ImgPrecExpand4To6, 16, [](uint32_t v) { return (v << 2) | (v >> 2); }},
        {"4 to 8", ImgPrecExpand4To8, 16, [](uint32_t v) { return v * 17; }},
        {"5 to 4", ImgPrecReduce5To4, 32, [](uint32_t v) { return (v - v / 16 + 1) >> 1; }},
        {"5 to 6", ImgPrecExpand5To6, 32, [](uint32_t v) { return (v << 1) | (v >> 4); }},
        {"5 to 8", ImgPrecExpand5To8, 32, [](uint32_t v) { return (v << 3) | (v >> 2); }},
        {"6 to 4", ImgPrecReduce6To4, 64, [](uint32_t v) { return (v - v / 16 + 2) >> 2; }},
        {"6 to 5", ImgPrecReduce6To5, 64, [](uint32_t v) { return (v - v / 32 + 1) >> 1; }},
        {"6 to 8", ImgPrecExpand6To8, 64, [](uint32_t v) { return (v << 2) | (v >> 4); }},
        {"8 to 4", ImgPrecReduce8To4, 256, [](uint32_t v) { return (v - v / 16 + 8) >> 4; }},
        {"8 to 5", ImgPrecReduce8To5, 256, [](uint32_t v) { return (v - v / 32 + 4) >> 3; }},
        {"8 to 6", ImgPrecReduce8To6, 256, [](uint32_t v) { return (v - v / 64 + 2) >> 2; }},
        {"alpha", ImgAlphaExpand4, 16, [](uint32_t v) { return v * 0x11000000; }},
    };
    for (const Rule & r : rules) {
        for (uint32_t v = 0; v < r.entries; ++v)
            ASSERT_EQ(r.table[v], r.rule(v)) << r.name << " at " << v;
    }
    // Only rows 0 to 7 follow this formula; ScaleHalvesAddUp fixes rows 8 to 15 as what is left of
    // v.
    for (uint32_t a = 0; a < 8; ++a) {
        for (uint32_t v = 0; v < 256; ++v)
            ASSERT_EQ(ImgAlphaScale4[a][v], (a * v + 8) / 15) << a << " " << v;
    }
    // The direct reductions differ from a trip through 8 bits.
    EXPECT_EQ(ImgPrecReduce5To4[3], 2u);
    // 3 expands to 24, and (24 - 1 + 8) >> 4 is 1, while the direct table gives (3 + 1) >> 1 = 2.
    EXPECT_EQ(ImgPrecReduce8To4[ImgPrecExpand5To8[3]], 1u);
}

} // namespace
