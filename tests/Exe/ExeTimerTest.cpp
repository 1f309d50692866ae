#include "Exe/ExeIo.h"
#include "Exe/ExeTimer.h"
#include "Exe/ExeTls.h"
#include "Os/OsThread.h"
#include "ExeTestSupport.h"
#include "Support/TestAssert.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// The timer thread reads this clock, so due times are exact and no test waits on real time.
std::atomic<uint32_t> g_now;

uint32_t FakeClock() {
    return g_now;
}

// What a test timer does when it runs: record its id, then return the next scripted delay.
struct Script {
    int id = 0;
    std::vector<int32_t> results;  // one per call; -1 once exhausted
    std::atomic<int> calls{0};
    PropContext * contextSeen = nullptr;
    ExeTimer * timer = nullptr;
    bool destroySelf = false;
};

std::mutex g_mutex;
std::vector<int> g_order;

int32_t RunScript(uintptr_t userData) {
    auto script = reinterpret_cast<Script *>(userData);
    const int call = script->calls;
    script->contextSeen = PropGetContext();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_order.push_back(script->id);
    }
    if (script->destroySelf)
        ExeTimerDestroy(script->timer, EXE_TIMER_DESTROY_WAIT);
    const int32_t result = call < int(script->results.size()) ? script->results[call] : EXE_TIMER_STOP;
    ++script->calls;
    return result;
}

int32_t SetFlag(uintptr_t userData) {
    *reinterpret_cast<std::atomic<bool> *>(userData) = true;
    return EXE_TIMER_STOP;
}

class ExeTimerTest : public testing::Test {
protected:
    void SetUp() override {
        g_now = 0x7FFFFF00;  // close to the signed wrap on purpose
        ExeTimerSetClockForTest(FakeClock);
        std::lock_guard<std::mutex> lock(g_mutex);
        g_order.clear();
    }
    void TearDown() override {
        for (Script * script : m_scripts)
            ExeTimerDestroy(script->timer, EXE_TIMER_DESTROY_WAIT);
        Flush();
        for (Script * script : m_scripts)
            delete script;
        ExeTimerSetClockForTest(nullptr);
    }

    Script * Make(int id, int32_t firstDelay, std::vector<int32_t> results = {}) {
        auto script = new Script;
        script->id = id;
        script->results = std::move(results);
        m_scripts.push_back(script);
        ExeTimerCreate(&script->timer, RunScript, firstDelay, reinterpret_cast<uintptr_t>(script), nullptr);
        return script;
    }

    // Returns once every timer due now has run and been rescheduled: a timer due now
    // runs after them, since equal due times keep their scheduling order.
    static void Flush() {
        std::atomic<bool> ran{false};
        ExeTimer * barrier = nullptr;
        ExeTimerCreate(&barrier, SetFlag, 0, reinterpret_cast<uintptr_t>(&ran), nullptr);
        EXPECT_TRUE(ExeTestWaitFor([&] { return ran.load(); }));
        ExeTimerDestroy(barrier, 0);
    }

    static void Advance(uint32_t ms) {
        g_now += ms;
        Flush();
    }

    static std::vector<int> Order() {
        std::lock_guard<std::mutex> lock(g_mutex);
        return g_order;
    }

    std::vector<Script *> m_scripts;
};

} // namespace

TEST_F(ExeTimerTest, RunInDueOrderAcrossTheWrap) {
    Make(30, 0x130);
    Make(10, 0x110);
    Make(20, 0x120);
    Make(0, EXE_TIMER_STOP);  // created stopped: never runs
    Flush();
    EXPECT_TRUE(Order().empty());
    Advance(0x200);
    EXPECT_EQ(Order(), (std::vector<int>{10, 20, 30}));
}

TEST_F(ExeTimerTest, ReturnedDelayRearmsAndMinusOneStops) {
    Script * s = Make(1, 0, {50, EXE_TIMER_STOP});
    Flush();
    EXPECT_EQ(s->calls, 1);
    EXPECT_EQ(ExeTimerGetDueForTest(s->timer), g_now + 50);
    Advance(49);
    EXPECT_EQ(s->calls, 1);
    Advance(1);
    EXPECT_EQ(s->calls, 2);
    Advance(1000000);
    EXPECT_EQ(s->calls, 2);  // stopped until set again
    ExeTimerSet(s->timer, 0, 0);
    Flush();
    EXPECT_EQ(s->calls, 3);
}

