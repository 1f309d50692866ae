/*
 * Tests the bars of a character at three levels: the arithmetic on a single CharBar, the table of
 * records by agent id that holds two such bars per agent, and the AvCharEffect functions that
 * write incoming values into those records. The arithmetic tests use local bars only. The others
 * share the global record table, which their fixture empties after each test, so that the table
 * sizes they assert start from nothing. The last group also hooks the frame broadcast and compares
 * the posted messages with what the record then contains.
 */
#include "AgentView/Character/AvChar.h"
#include "AgentView/AvTestSupport.h"
#include "AgentView/Character/AvCharBar.h"
#include "AgentView/Character/AvCharData.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Frame/Frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The defaults describe a bar that stands still and has no maximum yet; value and cap are
// fractions, while max is in points.
CharBar Bar(float value, float cap, float valueRate = 0.0f, float capRate = 0.0f, uint32_t max = 0) {
    CharBar bar;
    bar.value = value;
    bar.cap = cap;
    bar.valueRate = valueRate;
    bar.capRate = capRate;
    bar.max = max;
    return bar;
}

// The bar before the step, the seconds that pass, and the value and cap expected afterwards.
struct AdvanceCase {
    CharBar bar;
    float   elapsed;
    float   value, cap;
};

// Value and cap each move by rate times elapsed, as in 0.5 + 0.25 * 1 = 0.75. The lower limit for
// the value is 0 or its own negative start, so -0.3 at rate -1 stays at -0.3. The cap does not
// pull the value down: 1.0 stays 1.0 beside a cap of 0.5.
TEST(AvCharBar, AdvanceClampsBelowOneAndNeverUnderANegativeStart) {
    const AdvanceCase cases[] = {
        {Bar(0.5f, 1.0f, 0.25f), 1.0f, 0.75f, 1.0f},
        {Bar(0.9f, 1.0f, 1.0f), 1.0f, 1.0f, 1.0f},            // stops at 1.0
        {Bar(0.2f, 1.0f, -1.0f), 1.0f, 0.0f, 1.0f},           // a positive value stops at 0
        {Bar(-0.3f, 1.0f, -1.0f), 2.0f, -0.3f, 1.0f},         // a negative one stays where it was
        {Bar(-0.3f, 1.0f, 0.5f), 1.0f, 0.2f, 1.0f},           // and may climb
        {Bar(1.0f, 0.5f, 0.0f, 0.25f), 1.0f, 1.0f, 0.75f},    // the cap moves by its own rate
        {Bar(1.0f, 0.5f, 0.0f, -2.0f), 1.0f, 1.0f, 0.0f},
    };
    for (const AdvanceCase & c : cases) {
        // Works on a copy, so that the failure text can still print the starting numbers.
        CharBar bar = c.bar;
        CharBarAdvance(&bar, c.elapsed);
        EXPECT_FLOAT_EQ(bar.value, c.value) << c.bar.value << " rate " << c.bar.valueRate;
        EXPECT_FLOAT_EQ(bar.cap, c.cap) << c.bar.cap << " rate " << c.bar.capRate;
    }
}

// Here result is the value left in the bar, and change is what CharBarAdd returns.
struct AddCase {
    float value, cap, delta;
    float result, change;
};

// In the third row the shown value is min(1.0, 0.4) = 0.4. Adding 0.1 stores 0.5 and returns 0.1,
// although the stored value itself fell from 1.0. The change is thus measured from what was shown,
// after clamping.
TEST(AvCharBar, AddStartsFromTheShownValue) {
    const AddCase cases[] = {
        {0.5f, 1.0f, 0.25f, 0.75f, 0.25f},
        {0.5f, 1.0f, 2.0f, 1.0f, 0.5f},      // never above 1.0
        {1.0f, 0.4f, 0.1f, 0.5f, 0.1f},      // from min(value, cap)
        {0.2f, 1.0f, -1.0f, 0.0f, -0.2f},
        {-0.5f, 1.0f, -1.0f, -0.5f, 0.0f},   // a negative value is not pushed lower
        {-0.5f, 1.0f, 0.25f, -0.25f, 0.25f},
    };
    for (const AddCase & c : cases) {
        CharBar bar = Bar(c.value, c.cap);
        EXPECT_FLOAT_EQ(CharBarAdd(&bar, c.delta), c.change) << c.value << " + " << c.delta;
        EXPECT_FLOAT_EQ(bar.value, c.result) << c.value << " + " << c.delta;
    }
}

