// The walks: leaf and id collection, extra values, substitution and its rendering.
#include "Support/TestAssert.h"
#include "Text/TextParser.h"
#include "TextTestSupport.h"

namespace {

class TextParser : public TextTest {
protected:
    // Leaves come back in string order with one entry for each leaf segment, so an id used twice
    // is listed twice.
    std::vector<uint32_t> Leaves(const Words & words) {
        TArray<uint32_t> ids;
        TextParseCollectLeaves(words.data(), TextEndOf(words), &ids);
        return std::vector<uint32_t>(ids.begin(), ids.end());
    }

    // One decode step; the ids that became leaves go to `ids`.
    Words Substitute(const Words & words, TextId id, const wchar_t * rendered, std::vector<uint32_t> * ids = nullptr) {
        TextWords out;
        TArray<uint32_t> leaves;
        TextParseSubstitute(words.data(), TextEndOf(words), id, rendered, &out, &leaves);
        if (ids)
            ids->assign(leaves.begin(), leaves.end());
        return Words(out.begin(), out.end());
    }
};

// This has to stand above RENDERINGS: objects of one source file are initialised in the order of
// their definition, and LiteralRun reads this one while that table is built.
const Words RUN_END = {TEXT_TERM_INTERMEDIATE};

// The run is a marker, the characters and an end word, without a final zero, so it can stand
// inside a body or next to another run. Callers add {0} to finish a whole string.
Words LiteralRun(const char * text) {
    return TextJoin({{TEXT_CONCAT_LITERAL}, TextChars(text), RUN_END});
}

} // namespace

