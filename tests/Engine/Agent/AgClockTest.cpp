// The two agent clocks and their timer queues.
#include "AgTestKind.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {

// Tests the two agent clocks, whose times are 32-bit milliseconds that wrap, and the timer queue
// of each. Timers are scheduled at absolute times, AgTimerRun moves a clock forward and calls
// OnTimer on the way, and the recorders note key and time in g_fired. Due times are ordered by
// their distance from now, and equal ones by unsigned key. AgTimerRun returns the wait until the
// next timer, or -1 when the queue is empty. A long random run repeats this against a reference
// map, and the last test overfills a single millisecond.
uint32_t Now(AgClockId clock) {
    return AgGetContext()->tables[clock].clock.now;
}

// Every firing as (key, time of its clock).
std::vector<std::pair<uint32_t, uint32_t>> g_fired;

// m_clock only chooses which clock is read when the timer fires; the queue is decided by the
// schedule call.
class CRecorder : public CAgTimerObject {
public:
    explicit CRecorder(uint32_t key, AgClockId clock = AG_CLOCK_AUTH) : CAgTimerObject(key), m_clock(clock) {}
    void OnTimer() override { g_fired.push_back({Key(), Now(m_clock)}); }

private:
    AgClockId m_clock;
};

class AgClocks : public CAgTest {
protected:
    // g_fired is global and outlives a test, so it has to be emptied for each one.
    AgClocks() { g_fired.clear(); }
};

TEST_F(AgClocks, EqualDueTimesFireInAscendingKey) {
    // Keys from 0x80000000 up would come first in a signed comparison; they must fire last.
    const uint32_t keys[] = {30, 5, 0xFFFFFFF0, 0x80000000, 17, 0x7FFFFFFF};
    std::vector<std::unique_ptr<CRecorder>> timers;
    for (uint32_t key : keys) {
        timers.push_back(std::make_unique<CRecorder>(key));
        AgTimerSchedule(timers.back().get(), 50);
    }
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 50), -1);
    std::vector<std::pair<uint32_t, uint32_t>> want;
    std::vector<uint32_t> sorted(std::begin(keys), std::end(keys));
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t key : sorted)
        want.push_back({key, 50});
    EXPECT_EQ(g_fired, want);
}

TEST_F(AgClocks, RunningByZeroFiresWhatIsDueNowAndKeepsNow) {
    AgClockSet(AG_CLOCK_AUTH, 1000);
    CRecorder a(2), b(1), c(3);
    AgTimerSchedule(&a, 1000);
    AgTimerSchedule(&b, 1000);
    AgTimerSchedule(&c, 1001);
    // The two timers due at 1000 fire although time stands still, and the 1 is the wait for the
    // timer at 1001.
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 0), 1);
    EXPECT_EQ(g_fired, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1000}, {2, 1000}}));
    EXPECT_EQ(AgGetTime(), 1000u);
    EXPECT_TRUE(c.IsQueued());
    EXPECT_FALSE(a.IsQueued());
}

TEST_F(AgClocks, RunningFiresOnTheWayAndAnswersTheNextWait) {
    const uint32_t start = 0xFFFFFFD0;   // the run crosses the wrap of the clock
    AgClockSet(AG_CLOCK_AUTH, start);
    CRecorder at40(1), at150(2);
    AgTimerSchedule(&at40, start + 40);
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 100), -1);
    EXPECT_EQ(g_fired, (std::vector<std::pair<uint32_t, uint32_t>>{{1, start + 40}}));
    EXPECT_EQ(AgGetTime(), start + 100);
    // A timer that has fired is out of the queue and can be scheduled again.
    AgTimerSchedule(&at40, start + 140);
    AgTimerSchedule(&at150, start + 250);
    // The run ends at start + 200, which leaves 50 until the timer at start + 250.
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 100), 50);
    EXPECT_EQ(g_fired.back(), (std::pair<uint32_t, uint32_t>{1, start + 140}));
    // The end of a run is included: a timer due exactly then still fires.
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 50), -1);
    EXPECT_EQ(g_fired.back(), (std::pair<uint32_t, uint32_t>{2, start + 250}));
}

