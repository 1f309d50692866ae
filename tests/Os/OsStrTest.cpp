/*
 * Checks the bounded string conversions, the formatting, the error text and the window text
 * wrappers by comparing returned lengths with what lands in the buffer. Many buffers start filled
 * with '#', so a write past the terminator, or one that should not have happened, becomes visible.
 * Tests that force the Windows 9x flag call OsDetectWin9x before they end, because the forced
 * value would otherwise carry over into later tests.
 */
#include "Os/OsStr.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <cwchar>

namespace {
// OsVsnprintfW takes a va_list, so this turns the tests' variadic arguments into one.
int FormatW(wchar_t buffer[], size_t size, const wchar_t format[], ...) {
    va_list args;
    va_start(args, format);
    int result = OsVsnprintfW(buffer, size, format, args);
    va_end(args);
    return result;
}
} // namespace

TEST(OsStr, ConversionsCutAfterWholeCharacters) {
    char a[8];
    std::memset(a, '#', sizeof(a));
    // The size counts the terminator: four characters and the null fill a[0] to a[4], and a[5]
    // keeps its fill.
    EXPECT_EQ(OsWideToMultiByte(a, L"abcdefg", 5, OS_CP_UTF8), 4);
    EXPECT_STREQ(a, "abcd");
    EXPECT_EQ(a[5], '#');
    // The euro sign needs three bytes: only "ab" fits before the terminator.
    std::memset(a, '#', sizeof(a));
    // The literal is split because a hex escape takes in every hex digit that follows, so a joined
    // 'c' would become part of \x20ac.
    EXPECT_EQ(OsWideToMultiByte(a, L"ab\x20ac" L"c", 4, OS_CP_UTF8), 2);
    EXPECT_STREQ(a, "ab");
    EXPECT_EQ(OsWideToMultiByte(a, L"ab\x20ac" L"c", 6, OS_CP_UTF8), 5);
    EXPECT_STREQ(a, "ab\xe2\x82\xac");
    EXPECT_EQ(OsWideToMultiByte(a, L"abc", 4, OS_CP_UTF8), 3);
    a[0] = '#';
    // Size 0 leaves no room even for a terminator, so the buffer stays untouched, while a negative
    // size asserts.
    EXPECT_EQ(OsWideToMultiByte(a, L"abc", 0, OS_CP_UTF8), 0);
    EXPECT_EQ(a[0], '#');
    // A surrogate pair is not split.
    EXPECT_EQ(OsWideToMultiByte(a, L"a\xd83d\xde00", 5, OS_CP_UTF8), 1);
    // The pair takes four bytes in UTF-8; with 'a' and the terminator that makes six, one more
    // than the size.
    EXPECT_STREQ(a, "a");

    wchar_t w[8];
    wmemset(w, L'#', 8);
    EXPECT_EQ(OsMultiByteToWide(w, "abcdefg", 5, OS_CP_UTF8), 4);
    EXPECT_STREQ(w, L"abcd");
    EXPECT_EQ(w[5], L'#');
    // Here the size counts wide characters, not bytes: one euro sign and the terminator fill it.
    EXPECT_EQ(OsMultiByteToWide(w, "\xe2\x82\xac\xe2\x82\xac", 2, OS_CP_UTF8), 1);
    EXPECT_STREQ(w, L"\x20ac");
    EXPECT_EQ(OsMultiByteToWide(w, "\xf0\x9f\x98\x80", 2, OS_CP_UTF8), 0);  // half a pair is dropped
    EXPECT_EQ(OsToWide(w, "abc", 8), 3);
    EXPECT_STREQ(w, L"abc");
    EXPECT_EQ(OsToAnsi(a, L"xyz", 8), 3);
    EXPECT_STREQ(a, "xyz");

    EXPECT_ASSERTS(OsWideToMultiByte(a, L"abc", -1, OS_CP_UTF8));
    EXPECT_ASSERTS(OsWideToMultiByte(nullptr, L"abc", 4, OS_CP_UTF8));
    EXPECT_ASSERTS(OsMultiByteToWide(w, "abc", -1, OS_CP_UTF8));
    EXPECT_ASSERTS(OsMultiByteToWide(nullptr, "abc", 4, OS_CP_UTF8));
}

TEST(OsStr, AnsiCodePageReplacesWhatItLacks) {
    char a[8];
    OsToAnsi(a, L"a\x4e2d", 8);
    EXPECT_STREQ(a, "a?");
}

TEST(OsStr, BoundedUtf16FormattingFollowsTheSnprintfRule) {
    wchar_t w[8];
    wmemset(w, L'#', 8);
    // The result is the full length, 5, although only three characters and the terminator fit.
    EXPECT_EQ(FormatW(w, 4, L"%ls", L"abcde"), 5);
    EXPECT_STREQ(w, L"abc");
    EXPECT_EQ(w[4], L'#');
    EXPECT_EQ(FormatW(nullptr, 0, L"%d", 12345), 5);
}

TEST(OsStr, UrlEncodeBufferSize) {
    EXPECT_EQ(UrlEncodeBufferSize(""), 1u);
    // Three bytes are reserved for each character, escaped or not, plus the terminator: 3 * 3 + 1
    // = 10.
    EXPECT_EQ(UrlEncodeBufferSize("a b"), 10u);
}

TEST(OsStr, Win9xFlagAndInstance) {
    EXPECT_FALSE(OsDetectWin9x());  // Wine reports Windows 7
    EXPECT_FALSE(OsIsWin9x());
    OsForceWin9x(true);
    EXPECT_TRUE(OsIsWin9x());
    EXPECT_FALSE(OsDetectWin9x());
    EXPECT_FALSE(OsIsWin9x());
    EXPECT_EQ(OsGetInstance(), nullptr);
}

TEST(OsStr, FormatErrorIsOneLine) {
    wchar_t text[256];
    int length = OsFormatError(2, text, 256);  // file not found
    ASSERT_GT(length, 0);
    EXPECT_EQ(size_t(length), wcslen(text));
    EXPECT_EQ(wcschr(text, L'\r'), nullptr);
    EXPECT_EQ(wcschr(text, L'\n'), nullptr);
    // The marker shows that an unknown code clears the text instead of leaving the old message.
    text[0] = L'#';
    EXPECT_EQ(OsFormatError(0x2FFFFFFF, text, 256), 0);
    EXPECT_STREQ(text, L"");
    EXPECT_ASSERTS(OsFormatError(2, text, 0));
}

TEST(OsStr, WindowTextOfNoWindow) {
    wchar_t text[4] = L"abc";
    EXPECT_ASSERTS(OsGetWindowText(nullptr, text, 0));
    auto noWindow = reinterpret_cast<OsWindow>(uintptr_t(0xDEAD0));
    for (bool win9x : {false, true}) {
        OsForceWin9x(win9x);
        wcscpy(text, L"abc");
        EXPECT_EQ(OsGetWindowText(noWindow, text, 4), 0) << win9x;
        EXPECT_STREQ(text, L"") << win9x;
        EXPECT_FALSE(OsSetWindowText(noWindow, L"title")) << win9x;
    }
    OsDetectWin9x();
}