TEST_F(TextParser, NestedSegmentsResolveFromTheInside) {
    // A(B(C)): 40 holds 41, which holds 42 with the number 5.
    const Words c = TextWordsOf(TextEncodeIdParams(42, TEXT_PARAM_NUM1, 5u, TEXT_PARAM_END));
    const Words b = TextWordsOf(TextEncodeIdParams(41, TEXT_PARAM_TEXT1, c.data(), TEXT_PARAM_END));
    // The kind is TEXT_PARAM_TEXT1 + 1, the second nested string, which is why the text for 40
    // asks for %str2% while the one for 41 asks for %str1%.
    const Words a = TextWordsOf(TextEncodeIdParams(40, TEXT_PARAM_TEXT1 + 1, b.data(), TEXT_PARAM_END));
    EXPECT_EQ(Leaves(a), std::vector<uint32_t>{42});
    // Every segment, the holder before what it holds.
    TArray<uint32_t> all;
    TextParseCollectIds(a.data(), TextEndOf(a), &all);
    EXPECT_EQ(std::vector<uint32_t>(all.begin(), all.end()), (std::vector<uint32_t>{40, 41, 42}));

    std::vector<uint32_t> ids;
    // Replacing 42 turns the body of 41 into the run "c5[plur]", which makes 41 the new leaf. Each
    // step reports the id that may be substituted next; after 40 nothing is left to report.
    const Words step1 = Substitute(a, 42, L"c%num1%", &ids);
    EXPECT_EQ(ids, std::vector<uint32_t>{41});
    EXPECT_EQ(Leaves(step1), std::vector<uint32_t>{41});
    const Words step2 = Substitute(step1, 41, L"b(%str1%)", &ids);
    EXPECT_EQ(ids, std::vector<uint32_t>{40});
    const Words step3 = Substitute(step2, 40, L"a:%str2%", &ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(step3, TextJoin({LiteralRun("a:b(c5[plur])"), {0}}));
}

TEST_F(TextParser, LiteralRunsInABodyLeaveTheSegmentALeaf) {
    // This reads as 5(text1 = run x, str1 = y), then 6(text2 = run z), then 7. A run carries no
    // id, so a body made of runs alone does not hold 5 or 6 back.
    const Words words = TextJoin({{0x0105, 0x010A}, LiteralRun("x"), {1, 0x0107, 'y', 1, 2, 0x0106, 0x010B}, LiteralRun("z"),
                                  {1, 2, 0x0107, 0}});
    EXPECT_EQ(Leaves(words), (std::vector<uint32_t>{5, 6, 7}));
}

TEST_F(TextParser, SegmentsOfOneIdAreReplacedTogether) {
    const Words words = TextWordsOf(TextConcatIdParams(TextEncodeIdParams(9, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END), 9,
                                                       TEXT_PARAM_NUM1, 2u, TEXT_PARAM_END));
    EXPECT_EQ(Leaves(words), (std::vector<uint32_t>{9, 9}));
    // The separator goes with the replaced segment: literal runs follow each other directly.
    EXPECT_EQ(Substitute(words, 9, L"v%num1%"), TextJoin({LiteralRun("v1[sing]"), LiteralRun("v2[plur]"), {0}}));
    // Another id's segments stay, with their separators.
    const Words mixed = TextWordsOf(TextConcatId(TextConcatId(TextEncodeId(9), 8), 9));
    // The string is 9, 2, 8, 2, 9, and a separator belongs to the segment after it. Replacing the
    // 9s keeps the 2 before 8 and drops the one before the last 9; replacing 8 does the reverse.
    EXPECT_EQ(Substitute(mixed, 9, L"v"), TextJoin({LiteralRun("v"), {2, 0x0108}, LiteralRun("v"), {0}}));
    EXPECT_EQ(Substitute(mixed, 8, L"w"), TextJoin({{0x0109}, LiteralRun("w"), {2, 0x0109, 0}}));
}

TEST_F(TextParser, ASegmentWaitsWhileASegmentStandsInsideIt) {
    // 9(8) replaced with 9: the outer one is copied, its body walked.
    const Words words = TextWordsOf(TextEncodeIdParams(9, TEXT_PARAM_TEXT1, TextEncodeId(8), TEXT_PARAM_END));
    std::vector<uint32_t> ids;
    EXPECT_EQ(Substitute(words, 9, L"v", &ids), words);
    EXPECT_TRUE(ids.empty());
    // 9(9): the inner one is replaced, and then the outer is ready in the same step.
    const Words twice = TextWordsOf(TextEncodeIdParams(9, TEXT_PARAM_TEXT1, TextEncodeId(9), TEXT_PARAM_END));
    // The inner 9 has no parameter, so its %str1% is empty and it renders "<>". The outer one then
    // puts that between its own brackets.
    EXPECT_EQ(Substitute(twice, 9, L"<%str1%>", &ids), TextJoin({LiteralRun("<<>>"), {0}}));
}

namespace {

struct Rendering {
    const char *    name;
    Words           segment;  // segment 5 and its parameters, terminated
    const wchar_t * text;
    const char *    expected;
};

// A number is written in base 32512, highest digit first: each word is the digit plus 0x0100, with
// the top bit set when another word follows. In "digit groups" 0x8125 gives 37 and 0x7C87 gives
// 31623, so the value is 37 * 32512 + 31623 = 1234567. Kinds 0x0107 and 0x010A both answer %str1%,
// so their order in the segment decides.
const Rendering RENDERINGS[] = {
    {"two percent signs make one", {0x0105, 0}, L"100%% sure", "100% sure"},
    {"an unknown token renders nothing", {0x0105, 0x0101, 0x0102, 0}, L"a%foo%b%num1x%c", "abc"},
    {"a missing parameter renders nothing", {0x0105, 0x0101, 0x0102, 0}, L"a%num2%b", "ab"},
    {"an unterminated token ends the text", {0x0105, 0x0101, 0x0102, 0}, L"x%num1%y%num1", "x2[plur]y"},
    {"tokens ignore case", {0x0105, 0x0103, 0x0104, 0}, L"%NUM3%|%Num3%", "4[plur]|4[plur]"},
    {"digit groups", {0x0105, 0x0101, 0x8125, 0x7C87, 0}, L"%num1%", "1[sep]234[sep]567[plur]"},
    {"one is singular", {0x0105, 0x0101, 0x0101, 0}, L"%num1%", "1[sing]"},
    {"zero is plural", {0x0105, 0x0101, 0x0100, 0}, L"%num1%", "0[plur]"},
    {"three digits take no mark", {0x0105, 0x0106, 0x0100 + 999, 0}, L"%num6%", "999[plur]"},
    {"four digits take one", {0x0105, 0x0106, 0x0100 + 1000, 0}, L"%num6%", "1[sep]000[plur]"},
    {"the first matching parameter wins", TextJoin({{0x0105, 0x010A}, LiteralRun("body"), {1, 0x0107}, TextChars("lit"), {1, 0}}),
     L"%str1%", "body"},
    {"a literal before a nested string", TextJoin({{0x0105, 0x0107}, TextChars("lit"), {1, 0x010A}, LiteralRun("body"), {1, 0}}),
     L"%str1%", "lit"},
    {"nested strings answer str1 to str3",
     TextJoin({{0x0105, 0x010C}, LiteralRun("three"), {1, 0x010B}, LiteralRun("t"), LiteralRun("wo"), {1, 0x010A}, LiteralRun("one"), {1, 0}}),
     L"%str1%,%str2%,%str3%", "one,two,three"},
    {"literals keep their escapes", TextJoin({{0x0105, 0x0109}, TextChars("a\\[b"), {1, 0}}), L"%str3%", "a\\[b"},
    {"player numbers have no token", {0x0105, 0x010D, 0x0107, 0}, L"[%num1%%str1%]", "[]"},
    {"an empty nested string", {0x0105, 0x010A, 1, 0}, L"(%str1%)", "()"},
};

} // namespace

TEST_F(TextParser, RenderingFillsTokensFromTheParameters) {
    for (const Rendering & r : RENDERINGS) {
        ASSERT_TRUE(TextIsValidEncoded(r.segment.data())) << r.name;
        EXPECT_EQ(Substitute(r.segment, 5, r.text), TextJoin({LiteralRun(r.expected), {0}})) << r.name;
    }
}

TEST_F(TextParser, ExtraValueOfTheLastSegmentCarryingTheId) {
    // 7 with extra 5 * 32512 + 6, then 8 holding 7 with extra 32512, then 7 without one.
    const Words words = {0x0107, 0x8105, 0x0106, 2, 0x0108, 0x010A, 0x0107, 0x8101, 0x0100, 1, 0};
    // The nested 7 stands later in the words than the first one, so its extra counts: 0x8101,
    // 0x0100 is 1 * 32512 + 0. A segment without an extra (8) and an absent id (9) both give 0.
    EXPECT_EQ(TextParseFindExtra(words.data(), TextEndOf(words), 7), 32512u);
    EXPECT_EQ(TextParseFindExtra(words.data(), TextEndOf(words), 8), 0u);
    EXPECT_EQ(TextParseFindExtra(words.data(), TextEndOf(words), 9), 0u);
    // The last 7 decides even when it has no extra; the earlier value is not a fallback.
    const Words last = {0x0107, 0x8105, 0x0106, 2, 0x0107, 0};
    EXPECT_EQ(TextParseFindExtra(last.data(), TextEndOf(last), 7), 0u);
    // With the top bit and 0x0100 taken off, the digits are 4, 0x808, 0x23, 0x356 and 0x689. The
    // value needs more than 32 bits, hence the ull in the first factor.
    const Words wide = {0x0107, 0x8104, 0x8908, 0x8123, 0x8456, 0x0789, 0};
    const uint64_t expected = (((4ull * 32512 + 0x808) * 32512 + 0x23) * 32512 + 0x356) * 32512 + 0x689;
    EXPECT_EQ(TextParseFindExtra(wide.data(), TextEndOf(wide), 7), expected);
}
