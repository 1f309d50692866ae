// Parameters rewritten for the game model, nesting limits and the failure dump.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Support/TestAssert.h"
#include "Support/TestText.h"
#include "Text/TextParser.h"
#include "TextTestSupport.h"

#include <cstdio>
#include <cstdlib>

namespace {

class TextReplace : public TextTest {};

// Answer has no parameter for a context, so it logs its calls here. The list outlives a test, so
// tests that compare it clear it first.
std::vector<std::pair<uint32_t, uint32_t>> g_calls;

// A string of `depth` nested bodies: 1(1(...1...)).
const uint16_t * Nested(unsigned depth) {
    const uint16_t * text = TextEncodeId(1);
    for (unsigned i = 0; i < depth; ++i)
        text = TextEncodeIdParams(1, TEXT_PARAM_TEXT1, text, TEXT_PARAM_END);
    return text;
}

// Player 7 has a name, player 8 none; 9 answers a broken string; 15 and 16 deep ones.
const uint16_t * Answer(uint32_t kind, uint32_t value) {
    // Logged before the switch, so that a value with a null answer is seen too.
    g_calls.emplace_back(kind, value);
    static const uint16_t broken[] = {0x0105, 4, 0};
    switch (value) {
    case 7: return TextEncodeIdParams(900, TEXT_PARAM_STR1, L"Ann", TEXT_PARAM_END);
    case 9: return broken;
    case 15:
    case 16: return Nested(value);
    }
    return nullptr;
}

const Words ID_ZERO = {0x0100, 0};

} // namespace

TEST_F(TextReplace, PlayerNumbersBecomeNames) {
    g_calls.clear();
    const uint16_t * inner = TextEncodeIdParams(6, TEXT_PARAM_PLAYER1 + 2, 8u, TEXT_PARAM_END);
    const uint16_t * text = TextEncodeIdParams(5, TEXT_PARAM_PLAYER1, 7u, TEXT_PARAM_NUM1, 3u, TEXT_PARAM_TEXT1, inner,
                                               TEXT_PARAM_PLAYER1 + 1, 7u, TEXT_PARAM_END);
    const Words replaced = TextWordsOf(TextReplaceParams(text, 13, 15, Answer));
    const Words ann = {0x0484, 0x0107, 'A', 'n', 'n', 1};
    // Player kinds 13 to 15 turn into string kinds of the same rank. With an answer, player 1
    // becomes 0x010A holding that string; with a null answer, player 3 becomes 0x0109, an empty
    // literal closed by 1. The nested segment is handled in its turn, which gives the call order
    // 13, 15, 14.
    EXPECT_EQ(replaced, TextJoin({{0x0105, 0x010A}, ann, {1, 0x0101, 0x0103, 0x010A, 0x0106, 0x0109, 1, 1, 0x010B},
                                  ann, {1, 0}}));
    EXPECT_EQ(g_calls, (std::vector<std::pair<uint32_t, uint32_t>>{{13, 7}, {15, 8}, {14, 7}}));
    // Kinds outside the range stay as they are.
    const Words original = TextWordsOf(text);
    // With the range 1 to 1, num1 = 3 (0x0101, 0x0103) becomes an empty str1 (0x0107, 1). The
    // first five words are given by hand, and the rest must equal the original.
    EXPECT_EQ(TextWordsOf(TextReplaceParams(text, 1, 1, [](uint32_t, uint32_t) -> const uint16_t * { return nullptr; })),
              TextJoin({{0x0105, 0x010D, 0x0107, 0x0107, 1}, Words(original.begin() + 5, original.end())}));
}