TEST(AvCharBar, ShownIsTheLowerOfValueAndCapWithinZeroAndOne) {
    EXPECT_FLOAT_EQ(CharBarShown(Bar(0.7f, 0.4f)), 0.4f);
    EXPECT_FLOAT_EQ(CharBarShown(Bar(0.3f, 0.4f)), 0.3f);
    EXPECT_FLOAT_EQ(CharBarShown(Bar(-0.3f, 0.4f)), 0.0f);
}

// Rates are fractions per second, so 0.2 of 100 points and 0.1 of 200 are the same 20 points. The
// value keeps its missing points instead: (1 - 0.5) * 100 = 50, and 1 - 50 / 200 = 0.75.
TEST(AvCharBar, DoublingTheMaximumHalvesBothRatesAndKeepsThePointsMissing) {
    CharBar bar = Bar(0.5f, 1.0f, 0.2f, -0.1f, 100);
    CharBarSetMax(&bar, 200);
    EXPECT_EQ(bar.max, 200u);
    EXPECT_FLOAT_EQ(bar.valueRate, 0.1f);
    EXPECT_FLOAT_EQ(bar.capRate, -0.05f);
    EXPECT_FLOAT_EQ(bar.value, 0.75f);  // 50 of 100 missing stay 50 of 200
    EXPECT_FLOAT_EQ(bar.cap, 1.0f);
    CharBarSetMax(&bar, 100);  // and back
    EXPECT_FLOAT_EQ(bar.valueRate, 0.2f);
    EXPECT_FLOAT_EQ(bar.value, 0.5f);
}

// With a maximum of 0 there are no points to convert, so value, cap and rates all fall back to
// fixed numbers.
TEST(AvCharBar, MaximumZeroResetsToFullWithoutRates) {
    CharBar bar = Bar(0.25f, 0.5f, 0.2f, 0.3f, 100);
    CharBarSetMax(&bar, 0);
    EXPECT_EQ(bar.max, 0u);
    EXPECT_EQ(bar.value, 1.0f);
    EXPECT_EQ(bar.cap, 1.0f);
    EXPECT_EQ(bar.valueRate, 0.0f);
    EXPECT_EQ(bar.capRate, 0.0f);
}

// An old maximum of 0 offers no scale to convert from, so the fractions and rates stay as they
// were.
TEST(AvCharBar, FirstMaximumIsTakenWithoutRescaling) {
    CharBar bar = Bar(0.25f, 0.5f, 0.2f, 0.0f, 0);
    CharBarSetMax(&bar, 300);
    EXPECT_EQ(bar.max, 300u);
    EXPECT_FLOAT_EQ(bar.value, 0.25f);
    EXPECT_FLOAT_EQ(bar.valueRate, 0.2f);
}

// One missing point of 4294967295 is finer than a float near 1.0 can resolve, so the way back need
// not return to 0.0. Only finite results and a value of at most 1.0 are required.
TEST(AvCharBar, HugeMaximaStayFinite) {
    CharBar bar = Bar(0.0f, 1.0f, 1.0f, 0.0f, 1);
    CharBarSetMax(&bar, 0xFFFFFFFFu);
    EXPECT_TRUE(std::isfinite(bar.value) && bar.value <= 1.0f);
    CharBarSetMax(&bar, 1);
    EXPECT_TRUE(std::isfinite(bar.value) && bar.value <= 1.0f);
    EXPECT_TRUE(std::isfinite(bar.valueRate));
}

