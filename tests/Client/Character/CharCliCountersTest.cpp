// Point counters with their deferred flush, faction points, the unlock word and titles.
#include "CharCliTestSupport.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "Client/Character/CharCli.h"
#include "Text/Text.h"

namespace {

using CharCliCounters = CharCliTest;

// Posted chat lines show a text as its units, so the expected text is put into the same form,
// without its terminator.
std::string Units(const uint16_t * text) {
    std::vector<uint32_t> units;
    for (; *text; ++text)
        units.push_back(*text);
    return GmbWords(units.data(), uint32_t(units.size()));
}

// The text takes two numbers: the counter's new value and a lower step. In the cases below 12 goes
// with 10, 16 with 15 and 6 with 5.
std::string Chat9(uint32_t value, uint32_t band) {
    return "CHAT 10 " + Units(TextEncodeIdParams(84410, TEXT_PARAM_NUM1, value, TEXT_PARAM_NUM1 + 1, band,
                                                 TEXT_PARAM_END));
}

// The first message raises counters 2 and 4 from zero and posts nothing. In the second, counter 2
// goes from 7 to 8 and is posted, counter 3 comes from zero and counter 4 keeps its 9, so both
// stay silent. After a reset the same values count as first ones again.
TEST_F(CharCliCounters, SetAllPostsOnlyForCountersThatWereShown) {
    uint32_t values[15] = {};
    values[2] = 7;
    values[4] = 9;
    CharCliOnPointCounters(values);
    EXPECT_EQ(Take(), Lines{});
    values[2] = 8;
    values[3] = 1;
    CharCliOnPointCounters(values);
    EXPECT_EQ(Take(), Lines{"COUNTER 2"});
    EXPECT_EQ(CharCliGetPointCounter(2), 8u);
    CharCliContextReset();
    CharCliOnPointCounters(values);
    EXPECT_EQ(Take(), Lines{});
}

// The gains show in the view's turn: at once while nothing waits before them in its queue, and
// at once too while the view does not run.
TEST_F(CharCliCounters, GainsShowOnTheOwnCharacterInTheViewsTurn) {
    MakeOwn(3, 40);
    Take();
    // Two gains on one counter add up, 5 + 6 = 11, and each one posts its own update. Counters 3
    // and 0 also show an effect on agent 40, with the gained amount as last argument.
    CharCliOnOwnCharacterEffect(2, 5);
    CharCliOnOwnCharacterEffect(2, 6);
    CharCliOnOwnCharacterEffect(3, 4);
    CharCliOnOwnCharacterEffect(0, 2);
    // A loss schedules nothing on the view; counter 15 is no counter.
    CharCliOnOwnCharacterEffect(1, uint32_t(-3));
    CharCliOnOwnCharacterEffect(15, 1);
    EXPECT_EQ(Take(), (Lines{"AvCharQueueCallback(0)", "COUNTER 2", "AvCharQueueCallback(0)", "COUNTER 2",
                             "AvCharEffect5(40, 1, 4)", "AvCharQueueCallback(0)", "COUNTER 3",
                             "AvCharEffect4(40, 2)", "AvCharQueueCallback(0)", "COUNTER 0",
                             "AvCharQueueCallback(0)", "COUNTER 1"}));
    EXPECT_EQ(CharCliGetPointCounter(2), 11u);
    // The counters are unsigned words, so a loss of 3 from zero is kept as the wrapped value and
    // is not held at zero.
    EXPECT_EQ(CharCliGetPointCounter(1), uint32_t(-3));
    // With the view running, the queue call is logged with 1 in place of 0, yet the counter is
    // still posted at once because nothing waits before it.
    AvInitialize();
    CharCliOnOwnCharacterEffect(2, 7);
    EXPECT_EQ(Take(), (Lines{"AvCharQueueCallback(1)", "COUNTER 2"}));
    EXPECT_EQ(CharCliGetPointCounter(2), 18u);
    // The tests that follow expect the queue call with 0, so the view must be stopped again. The
    // checks before this line are EXPECT and not ASSERT, so a failure still gets here.
    AvShutdown();
}

// The first message sets 9 silently. The effects then give 9 + 3 = 12, 12 + 4 = 16 and 16 - 10 =
// 6, and the chat line carries the total, not the change. The loss posts a line as well.
TEST_F(CharCliCounters, Counter9PostsItsChatLine) {
    uint32_t values[15] = {};
    values[9] = 9;
    CharCliOnPointCounters(values);
    CharCliOnOwnCharacterEffect(9, 3);
    CharCliOnOwnCharacterEffect(9, 4);
    CharCliOnOwnCharacterEffect(9, uint32_t(-10));
    EXPECT_EQ(Take(), (Lines{"AvCharQueueCallback(0)", "COUNTER 9", Chat9(12, 10), "AvCharQueueCallback(0)",
                             "COUNTER 9", Chat9(16, 15), "AvCharQueueCallback(0)", "COUNTER 9", Chat9(6, 5)}));
}

TEST_F(CharCliCounters, ResetCountersGainAgain) {
    CharCliOnOwnCharacterEffect(4, 2);
    EXPECT_EQ(Take(), (Lines{"AvCharQueueCallback(0)", "COUNTER 4"}));
    EXPECT_EQ(CharCliGetPointCounter(4), 2u);
    CharCliContextReset();
    EXPECT_EQ(CharCliGetPointCounter(4), 0u);
    // The gain starts from zero after the reset: the result is 1, where a kept counter would give
    // 3.
    CharCliOnOwnCharacterEffect(4, 1);
    EXPECT_EQ(CharCliGetPointCounter(4), 1u);
}

// The reset treats these values differently: faction points 1 and the unlock word go back to zero,
// while faction points 4 keep their 9.
TEST_F(CharCliCounters, FactionUnlockAndTables) {
    CharCliOnFactionPoints1(5);
    CharCliOnFactionPoints4(9);
    CharCliOnUnlockBits(0x13, 0);
    // A new unlock word replaces the old one. 0x13 had bit 0 set and 0x100 has not, so bit 0 reads
    // false afterwards; the posted pair has the second argument first.
    CharCliOnUnlockBits(0x100, 0xFF);
    EXPECT_EQ(Take(), (Lines{"FACTION1", "FACTION4", "UNLOCK [0 19]", "UNLOCK [255 256]"}));
    EXPECT_FALSE(CharCliHasUnlockBit(0));
    CharCliOnUnlockBits(0x10, 0);
    EXPECT_TRUE(CharCliHasUnlockBit(4));
    CharCliContextReset();
    EXPECT_EQ(CharCliGetFactionPoints1(), 0u);
    EXPECT_EQ(CharCliGetFactionPoints4(), 9u);
    EXPECT_EQ(CharCliGetUnlockBits(), 0u);
    EXPECT_EQ(CharCliGetSkillPrice(0), 50u);
    // The price has reached 1000 at 20 and is the same at 25.
    EXPECT_EQ(CharCliGetSkillPrice(20), 1000u);
    EXPECT_EQ(CharCliGetSkillPrice(25), 1000u);
    uint64_t start = 0, next = 0;
    CharCliGetLevelXpRange(0, &start, &next);
    EXPECT_EQ(start, 0u);
    EXPECT_GT(next, 0u);
    for (uint32_t i = 0; i < 4; ++i)
        CharCliGetContext()->counters[i == 0 ? 1 : 3].shown = i;  // counter 1 = 0, counter 3 = 3
    // The result depends on which counter is larger: 0 against 3 gives 1, equal values give 4, and
    // 4 against 3 gives 0.
    EXPECT_EQ(CharCliPointCounterCompare(), 1u);
    CharCliGetContext()->counters[1].shown = 3;
    EXPECT_EQ(CharCliPointCounterCompare(), 4u);
    CharCliGetContext()->counters[1].shown = 4;
    EXPECT_EQ(CharCliPointCounterCompare(), 0u);
}

TEST_F(CharCliCounters, TitlesAndTracks) {
    // The two arrays differ in word 1 alone, 5 against 0, which is the word the getter returns and
    // the update message changes.
    const uint32_t held[8] = {1, 5, 3, 4, 5, 6, 7, 8};
    const uint32_t notHeld[8] = {1, 0, 3, 4, 5, 6, 7, 8};
    auto * t1 = reinterpret_cast<const wchar_t *>(CharTestText(L"Wanderer"));
    CharCliOnTitleAdd(4, held, t1, nullptr);
    CharCliOnTitleAdd(2, notHeld, t1, reinterpret_cast<const wchar_t *>(CharTestText(L"Second")));
    // A number this large is refused: no TITLES line is posted for it.
    CharCliOnTitleAdd(70000, held, t1, nullptr);
    // 246 changes only a title with text 2.
    CharCliOnTitleUpdate(4, 9);
    // Title 9 was not added, so the update does nothing and creates no entry.
    CharCliOnTitleUpdate(9, 9);
    CharCliOnTitleUpdate(2, 7);
    EXPECT_EQ(Take(), (Lines{"TITLES 4", "TITLES 2", "TITLES 2"}));
    EXPECT_EQ(CharCliTitleGetWord1(4), 5u);
    EXPECT_EQ(CharCliTitleGetWord1(2), 7u);
    EXPECT_EQ(CharCliTitleGetWord1(900), 0u);
    EXPECT_EQ(CharCliTitleGetText2(4), nullptr);
    EXPECT_TRUE(CharTestSameText(CharCliTitleGetText2(2), CharTestText(L"Second")));
    uint32_t iterator = 0;
    // The titles come in order of their number, 2 before 4, although 4 was added first. -1 marks
    // the end.
    EXPECT_EQ(CharCliTitleEnum(&iterator), 2);
    EXPECT_EQ(CharCliTitleEnum(&iterator), 4);
    EXPECT_EQ(CharCliTitleEnum(&iterator), -1);
    const uint32_t rank[2] = {1, 37};
    // Tracks outlive the reset that removes the titles, so the name and rank value are still
    // readable below.
    CharCliOnTitleTrackAdd(3, rank, t1);
    CharCliContextReset();
    EXPECT_EQ(CharCliTitleGetWord1(4), 0u);
    EXPECT_EQ(CharCliTitleTrackGet(3)->rankValue, 37u);
    EXPECT_TRUE(CharTestSameText(CharCliTitleTrackGetName(3, false, false), CharTestText(L"Wanderer")));
    // With 1 as first argument the value is shown in two parts, 37 / 10 = 3 and 37 % 10 = 7; with
    // 0 it is the plain number 37.
    EXPECT_TRUE(CharTestSameText(CharCliFormatTitleRank(1, 37),
                                 TextEncodeIdParams(33145, TEXT_PARAM_NUM1, 3, TEXT_PARAM_NUM1 + 1, 7, TEXT_PARAM_END)));
    EXPECT_TRUE(CharTestSameText(CharCliFormatTitleRank(0, 37),
                                 TextEncodeIdParams(4, TEXT_PARAM_NUM1, 37, TEXT_PARAM_END)));
    // With both flags set, the name is put behind text 10 and joined with the formatted rank. The
    // track's rank pair {1, 37} picks the two-part form.
    const uint16_t * named = CharCliTitleTrackGetName(3, true, true);
    EXPECT_TRUE(CharTestSameText(
        named, TextConcatIdParams(TextEncodeId(10), 33146, TEXT_PARAM_TEXT1, CharTestText(L"Wanderer"),
                                  TEXT_PARAM_TEXT1 + 1, CharCliFormatTitleRank(1, 37), TEXT_PARAM_END)));
}

} // namespace
