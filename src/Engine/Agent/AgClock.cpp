/*
 * Keeps two clocks, each with a queue of timers sorted by due time and then by key. AgTimerRun
 * steps a clock from one due time to the next, delivers queued notifications before each step, and
 * takes a timer out of the queue before calling it, so an object that wants to run again must
 * schedule itself. While too many timers fall on one instant, the run sets the crowded flag, and
 * Schedule then puts timers for that instant 1 ms later.
 */
#include "Engine/Agent/AgContext.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <vector>

namespace IAgClock {

AgClock & Clock(AgContext * context, AgClockId id) {
    ASSERT(id == AG_CLOCK_AUTH || id == AG_CLOCK_DISPLAY);
    return context->tables[id].clock;
}

AgClock & Clock(AgClockId id) {
    return Clock(AgGetContext(), id);
}

void Schedule(AgClock & clock, CAgTimerObject * object, uint32_t due) {
    ASSERT(object);
    // Thousands of agents due at one ms come from the server: past the limit the next ms takes them.
    if (clock.crowded && due == clock.now)
        ++due;
    // Compared as a signed difference, so it holds across the wrap of the clock; a time in the
    // past is refused.
    ASSERT(int32_t(due - clock.now) >= 0);
    if (object->m_node.queue == &clock.queue) {
        PriQUpdateNode(&clock.queue, object, due, object->Key());
        return;
    }
    // The object may wait in the other clock's queue, and its single node can be in one queue
    // only.
    AgTimerUnschedule(object);
    PriQPush(&clock.queue, object, due, object->Key());
}

// Moves every timer due now to the next ms; their order by key stays.
void DeferDueNow(AgClock & clock) {
    std::vector<CAgTimerObject *> due;
    while (clock.queue.Head() && clock.queue.Head()->Due() == clock.now)
        due.push_back(clock.queue.Pop());
    for (CAgTimerObject * object : due)
        PriQPush(&clock.queue, object, clock.now + 1, object->Key());
}

} // namespace IAgClock

using namespace IAgClock;

uint32_t AgGetTime() {
    return Clock(AG_CLOCK_AUTH).now;
}

void AgTimerSchedule(CAgTimerObject * object, uint32_t due) {
    Schedule(Clock(AG_CLOCK_AUTH), object, due);
}

void AgTimerScheduleDisplay(CAgTimerObject * object, uint32_t due) {
    Schedule(Clock(AG_CLOCK_DISPLAY), object, due);
}

void AgTimerUnschedule(CAgTimerObject * object) {
    ASSERT(object);
    if (object->IsQueued())
        PriQRemove(object->m_node.queue, object);
}

int32_t AgTimerRun(AgClockId id, uint32_t ms) {
    ASSERT(int32_t(ms) >= 0);
    AgContext * context = AgGetContext();
    AgClock & clock = Clock(context, id);
    ASSERT(!clock.running);
    clock.running = 1;
    uint32_t sameInstant = 0;
    bool deferred = false;
    for (;;) {
        AgNotifyDispatchIn(context);
        CAgTimerObject * head = clock.queue.Head();
        if (!head)
            break;
        const uint32_t dt = head->Due() - clock.now;
        if (dt != 0) {
            ASSERT(int32_t(dt) > 0);
            // With 10 ms to go and timers due in 4 and 11 ms, the first runs and leaves 6 ms; the
            // second is then 7 ms away, so the loop ends and the clock takes the last 6 ms below.
            if (ms < dt)
                break;
            clock.now += dt;
            ms -= dt;
            sameInstant = 0;
            clock.crowded = 0;
        }
        if (sameInstant == AG_CLOCK_SAME_INSTANT_MAX) {
            if (!deferred)
                LogPrintA(LOG_LEVEL_ERROR, "Agent clock: more than %u timers due at %u ms, the rest moved 1 ms on",
                          AG_CLOCK_SAME_INSTANT_MAX, clock.now);
            deferred = true;
            DeferDueNow(clock);
            continue;
        }
        ++sameInstant;
        clock.crowded = sameInstant > AG_CLOCK_CROWDED_AFTER;
        clock.queue.Pop();
        head->OnTimer();
    }
    if (ms) {
        clock.crowded = 0;
        clock.now += ms;
    }
    clock.running = 0;
    const CAgTimerObject * next = clock.queue.Head();
    if (!next)
        return -1;
    // Timers due now run even when ms is 0, so whatever is left lies ahead.
    const int32_t wait = int32_t(next->Due() - clock.now);
    ASSERT(wait > 0);
    return wait;
}

void AgClockSet(AgClockId id, uint32_t t) {
    AgClock & clock = Clock(id);
    ASSERT(!clock.running);
    // Due times move with the clock, so waits stay the same: a timer for 130 at clock 100 becomes
    // 530 when the clock is set to 500.
    PriQShiftPriorities(&clock.queue, t - clock.now);
    clock.now = t;
}
