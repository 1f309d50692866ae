#include "Engine/Model/MdlCursor.h"
#include "Engine/Model/MdlFormat.h"

#include <gtest/gtest.h>

namespace {

// A read that does not fit leaves the cursor where it was; a fitting one moves it exactly.
TEST(MdlCursor, ReadsStopAtTheEnd) {
    uint8_t bytes[30] = {};
    bytes[0] = 38;
    CMdlCursor cursor(bytes, sizeof bytes);
    MdlSequence sequence;
    ASSERT_TRUE(cursor.Read(&sequence));
    EXPECT_EQ(cursor.Left(), 7u);
    MdlFlagWords words;
    EXPECT_FALSE(cursor.Read(&words));
    EXPECT_EQ(cursor.Left(), 7u);
    uint8_t bytes8[8];
    EXPECT_FALSE(cursor.ReadArray(bytes8, 8));
    EXPECT_TRUE(cursor.ReadArray(bytes8, 5));
    EXPECT_EQ(cursor.Take(3), nullptr);
    EXPECT_TRUE(cursor.Skip(2));
    EXPECT_TRUE(cursor.AtEnd());
    EXPECT_TRUE(cursor.Skip(0));
    EXPECT_FALSE(cursor.Skip(1));
}

// Counts from files may be huge: count × size must not wrap into a small, passing number.
TEST(MdlCursor, ItemCountsDoNotWrap) {
    uint8_t bytes[16] = {};
    CMdlCursor cursor(bytes, sizeof bytes);
    EXPECT_FALSE(cursor.SkipItems(SIZE_MAX / 8 + 2, 16));
    MdlQuat quats[1];
    EXPECT_FALSE(cursor.ReadArray(quats, SIZE_MAX / 16 + 2));
    EXPECT_EQ(cursor.Left(), 16u);
    EXPECT_TRUE(cursor.SkipItems(2, 8));
}

}  // namespace
