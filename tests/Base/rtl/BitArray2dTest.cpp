/*
 * Checks a grid of bit rows in which row 0 is the grid's own words array and further rows are
 * added behind it. New rows start zeroed and take their word count from row 0; asking for fewer
 * rows or a smaller width changes nothing.
 */
#include "Base/rtl/BitArray2d.h"
#include "Support/TestAssert.h"

TEST(BitArray2d, RowsAndWidth) {
    BitArray2d grid;
    grid.words.Push(0xAAAAAAAAu);
    grid.words.Push(0x55555555u);
    EXPECT_EQ(BitArray2dGetRow(&grid, 0), &grid.words);
    EXPECT_EQ(TestCatchAssert([&] { BitArray2dGetRow(&grid, 1); }).file, "BitArray2d.cpp");

    BitArray2dSetRows(&grid, 3);
    for (size_t n = 1; n <= 3; ++n) {
        TArray<uint32_t> * row = BitArray2dGetRow(&grid, n);
        ASSERT_EQ(row->Count(), 2u);  // the first row's word count
        EXPECT_EQ((*row)[0], 0u);
        EXPECT_EQ((*row)[1], 0u);
        EXPECT_EQ(row->Growth(), 64u);
    }
    EXPECT_ASSERTS(BitArray2dGetRow(&grid, 4));
    (*BitArray2dGetRow(&grid, 2))[1] = 7;
    BitArray2dSetRows(&grid, 2);  // fewer rows asked: nothing changes
    BitArray2dSetRows(&grid, 3);
    EXPECT_EQ((*BitArray2dGetRow(&grid, 2))[1], 7u);

    // The argument is the index of the last word that must exist, so 4 gives five words in each
    // row, including row 0.
    BitArray2dSetWidth(&grid, 4);
    for (size_t n = 0; n <= 3; ++n) {
        TArray<uint32_t> * row = BitArray2dGetRow(&grid, n);
        ASSERT_EQ(row->Count(), 5u);
        EXPECT_EQ((*row)[2], 0u);
        EXPECT_EQ((*row)[4], 0u);
    }
    EXPECT_EQ(grid.words[1], 0x55555555u);
    EXPECT_EQ((*BitArray2dGetRow(&grid, 2))[1], 7u);
    BitArray2dSetWidth(&grid, 1);  // never shrinks
    EXPECT_EQ(BitArray2dGetRow(&grid, 3)->Count(), 5u);
}

TEST(BitArray2d, EmptyFirstRowAndLongChains) {
    BitArray2d grid;
    BitArray2dSetRows(&grid, 10000);
    EXPECT_EQ(BitArray2dGetRow(&grid, 10000)->Count(), 0u);
    // Word index 0 must exist afterwards, so even width 0 grows the empty rows to one word.
    BitArray2dSetWidth(&grid, 0);
    EXPECT_EQ(BitArray2dGetRow(&grid, 9999)->Count(), 1u);
}
