/*
 * Checks the character tables against ranges written out here. CharGetClass is compared with a
 * plain scan at each range border and on a sample of all 16-bit values, and CharIsLetter is tried
 * just inside and just outside its ranges. The ideograph flags are tested for known characters and
 * for rules that hold over the whole block, and the case functions for leaving anything but ASCII
 * letters alone.
 */
#include "Base/rtl/CharClass.h"
#include "Support/TestAssert.h"

#include <map>

namespace {

// Both ends belong to the range.
struct Range {
    unsigned first, last;
};

// Class n: kClassRanges[n].
const Range kClassRanges[] = {
    {0x0000, 0x001F}, {0x0020, 0x007E}, {0x00A1, 0x017F}, {0x0391, 0x045F}, {0x2010, 0x20B5},
    {0x2100, 0x266A}, {0x3000, 0x301F}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x3105, 0x3129},
    {0x3131, 0x318E}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3}, {0xF900, 0xFA6A}, {0xFF01, 0xFF64},
    {0xFF65, 0xFF9F}, {0xFFE0, 0xFFE6},
};

// The class a brute-force scan gives.
int ScanClass(unsigned ch) {
    // The ranges do not overlap, so the first hit is the only one. A character in a gap, such as
    // 0x00A0 between the second and third range, gives -1.
    for (size_t i = 0; i < std::size(kClassRanges); ++i) {
        if (ch >= kClassRanges[i].first && ch <= kClassRanges[i].last)
            return int(i);
    }
    return -1;
}

} // namespace

TEST(CharClass, ClassesAtEveryRangeBoundary) {
    for (const Range & r : kClassRanges) {
        for (unsigned ch : {r.first - 1, r.first, r.first + 1, r.last - 1, r.last, r.last + 1}) {
            // For the range starting at 0, first - 1 wraps to the largest unsigned value. This
            // test drops it before the cast to wchar_t could turn it into 0xFFFF.
            if (ch <= 0xFFFF) {
                EXPECT_EQ(CharGetClass(wchar_t(ch)), ScanClass(ch)) << std::hex << ch;
            }
        }
    }
    EXPECT_EQ(CharGetClass(0x00A0), -1);
    EXPECT_EQ(CharGetClass(0x0041), 1);
    EXPECT_EQ(CharGetClass(0xFFFF), -1);
    // The borders are covered above, so a step of 7 is enough to sample the insides of ranges and
    // gaps.
    for (unsigned ch = 0; ch <= 0xFFFF; ch += 7)
        ASSERT_EQ(CharGetClass(wchar_t(ch)), ScanClass(ch)) << std::hex << ch;
}

TEST(CharClass, LettersAtEveryRangeBoundary) {
    const Range letters[] = {
        {'A', 'Z'},       {'a', 'z'},       {0x00C0, 0x017F}, {0x0391, 0x045F}, {0x3131, 0x318E},
        {0xAC00, 0xD7A3}, {0x3105, 0x3129}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x4E00, 0x9FA5},
        {0xF900, 0xFA6A}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
    };
    for (const Range & r : letters) {
        // Testing the neighbours works because at least one non-letter separates the listed
        // ranges; two touching ranges would have to be written as one.
        EXPECT_FALSE(CharIsLetter(wchar_t(r.first - 1))) << std::hex << r.first - 1;
        EXPECT_TRUE(CharIsLetter(wchar_t(r.first))) << std::hex << r.first;
        EXPECT_TRUE(CharIsLetter(wchar_t(r.last))) << std::hex << r.last;
        EXPECT_FALSE(CharIsLetter(wchar_t(r.last + 1))) << std::hex << r.last + 1;
    }
    EXPECT_TRUE(CharIsLetter(0x00D7));  // the multiplication sign: the whole block counts
    EXPECT_TRUE(CharIsLetter(0x00F7));
    EXPECT_FALSE(CharIsLetter(L'0'));
    EXPECT_FALSE(CharIsLetter(L'_'));
}

TEST(CharClass, IdeographFlags) {
    const uint8_t first[] = {0x55, 0x55, 0x80, 0x55, 0x80, 0x80, 0x80, 0x55};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CharGetCjkClass(wchar_t(0x4E00 + i)), first[i]) << i;
    // Just outside the block the result is 0, a value no character inside it may have, as the loop
    // below checks.
    EXPECT_EQ(CharGetCjkClass(0x4DFF), 0);
    EXPECT_EQ(CharGetCjkClass(0x9FA6), 0);
    EXPECT_EQ(CharGetCjkClass(L'A'), 0);

    std::map<uint8_t, int> counts;
    for (unsigned ch = CHAR_CJK_FIRST; ch <= CHAR_CJK_LAST; ++ch) {
        uint8_t flags = CharGetCjkClass(wchar_t(ch));
        ASSERT_NE(flags, 0) << std::hex << ch;
        ASSERT_EQ(flags & 0x20, 0) << std::hex << ch;
        // "None of the sets" stands alone; no set has both levels.
        ASSERT_TRUE(flags == CHAR_CJK_RARE || !(flags & CHAR_CJK_RARE)) << std::hex << ch;
        // Each mask covers the two level bits of one character set, and a character belongs to one
        // level at most.
        ASSERT_NE(flags & 0x03, 0x03);
        ASSERT_NE(flags & 0x0C, 0x0C);
        ++counts[flags];
    }
    // Sorted by falling count; a multimap is used so that two flag values with the same count are
    // both kept.
    std::multimap<int, uint8_t, std::greater<int>> byCount;
    for (auto [flags, count] : counts)
        byCount.emplace(count, flags);
    auto it = byCount.begin();
    // A braced list is evaluated from left to right, so the increments take the three most
    // frequent values in turn.
    uint8_t top[3] = {it->second, (++it)->second, (++it)->second};
    // Sorting by value means the check fixes which three are the most frequent, but not their
    // order among themselves.
    std::sort(std::begin(top), std::end(top));
    EXPECT_EQ(top[0], 0x40);
    EXPECT_EQ(top[1], 0x55);
    EXPECT_EQ(top[2], 0x80);

    // Simplified forms are GB 2312 only; their traditional forms are in the other three sets.
    EXPECT_EQ(CharGetCjkClass(0x6C49), CHAR_CJK_GB2312_1);                                   // han (simplified)
    EXPECT_EQ(CharGetCjkClass(0x6F22), CHAR_CJK_JIS0208_1 | CHAR_CJK_KSX1001 | CHAR_CJK_BIG5);  // han (traditional)
    EXPECT_EQ(CharGetCjkClass(0x4E9C), CHAR_CJK_JIS0208_1);                                  // a Japanese form
}

TEST(CharClass, AsciiCase) {
    EXPECT_EQ(CharToUpperAscii(L'a'), L'A');
    EXPECT_EQ(CharToUpperAscii(L'z'), L'Z');
    // The brace follows 'z' directly and '@' stands just before 'A', so both catch a range that is
    // one too wide.
    EXPECT_EQ(CharToUpperAscii(L'{'), L'{');
    EXPECT_EQ(CharToUpperAscii(0x00E9), 0x00E9);
    EXPECT_EQ(CharToLowerAscii(L'A'), L'a');
    EXPECT_EQ(CharToLowerAscii(L'@'), L'@');
    EXPECT_EQ(CharToLowerAscii(0x00C9), 0x00C9);
}
