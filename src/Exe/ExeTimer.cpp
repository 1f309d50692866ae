#include "Exe/ExeTimer.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/PriQ.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeThreadList.h"
#include "Exe/ExeTick.h"
#include "Exe/ExeTime.h"
#include "Exe/ExeTls.h"
#include "Os/OsCritSect.h"
#include "Os/OsThread.h"

#include <atomic>
#include <new>

struct ExeTimer {
    CPriQNode node;  // priority: the due time
    ExeTimerCallback callback;
    uintptr_t userData;
    PropContext * context;
    CListLink destroyLink;
    bool warned;  // the negative-delay warning was given
};

namespace IExeTimer {
constexpr int32_t NEGATIVE_DELAY_MS = 120000;

struct State {
    COsCritSect lock;
    TPriQueue<ExeTimer> heap{&ExeTimer::node};
    TList<ExeTimer> destroyList{&ExeTimer::destroyLink};
    uint32_t sequence = 0;  // keeps timers with equal due times in scheduling order
    OsHandle wakeEvent = nullptr;
    OsHandle thread = nullptr;
    std::atomic<uint32_t> threadId{0};
    std::atomic<bool> running{false};
    std::atomic<ExeTimerCallback> runningCallback{nullptr};
#ifdef OV_DEV
    uint32_t (*clock)() = nullptr;
#endif
};

// Built before main, so it outlives the shut-down that runs at exit.
State s_state;

uint32_t Now() {
#ifdef OV_DEV
    if (s_state.clock)
        return s_state.clock();
#endif
    return ExeTimeGetMs();
}

// A negative delay other than -1 is a caller's mistake: retry in two minutes.
int32_t CheckDelay(ExeTimer * timer, int32_t delayMs) {
    if (delayMs >= 0)
        return delayMs;
    if (!timer->warned) {
        timer->warned = true;
        LogPrintA(LOG_LEVEL_ERROR, "ExeTimer: negative sleep from %p", reinterpret_cast<void *>(timer->callback));
    }
    return NEGATIVE_DELAY_MS;
}

// Under the lock: (re)schedules the timer; wakes the thread when it became the earliest.
void Schedule(ExeTimer * timer, uint32_t due) {
    State & s = s_state;
    if (timer->node.queue)
        PriQUpdateNode(&s.heap, timer, due, ++s.sequence);
    else
        PriQPush(&s.heap, timer, due, ++s.sequence);
    if (s.heap.Head() == timer)
        OsEventSet(s.wakeEvent);
}

void Unschedule(ExeTimer * timer) {
    if (timer->node.queue)
        PriQRemove(&s_state.heap, timer);
}

// Under the lock: frees the timers queued for destruction.
void DestroyQueued() {
    while (ExeTimer * timer = s_state.destroyList.Head()) {
        ListRemove(&s_state.destroyList, timer);
        Unschedule(timer);
        timer->~ExeTimer();
        FREE(timer);
    }
}

// Under the lock: runs every timer that is due; returns how long to sleep.
uint32_t RunDue() {
    State & s = s_state;
    uint32_t now = Now();
    for (;;) {
        DestroyQueued();
        ExeTimer * timer = s.heap.Head();
        if (!timer)
            return OS_WAIT_INFINITE;
        const int32_t remaining = static_cast<int32_t>(timer->node.priority - now);
        if (remaining > 0)
            return static_cast<uint32_t>(remaining);
        PriQRemove(&s.heap, timer);
        s.runningCallback = timer->callback;
        s.lock.Leave();

        PropSetContext(timer->context);
        const int32_t next = timer->callback(timer->userData);
        s.runningCallback = nullptr;
        PropSetContext(nullptr);

        s.lock.Enter();
        now = Now();
        if (next != EXE_TIMER_STOP)
            Schedule(timer, now + CheckDelay(timer, next));
    }
}

uint32_t TimerProc(ExeThreadRec *) {
    State & s = s_state;
    s.threadId = OsThreadGetCurrentId();
    while (s.running) {
        s.lock.Enter();
        const uint32_t wait = RunDue();
        s.lock.Leave();
        OsEventWait(s.wakeEvent, wait);
    }
    return 0;
}

// Under the lock.
void StartThread() {
    State & s = s_state;
    if (s.thread)
        return;
    s.running = true;
    s.wakeEvent = OsEventCreate(false, false);
    if (!s.wakeEvent)
        ExeFatalPrintf("CreateEvent %u", OsGetLastError());
    s.thread = ExeThreadCreate(TimerProc, 0, L"ExeTimer");
}
} // namespace IExeTimer