TEST_F(AgClocks, DueTimesAcrossTheWrap) {
    AgClockSet(AG_CLOCK_AUTH, 0xFFFFFFF0);
    // From 0xFFFFFFF0 the distances are 24, 16 and 8, so key 3 fires first although its due time
    // is the largest number.
    const std::pair<uint32_t, uint32_t> keyAndDue[] = {{1, 0x8}, {2, 0x0}, {3, 0xFFFFFFF8}};
    std::vector<std::unique_ptr<CRecorder>> timers;
    for (const auto & [key, due] : keyAndDue) {
        timers.push_back(std::make_unique<CRecorder>(key));
        AgTimerSchedule(timers.back().get(), due);
    }
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 0x20), -1);
    const std::vector<std::pair<uint32_t, uint32_t>> want = {{3, 0xFFFFFFF8}, {2, 0}, {1, 8}};
    EXPECT_EQ(g_fired, want);
    EXPECT_EQ(AgGetTime(), 0x10u);
}

TEST_F(AgClocks, SettingAClockShiftsEveryQueuedTime) {
    AgClockSet(AG_CLOCK_AUTH, 500);
    CRecorder a(1), b(2);
    AgTimerSchedule(&a, 510);
    AgTimerSchedule(&b, 520);
    // Queued timers keep their distance from now: the clock moves by -400, so 510 becomes 110.
    AgClockSet(AG_CLOCK_AUTH, 100);   // backwards
    EXPECT_EQ(a.Due(), 110u);
    EXPECT_EQ(b.Due(), 120u);
    // The shift is -105, which puts the timers at 5 and 15. The run of 15 ends at 10, fires the
    // first and leaves a wait of 5.
    AgClockSet(AG_CLOCK_AUTH, 0xFFFFFFFB);
    EXPECT_EQ(a.Due(), 5u);
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 15), 5);
    EXPECT_EQ(g_fired, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 5}}));
}

TEST_F(AgClocks, TheDisplayClockRunsWithTheFrames) {
    CRecorder shown(1, AG_CLOCK_DISPLAY), kept(2);
    AgTimerScheduleDisplay(&shown, 30);
    AgTimerSchedule(&kept, 10);
    AgTestAdvance(40);
    EXPECT_EQ(g_fired, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 30}}));
    EXPECT_EQ(Now(AG_CLOCK_DISPLAY), 40u);
    // Frames move the display clock alone; the timer at 10 on the other clock has not fired.
    EXPECT_EQ(AgGetTime(), 0u);
    // Scheduling on the other clock moves the object there.
    AgTimerScheduleDisplay(&kept, 45);
    // The -1 shows that the timer has left this queue and not merely been copied to the other.
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 20), -1);
    EXPECT_EQ(g_fired.size(), 1u);
    AgTestAdvance(5);
    // Only the key is compared, since this recorder reads the clock it was built with.
    EXPECT_EQ(g_fired.back().first, 2u);
    EXPECT_EQ(Now(AG_CLOCK_DISPLAY), 45u);
}

TEST_F(AgClocks, DeletingOrUnschedulingTakesATimerOut) {
    auto gone = std::make_unique<CRecorder>(1);
    CRecorder stays(2), unscheduled(3);
    AgTimerSchedule(gone.get(), 10);
    AgTimerSchedule(&stays, 20);
    AgTimerSchedule(&unscheduled, 5);
    // The object dies while still queued, and the run below must not reach it.
    gone.reset();
    AgTimerUnschedule(&unscheduled);
    AgTimerUnschedule(&unscheduled);   // not queued: nothing
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 30), -1);
    EXPECT_EQ(g_fired, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 20}}));
}

TEST_F(AgClocks, MisuseIsFatal) {
    AgClockSet(AG_CLOCK_AUTH, 100);
    CRecorder timer(1);
    // 99 lies one millisecond before now.
    EXPECT_ASSERTS(AgTimerSchedule(&timer, 99));
    // A distance of 2^31 can no longer be told from a time in the past, so delays have to stay
    // below it.
    EXPECT_ASSERTS(AgTimerSchedule(&timer, 100 + 0x80000000));
    EXPECT_ASSERTS(AgTimerRun(AG_CLOCK_AUTH, 0x80000000));
    // A refused call leaves the timer out of the queue.
    EXPECT_FALSE(timer.IsQueued());
}

