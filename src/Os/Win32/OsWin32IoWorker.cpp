#include "Base/rtl/EdError.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeThreadList.h"
#include "Exe/ExeTime.h"
#include "Exe/ExeTimer.h"
#include "Os/OsThread.h"
#include "Os/Win32/OsWin32Io.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace IW9x {
constexpr unsigned WORKERS = 2;

struct Waiter {
    CListLink link;
    bool done = false;
};

struct WorkItem {
    CW9xWork * work;
    uintptr_t param;
    uint32_t id;
    CListLink link;
    TList<Waiter> waiters{&Waiter::link};
};

// Workers and waiters sleep on conditions of the pool's lock rather than on events: under Wine
// every set and wait of an event is a call to the Wine server, which for a request of a few
// hundred microseconds cost as much again in the hand-over to a worker and back.
struct Pool {
    COsCritSect lock;
    // Wake-ups not taken yet, one for a worker each (as sets of an auto-reset event are, which
    // release one waiter each): a second item queued before the first worker woke wakes the other.
    uint32_t wakeups = 0;
    COsCondition workerWake;
    // Finished items' waiters are marked done.
    COsCondition itemDone;
    OsHandle quitEvent = nullptr;
    OsHandle workers[WORKERS] = {};
    // Set by a stop: no new items, and the workers end.
    bool stopping = false;
    // Only the worker that raises it from -1 to 0 runs the tick handlers.
    std::atomic<int32_t> idleTurn{-1};
    TList<WorkItem> pending{&WorkItem::link};
    TList<WorkItem> running{&WorkItem::link};
    uint32_t lastId = 0;
};

// Built before main, so it outlives the shut-down that runs at exit.
Pool s_pool;

// Under the lock.
WorkItem * FindItem(uint32_t id) {
    for (const TList<WorkItem> * list : {&s_pool.pending, &s_pool.running}) {
        for (WorkItem * item = list->Head(); item; item = list->Next(item)) {
            if (item->id == id)
                return item;
        }
    }
    return nullptr;
}

// Runs a pending item; entered with the pool lock held, left with it released.
void RunItem(WorkItem * item) {
    Pool & pool = s_pool;
    ListLinkTail(&pool.running, item);
    item->work->Run(item->param, pool.lock, item->id);
    item->work->Done(item->param);

    pool.lock.Enter();
    ListRemove(&pool.running, item);
    if (!item->waiters.Empty()) {
        while (Waiter * waiter = item->waiters.Head()) {
            ListRemove(&item->waiters, waiter);
            waiter->done = true;
        }
        pool.itemDone.WakeAll();
    }
    item->work->Release();
    pool.lock.Leave();
    item->~WorkItem();
    FREE(item);
}

// Runs the first pending item; false when there is none.
bool ServeOne() {
    Pool & pool = s_pool;
    pool.lock.Enter();
    WorkItem * item = pool.pending.Head();
    if (!item) {
        pool.lock.Leave();
        return false;
    }
    RunItem(item);
    return true;
}

// Wakes one worker.
void WakeWorker() {
    Pool & pool = s_pool;
    COsLock lock(pool.lock);
    pool.wakeups = std::min(pool.wakeups + 1, WORKERS);
    pool.workerWake.WakeOne();
}

// A worker's wait of up to `ms` for a stop or a wake-up: 0 stop, 1 woken, OS_WAIT_TIMEOUT. With
// no time it only looks for a stop, and leaves a wake-up to the other worker.
uint32_t WaitForWake(uint32_t ms) {
    Pool & pool = s_pool;
    COsLock lock(pool.lock);
    const uint32_t start = ExeTimeGetMs();
    for (;;) {
        if (pool.stopping)
            return 0;
        if (ms == 0)
            return OS_WAIT_TIMEOUT;
        if (pool.wakeups) {
            --pool.wakeups;
            return 1;
        }
        const uint32_t waited = ExeTimeGetMs() - start;
        if (ms != OS_WAIT_INFINITE && waited >= ms)
            return OS_WAIT_TIMEOUT;
        pool.workerWake.Wait(pool.lock, ms == OS_WAIT_INFINITE ? OS_WAIT_INFINITE : ms - waited);
    }
}

uint32_t WorkerProc(ExeThreadRec * thread) {
    Pool & pool = s_pool;
    const uint32_t workerId = static_cast<uint32_t>(thread->param) + 1;
    ExeTimeClock clock;
    ExeTimeInitClock(&clock);
    ExeIoSetWaitForbidden(true);
    bool turn = false;
    bool woken = false;  // the start event ended the last wait
    for (;;) {
        uint32_t wait = EXE_WAIT_FOREVER;
        if (!turn) {
            turn = ++pool.idleTurn == 0;
            if (!turn)
                --pool.idleTurn;
        }
        // The turn holder serves no work while the tick handlers want it back at once.
        bool serve = true;
        if (turn) {
            wait = ExeTimerRunTickHandlers(ExeTimeReadClock(&clock), workerId);
            if (wait != 0) {
                --pool.idleTurn;
                turn = false;
            } else {
                serve = false;
                // The wake-up may have been meant for a queued item this worker will not
                // serve now: pass it on to the other worker.
                if (woken)
                    WakeWorker();
            }
        }
        if (serve && ServeOne())
            wait = 0;

        const uint32_t signalled = WaitForWake(wait);
        if (signalled == 0)
            break;
        woken = signalled == 1;
    }
    // A stopped pool may start again: its new workers need the turn free.
    if (turn)
        --pool.idleTurn;
    return 0;
}

