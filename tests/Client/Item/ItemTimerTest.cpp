// Item timers on the authoritative agent clock.
#include "Client/Item/ItemTimer.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Kept outside the timer, so the log can still be read after a timer has destroyed itself.
std::vector<std::string> g_events;

std::string DueEvent(uint32_t key, uint32_t value, uint32_t at) {
    char text[64];
    std::snprintf(text, sizeof(text), "due %u %u at %u", key, value, at);
    return text;
}

std::string WithdrawnEvent(uint32_t key, uint32_t value) {
    char text[64];
    std::snprintf(text, sizeof(text), "withdrawn %u %u", key, value);
    return text;
}

class CRecordingTimer : public ItemTimer {
public:
    // The event is logged before the destroy, so the withdrawals that the destroy causes follow it
    // in the log.
    void OnDue(uint32_t key, uint32_t value) override {
        g_events.push_back(DueEvent(key, value, AgGetTime()));
        if (destroyOnDue)
            ItemTimerDestroy(this);
    }
    void OnWithdrawn(uint32_t key, uint32_t value) override {
        g_events.push_back(WithdrawnEvent(key, value));
    }
    bool destroyOnDue = false;
};

// 0x100 below the wrap: START + 100 is 0xFFFFFF64, START + 300 is 44 and START + 500 is 244.
constexpr uint32_t START = 0xFFFFFF00;   // due times cross the wrap of the clock

class ItemTimerTest : public testing::Test {
protected:
    ItemTimerTest() {
        AgTimerRun(AG_CLOCK_AUTH, 0);
        AgClockSet(AG_CLOCK_AUTH, START);
        // Destroying a timer that still holds entries logs withdrawals, so the previous test may
        // have left lines here.
        g_events.clear();
        m_timer = new CRecordingTimer;
    }
    ~ItemTimerTest() override {
        // A test that has destroyed its timer must set m_timer to null, or this would destroy it
        // twice.
        if (m_timer)
            ItemTimerDestroy(m_timer);
        // The tests expect -1 from a run that leaves nothing queued, so a timer still scheduled
        // after the destroy fails here.
        EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 0), -1);
    }

    CTestPropContext  m_context;   // first in, last out: the agent model holds the clock
    CRecordingTimer * m_timer;
};

TEST_F(ItemTimerTest, NoDelayIsDueAtOnce) {
    // The handler runs inside the add itself: no clock run comes before the check.
    ItemTimerAdd(m_timer, 1, 0, 10);
    EXPECT_EQ(g_events, std::vector<std::string>{DueEvent(1, 10, START)});
    EXPECT_FALSE(m_timer->IsQueued());
    EXPECT_TRUE(m_timer->m_entries.empty());
}

TEST_F(ItemTimerTest, EqualDueTimesFallDueNewestFirst) {
    ItemTimerAdd(m_timer, 1, 500, 10);
    ItemTimerAdd(m_timer, 2, 500, 20);
    ItemTimerAdd(m_timer, 3, 100, 30);
    EXPECT_TRUE(m_timer->IsQueued());
    EXPECT_EQ(m_timer->Due(), START + 100);
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 1000), -1);
    const std::vector<std::string> want = {DueEvent(3, 30, START + 100),
                                           DueEvent(2, 20, START + 500),
                                           DueEvent(1, 10, START + 500)};
    EXPECT_EQ(g_events, want);
    EXPECT_FALSE(m_timer->IsQueued());
}

TEST_F(ItemTimerTest, RemovingReschedules) {
    ItemTimerAdd(m_timer, 1, 100, 10);
    ItemTimerAdd(m_timer, 2, 300, 20);
    ItemTimerRemove(m_timer, 1);
    EXPECT_TRUE(m_timer->IsQueued());
    EXPECT_EQ(m_timer->Due(), START + 300);
    ItemTimerRemove(m_timer, 7);   // absent: nothing
    ItemTimerRemove(m_timer, 2);
    EXPECT_FALSE(m_timer->IsQueued());
    EXPECT_EQ(g_events, (std::vector<std::string>{WithdrawnEvent(1, 10), WithdrawnEvent(2, 20)}));
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 1000), -1);
    EXPECT_EQ(g_events.size(), 2u);
}

TEST_F(ItemTimerTest, RemovingALaterEntryKeepsTheSchedule) {
    ItemTimerAdd(m_timer, 1, 100, 10);
    ItemTimerAdd(m_timer, 2, 300, 20);
    ItemTimerRemove(m_timer, 2);
    EXPECT_EQ(m_timer->Due(), START + 100);
    AgTimerRun(AG_CLOCK_AUTH, 100);
    EXPECT_EQ(g_events.back(), DueEvent(1, 10, START + 100));
}

TEST_F(ItemTimerTest, DestroyWithdrawsEveryEntry) {
    ItemTimerAdd(m_timer, 1, 100, 10);
    ItemTimerAdd(m_timer, 2, 50, 20);
    ItemTimerDestroy(m_timer);
    m_timer = nullptr;
    // Withdrawals come in due order, 50 before 100, not in the order of adding.
    EXPECT_EQ(g_events, (std::vector<std::string>{WithdrawnEvent(2, 20), WithdrawnEvent(1, 10)}));
}

TEST_F(ItemTimerTest, TheDueHandlerMayDestroyTheTimer) {
    m_timer->destroyOnDue = true;
    ItemTimerAdd(m_timer, 1, 100, 10);
    ItemTimerAdd(m_timer, 2, 200, 20);
    // Reaches the entry at 100 but not the one at 200, which is therefore withdrawn by the destroy
    // and not reported due.
    AgTimerRun(AG_CLOCK_AUTH, 150);
    m_timer = nullptr;
    EXPECT_EQ(g_events, (std::vector<std::string>{DueEvent(1, 10, START + 100), WithdrawnEvent(2, 20)}));
}

TEST_F(ItemTimerTest, HugeDelaysStayInTheFuture) {
    // The delay is cut to 0x7FFFFFFF, the largest distance that a signed 32-bit difference still
    // shows as ahead, which makes the due time 0x7FFFFEFF.
    ItemTimerAdd(m_timer, 1, 0xFFFFFFFF, 10);
    EXPECT_EQ(m_timer->Due(), START + 0x7FFFFFFF);
    ItemTimerAdd(m_timer, 2, 0x100, 20);   // due at 0, kept as 1
    EXPECT_EQ(m_timer->Due(), 1u);
}

} // namespace
