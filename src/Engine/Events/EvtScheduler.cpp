/*
 * Decides which event context runs next and on which worker, and tells the caller how many
 * milliseconds to wait. Contexts sit in a heap ordered by due time; EvtSchedulerTick pops those
 * that are due, ticks each outside the lock and pushes it back if the tick returns non-zero.
 * EvtContextWake and quitting pull due times forward. The first live state installs the tick
 * handler, and the destruction of the last one removes it and calls ExeIoQuit. The frame cap holds
 * back only thread-bound contexts.
 */
#include "Engine/Events/EvtContext.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeTimer.h"
#include "Exe/ExeTls.h"
#include "Os/OsTime.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace IEvt {

constexpr uint64_t SPIN_WINDOW_US = 250;
// Further from the frame's time than a 1-ms sleep can overshoot, the owning worker sleeps instead
// of giving up its time slice: a still screen under the cap then costs its frames, not a core.
constexpr uint64_t SLEEP_WINDOW_US = SPIN_WINDOW_US + 2000;
constexpr uint32_t SLEEP_HINT_CAP_MS = 16;

// The lock guards these fields; it is not held while a context ticks or the shutdown callback
// runs.
struct Scheduler {
    COsCritSect lock;
    std::vector<EvtContext *> heap;     // binary heap, earliest due on top
    bool quit = false;
    uint32_t liveStates = 0;
    void (*shutdownCallback)() = nullptr;
#ifdef OV_DEV
    bool manual = false;
#endif
};

Scheduler & Sched() {
    static Scheduler s_scheduler;
    return s_scheduler;
}

// Atomic, because a tick takes its number before it enters the lock.
std::atomic<uint32_t> s_sequence{0};
std::atomic<uint64_t> s_framePeriodUs{0};

// Heap order: earlier due time first, then the lower sequence number. Both compare
// by signed difference, so they order correctly across their wrap-around.
bool Later(const EvtContext * a, const EvtContext * b) {
    // Due 5 against due 0xFFFFFFFB gives +10, so 5 is the later one although it is the smaller
    // number.
    const int32_t diff = int32_t(a->due - b->due);
    return diff > 0 || (diff == 0 && int32_t(a->sequence - b->sequence) > 0);
}

void HeapPush(Scheduler & s, EvtContext * context) {
    s.heap.push_back(context);
    // The standard heap keeps its greatest element in front; with Later as the less-than, that is
    // the earliest due.
    std::push_heap(s.heap.begin(), s.heap.end(), Later);
    context->scheduled = true;
}

void HeapPopTop(Scheduler & s) {
    std::pop_heap(s.heap.begin(), s.heap.end(), Later);
    s.heap.back()->scheduled = false;
    s.heap.pop_back();
}

void HeapReorder(Scheduler & s) {
    std::make_heap(s.heap.begin(), s.heap.end(), Later);
}

// Under the lock: every scheduled context becomes due now.
void AllDueNow(Scheduler & s) {
    const uint32_t now = TimeGetRealMs();
    for (EvtContext * context : s.heap)
        context->due = now;
    HeapReorder(s);
}

bool QuitRequested() {
    Scheduler & s = Sched();
    COsLock hold(s.lock);
    return s.quit;
}

uint32_t NextSequence() {
    return s_sequence.fetch_add(1);
}

bool FrameCapOn() {
    return s_framePeriodUs.load() != 0;
}

uint64_t FramePeriodUs() {
    return s_framePeriodUs.load();
}

// The one-second ceiling still satisfies the longest period, 1000000 at 1 fps, so a first frame is
// not held back.
uint64_t UsSince(uint64_t stamp) {
    const uint64_t ticks = OsTimeGetTicks() - stamp;
    // Long gaps (and the first frame, stamp 0) count as one second.
    if (OsTimeTicksToMs(ticks) >= 1000)
        return 1000000;
    return OsTimeTicksToUs(ticks);
}

void OnStateCreated() {
    Scheduler & s = Sched();
    COsLock hold(s.lock);
    if (s.liveStates++)
        return;
    TimeUseThreadClocks();
#ifdef OV_DEV
    if (s.manual)
        return;
#endif
    ExeTimerAddTickHandler(EvtSchedulerTick);
}

void OnStateDestroyed(EvtContext * context) {
    Scheduler & s = Sched();
    if (context->flags & EVT_CTX_THREAD_BOUND) {
        void (*callback)() = nullptr;
        {
            COsLock hold(s.lock);
            // Swapped out so that it runs once, and called without the lock so that it may call
            // back into the scheduler.
            std::swap(callback, s.shutdownCallback);
        }
        if (callback)
            callback();
        COsLock hold(s.lock);
        s.quit = true;
        AllDueNow(s);
    }
    delete context;
    COsLock hold(s.lock);
    ASSERT(s.liveStates);
    if (--s.liveStates)
        return;
    TimeUseRealClock();
#ifdef OV_DEV
    if (s.manual)
        return;
#endif
    ExeTimerRemoveTickHandler(EvtSchedulerTick);
    ExeIoQuit();
}

} // namespace IEvt

int EvtContextSchedule(EvtContext * context) {
    ASSERT(context);
    IEvt::Scheduler & s = IEvt::Sched();
    COsLock hold(s.lock);
    if (s.quit)
        return 0;
    IEvt::HeapPush(s, context);
    return 1;
}

void EvtContextWake(EvtContext * context) {
    ASSERT(context);
    IEvt::Scheduler & s = IEvt::Sched();
    COsLock hold(s.lock);
    const uint32_t now = TimeGetRealMs();
    if (int32_t(now - context->due) > 0)
        return;
    context->sequence = IEvt::NextSequence();
    context->due = now;
    // The key changed somewhere inside the heap, so the heap is rebuilt. A context being ticked is
    // not in it.
    if (context->scheduled)
        IEvt::HeapReorder(s);
}