void ExeTimerCreate(ExeTimer ** timer, ExeTimerCallback callback, int32_t delayMs, uintptr_t userData,
                    PropContext * context) {
    ASSERT(timer && callback);
    auto t = new (ALLOC(sizeof(ExeTimer), 0)) ExeTimer{};
    t->callback = callback;
    t->userData = userData;
    t->context = context;
    *timer = t;

    COsLock lock(IExeTimer::s_state.lock);
    IExeTimer::StartThread();
    if (delayMs != EXE_TIMER_STOP)
        IExeTimer::Schedule(t, IExeTimer::Now() + delayMs);
}

void ExeTimerSet(ExeTimer * timer, int32_t delayMs, uint32_t flags) {
    ASSERT(timer);
    COsLock lock(IExeTimer::s_state.lock);
    if (delayMs == EXE_TIMER_STOP) {
        if (!(flags & EXE_TIMER_SET_EARLIER))
            IExeTimer::Unschedule(timer);
        return;
    }
    const uint32_t due = IExeTimer::Now() + IExeTimer::CheckDelay(timer, delayMs);
    // A stopped timer has no due time to keep, so it is always scheduled.
    if ((flags & EXE_TIMER_SET_EARLIER) && timer->node.queue &&
        static_cast<int32_t>(due - timer->node.priority) >= 0)
        return;
    IExeTimer::Schedule(timer, due);
}

void ExeTimerDestroy(ExeTimer * timer, uint32_t flags) {
    ASSERT(timer);
    IExeTimer::State & s = IExeTimer::s_state;
    const ExeTimerCallback callback = timer->callback;
    const bool wait = flags & EXE_TIMER_DESTROY_WAIT;
    if (wait)
        ExeIoAssertCanWait();
    {
        COsLock lock(s.lock);
        ASSERT(timer->destroyLink.prev == &timer->destroyLink);  // not queued already
        ListLinkTail(&s.destroyList, timer);
        if (s.wakeEvent)
            OsEventSet(s.wakeEvent);
    }
    if (!wait)
        return;
    // Callbacks run on the timer thread: a callback destroying a timer must not wait for itself.
    if (OsThreadGetCurrentId() == s.threadId)
        return;
    while (s.runningCallback == callback)
        OsSleep(1);
}

void ExeTimerShutdown(uint32_t timeLimitMs) {
    IExeTimer::State & s = IExeTimer::s_state;
    s.running = false;
    bool ended = true;
    if (s.thread) {
        OsEventSet(s.wakeEvent);
        // A timer thread still running after the time limit keeps its handles: it may use them yet.
        ended = OsThreadWait(s.thread, timeLimitMs);
        if (ended) {
            OsHandleClose(s.thread);
            s.thread = nullptr;
            s.threadId = 0;
        }
    }
    if (ended && s.wakeEvent) {
        OsHandleClose(s.wakeEvent);
        s.wakeEvent = nullptr;
    }
    COsLock lock(s.lock);
    IExeTimer::DestroyQueued();
    ASSERT(s.heap.Empty());
    ASSERT(ExeTickHandlersEmpty());
}

#ifdef OV_DEV
void ExeTimerSetClockForTest(uint32_t (*clock)()) {
    IExeTimer::s_state.clock = clock;
}

void ExeTimerWakeForTest() {
    COsLock lock(IExeTimer::s_state.lock);
    if (IExeTimer::s_state.wakeEvent)
        OsEventSet(IExeTimer::s_state.wakeEvent);
}

uint32_t ExeTimerGetDueForTest(const ExeTimer * timer) {
    COsLock lock(IExeTimer::s_state.lock);
    return timer->node.priority;
}
#endif