TEST_F(ExeTimerTest, NegativeDelayWaitsTwoMinutesAndWarnsOnce) {
    CExeLogCollector log;
    Script * s = Make(1, 0, {-5, -5});
    Flush();
    EXPECT_EQ(s->calls, 1);
    EXPECT_EQ(ExeTimerGetDueForTest(s->timer), g_now + 120000);
    Advance(119999);
    EXPECT_EQ(s->calls, 1);
    Advance(1);
    EXPECT_EQ(s->calls, 2);
    ExeTimerSet(s->timer, -7, 0);
    EXPECT_EQ(ExeTimerGetDueForTest(s->timer), g_now + 120000);
    EXPECT_EQ(log.Count(L"ExeTimer: negative sleep from "), 1u);
}

TEST_F(ExeTimerTest, SetEarlierOnlyKeepsAnEarlierDueTime) {
    Script * s = Make(1, 100);
    const uint32_t start = g_now;
    ExeTimerSet(s->timer, 500, EXE_TIMER_SET_EARLIER);
    EXPECT_EQ(ExeTimerGetDueForTest(s->timer), start + 100);
    ExeTimerSet(s->timer, 40, EXE_TIMER_SET_EARLIER);
    EXPECT_EQ(ExeTimerGetDueForTest(s->timer), start + 40);
    ExeTimerSet(s->timer, EXE_TIMER_STOP, EXE_TIMER_SET_EARLIER);  // keeps it scheduled
    ExeTimerSet(s->timer, 500, 0);
    EXPECT_EQ(ExeTimerGetDueForTest(s->timer), start + 500);
    ExeTimerSet(s->timer, EXE_TIMER_STOP, 0);
    Advance(1000);
    EXPECT_EQ(s->calls, 0);
    ExeTimerSet(s->timer, 10, EXE_TIMER_SET_EARLIER);  // a stopped timer is scheduled
    Advance(10);
    EXPECT_EQ(s->calls, 1);
}

TEST_F(ExeTimerTest, CallbackRunsInItsPropertyContext) {
    auto context = reinterpret_cast<PropContext *>(uintptr_t{0x5000});
    std::atomic<bool> ran{false};
    Script * s = Make(1, EXE_TIMER_STOP);
    ExeTimer * other = nullptr;
    ExeTimerCreate(&other, SetFlag, EXE_TIMER_STOP, reinterpret_cast<uintptr_t>(&ran), context);
    ExeTimerDestroy(other, EXE_TIMER_DESTROY_WAIT);
    ExeTimerDestroy(s->timer, EXE_TIMER_DESTROY_WAIT);
    m_scripts.clear();
    delete s;

    // A fresh timer with a context sees it; one without sees none.
    Script * withContext = new Script;
    m_scripts.push_back(withContext);
    ExeTimerCreate(&withContext->timer, RunScript, 0, reinterpret_cast<uintptr_t>(withContext), context);
    Script * without = Make(2, 0);
    Flush();
    EXPECT_EQ(withContext->contextSeen, context);
    EXPECT_EQ(without->contextSeen, nullptr);
}

TEST_F(ExeTimerTest, CallbackDestroysItselfWithTheWaitFlag) {
    Script * s = new Script;
    s->destroySelf = true;
    s->results = {10};
    ExeTimerCreate(&s->timer, RunScript, 0, reinterpret_cast<uintptr_t>(s), nullptr);
    Flush();  // the timer thread came back from the callback
    EXPECT_EQ(s->calls, 1);
    Advance(10);
    EXPECT_EQ(s->calls, 1);  // destroyed: its returned delay did not keep it alive
    delete s;
}

