#include "Exe/ExeTimer.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/PriQ.h"
#include "Base/rtl/Prop.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeThread.h"
#include "Exe/ExeThreadList.h"
#include "Exe/ExeTick.h"
#include "Exe/ExeTime.h"
#include "Os/OsCritSect.h"
#include "Os/OsThread.h"

#include <atomic>

struct ExeTimer {
    PriQNode node;  // priority: the due time
    ExeTimerCallback callback;
    uintptr_t userData;
    PropContext * context;
    ListLink destroyLink;
    bool warned;
};

namespace IExeTimer {
constexpr int32_t NEGATIVE_DELAY = 120000;

struct State {
    COsCritSect lock;
    PriQueue<ExeTimer> heap{offsetof(ExeTimer, node)};
    List<ExeTimer> destroyList{offsetof(ExeTimer, destroyLink)};
    OsHandle wakeEvent = nullptr;
    OsHandle thread = nullptr;
    std::atomic<uint32_t> threadId{0};
    std::atomic<bool> running{false};
    std::atomic<ExeTimerCallback> runningCallback{nullptr};
#ifdef OV_DEV
    uint32_t (*clock)() = nullptr;
#endif
};

State & TheState() {
    static State s_state;
    return s_state;
}

uint32_t Now() {
#ifdef OV_DEV
    if (TheState().clock)
        return TheState().clock();
#endif
    return ExeTimeGetMs();
}

// A negative delay other than -1 is a caller's mistake: retry in two minutes.
int32_t CheckDelay(ExeTimer * timer, int32_t delayMs) {
    if (delayMs >= 0)
        return delayMs;
    if (!timer->warned) {
        timer->warned = true;
        LogPrintA(2, "ExeTimer: negative sleep from %p", reinterpret_cast<void *>(timer->callback));
    }
    return NEGATIVE_DELAY;
}

// Under the lock: (re)schedules the timer and wakes the thread when it became the earliest.
void Schedule(State & s, ExeTimer * timer, uint32_t due) {
    timer->node.priority = due;
    if (s.heap.Contains(timer))
        s.heap.Update(timer);
    else
        s.heap.Push(timer);
    if (s.heap.Top() == timer)
        OsEventSet(s.wakeEvent);
}

// Under the lock: frees the timers queued for destruction.
void DestroyQueued(State & s) {
    while (ExeTimer * timer = s.destroyList.Head()) {
        s.destroyList.Unlink(timer);
        if (s.heap.Contains(timer))
            s.heap.Remove(timer);
        timer->~ExeTimer();
        FREE(timer);
    }
}

uint32_t TimerProc(ExeThreadRec *) {
    State & s = TheState();
    s.threadId = OsThreadGetCurrentId();
    while (s.running) {
        s.lock.Enter();
        uint32_t now = Now();
        uint32_t wait;
        for (;;) {
            DestroyQueued(s);
            ExeTimer * timer = s.heap.Top();
            if (!timer) {
                wait = OS_WAIT_INFINITE;
                break;
            }
            const int32_t remaining = static_cast<int32_t>(timer->node.priority - now);
            if (remaining > 0) {
                wait = static_cast<uint32_t>(remaining);
                break;
            }
            s.heap.Remove(timer);
            s.runningCallback = timer->callback;
            s.lock.Leave();

            PropSetContext(timer->context);
            int32_t next = timer->callback(timer->userData);
            s.runningCallback = nullptr;
            PropSetContext(nullptr);

            s.lock.Enter();
            now = Now();
            if (next != EXE_TIMER_STOP)
                Schedule(s, timer, now + CheckDelay(timer, next));
        }
        s.lock.Leave();
        OsEventWait(s.wakeEvent, wait);
    }
    return 0;
}

// Under the lock.
void StartThread(State & s) {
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
    IExeTimer::State & s = IExeTimer::TheState();
    auto t = new (ALLOC(sizeof(ExeTimer), MEM_FLAG_ZERO)) ExeTimer{};
    t->callback = callback;
    t->userData = userData;
    t->context = context;
    *timer = t;

    COsLock lock(s.lock);
    IExeTimer::StartThread(s);
    if (delayMs != EXE_TIMER_STOP)
        IExeTimer::Schedule(s, t, IExeTimer::Now() + delayMs);
}

void ExeTimerSet(ExeTimer * timer, int32_t delayMs, uint32_t flags) {
    ASSERT(timer);
    IExeTimer::State & s = IExeTimer::TheState();
    COsLock lock(s.lock);
    if (delayMs == EXE_TIMER_STOP) {
        if (!(flags & EXE_TIMER_SET_EARLIER) && s.heap.Contains(timer))
            s.heap.Remove(timer);
        return;
    }
    const uint32_t due = IExeTimer::Now() + IExeTimer::CheckDelay(timer, delayMs);
    // A stopped timer has no due time to keep, so it is always scheduled.
    if ((flags & EXE_TIMER_SET_EARLIER) && s.heap.Contains(timer) &&
        static_cast<int32_t>(due - timer->node.priority) >= 0)
        return;
    IExeTimer::Schedule(s, timer, due);
}

void ExeTimerDestroy(ExeTimer * timer, uint32_t flags) {
    ASSERT(timer);
    IExeTimer::State & s = IExeTimer::TheState();
    const ExeTimerCallback callback = timer->callback;
    {
        COsLock lock(s.lock);
        ASSERT(!ListIsLinked(&timer->destroyLink));
        s.destroyList.LinkTail(timer);
        if (s.wakeEvent)
            OsEventSet(s.wakeEvent);
    }
    if (!(flags & EXE_TIMER_DESTROY_WAIT))
        return;
    ExeIoAssertCanWait();
    // Callbacks run on the timer thread: one destroying a timer there must not wait
    // for itself.
    if (OsThreadGetCurrentId() == s.threadId)
        return;
    while (s.runningCallback == callback)
        OsSleep(1);
}

void ExeTimerShutdown(uint32_t timeLimitMs) {
    IExeTimer::State & s = IExeTimer::TheState();
    s.running = false;
    if (s.wakeEvent)
        OsEventSet(s.wakeEvent);
    if (s.thread) {
        OsThreadWait(s.thread, timeLimitMs);
        OsHandleClose(s.thread);
        s.thread = nullptr;
    }
    if (s.wakeEvent) {
        OsHandleClose(s.wakeEvent);
        s.wakeEvent = nullptr;
    }
    COsLock lock(s.lock);
    IExeTimer::DestroyQueued(s);
    ASSERT(s.heap.Empty());
    ASSERT(ExeTickHandlersEmpty());
}

#ifdef OV_DEV
void ExeTimerSetClockForTest(uint32_t (*clock)()) {
    IExeTimer::TheState().clock = clock;
}

void ExeTimerWakeForTest() {
    IExeTimer::State & s = IExeTimer::TheState();
    COsLock lock(s.lock);
    if (s.wakeEvent)
        OsEventSet(s.wakeEvent);
}

uint32_t ExeTimerGetDueForTest(const ExeTimer * timer) {
    COsLock lock(IExeTimer::TheState().lock);
    return timer->node.priority;
}
#endif
