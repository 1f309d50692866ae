// The chat word filter: the trie's shape, normalisation, and the corpus censored by the
// independent matcher of tools/content/filter_check.py.
#include "Const/ConstData.h"
#include "Const/ConstFilterChat.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConstFilterChat, TrieShape) {
    uint32_t marked[CONST_FILTER_LEVELS] = {};
    for (uint32_t i = 0; i < CONST_FILTER_NODES; ++i) {
        const ConstFilterNode & node = IConst::FILTER_NODES[i];
        // The children of a node are one contiguous run, which may end exactly at the end of the
        // table. This is an ASSERT because the loop below indexes by that run and would read
        // outside the table.
        ASSERT_LE(node.firstChild + node.childCount, CONST_FILTER_NODES) << i;
        // Siblings are in strictly rising order of character, which also rules out the same
        // character twice under one node.
        for (uint32_t k = 1; k < node.childCount; ++k)
            ASSERT_LT(IConst::FILTER_NODES[node.firstChild + k - 1].ch, IConst::FILTER_NODES[node.firstChild + k].ch);
        for (uint32_t level = 0; level < CONST_FILTER_LEVELS; ++level) {
            ASSERT_LE(node.action[level], CONST_FILTER_WHOLE_WORD);
            // Counts the nodes at which a word ends for this level, whatever its action.
            marked[level] += node.action[level] != CONST_FILTER_NO_WORD;
        }
    }
    EXPECT_EQ(marked[0], 598u);
    EXPECT_EQ(marked[1], 681u);
    EXPECT_EQ(marked[2], 681u);
}

TEST(ConstFilterChat, Normalize) {
    // Many rows sit on the edge of a range: 0xBF becomes a space but 0xC0 stays, and 0x2670 does
    // but 0x2671 stays. Katakana moves down by 0x60 to hiragana, so 0x30A1 becomes 0x3041, while
    // 0x30FC is left alone.
    const struct {
        wchar_t in;
        wchar_t out;
    } cases[] = {
        {L'a', L'a'},     {L'Q', L'q'},     {0xFF21, L'a'},   {0xFF41, L'a'},   {0xFF10, L'0'},
        {0xFF01, L' '},   {L'/', L' '},     {L':', L' '},     {L'@', L' '},     {L'[', L' '},
        {L'`', L' '},     {L'{', L' '},     {0xBF, L' '},     {0xC0, 0xC0},     {0x1F, 0x1F},
        {0x3000, L' '},   {0x301F, L' '},   {0x2010, L' '},   {0x2670, L' '},   {0x2671, 0x2671},
        {0xFF61, L' '},   {0xFF65, L' '},   {0x30A1, 0x3041}, {0x30F6, 0x3096}, {0x30FC, 0x30FC},
        {0xFF66, 0x3092}, {0xFF67, 0x3041}, {0xFF70, 0x30FC}, {0xFF71, 0x3042}, {0xFF9D, 0x3093},
        {0xFF9E, 0x309B}, {0xFF9F, 0x309C}, {0x4E00, 0x4E00}, {0xFF5F, 0xFF5F},
    };
    for (const auto & c : cases)
        EXPECT_EQ(ConstFilterNormalize(c.in), c.out) << std::hex << int(c.in);
}

// A copy of this line (2 MB of UTF-16) is as large as the test thread's whole stack: the filter's
// normalised copy must live on the heap.
TEST(ConstFilterChat, MegabyteLine) {
    std::wstring text(1 << 20, L'a');
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = L' ';
    const std::wstring before = text;
    // The filter gets a pointer and no length, so it relies on the terminating zero that
    // std::wstring keeps after its characters, and it changes the text in place.
    ConstFilterChatText(text.data(), 3);
    EXPECT_EQ(text.size(), before.size());
    ConstFilterChatText(text.data(), 0);
}

TEST(FilterCases, CensorsLikeTheModel) {
    const char * path = TestCaseFilePath("OV_FILTER_CASES");
    if (!path)
        GTEST_SKIP() << "run through tools/content/filter_check.py";
    size_t count = 0;
    for (const TestCase & c : TestReadCases(path, {"filter"})) {
        ++count;
        // Column 1 is the level, column 2 the line and column 3 the censored result. The texts are
        // hex-coded.
        std::wstring text = TestParseHexText(c[2]);
        ConstFilterChatText(text.data(), uint32_t(std::stoul(c[1])));
        ASSERT_EQ(text, TestParseHexText(c[3])) << "case " << count << " level " << c[1];
    }
    // Keeps an empty or cut-off case file from passing, since the loop alone would check nothing.
    EXPECT_GT(count, 10000u);
}

} // namespace