TEST_F(TextReplace, UnusableResultsBecomeIdZero) {
    g_calls.clear();
    EXPECT_EQ(TextWordsOf(TextReplaceParams(TextEncodeIdParams(5, TEXT_PARAM_PLAYER1, 9u, 0u), 13, 15, Answer)), ID_ZERO);
    // Server texts nest 16 bodies at most: one parameter deep, an answer may add 15.
    EXPECT_EQ(TextWordsOf(TextReplaceParams(TextEncodeIdParams(5, TEXT_PARAM_PLAYER1, 16u, 0u), 13, 15, Answer)), ID_ZERO);
    EXPECT_NE(TextWordsOf(TextReplaceParams(TextEncodeIdParams(5, TEXT_PARAM_PLAYER1, 15u, 0u), 13, 15, Answer)), ID_ZERO);
    g_calls.clear();
    // The bad kind word 0x0110 comes after a valid player number. That no call gets logged shows
    // that the string is checked before the first answer is asked for.
    const Words broken = {0x0105, 0x010D, 0x0107, 0x0110, 0};
    EXPECT_EQ(TextWordsOf(TextReplaceParams(broken.data(), 13, 15, Answer)), ID_ZERO);
    EXPECT_EQ(TextWordsOf(TextReplaceParams(nullptr, 13, 15, Answer)), ID_ZERO);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_ASSERTS(TextReplaceParams(broken.data(), 7, 7, Answer));
    EXPECT_ASSERTS(TextReplaceParams(broken.data(), 1, 4, Answer));
}

TEST_F(TextReplace, NestingIsBounded) {
    EXPECT_TRUE(TextIsValidEncoded(Nested(TEXT_DEPTH_TOLERANT)));
    EXPECT_FALSE(TextIsValidEncoded(Nested(TEXT_DEPTH_TOLERANT + 1)));
    const uint16_t * deepest = Nested(TEXT_DEPTH_STRICT);
    const Words deepestWords = TextWordsOf(deepest);
    TArray<uint32_t> ids;
    TextParseCollectLeaves(deepestWords.data(), TextEndOf(deepestWords), &ids);
    EXPECT_EQ(ids.Count(), 1u);
    // One more body around the deepest string makes the encoder assert, while the validator above
    // reports its own, lower limit by returning false.
    EXPECT_ASSERTS(TextEncodeIdParams(1, TEXT_PARAM_TEXT1, deepest, TEXT_PARAM_END));

    // Far past the limits, and numbers and texts that never end: refused, without deep stacks.
    Words deep;
    for (int i = 0; i < 100000; ++i)
        deep.insert(deep.end(), {0x0101, 0x010A});
    deep.push_back(0x0101);
    deep.insert(deep.end(), 100000, TEXT_TERM_INTERMEDIATE);
    deep.push_back(0);
    EXPECT_FALSE(TextIsValidEncoded(deep.data()));
    // 0x8100 is digit 0 with the top bit set, so each word promises another one and the number has
    // no last digit. As built, it stands in the place of the id; with 0x0105 in front, it follows
    // a complete id.
    Words endless(100000, 0x8100);
    endless.push_back(0);
    EXPECT_FALSE(TextIsValidEncoded(endless.data()));
    endless.insert(endless.begin(), 0x0105);
    EXPECT_FALSE(TextIsValidEncoded(endless.data()));
    // There is no final zero here, so the check needs the end pointer to know where to stop, and
    // it answers null.
    const Words unended = {0x0105, 0x0101, 0x0102};
    EXPECT_EQ(TextParseValidate(unended.data(), TextEndOf(unended), false), nullptr);
}

TEST_F(TextReplace, StrictFailureDumpsTheStrings) {
    // Id 5 has num1 = 2, num6 = 7 and a str2 of which the fourth character, 4, is below the lowest
    // allowed one. The words 0x0109, 0x010A and 0x0101 before it count as plain characters there.
    // The dump puts eight words on a line, so these twelve take two.
    const Words broken = {0x0105, 0x0101, 0x0102, 0x0106, 0x0107, 0x0108, 0x0109, 0x010A, 0x0101, 4, 1, 0};
    EXPECT_EXIT(
        {
            TestPrintLogAndExitOnAssert();
            TextWords out;
            TArray<uint32_t> ids;
            TextParseSubstitute(broken.data(), TextEndOf(broken), 5, L"ab", &out, &ids);
        },
        testing::ExitedWithCode(3),
        "<Text parser data string:><0105 0101 0102 0106 0107 0108 0109 010a ><0101 0004 0001 0000 ><>"
        "<Text parser substitute string 5:><0061 0062 ><>assert .*TEXT_STRING_CHAR_FIRST");
}
