// The precision and alpha tables at the values where their rules turn.
#include "Engine/Image/ImgPrec.h"

#include <gtest/gtest.h>

namespace {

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
            ASSERT_LT(next, std::size(turns));
            EXPECT_EQ(v, turns[next++]);
            EXPECT_EQ(ImgPrecReduce8To4[v], next);
        }
    }
    EXPECT_EQ(next, std::size(turns));
}

TEST(ImgAlpha, ScaleHalvesAddUp) {
    EXPECT_EQ(ImgAlphaScale4[8][255], 136u);
    EXPECT_EQ(ImgAlphaScale4[7][255], 119u);
    EXPECT_EQ(ImgAlphaScale4[1][255], 17u);
    for (uint32_t a = 0; a < 16; ++a) {
        for (uint32_t v = 0; v < 256; ++v)
            ASSERT_EQ(ImgAlphaScale4[a][v] + ImgAlphaScale4[15 - a][v], v) << a << " " << v;
    }
    for (uint32_t v = 0; v < 256; ++v) {
        EXPECT_EQ(ImgAlphaScale4[15][v], v);
        EXPECT_EQ(ImgAlphaScale4[0][v], 0u);
    }
}

TEST(ImgPrec, StartUpChecksPass) {
    ImgPrecCheckTables();
    ImgAlphaCheckTables();
}

} // namespace