// A timer of the random run: checks its firing against the reference and may come back.
struct RandomRun;
class CRandomTimer : public CAgTimerObject {
public:
    CRandomTimer(RandomRun * run, uint32_t key) : CAgTimerObject(key), m_run(run) {}
    void OnTimer() override;

private:
    RandomRun * m_run;
};

// The reference order: wrap-safe due time, then key (every due time lies within 2^31 of now).
struct RefOrder {
    bool operator()(const std::pair<uint32_t, uint32_t> & a, const std::pair<uint32_t, uint32_t> & b) const {
        // The signed difference survives the wrap: 0xFFFFFFF8 minus 8 is -16, so the earlier time
        // sorts first.
        const int32_t byDue = int32_t(a.first - b.first);
        return byDue != 0 ? byDue < 0 : a.second < b.second;
    }
};

// Holds the reference map that mirrors the clock's queue. Both must change together, so scheduling
// goes through Schedule, and removal calls Erase before the clock is told.
struct RandomRun {
    std::mt19937 random;
    std::multimap<std::pair<uint32_t, uint32_t>, CRandomTimer *, RefOrder> reference;
    std::vector<std::unique_ptr<CRandomTimer>> timers;
    std::vector<uint32_t> keys;
    uint64_t fired = 0;
    // OnTimer reports a wrong firing here, since an ASSERT inside it would leave only the callback
    // and not the run.
    bool failed = false;

    // The entry is found by the due time the timer still holds, so this has to run before the
    // timer is rescheduled, unscheduled or deleted.
    void Erase(CRandomTimer * timer) {
        auto it = reference.find({timer->Due(), timer->Key()});
        ASSERT_NE(it, reference.end());
        ASSERT_EQ(it->second, timer);
        reference.erase(it);
    }

    void Schedule(CRandomTimer * timer, uint32_t delay) {
        if (timer->IsQueued())
            Erase(timer);
        // The sum wraps just as the clock does.
        const uint32_t due = AgGetTime() + delay;
        AgTimerSchedule(timer, due);
        reference.insert({{due, timer->Key()}, timer});
    }
};

void CRandomTimer::OnTimer() {
    ++m_run->fired;
    // The clock takes the first timer of the reference, at its due time.
    auto first = m_run->reference.begin();
    if (first == m_run->reference.end() || first->second != this || first->first.first != AgGetTime()) {
        m_run->failed = true;
        return;
    }
    // The timer is no longer queued while OnTimer runs, so Schedule would not remove this entry;
    // it has to go before a new one is added.
    m_run->reference.erase(first);
    if (m_run->random() % 4 == 0)
        m_run->Schedule(this, m_run->random() % 40);   // back again, possibly at this very ms
}