class AvCharDataTest : public testing::Test {
protected:
    // The table is global and would otherwise carry records, and its size, into the next test.
    void TearDown() override { AvCharDataShutdown(); }
};

// Find only looks and answers null for an agent without a record, while Get creates one; the first
// Find therefore has to come before Get. The table is indexed by agent id, so id 7 makes it 8
// entries long.
TEST_F(AvCharDataTest, RecordsStartWithTheDefaults) {
    EXPECT_EQ(AvCharFindCharData(7), nullptr);
    IAgentView::CCharData * data = AvCharGetCharData(7);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(AvCharFindCharData(7), data);
    EXPECT_EQ(AvCharGetCharData(7), data);
    EXPECT_EQ(data->type, AV_CHAR_TYPE_UNSET);
    EXPECT_EQ(data->guild, 0u);
    EXPECT_EQ(data->stateFlags, 0u);
    EXPECT_EQ(data->bars[1].value, 1.0f);
    EXPECT_EQ(data->bars[1].max, 0u);
    EXPECT_EQ(AvCharDataTableSize(), 8u);
}

// The highest valid id is the limit minus one, which gives a table of exactly the limit. Refused
// ids must leave that size alone; 0xFFFFFFFF is the special one, as id + 1 wraps to 0 in 32 bits.
TEST_F(AvCharDataTest, TheTableGrowsOnlyBelowTheIdLimit) {
    ASSERT_NE(AvCharGetCharData(AG_AGENT_ID_LIMIT - 1), nullptr);
    EXPECT_EQ(AvCharGetCharData(AG_AGENT_ID_LIMIT), nullptr);
    EXPECT_EQ(AvCharGetCharData(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(AvCharFindCharData(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(AvCharDataTableSize(), size_t(AG_AGENT_ID_LIMIT));
}

// AvCharAdvanceBars reaches both bars of a record: in one second the value goes to 0.5 + 0.25 =
// 0.75 and the other bar's cap to 0.5 + 0.5 = 1.0.
TEST_F(AvCharDataTest, RecordsWithoutViewRegenerate) {
    IAgentView::CCharData * data = AvCharGetCharData(3);
    data->bars[1].value = 0.5f;
    data->bars[1].valueRate = 0.25f;
    data->bars[0].cap = 0.5f;
    data->bars[0].capRate = 0.5f;
    AvCharAdvanceBars(1.0f);
    EXPECT_FLOAT_EQ(data->bars[1].value, 0.75f);
    EXPECT_FLOAT_EQ(data->bars[0].cap, 1.0f);
}

// An agent without a record reads as a full bar with maximum 0.
TEST_F(AvCharDataTest, BarRecordsOfLivingDeadAndUnknownAgents) {
    EXPECT_EQ(AvCharGetBarRecord(9, 1).fraction, 1.0f);
    EXPECT_EQ(AvCharGetBarRecord(9, 1).max, 0u);
    IAgentView::CCharData * data = AvCharGetCharData(9);
    data->bars[1] = Bar(0.6f, -0.2f, 0.1f, 0.0f, 480);
    AvCharBarRecord record = AvCharGetBarRecord(9, 1);
    EXPECT_EQ(record.fraction, 0.0f);  // the cap is below zero
    EXPECT_EQ(record.cap, 0.0f);
    EXPECT_EQ(record.max, 480u);
    EXPECT_FLOAT_EQ(record.rate, 0.1f);
    data->bars[1].cap = 1.0f;
    EXPECT_FLOAT_EQ(AvCharGetBarRecord(9, 1).fraction, 0.6f);
    // The bar still holds 0.6 and a rate of 0.1, but the dead flag makes the answer 0 for both.
    // The flags themselves are passed on whole.
    data->stateFlags = AV_CHAR_STATE_DEAD | 0x4;
    record = AvCharGetBarRecord(9, 1);
    EXPECT_EQ(record.fraction, 0.0f);
    EXPECT_EQ(record.rate, 0.0f);
    EXPECT_EQ(record.stateFlags, AV_CHAR_STATE_DEAD | 0x4);
}

} // namespace

// The values the character client passes on reach the agent's record before any view exists.
namespace {

// Each post as its message number and a copy of its words, in the order they were sent.
std::vector<std::pair<uint32_t, std::vector<uint32_t>>> g_posts;

// The hook gets no length, so the message decides it: three words for state flags, two for
// anything else. A message with a shorter record would be read past its end, so its size has to be
// added here.
void KeepPost(uint32_t message, const void * record) {
    const auto * words = static_cast<const uint32_t *>(record);
    g_posts.push_back({message, std::vector<uint32_t>(words, words + (message == UI_MSG_AGENT_STATE_FLAGS ? 3 : 2))});
}

class AvCharRecordTest : public AvCharDataTest {
protected:
    // Members are constructed before this body runs, so m_context already exists here. The
    // instance kind is set because it decides whether a new maximum refills the bar, and the posts
    // are cleared because they outlive a test.
    AvCharRecordTest() {
        MsCliGetContext()->instanceKind = MSCLI_INSTANCE_NONE;
        g_posts.clear();
        FrTestSetBroadcastHook(KeepPost);
    }
    // The hook is global and must not stay installed for other tests. It goes after TearDown,
    // which googletest runs before the destructor.
    ~AvCharRecordTest() override { FrTestSetBroadcastHook(nullptr); }

    CAvTestContext m_context;
};

TEST_F(AvCharRecordTest, BarValuesArriveInTheRecord) {
    AvCharEffect14(5, 1, 480);
    AvCharEffect15(5, 1, -0.125f);
    AvCharEffect12(5, 0, 0.75f, 0.5f);
    const IAgentView::CCharData & data = *AvCharFindCharData(5);
    EXPECT_EQ(data.bars[1].max, 480u);
    EXPECT_EQ(data.bars[1].value, 1.0f);
    EXPECT_EQ(data.bars[1].valueRate, -0.125f);
    EXPECT_EQ(data.bars[0].cap, 0.75f);
    EXPECT_EQ(data.bars[0].capRate, 0.5f);
    // Doubling the maximum through CharBarSetMax would halve the rate to -0.0625; here it stays at
    // -0.125.
    AvCharEffect14(5, 1, 960);  // taken as it is while there is no view
    EXPECT_EQ(data.bars[1].valueRate, -0.125f);
    // Two seconds take the value to 1.0 - 0.125 * 2 = 0.75, while the cap would reach 1.75 and
    // stops at 1.0.
    AvCharAdvanceBars(2.0f);
    EXPECT_FLOAT_EQ(data.bars[1].value, 0.75f);
    EXPECT_FLOAT_EQ(data.bars[0].cap, 1.0f);
    MsCliGetContext()->instanceKind = 0;  // outposts refill the bar with a new maximum
    AvCharEffect14(5, 1, 500);
    EXPECT_EQ(data.bars[1].value, 1.0f);
    // The reference taken above is read again afterwards, so the reset has to happen within the
    // existing record.
    AvCharResetData(5);
    EXPECT_EQ(data.bars[1].max, 0u);
    EXPECT_EQ(data.bars[1].valueRate, 0.0f);
}

TEST_F(AvCharRecordTest, WhatTheServerCannotMeanIsRefused) {
    static constexpr float inf = std::numeric_limits<float>::infinity();
    static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Two valid messages first give agent 5 a record with values other than the defaults, and the
    // table its size of 5 + 1 = 6.
    AvCharEffect15(5, 1, -0.5f);
    AvCharEffect14(5, 1, 100);
    struct Case {
        // A plain function pointer accepts only lambdas without captures, which is why inf and nan
        // above are static.
        void (*send)();
        const char * what;
    };
    const Case cases[] = {
        {[] { AvCharEffect15(5, 1, nan); }, "NaN rate"},
        {[] { AvCharEffect15(5, 1, -inf); }, "infinite rate"},
        {[] { AvCharEffect12(5, 1, nan, 0.0f); }, "NaN cap"},
        {[] { AvCharEffect12(5, 1, 0.5f, inf); }, "infinite cap rate"},
        {[] { AvCharEffect15(5, 2, 1.0f); }, "bar 2"},
        {[] { AvCharEffect14(5, 0xFFFFFFFFu, 7); }, "huge bar"},
        {[] { AvCharEffect14(0, 1, 7); }, "agent 0"},
        {[] { AvCharEffect14(AG_AGENT_ID_LIMIT, 1, 7); }, "huge agent"},
        {[] { AvCharEffect17(0xFFFFFFFFu, 0x10); }, "huge agent flags"},
    };
    const IAgentView::CCharData before = *AvCharFindCharData(5);
    for (const Case & c : cases) {
        c.send();
        const IAgentView::CCharData & data = *AvCharFindCharData(5);
        // Compares the whole record, so a refused message may not change even a field it was not
        // aimed at.
        EXPECT_EQ(std::memcmp(&data, &before, sizeof data), 0) << c.what;
        EXPECT_EQ(AvCharDataTableSize(), 6u) << c.what;
    }
    EXPECT_TRUE(g_posts.empty());
}

// A state post carries the agent, the new flags and a mask of the bits it reports. AvCharEffect18
// puts only changed bits into the mask and posts nothing if none of them is reported;
// AvCharEffect17 sends the full reported mask. The two rate messages at the start post nothing.
TEST_F(AvCharRecordTest, StateFlagsAndTypeAreReportedToTheWindows) {
    AvCharEffect15(8, 1, 0.25f);
    AvCharEffect15(8, 0, 0.5f);
    AvCharEffect18(8, 0x2);         // only the changed bit of the mask
    AvCharEffect18(8, 0x2 | 0x1);   // bit 0x1 is not reported: nothing posted
    AvCharEffect17(8, 0x2);         // the whole mask, changed or not
    AvCharEffect6(8, 3);
    using Post = std::pair<uint32_t, std::vector<uint32_t>>;
    EXPECT_EQ(g_posts, (std::vector<Post>{{UI_MSG_AGENT_STATE_FLAGS, {8, 0x2, 0x2}},
                                          {UI_MSG_AGENT_STATE_FLAGS, {8, 0x2, AV_CHAR_REPORTED_FLAGS}},
                                          {UI_MSG_AGENT_TYPE_CHANGED, {8, 3}}}));
    IAgentView::CCharData & data = *AvCharFindCharData(8);
    EXPECT_EQ(data.type, 3u);
    // Bit 0x1 from the second AvCharEffect18 is gone, since AvCharEffect17 replaced the flags as a
    // whole.
    EXPECT_EQ(data.stateFlags, 0x2u);
    EXPECT_EQ(data.bars[1].valueRate, 0.25f);

    // Death empties both bars; a repeated death by the second message does not touch them again.
    AvCharEffect18(8, AV_CHAR_STATE_DEAD);
    EXPECT_EQ(data.bars[0].value, 0.0f);
    EXPECT_EQ(data.bars[1].valueRate, 0.0f);
    // A marker value: if it survives the next message, the bars were not emptied again.
    data.bars[1].value = 0.5f;
    AvCharEffect18(8, AV_CHAR_STATE_DEAD | 0x1);
    EXPECT_EQ(data.bars[1].value, 0.5f);
    // This message acts on the dead bit even when it was already set, so the marker is cleared.
    AvCharEffect17(8, AV_CHAR_STATE_DEAD);
    EXPECT_EQ(data.bars[1].value, 0.0f);
}

} // namespace
