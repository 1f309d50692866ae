/*
 * Classifies UTF-16 units by binary search in sorted range tables, and ideographs by direct index
 * into a byte table. The class number is the position of the range in its table, so inserting or
 * reordering ranges renumbers the classes callers see.
 */
#include "Base/rtl/CharClass.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace IChar {

struct Range {
    wchar_t first;
    wchar_t last;
};

// Class n is kClasses[n]; sorted, so a binary search finds the range.
constexpr Range kClasses[] = {
    {0x0000, 0x001F}, {0x0020, 0x007E}, {0x00A1, 0x017F}, {0x0391, 0x045F}, {0x2010, 0x20B5},
    {0x2100, 0x266A}, {0x3000, 0x301F}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x3105, 0x3129},
    {0x3131, 0x318E}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3}, {0xF900, 0xFA6A}, {0xFF01, 0xFF64},
    {0xFF65, 0xFF9F}, {0xFFE0, 0xFFE6},
};

constexpr Range kLetters[] = {
    {L'A', L'Z'},     {L'a', L'z'},     {0x00C0, 0x017F}, {0x0391, 0x045F}, {0x3041, 0x3094},
    {0x30A1, 0x30FE}, {0x3105, 0x3129}, {0x3131, 0x318E}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},
    {0xF900, 0xFA6A}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
};

// Both ends are inclusive. Ranges that overlap or run backwards fail; neighbours that touch, such
// as 0x001F and 0x0020, pass.
constexpr bool Sorted(const Range * ranges, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (ranges[i].first > ranges[i].last || (i && ranges[i - 1].last >= ranges[i].first))
            return false;
    }
    return true;
}
static_assert(Sorted(kClasses, std::size(kClasses)) && Sorted(kLetters, std::size(kLetters)));

// The index of the range holding ch, or -1.
template <size_t N>
int Find(const Range (&ranges)[N], wchar_t ch) {
    // Finds the first range that starts after ch, so only the one before it can hold ch. For
    // 0x007F that candidate is range 1, which ends at 0x007E, and the result is -1.
    const Range * it = std::upper_bound(std::begin(ranges), std::end(ranges), ch,
                                        [](wchar_t c, const Range & r) { return c < r.first; });
    if (it == std::begin(ranges) || ch > (it - 1)->last)
        return -1;
    return int(it - 1 - std::begin(ranges));
}

extern const uint8_t kCjkClass[CHAR_CJK_LAST - CHAR_CJK_FIRST + 1];

} // namespace IChar

int CharGetClass(wchar_t ch) {
    return IChar::Find(IChar::kClasses, ch);
}

// Index 0 is a match too (A-Z), hence the comparison with zero.
bool CharIsLetter(wchar_t ch) {
    return IChar::Find(IChar::kLetters, ch) >= 0;
}

uint8_t CharGetCjkClass(wchar_t ch) {
    // The bounds check must come before the subtraction, which is used as the table index.
    if (ch < CHAR_CJK_FIRST || ch > CHAR_CJK_LAST)
        return 0;
    return IChar::kCjkClass[ch - CHAR_CJK_FIRST];
}
