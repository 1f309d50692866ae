/*
 * Checks the argument lists that CiCommandGet returns for command numbers. Flat turns a list into
 * plain words, three per entry, so that it can be compared with an expectation put together by
 * Join from shared and special parts. The second test walks the whole range and checks which
 * numbers have a list and that the entries stay within bounds.
 */
#include "Net/Game/Protocol/CiCommand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the end entry too before it stops, so a match also proves where the list ends. The list
// must not be null.
std::vector<uint32_t> Flat(const CiCommandArg * list) {
    std::vector<uint32_t> words;
    for (;; ++list) {
        words.insert(words.end(), {list->position, list->slot, list->encoding});
        if (list->position == CI_ARG_END)
            return words;
    }
}

// Four entries of position, slot and encoding: 0 0 0, 23 23 0, 1 1 0 and 2 2 2.
const std::vector<uint32_t> kCommon = {0, 0, 0, 23, 23, 0, 1, 1, 0, 2, 2, 2};
const std::vector<uint32_t> kEnd = {24, 24, 5};

std::vector<uint32_t> Join(std::vector<uint32_t> a, const std::vector<uint32_t> & b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(CiCommand, ListsOfTheTable) {
    EXPECT_EQ(Flat(CiCommandGet(28)), Join(kCommon, kEnd));
    // Commands 8 and 9 don't use the common start: after the first entry they go straight to
    // position 3.
    EXPECT_EQ(Flat(CiCommandGet(8)), Join({0, 0, 0, 3, 19, 0, 4, 20, 2, 5, 21, 2, 6, 22, 2}, kEnd));
    EXPECT_EQ(Flat(CiCommandGet(9)), Join({0, 0, 0, 3, 19, 0, 4, 20, 2, 5, 21, 2}, kEnd));
    EXPECT_EQ(Flat(CiCommandGet(23)), Join(Join(kCommon, {3, 7, 1, 4, 8, 1, 5, 9, 0, 6, 10, 0}), kEnd));
    EXPECT_EQ(Flat(CiCommandGet(76)), Join(Join(kCommon, {3, 16, 3, 4, 17, 3, 5, 18, 1}), kEnd));
    EXPECT_EQ(Flat(CiCommandGet(54)), Flat(CiCommandGet(1)));
    EXPECT_EQ(Flat(CiCommandGet(90)), Join(Join(kCommon, {3, 16, 0}), kEnd));
}

TEST(CiCommand, FortyNineFilledAndOutOfRangeIsNull) {
    uint32_t filled = 0;
    for (uint32_t c = 0; c < CI_COMMANDS; ++c) {
        const CiCommandArg * list = CiCommandGet(c);
        // Numbers without a list are allowed inside the range; the total of 49 below catches one
        // lost or added.
        if (!list)
            continue;
        ++filled;
        // Every list reads the command byte first and names only slots 0-23.
        EXPECT_EQ(list->slot, 0u) << c;
        for (; list->position != CI_ARG_END; ++list)
            EXPECT_TRUE(list->slot < 24 && list->encoding < CI_ARG_NONE) << c;
    }
    EXPECT_EQ(filled, 49u);
    EXPECT_EQ(CiCommandGet(0), nullptr);
    EXPECT_EQ(CiCommandGet(94), nullptr);
    EXPECT_EQ(CiCommandGet(95), nullptr);
    EXPECT_EQ(CiCommandGet(255), nullptr);
    EXPECT_EQ(CiCommandGet(0xFFFFFFFF), nullptr);
}
