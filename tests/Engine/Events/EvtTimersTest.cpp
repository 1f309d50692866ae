/*
 * Checks the timer heap: when timers fire, in which order, and what removing or adding them does.
 * Callbacks append to the global g_fired, which a test clears before it fires anything. Times are
 * 32-bit milliseconds passed in by the test, so no real clock is involved.
 */
#include "Engine/Events/EvtTimers.h"
#include "Support/TestAssert.h"

#include <vector>

namespace {

struct Fired {
    uintptr_t user;
    float elapsed;
};
std::vector<Fired> g_fired;
// The heap Again adds to; a test using Again must set it before firing.
CEvtTimerHeap * g_heap;

void Note(const EvtDispatch * event, const void * data) {
    EXPECT_EQ(event->type, uint32_t(EVT_TIMER));
    EXPECT_EQ(event->handled, nullptr);
    const auto * payload = static_cast<const EvtTimerPayload *>(data);
    g_fired.push_back({payload->userValue, payload->elapsedSeconds});
}

// Adds itself again with delay 0 every time it fires.
void Again(const EvtDispatch * event, const void * data) {
    Note(event, data);
    g_heap->Add(Again, 99, 1000, 0);
}

} // namespace

TEST(EvtTimers, FireOnceWhenDueInDueOrder) {
    CEvtTimerHeap heap;
    g_fired.clear();
    heap.Add(Note, 1, 1000, 250);
    heap.Add(Note, 2, 1000, 100);
    heap.Add(Note, 3, 1100, 0);   // same due time as 2: added later, fires later
    heap.Fire(1099);
    EXPECT_TRUE(g_fired.empty());
    heap.Fire(1100);
    ASSERT_EQ(g_fired.size(), 2u);
    EXPECT_EQ(g_fired[0].user, 2u);
    EXPECT_FLOAT_EQ(g_fired[0].elapsed, 0.1f);
    EXPECT_EQ(g_fired[1].user, 3u);
    EXPECT_FLOAT_EQ(g_fired[1].elapsed, 0.0f);
    // Timer 1 was due at 1250 but fires at 1400: elapsed counts from when it was added, 1400 -
    // 1000 = 400 ms, not from its due time.
    heap.Fire(1400);
    ASSERT_EQ(g_fired.size(), 3u);
    EXPECT_EQ(g_fired[2].user, 1u);
    EXPECT_FLOAT_EQ(g_fired[2].elapsed, 0.4f);
    heap.Fire(5000);
    EXPECT_EQ(g_fired.size(), 3u);
    EXPECT_TRUE(heap.Empty());
}

TEST(EvtTimers, DueTimesOrderAcrossTheClockWrap) {
    CEvtTimerHeap heap;
    g_fired.clear();
    heap.Add(Note, 1, 0xFFFFFF00, 0x200);  // due 0x100 after the wrap
    heap.Add(Note, 2, 0xFFFFFF00, 0x10);   // due 0xFFFFFF10
    // As plain numbers 0x100 is the smaller due time, so the heap has to compare by wrapped
    // difference.
    EXPECT_EQ(heap.EarliestDue(), 0xFFFFFF10u);
    heap.Fire(0xFFFFFFFF);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].user, 2u);
    heap.Fire(0x100);
    ASSERT_EQ(g_fired.size(), 2u);
    // 0x100 - 0xFFFFFF00 wraps to 0x200, which is 512 ms.
    EXPECT_FLOAT_EQ(g_fired[1].elapsed, 0.512f);
}

TEST(EvtTimers, RemoveTakesTheFirstMatchOnly) {
    CEvtTimerHeap heap;
    g_fired.clear();
    heap.Add(Note, 1, 0, 10);
    heap.Add(Note, 1, 0, 20);
    heap.Add(Note, 2, 0, 5);
    heap.Remove(Note, 1);
    heap.Remove(Note, 7);   // no such timer
    heap.Remove(Again, 2);  // other callback
    heap.Fire(100);
    // Of the two timers with user value 1, one is left; the two removals without a match took
    // nothing.
    ASSERT_EQ(g_fired.size(), 2u);
    EXPECT_EQ(g_fired[0].user, 2u);
    EXPECT_EQ(g_fired[1].user, 1u);
}

TEST(EvtTimers, TimersAddedWhileFiringWaitForTheNextPass) {
    CEvtTimerHeap heap;
    g_heap = &heap;
    g_fired.clear();
    heap.Add(Again, 99, 1000, 0);
    // The timer added from the callback is due at 1000 as well. If the same pass took it up, Fire
    // would never return.
    heap.Fire(1000);
    EXPECT_EQ(g_fired.size(), 1u);
    heap.Fire(1000);
    EXPECT_EQ(g_fired.size(), 2u);
    EXPECT_ASSERTS(heap.Add(nullptr, 0, 0, 0));
}