OsHandle NewEvent(bool manualReset) {
    OsHandle event = OsEventCreate(manualReset, false);
    ASSERT(event);
    return event;
}

void CloseEvent(OsHandle & event) {
    if (event)
        OsHandleClose(event);
    event = nullptr;
}
} // namespace IW9x

void W9xStart() {
    IW9x::Pool & pool = IW9x::s_pool;
    {
        COsLock lock(pool.lock);
        pool.stopping = false;
    }
    if (pool.quitEvent)
        OsEventReset(pool.quitEvent);
    else
        pool.quitEvent = IW9x::NewEvent(true);
    for (unsigned i = 0; i < IW9x::WORKERS; ++i) {
        if (!pool.workers[i])
            pool.workers[i] = ExeThreadCreate(IW9x::WorkerProc, i, L"W9xWorker");
    }
}

void W9xStop(uint32_t timeLimitMs) {
    IW9x::Pool & pool = IW9x::s_pool;
    pool.lock.Enter();
    while (!pool.pending.Empty() || !pool.running.Empty()) {
        pool.lock.Leave();
        OsSleep(10);
        pool.lock.Enter();
    }
    pool.stopping = true;
    pool.workerWake.WakeAll();
    pool.lock.Leave();
    // A worker still running after the time limit keeps its handle and the quit event.
    bool ended = true;
    for (unsigned i = IW9x::WORKERS; i-- > 0;) {
        if (!pool.workers[i])
            continue;
        if (!OsThreadWait(pool.workers[i], timeLimitMs)) {
            ended = false;
            continue;
        }
        OsHandleClose(pool.workers[i]);
        pool.workers[i] = nullptr;
    }
    W9xSockStopThread();
    if (!ended)
        return;
    IW9x::CloseEvent(pool.quitEvent);
}

void W9xQuit() {
    if (IW9x::s_pool.quitEvent)
        OsEventSet(IW9x::s_pool.quitEvent);
}

void W9xRun() {
    IW9x::Pool & pool = IW9x::s_pool;
    IW9x::WakeWorker();
    if (pool.quitEvent)
        OsEventWait(pool.quitEvent, OS_WAIT_INFINITE);
}

uint32_t W9xQueueWork(CW9xWork * work, uintptr_t param) {
    ASSERT(work);
    IW9x::Pool & pool = IW9x::s_pool;
    uint32_t id;
    {
        COsLock lock(pool.lock);
        ASSERT(!pool.stopping);
        work->AddRef();
        if (++pool.lastId == 0)
            pool.lastId = 1;
        id = pool.lastId;
        auto item = new (ALLOC(sizeof(IW9x::WorkItem), 0)) IW9x::WorkItem{};
        item->work = work;
        item->param = param;
        item->id = id;
        ListLinkTail(&pool.pending, item);
    }
    IW9x::WakeWorker();
    return id;
}

int W9xWaitWork(uint32_t id, uint32_t timeLimitMs) {
    IW9x::Pool & pool = IW9x::s_pool;
    COsLock lock(pool.lock);
    IW9x::WorkItem * item = IW9x::FindItem(id);
    if (!item)
        return 1;
    if (timeLimitMs == 0)
        return 0;
    // The item next in line runs here when no worker has taken it yet: a worker would run it
    // next anyway, and the hand-over costs the waiter more than the work (a wake-up and a
    // wait). It runs under the workers' rule: no waiting.
    if (timeLimitMs == EXE_WAIT_FOREVER && item == pool.pending.Head()) {
        const bool forbidden = ExeIoIsWaitForbidden();
        ExeIoSetWaitForbidden(true);
        IW9x::RunItem(item);
        ExeIoSetWaitForbidden(forbidden);
        pool.lock.Enter();
        return 1;
    }
    IW9x::Waiter waiter{};
    ListLinkTail(&item->waiters, &waiter);
    const uint32_t start = ExeTimeGetMs();
    while (!waiter.done) {
        const uint32_t waited = ExeTimeGetMs() - start;
        if (timeLimitMs != EXE_WAIT_FOREVER && waited >= timeLimitMs)
            break;
        pool.itemDone.Wait(pool.lock, timeLimitMs == EXE_WAIT_FOREVER ? OS_WAIT_INFINITE : timeLimitMs - waited);
    }
    // A finished item has unlinked its waiters; a timed-out one still holds this one.
    ListUnlink(&waiter.link);
    return waiter.done ? 1 : 0;
}
