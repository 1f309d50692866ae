#include "Base/rtl/Str.h"
#include "Support/TestAssert.h"

#include <cfloat>
#include <cstring>
#include <cwchar>

TEST(StrPrintf, CutsAndReturnsTheWrittenLength) {
    struct Case { size_t size; const char * text; size_t length; };
    const Case cases[] = {
        {4, "abc", 3},     // five letters into four bytes
        {5, "abcd", 4},    // exactly filled: cut too
        {6, "abcde", 5},
        {1, "", 0},
    };
    for (const Case & c : cases) {
        char a[8];
        std::memset(a, '#', sizeof(a));
        EXPECT_EQ(StrPrintfA(a, c.size, "%s", "abcde"), c.length) << c.size;
        EXPECT_STREQ(a, c.text);
        wchar_t w[8];
        wmemset(w, L'#', 8);
        EXPECT_EQ(StrPrintfW(w, c.size, L"%ls", L"abcde"), c.length) << c.size;
        EXPECT_EQ(StrLenW(w), c.length);
        EXPECT_EQ(w[c.size], L'#');  // nothing written past the buffer
    }
    char untouched = '#';
    EXPECT_EQ(StrPrintfA(&untouched, 0, "abc"), 0u);
    EXPECT_EQ(untouched, '#');
    wchar_t wideUntouched = L'#';
    EXPECT_EQ(StrPrintfW(&wideUntouched, 0, L"abc"), 0u);
    EXPECT_EQ(wideUntouched, L'#');
}

TEST(StrPrintf, TextConventionOfBothKinds) {
    // %ls is UTF-16 text in either kind of format; 8-bit text is %hs in UTF-16 formats.
    wchar_t w[32];
    EXPECT_EQ(StrPrintfW(w, 32, L"%ls|%hs|%S", L"w\x20ac", "n", L"S"), 6u);
    EXPECT_STREQ(w, L"w\x20ac|n|S");
    // Plain %s is 8-bit text even in a UTF-16 format (C99 stdio).
    StrPrintfW(w, 32, L"%s", "narrow");
    EXPECT_STREQ(w, L"narrow");
    StrPrintfW(w, 32, L"%hs", "\xe9");  // 8-bit text is Latin-1 in the C locale
    EXPECT_STREQ(w, L"\xe9");

    char a[32];
    EXPECT_EQ(StrPrintfA(a, 32, "%ls|%s|%S", L"w", "s", L"S"), 5u);
    EXPECT_STREQ(a, "w|s|S");
    // A character the C locale cannot map ends that argument only.
    StrPrintfA(a, 32, "<%ls>", L"a\x20ac" L"b");
    EXPECT_STREQ(a, "<a>");
}

TEST(StrPrintf, NumbersFollowTheRunTime) {
    char a[64];
    StrPrintfA(a, 11, "%#08x", 0x1234u);
    EXPECT_STREQ(a, "0x001234");  // the width counts the prefix
    StrPrintfA(a, 64, "%d %u %5.2f %lld %c%%", -5, 4000000000u, 3.14159, -(1ll << 40), 'x');
    EXPECT_STREQ(a, "-5 4000000000  3.14 -1099511627776 x%");
    wchar_t w[64];
    StrPrintfW(w, 64, L"%03u %02i %.2f %llu", 7u, 5, 2.5, 1ull << 63);
    EXPECT_STREQ(w, L"007 05 2.50 9223372036854775808");
}

TEST(StrNumber, StandardConversions) {
    struct Case { const char * text; int base; int32_t value; size_t consumed; };
    const Case cases[] = {
        {"  -42xyz", 10, -42, 5},
        {"0x1F", 0, 31, 4},
        {"017", 0, 15, 3},
        {"017", 10, 17, 3},
        {"ff", 16, 255, 2},
        {"abc", 10, 0, 0},  // nothing parsed: end stays at the start
        {"99999999999", 10, INT32_MAX, 11},
        {"-99999999999", 10, INT32_MIN, 12},
    };
    for (const Case & c : cases) {
        const char * end = nullptr;
        EXPECT_EQ(StrToIntA(c.text, &end, c.base), c.value) << c.text;
        EXPECT_EQ(size_t(end - c.text), c.consumed) << c.text;
        wchar_t wide[16];
        for (size_t i = 0; i <= StrLenA(c.text); ++i)
            wide[i] = wchar_t(c.text[i]);
        const wchar_t * wideEnd = nullptr;
        EXPECT_EQ(StrToIntW(wide, &wideEnd, c.base), c.value) << c.text;
        EXPECT_EQ(size_t(wideEnd - wide), c.consumed) << c.text;
    }
    EXPECT_EQ(StrToUnsignedA("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(StrToUnsignedA("4294967296"), 0xFFFFFFFFu);
    EXPECT_EQ(StrToUnsignedA("-1"), 0xFFFFFFFFu);  // strtoul negates
    EXPECT_EQ(StrToUnsignedW(L"123"), 123u);
    const wchar_t * end = nullptr;
    EXPECT_EQ(StrToUnsignedW(L"0x10g", &end, 0), 16u);
    EXPECT_EQ(*end, L'g');

    const wchar_t * text = L"3.5e2x";
    EXPECT_FLOAT_EQ(StrToFloatW(text, &end), 350.0f);
    EXPECT_EQ(end, text + 5);
    text = L"-.25";
    EXPECT_FLOAT_EQ(StrToFloatW(text, &end), -0.25f);
    EXPECT_EQ(end, text + 4);
    text = L"none";
    EXPECT_EQ(StrToFloatW(text, &end), 0.0f);
    EXPECT_EQ(end, text);
}
