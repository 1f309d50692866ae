/*
 * Checks the functions that write text into a growing TArray instead of a fixed buffer. Appending
 * overwrites the old terminator and adds a new one, so Count is the text length plus one, while
 * the return value counts only the added characters. Tokens need an empty array on entry, hence
 * the Truncate(0) between calls.
 */
#include "Base/rtl/Array.h"
#include "Base/rtl/Str.h"
#include "Support/TestAssert.h"

#include <string>

TEST(StrAppend, AppendsAfterTheTerminatorAndGrowsTheWindow) {
    TArray<char> text;
    EXPECT_EQ(StrAppendPrintfA(&text, "%s=%d", "a", 1), 3u);
    EXPECT_EQ(text.Count(), 4u);
    EXPECT_STREQ(text.Data(), "a=1");
    std::string longText(1000, 'x');
    EXPECT_EQ(StrAppendPrintfA(&text, ";%s", longText.c_str()), 1001u);
    // The 4 elements already there plus 1001 new characters; the old terminator's place is reused.
    EXPECT_EQ(text.Count(), 1005u);
    EXPECT_EQ(std::string(text.Data()), "a=1;" + longText);
    // Exactly a window's size: must still fit with its terminator.
    TArray<char> edge;
    std::string w127(127, 'y');
    StrAppendPrintfA(&edge, "%s", w127.c_str());
    EXPECT_EQ(edge.Count(), 128u);
    EXPECT_EQ(std::string(edge.Data()), w127);

    TArray<wchar_t> wide;
    StrAppendPrintfW(&wide, L"%ls %d", L"n\u00e9", 42);
    StrAppendPrintfW(&wide, L"!");
    EXPECT_EQ(std::wstring(wide.Data()), L"n\u00e9 42!");
    EXPECT_EQ(wide.Count(), 7u);
}

TEST(StrAppend, TokensIntoArrays) {
    const wchar_t * text = L"\"a b\" c  \"\"";
    TArray<wchar_t> token;
    ASSERT_TRUE(StrTokenToArrayW(&text, &token, L" \""));
    EXPECT_EQ(std::wstring(token.Data()), L"a b");
    token.Truncate(0);
    ASSERT_TRUE(StrTokenToArrayW(&text, &token, L" \""));
    EXPECT_EQ(std::wstring(token.Data()), L"c");
    token.Truncate(0);
    ASSERT_TRUE(StrTokenToArrayW(&text, &token, L" \""));  // an empty quoted token is a token
    EXPECT_EQ(token.Count(), 1u);
    token.Truncate(0);
    EXPECT_FALSE(StrTokenToArrayW(&text, &token, L" \""));
    // Even a failed call leaves a terminator behind, and this makes the array non-empty for the
    // assertion below.
    EXPECT_EQ(token.Count(), 1u);
    EXPECT_ASSERTS(StrTokenToArrayW(&text, &token, L" "));  // must start empty
}
