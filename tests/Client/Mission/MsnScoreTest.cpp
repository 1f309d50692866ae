// Score entries and their timers on the thread's substitute millisecond clock.
#include "Base/rtl/Time.h"
#include "Client/Mission/MsnScore.h"
#include "Engine/Frame/Frame.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Notice {
    uint32_t     message, index, flags, limit;
    std::wstring text1;
};
// Kept at file level because the broadcast hook is a plain function without a context; the fixture
// empties it before each test.
std::vector<Notice> g_notices;

// Copies the fields out, text included, because the tests look at them after the broadcast has
// returned. The S428 record is just the index.
void KeepNotice(uint32_t message, const void * record) {
    if (message == UI_MSG_MISSION_S427) {
        const auto * notice = static_cast<const MsnScoreNotice *>(record);
        g_notices.push_back({message, notice->index, notice->info->flags, notice->info->limit, notice->info->text1});
    } else if (message == UI_MSG_MISSION_S428) {
        g_notices.push_back({message, *static_cast<const uint32_t *>(record), 0, 0, {}});
    }
}

// The clock wraps 65,536 ms after this, so the first 100,000 ms step of the count-down test
// already passes zero.
constexpr uint32_t START = 0xFFFF0000;   // the readings cross the wrap of the clock

class MsnScoreTest : public testing::Test {
protected:
    MsnScoreTest() {
        TimeSetThreadClock(START, TIME_EPOCH_FILETIME);
        TimeUseThreadClocks();
        g_notices.clear();
        FrTestSetBroadcastHook(KeepNotice);
    }
    // Hook and clock outlive the fixture, so both are put back for the tests that follow.
    ~MsnScoreTest() override {
        FrTestSetBroadcastHook(nullptr);
        TimeUseRealClock();
    }

    void Create(uint32_t index, uint32_t flags, uint32_t limit) {
        MsnScoreMsg427 msg{427, index, flags, limit, L"first", 11, L"second", 1, 2, 3};
        MsnScoreOnMsg427(&m_table, &msg);
    }

    CTestPropContext m_context;
    MsnScoreTable    m_table;
};

TEST_F(MsnScoreTest, CountDownStopsAndResumes) {
    Create(4, MSN_SCORE_TIMER, 300000);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].index, 4u);
    // The message carried only the timer flag; creating a timer also sets it running.
    EXPECT_EQ(g_notices[0].flags, MSN_SCORE_TIMER | MSN_SCORE_RUNNING);
    EXPECT_EQ(g_notices[0].limit, 300000u);
    EXPECT_EQ(g_notices[0].text1, L"first");
    TimeAdvanceThreadClock(100000);
    EXPECT_EQ(MsnScoreLookup(&m_table, 4), 200000u);
    // Message 430 stops the timer and sets its value: 150,000 replaces the 200,000 that were left,
    // and the next 500,000 ms do not count.
    MsnScoreOnMsg430(&m_table, 4, 150000);
    EXPECT_EQ(MsnScoreLookup(&m_table, 4), 150000u);
    TimeAdvanceThreadClock(500000);
    EXPECT_EQ(MsnScoreLookup(&m_table, 4), 150000u);
    MsnScoreOnMsg430(&m_table, 4, 1);   // a stopped timer stays as it is
    EXPECT_EQ(MsnScoreLookup(&m_table, 4), 150000u);
    MsnScoreOnMsg429(&m_table, 4);
    TimeAdvanceThreadClock(30000);
    // Resumed from the stored 150,000, less the 30,000 ms since.
    EXPECT_EQ(MsnScoreLookup(&m_table, 4), 120000u);
    MsnScoreOnMsg429(&m_table, 4);      // a running timer runs on
    EXPECT_EQ(MsnScoreLookup(&m_table, 4), 120000u);
    TimeAdvanceThreadClock(200000);
    // Only 120,000 were left when 200,000 passed, so the value stops at 0 and does not wrap.
    EXPECT_EQ(MsnScoreLookup(&m_table, 4), 0u);
}

TEST_F(MsnScoreTest, CountUpAndEntriesThatAreNoTimers) {
    // A limit of 0 makes the timer count up from its creation.
    Create(0, MSN_SCORE_TIMER, 0);
    Create(1, 0x1, 5000);
    TimeAdvanceThreadClock(7000);
    EXPECT_EQ(MsnScoreLookup(&m_table, 0), 7000u);
    // Entry 1 has a limit but no timer flag, and reads 0 just like the indexes without an entry.
    EXPECT_EQ(MsnScoreLookup(&m_table, 1), 0u);
    EXPECT_EQ(MsnScoreLookup(&m_table, 2), 0u);
    EXPECT_EQ(MsnScoreLookup(&m_table, 255), 0u);
    MsnScoreOnMsg429(&m_table, 1);
    MsnScoreOnMsg430(&m_table, 9, 5);
    EXPECT_EQ(MsnScoreLookup(&m_table, 1), 0u);
    // A new 427 replaces the entry and starts its timer again.
    Create(0, MSN_SCORE_TIMER, 0);
    TimeAdvanceThreadClock(10);
    // 10 and not 7,010: the time of the replaced entry is gone.
    EXPECT_EQ(MsnScoreLookup(&m_table, 0), 10u);
}

TEST_F(MsnScoreTest, RemovalPostsEvenWithoutAnEntry) {
    Create(3, MSN_SCORE_TIMER, 0);
    MsnScoreOnMsg428(&m_table, 3);
    MsnScoreOnMsg428(&m_table, 200);
    // One creation and two removals, the second for an index that was never created.
    ASSERT_EQ(g_notices.size(), 3u);
    EXPECT_EQ(g_notices[1].message, UI_MSG_MISSION_S428);
    EXPECT_EQ(g_notices[1].index, 3u);
    EXPECT_EQ(g_notices[2].index, 200u);
    EXPECT_EQ(MsnScoreLookup(&m_table, 3), 0u);
    Create(7, 0, 0);
    MsnScoreTableClear(&m_table);
    EXPECT_EQ(m_table.entries.Count(), 0u);
}

} // namespace
