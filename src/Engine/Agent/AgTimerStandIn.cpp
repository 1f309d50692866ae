// Stands in for the agent clocks until they are built: one authoritative clock and its queue.
#include "Engine/Agent/AgTimer.h"
#include "Base/rtl/EdError.h"

namespace IAgTimer {

struct Clock {
    TPriQueue<CAgTimerObject> queue{&CAgTimerObject::m_node};
    uint32_t                  now = 0;
    // True while AgTimerRun fires timers; its assertion keeps an OnTimer from running the clock
    // again.
    bool                      running = false;
};

Clock s_clock;

} // namespace IAgTimer

using namespace IAgTimer;

uint32_t AgGetTime() {
    return s_clock.now;
}

void AgTimerSchedule(CAgTimerObject * object, uint32_t due) {
    ASSERT(object);
    if (object->IsQueued()) {
        PriQUpdateNode(&s_clock.queue, object, due, object->Key());
        return;
    }
    // The signed difference holds across the 32-bit wrap: now 0xFFFFFFF0 and due 0x10 give 32.
    ASSERT(int32_t(due - s_clock.now) >= 0);
    PriQPush(&s_clock.queue, object, due, object->Key());
}

void AgTimerUnschedule(CAgTimerObject * object) {
    ASSERT(object);
    if (object->IsQueued())
        PriQRemove(&s_clock.queue, object);
}

int32_t AgTimerRun(uint32_t ms) {
    ASSERT(int32_t(ms) >= 0);
    ASSERT(!s_clock.running);
    s_clock.running = true;
    for (CAgTimerObject * head; (head = s_clock.queue.Head()) != nullptr;) {
        uint32_t dt = head->Due() - s_clock.now;
        ASSERT(int32_t(dt) >= 0);
        if (ms < dt)
            break;
        // The clock stands at the due time before OnTimer runs. With now 100, ms 50 and a timer
        // due at 120, it fires at 120 and the remaining 30 bring the clock to 150.
        s_clock.now += dt;
        ms -= dt;
        s_clock.queue.Pop();
        head->OnTimer();
    }
    s_clock.now += ms;
    s_clock.running = false;
    const CAgTimerObject * next = s_clock.queue.Head();
    return next ? int32_t(next->Due() - s_clock.now) : -1;
}

void AgClockSet(uint32_t t) {
    // Unsigned wrap lets this shift move times back as well as forward; the ms left on each queued
    // timer stay the same.
    const uint32_t shift = t - s_clock.now;
    for (size_t k = 0; k < s_clock.queue.Count(); ++k) {
        CAgTimerObject * object = s_clock.queue.At(k);
        object->m_node.priority += shift;
    }
    s_clock.now = t;
}