TEST_F(ExeTimerTest, DestroyTwiceOrWaitingWhereForbiddenAsserts) {
    Script * s = Make(1, EXE_TIMER_STOP);
    ExeIoSetWaitForbidden(true);
    EXPECT_ASSERTS(ExeTimerDestroy(s->timer, EXE_TIMER_DESTROY_WAIT));
    ExeIoSetWaitForbidden(false);

    // Without the timer thread the queued timer stays until the shut-down frees it.
    ExeTimerShutdown(EXE_WAIT_FOREVER);
    ExeTimerDestroy(s->timer, 0);
    EXPECT_ASSERTS(ExeTimerDestroy(s->timer, 0));
    ExeTimerShutdown(EXE_WAIT_FOREVER);
    m_scripts.clear();
    delete s;
}

namespace {
std::atomic<bool> g_holding{false}, g_release{false}, g_returned{false};

// Stays in its callback until released, and a moment longer.
int32_t Hold(uintptr_t) {
    g_holding = true;
    while (!g_release)
        OsSleep(1);
    OsSleep(50);
    g_returned = true;
    return EXE_TIMER_STOP;
}
} // namespace

// A timer thread still in a callback when the shut-down's time limit has passed keeps its
// handles: a later shut-down still finds the thread, waits for it and then closes them.
TEST_F(ExeTimerTest, ShutdownPastItsLimitLeavesTheThreadItsHandles) {
    ExeTimer * timer = nullptr;
    ExeTimerCreate(&timer, Hold, 0, 0, nullptr);
    ASSERT_TRUE(ExeTestWaitFor([] { return g_holding.load(); }));
    ExeTimerShutdown(20);
    EXPECT_FALSE(g_returned);
    g_release = true;
    ExeTimerShutdown(EXE_WAIT_FOREVER);
    EXPECT_TRUE(g_returned);
    ExeTimerDestroy(timer, 0);
    ExeTimerShutdown(EXE_WAIT_FOREVER);
}

namespace {
std::atomic<int> g_tickCalls;
std::atomic<bool> g_tickSawForbidden;
uint32_t g_testThread;

uint32_t Tick(uint32_t result, uint32_t now, uint32_t worker) {
    if (OsThreadGetCurrentId() == g_testThread) {
        ++g_tickCalls;
        g_tickSawForbidden = g_tickSawForbidden || ExeIoIsWaitForbidden();
        EXPECT_EQ(now, 1234u);
        EXPECT_EQ(worker, 9u);
    }
    return result;
}
uint32_t Tick50(uint32_t now, uint32_t worker) { return Tick(50, now, worker); }
uint32_t Tick7(uint32_t now, uint32_t worker) { return Tick(7, now, worker); }
uint32_t TickForever(uint32_t now, uint32_t worker) { return Tick(EXE_WAIT_FOREVER, now, worker); }
} // namespace

TEST(ExeTick, HandlersGiveTheSmallestSleepAndMayWait) {
    g_testThread = OsThreadGetCurrentId();
    g_tickCalls = 0;
    g_tickSawForbidden = false;
    EXPECT_EQ(ExeTimerRunTickHandlers(1234, 9), EXE_WAIT_FOREVER);
    EXPECT_TRUE(ExeIoIsWaitForbidden());  // as on a worker outside the handlers

    ExeTimerAddTickHandler(Tick50);
    ExeTimerAddTickHandler(TickForever);
    ExeTimerAddTickHandler(Tick7);
    ExeTimerAddTickHandler(Tick50);
    EXPECT_EQ(ExeTimerRunTickHandlers(1234, 9), 7u);
    EXPECT_EQ(g_tickCalls, 4);
    EXPECT_FALSE(g_tickSawForbidden);

    ExeTimerRemoveTickHandler(Tick7);
    ExeTimerRemoveTickHandler(Tick50);  // one of the two goes
    g_tickCalls = 0;
    EXPECT_EQ(ExeTimerRunTickHandlers(1234, 9), 50u);
    EXPECT_EQ(g_tickCalls, 2);
    ExeTimerRemoveTickHandler(Tick50);
    ExeTimerRemoveTickHandler(TickForever);
    ExeTimerRemoveTickHandler(TickForever);  // not registered: nothing happens
    EXPECT_EQ(ExeTimerRunTickHandlers(1234, 9), EXE_WAIT_FOREVER);
    ExeIoSetWaitForbidden(false);
}