void EvtQuit() {
    auto * current = static_cast<EvtContext *>(PropGetSlot(EVT_PROP_SLOT));
    if (current && (current->flags & EVT_CTX_PLAYBACK))
        return;
    IEvt::Scheduler & s = IEvt::Sched();
    COsLock hold(s.lock);
    s.quit = true;
    if (s.liveStates) {
        IEvt::AllDueNow(s);
        return;
    }
#ifdef OV_DEV
    if (s.manual)
        return;
#endif
    ExeIoQuit();
}

void EvtSetFrameRateLimit(uint32_t fps) {
    // 60 gives 16666 us. 0 turns the cap off, and so does a rate above 1000000, which divides to
    // 0.
    IEvt::s_framePeriodUs.store(fps ? 1000000ull / fps : 0);
}

void EvtSetShutdownCallback(void (*callback)()) {
    IEvt::Scheduler & s = IEvt::Sched();
    COsLock hold(s.lock);
    s.shutdownCallback = callback;
}

uint32_t EvtSchedulerTick(uint32_t nowMs, uint32_t workerId) {
    ASSERT(workerId);
    IEvt::Scheduler & s = IEvt::Sched();
    // Taken before the loop: a context re-queued or woken during this pass gets a later number and
    // waits for the next pass, so one that is always due cannot keep the loop going.
    const uint32_t seq = IEvt::NextSequence();
    uint32_t now = nowMs;
    bool boundSeen = false;
    uint32_t result = EXE_WAIT_FOREVER;
    bool haveNextOther = false;
    uint32_t nextOtherDue = 0;

    s.lock.Enter();
    while (!s.heap.empty()) {
        EvtContext * context = s.heap.front();
        const bool bound = (context->flags & EVT_CTX_THREAD_BOUND) != 0;
        if (bound) {
            // A bound context belongs to the first worker that meets it. Another worker stops
            // here, even with unbound contexts due behind it, and asks to come back in 1 ms.
            if (context->boundWorker && context->boundWorker != workerId) {
                result = 1;
                break;
            }
            context->boundWorker = workerId;
            boundSeen = true;
            result = 0;
        } else {
            now = TimeGetRealMs();
        }
        const bool capOn = IEvt::FrameCapOn();
        // The top is the earliest, so nothing behind it needs a look. A context due in 5 ms sets
        // the result to 5, or to 0 when it is bound and no cap is on.
        if (int32_t(seq - context->sequence) <= 0 || int32_t(now - context->due) < 0) {
            if (int32_t(now - context->due) < 0)
                result = (bound && !capOn) ? 0 : context->due - now;
            else
                result = 0;
            break;
        }
        if (capOn && bound) {
            const uint64_t period = IEvt::FramePeriodUs();
            uint64_t elapsed = IEvt::UsSince(context->frameStamp);
            // With a period of 16666, 10000 us elapsed means sleep, 15000 means yield, and 16500
            // falls through to spin for the last 166.
            if (period > elapsed + IEvt::SPIN_WINDOW_US) {
                // 1: give up the time slice; 2: sleep 1 ms (see below).
                result = period > elapsed + IEvt::SLEEP_WINDOW_US ? 2 : 1;
                break;
            }
            while (period > elapsed)
                elapsed = IEvt::UsSince(context->frameStamp);
            // Stamped after the wait, so the next period counts from this frame's real start.
            context->frameStamp = OsTimeGetTicks();
        }
        // Off the heap, the context cannot be picked by another worker while it ticks without the
        // lock.
        IEvt::HeapPopTop(s);
        s.lock.Leave();
        const int keep = EvtContextTick(context, now);
        s.lock.Enter();
        if (keep) {
            context->sequence = IEvt::NextSequence();
            context->due = IEvt::NextDue(context);
            IEvt::HeapPush(s, context);
        }
        if (!boundSeen) {
            haveNextOther = !s.heap.empty();
            if (haveNextOther)
                nextOtherDue = s.heap.front()->due;
        } else if (IEvt::FrameCapOn() && keep) {
            const uint64_t period = IEvt::FramePeriodUs();
            const uint64_t elapsed = IEvt::UsSince(context->frameStamp);
            if (period > elapsed)
                result = uint32_t((period - elapsed) / 1000);
        }
    }
    s.lock.Leave();
    PropSetContext(nullptr);

    // A worker that has met its bound context waits here itself and returns 0, so that it is
    // called again at once.
    if (boundSeen && result != 0) {
        ExeIoSleep(result == 1 ? 0 : 1);
        result = 0;
    }
    if (haveNextOther) {
        if (int32_t(now - nextOtherDue) >= 0)
            result = 0;
        else
            result = std::min(result, nextOtherDue - now);
        // A next context 40 ms ahead returns 16, one 9 ms ahead returns 9.
        if (result > IEvt::SLEEP_HINT_CAP_MS - 1)
            result = IEvt::SLEEP_HINT_CAP_MS;
    }
    return result;
}

#ifdef OV_DEV
// Set this before the first state is created: with manual on, no tick handler is added or removed,
// and the test calls EvtSchedulerTick itself.
void EvtTestSetManualScheduling(bool manual) {
    IEvt::Scheduler & s = IEvt::Sched();
    COsLock hold(s.lock);
    s.manual = manual;
}

bool EvtTestQuitRequested() {
    return IEvt::QuitRequested();
}

void EvtTestResetQuit() {
    IEvt::Scheduler & s = IEvt::Sched();
    COsLock hold(s.lock);
    ASSERT(!s.liveStates && s.heap.empty());
    s.quit = false;
}
#endif
