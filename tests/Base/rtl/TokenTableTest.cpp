/*
 * Tests a hash table that maps token texts to values and values back to texts. TokenTableFind
 * needs the whole text to match, while TokenTableMatch accepts a token at the start of a text and
 * moves the caller's pointer past it. Both write -1 as the value on a miss. The hash covers only
 * as many characters as the shortest token has, which is what allows prefix matching and also
 * makes the insertion order matter.
 */
#include "Base/rtl/Str.h"
#include "Base/rtl/TokenTable.h"
#include "Support/TestAssert.h"

#include <string>
#include <vector>

TEST(TokenTable, FindsWholeTextsIgnoringAsciiCase) {
    const Token tokens[] = {{L"color", 1}, {L"Width", 2}, {L"height", 3}, {L"\u00C9t\u00E9", 4}};
    TokenTable table;
    TokenTableInit(&table, 4, tokens);
    // The shortest token, the one with accents, has three characters. The slot count is a power of
    // two at least twice the number of tokens: 8 for 4 here, 1024 for 300 further down.
    EXPECT_EQ(table.prefixLength, 3u);
    EXPECT_EQ(table.texts.Count(), 8u);

    struct Case {
        const wchar_t * text;
        bool found;
        int32_t value;
    } cases[] = {
        {L"color", true, 1},   {L"COLOR", true, 1},   {L"wIdTh", true, 2},       {L"height", true, 3},
        {L"colo", false, -1},  {L"colors", false, -1}, {L"", false, -1},          {L"\u00C9t\u00E9", true, 4},
        {L"\u00E9t\u00E9", false, -1},  // only ASCII letters fold
    };
    for (const Case & c : cases) {
        // Starting at 99 shows that a miss really writes -1 and does not just leave the variable
        // alone.
        int32_t value = 99;
        EXPECT_EQ(TokenTableFind(&table, c.text, &value), c.found) << std::wstring(c.text).size();
        EXPECT_EQ(value, c.value);
    }
}

TEST(TokenTable, MatchesPrefixesAndAdvances) {
    const Token tokens[] = {{L"if", 10}, {L"else", 11}, {L"while", 12}};
    TokenTable table;
    TokenTableInit(&table, 3, tokens);
    const wchar_t * text = L"WHILE(x) if";
    int32_t value;
    ASSERT_TRUE(TokenTableMatch(&table, &text, &value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(StrCmpW(text, L"(x) if"), 0);
    const wchar_t * before = text;
    // No token starts with "(", so the pointer must stay where it was; the caller can then skip
    // the four characters itself.
    EXPECT_FALSE(TokenTableMatch(&table, &text, &value));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(text, before);
    text += 4;
    ASSERT_TRUE(TokenTableMatch(&table, &text, &value));
    EXPECT_EQ(value, 10);
    EXPECT_EQ(*text, L'\0');
    // One character is less than the prefix length of 2, so there is nothing to hash and no token
    // can match.
    const wchar_t * shortText = L"e";
    EXPECT_FALSE(TokenTableMatch(&table, &shortText, &value));
}

// Tokens sharing their first L characters share a hash; the one met first in probe order wins,
// even when a longer one would also match.
TEST(TokenTable, PrefixMatchTakesTheFirstInProbeOrder) {
    const Token shortFirst[] = {{L"ab", 1}, {L"abcdefg", 2}};
    const Token longFirst[] = {{L"abcdefg", 2}, {L"ab", 1}};
    // The arrays decay to pointers, which gives both tuples the same type. With "ab" inserted
    // first the match advances by 2, with "abcdefg" first by 7.
    for (const auto & [tokens, expected, advance] :
         {std::tuple{shortFirst, 1, 2u}, std::tuple{longFirst, 2, 7u}}) {
        TokenTable table;
        TokenTableInit(&table, 2, tokens);
        EXPECT_EQ(table.prefixLength, 2u);
        const wchar_t * start = L"abcdefgh";
        const wchar_t * text = start;
        int32_t value;
        ASSERT_TRUE(TokenTableMatch(&table, &text, &value));
        EXPECT_EQ(value, expected);
        EXPECT_EQ(size_t(text - start), advance);
        // Whole-text lookups are not affected.
        EXPECT_TRUE(TokenTableFind(&table, L"ABCDEFG", &value));
        EXPECT_EQ(value, 2);
    }
}

TEST(TokenTable, ManyTokensBothWays) {
    std::vector<std::wstring> texts;
    std::vector<Token> tokens;
    // 7919 shares no factor with 1000, so the 300 numbers are all different. The "_x" ending keeps
    // "key1" from being a prefix of "key10", so each prefix match has one possible answer.
    for (int i = 0; i < 300; ++i)
        texts.push_back(L"key" + std::to_wstring(i * 7919 % 1000) + L"_x");
    // The pointers are taken in a second loop because growing the vector of strings could move the
    // texts and leave earlier pointers dangling.
    for (int i = 0; i < 300; ++i)
        tokens.push_back({texts[size_t(i)].c_str(), i * 64});  // values that collide in the value index
    TokenTable table;
    TokenTableInit(&table, tokens.size(), tokens.data());
    EXPECT_EQ(table.texts.Count(), 1024u);
    for (const Token & token : tokens) {
        int32_t value;
        ASSERT_TRUE(TokenTableFind(&table, token.text, &value));
        EXPECT_EQ(value, token.value);
        std::wstring longer = std::wstring(token.text) + L" rest";
        const wchar_t * text = longer.c_str();
        ASSERT_TRUE(TokenTableMatch(&table, &text, &value));
        EXPECT_EQ(value, token.value);
        EXPECT_EQ(StrCmpW(text, L" rest"), 0);
        // This compares addresses: the table hands back the caller's own pointer, so the token
        // texts must outlive it.
        EXPECT_EQ(TokenTableGetText(&table, token.value), token.text);
    }
    EXPECT_EQ(TokenTableGetText(&table, 5), nullptr);
    // A negative value must also be looked up without leaving the value index.
    EXPECT_EQ(TokenTableGetText(&table, -64), nullptr);
}

TEST(TokenTable, Assertions) {
    TokenTable table;
    // The second token is empty and would bring the prefix length down to 0, so initialising with
    // it asserts, just as a count of 0 does.
    const Token empty[] = {{L"a", 1}, {L"", 2}};
    EXPECT_EQ(TestCatchAssert([&] { TokenTableInit(&table, 0, empty); }).file, "TokenTable.cpp");
    EXPECT_ASSERTS(TokenTableInit(&table, 2, empty));
    // An empty table finds nothing.
    TokenTable none;
    int32_t value;
    EXPECT_FALSE(TokenTableFind(&none, L"a", &value));
    EXPECT_EQ(TokenTableGetText(&none, 1), nullptr);
}