TEST_F(AgClocks, RandomOperationsFollowTheReferenceOrder) {
    const uint32_t seed = 0x5A17E0C3;
    std::printf("agent clock random seed %#x\n", seed);
    RandomRun run;
    run.random.seed(seed);
    AgClockSet(AG_CLOCK_AUTH, 0xFFF80000);   // the run crosses the wrap of the clock
    constexpr size_t kTimers = 400;
    // Distinct keys spread over the whole range, so unsigned order matters.
    while (run.keys.size() < kTimers) {
        const uint32_t key = run.random();
        // Two timers with the same key and due time would have no defined order.
        if (std::find(run.keys.begin(), run.keys.end(), key) == run.keys.end())
            run.keys.push_back(key);
    }
    for (size_t i = 0; i < kTimers; ++i)
        run.timers.push_back(std::make_unique<CRandomTimer>(&run, run.keys[i]));
    const uint32_t startTime = AgGetTime();
    // An ASSERT that fails in Erase returns only from there, so the loop has to look for it.
    for (int step = 0; step < 100000 && !run.failed && !HasFatalFailure(); ++step) {
        const size_t i = run.random() % kTimers;
        CRandomTimer * timer = run.timers[i].get();
        switch (run.random() % 8) {
        case 0:
        case 1:
        case 2:   // schedule, or reschedule when queued; delays collide often
            // Delays are multiples of 8 up to 504, or 0 one time in eight, so many of the 400
            // timers share a due time.
            run.Schedule(timer, run.random() % 8 == 0 ? 0 : run.random() % 64 * 8);
            break;
        case 3:   // delete (a new object takes its key)
            if (timer->IsQueued())
                run.Erase(timer);
            // The new object is built before the old one is destroyed, and the old one leaves the
            // queue as it goes.
            run.timers[i] = std::make_unique<CRandomTimer>(&run, run.keys[i]);
            break;
        case 4:
            if (timer->IsQueued())
                run.Erase(timer);
            AgTimerUnschedule(timer);
            break;
        default: {
            const uint32_t ms = run.random() % 3 == 0 ? 0 : run.random() % 200;
            const uint32_t end = AgGetTime() + ms;
            const int32_t wait = AgTimerRun(AG_CLOCK_AUTH, ms);
            ASSERT_EQ(AgGetTime(), end) << "step " << step;
            if (run.reference.empty()) {
                ASSERT_EQ(wait, -1) << "step " << step;
            } else {
                // The unsigned difference gives the right wait even if the next due time lies
                // beyond the wrap.
                ASSERT_EQ(wait, int32_t(run.reference.begin()->first.first - end)) << "step " << step;
                // A wait of 0 would mean that a timer due at the end had been left behind.
                ASSERT_GT(wait, 0) << "step " << step;
            }
            break;
        }
        }
        ASSERT_FALSE(run.failed) << "step " << step;
        ASSERT_EQ(AgGetContext()->tables[AG_CLOCK_AUTH].clock.queue.Count(), run.reference.size()) << "step " << step;
    }
    EXPECT_GT(run.fired, 10000u);
    // The start is 524,288 ms before the wrap. About three steps in eight run the clock by some 66
    // ms on average, roughly 2.5 million ms in all, so it wraps once and ends below the start.
    EXPECT_LT(AgGetTime(), startTime) << "the run did not cross the wrap";
}

TEST_F(AgClocks, CrowdedInstantsMoveOnInKeyOrder) {
    CTestLogLines log;
    constexpr uint32_t kCount = 5000;
    std::vector<uint32_t> keys(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        keys[i] = i * 3 + 1;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    std::vector<std::unique_ptr<CRecorder>> timers;
    for (uint32_t key : keys) {
        timers.push_back(std::make_unique<CRecorder>(key));
        AgTimerSchedule(timers.back().get(), 20);
    }
    // While crowded, a timer scheduled for the current instant goes 1 ms later.
    CRecorder late(0xFFFFFFFF);
    uint32_t lateDue = 0;
    class CScheduler : public CAgTimerObject {
    public:
        // The key 10502 falls between the recorders 10501 and 10504, so this timer fires after
        // 3,501 of them, still at 20.
        CScheduler(CAgTimerObject * other, uint32_t * due) : CAgTimerObject(3500 * 3 + 2), m_other(other), m_due(due) {}
        void OnTimer() override {
            EXPECT_EQ(AgGetContext()->tables[AG_CLOCK_AUTH].clock.crowded, 1u);
            AgTimerSchedule(m_other, AgGetTime());
            *m_due = m_other->Due();
        }
        CAgTimerObject * m_other;
        uint32_t * m_due;
    } scheduler(&late, &lateDue);
    AgTimerSchedule(&scheduler, 20);

    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 100), -1);
    EXPECT_EQ(lateDue, 21u);
    // The scheduler records nothing itself; the extra entry is the late timer.
    ASSERT_EQ(g_fired.size(), kCount + 1);
    std::sort(keys.begin(), keys.end());
    for (uint32_t i = 0; i < kCount; ++i) {
        EXPECT_EQ(g_fired[i].first, keys[i]) << i;
        // The scheduler fired at 20 too, so 4,094 recorders did.
        EXPECT_EQ(g_fired[i].second, i < AG_CLOCK_SAME_INSTANT_MAX - 1 ? 20u : 21u) << i;
    }
    // The late timer has the highest key, so it comes after the recorders moved to 21.
    EXPECT_EQ(g_fired.back(), (std::pair<uint32_t, uint32_t>{0xFFFFFFFF, 21}));
    EXPECT_EQ(AgGetContext()->tables[AG_CLOCK_AUTH].clock.crowded, 0u);
    // The crowding is logged once, not for each timer that was moved.
    EXPECT_EQ(log.Lines().size(), 1u);
}

} // namespace
