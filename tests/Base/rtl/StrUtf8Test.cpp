#include "Base/rtl/Str.h"
#include "Os/OsStr.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <string>
#include <vector>

TEST(StrUtf8, EncodesWholeCharactersOnly) {
    char a[8];
    EXPECT_EQ(StrWideToUtf8(a, L"\x20ac", 4), 3u);
    EXPECT_STREQ(a, "\xe2\x82\xac");
    std::memset(a, '#', sizeof(a));
    EXPECT_EQ(StrWideToUtf8(a, L"\x20ac", 3), 0u);  // the terminator needs the last place
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], '#');
    EXPECT_EQ(StrWideToUtf8(a, L"a\xe9\x20ac", 4), 3u);
    EXPECT_STREQ(a, "a\xc3\xa9");
    EXPECT_EQ(StrWideToUtf8(a, L"abc", 0), 0u);
    EXPECT_EQ(a[0], 'a');
    // No surrogate handling: each unit of a pair is a three-byte character.
    EXPECT_EQ(StrWideToUtf8(a, L"\xd83d\xde00", 8), 6u);
    EXPECT_STREQ(a, "\xed\xa0\xbd\xed\xb8\x80");
    EXPECT_EQ(StrUtf8Size(L""), 1u);
    EXPECT_EQ(StrUtf8Size(L"a\xe9\x20ac"), 7u);
}

TEST(StrUtf8, DecodesLeniently) {
    struct Case { const char * text; std::wstring units; };
    const Case cases[] = {
        {"\xe2\x82\xac", L"\x20ac"},
        {"\xe4", L"\x0004"},                 // a lead byte cut short by the end: one unit
        {"\xe4\xb8", std::wstring(1, wchar_t(0x4 << 6 | 0x38))},
        {"a\x80\xbf" "b", L"ab"},            // stray continuation bytes are skipped
        {"\xf0\x9f\x98\x80z", L"z"},         // four-byte lead and its continuations skipped
        {"\xc3" "Az", std::wstring(L"\x03" L"z")},  // a following byte is consumed even when wrong
        {"\xc3\xa9\xc3", L"\xe9\x03"},
    };
    for (const Case & c : cases) {
        wchar_t w[8];
        EXPECT_EQ(StrUtf8ToWide(w, c.text, 8), c.units.size()) << c.text;
        EXPECT_EQ(std::wstring(w), c.units) << c.text;
    }
    wchar_t w[3];
    EXPECT_EQ(StrUtf8ToWide(w, "abcd", 3), 2u);
    EXPECT_STREQ(w, L"ab");
    w[0] = L'#';
    EXPECT_EQ(StrUtf8ToWide(w, "abcd", 0), 0u);
    EXPECT_EQ(w[0], L'#');
}

TEST(StrUtf8, EveryBmpCharacterMatchesTheSystemConverter) {
    // Windows' own UTF-8 conversion is the reference.
    std::wstring all;
    for (unsigned unit = 1; unit <= 0xFFFF; ++unit) {
        if (unit < 0xD800 || unit > 0xDFFF)
            all.push_back(wchar_t(unit));
    }
    size_t size = StrUtf8Size(all.c_str());
    std::vector<char> ours(size + 1, '#');
    std::vector<char> system(size + 1, '#');
    ASSERT_EQ(StrWideToUtf8(ours.data(), all.c_str(), size), size - 1);
    ASSERT_EQ(OsWideToMultiByte(system.data(), all.c_str(), int(size), OS_CP_UTF8), int(size - 1));
    EXPECT_EQ(std::memcmp(ours.data(), system.data(), size), 0);
    EXPECT_EQ(ours[size], '#');

    std::vector<wchar_t> back(all.size() + 1);
    ASSERT_EQ(StrUtf8ToWide(back.data(), system.data(), back.size()), all.size());
    EXPECT_TRUE(std::wstring(back.data()) == all);
    std::vector<wchar_t> systemBack(all.size() + 1);
    ASSERT_EQ(OsMultiByteToWide(systemBack.data(), ours.data(), int(systemBack.size()), OS_CP_UTF8),
              int(all.size()));
    EXPECT_TRUE(std::wstring(systemBack.data()) == all);
}

TEST(StrToken, QuotedAndPlainTokens) {
    const wchar_t * text = L"\"a b\" c";
    wchar_t token[16];
    ASSERT_TRUE(StrTokenW(&text, token, 16, L" \""));
    EXPECT_STREQ(token, L"a b");
    ASSERT_TRUE(StrTokenW(&text, token, 16, L" \""));
    EXPECT_STREQ(token, L"c");
    EXPECT_FALSE(StrTokenW(&text, token, 16, L" \""));
    EXPECT_STREQ(token, L"");

    // An empty quoted token is a token; an unquoted token leaves its separator in place.
    text = L"\"\" x,y";
    ASSERT_TRUE(StrTokenW(&text, token, 16, L" \","));
    EXPECT_STREQ(token, L"");
    ASSERT_TRUE(StrTokenW(&text, token, 16, L" \","));
    EXPECT_STREQ(token, L"x");
    EXPECT_EQ(*text, L',');

    // Without the quote among the separators, quotes are ordinary characters.
    text = L"  \"q r\"";
    ASSERT_TRUE(StrTokenW(&text, token, 16, L" "));
    EXPECT_STREQ(token, L"\"q");

    // Characters beyond the buffer are consumed but dropped; an unterminated quote runs to the end.
    text = L"abcdefgh;\"tail";
    ASSERT_TRUE(StrTokenW(&text, token, 4, L";\""));
    EXPECT_STREQ(token, L"abc");
    EXPECT_EQ(*text, L';');
    ASSERT_TRUE(StrTokenW(&text, token, 16, L";\""));
    EXPECT_STREQ(token, L"tail");
    EXPECT_EQ(*text, 0);

    text = L"ab";
    ASSERT_TRUE(StrTokenW(&text, nullptr, 0, L" "));
    EXPECT_EQ(*text, 0);
}
