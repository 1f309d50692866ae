#include "Os/OsIoWork.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeThread.h"
#include "Exe/ExeThreadList.h"
#include "Exe/ExeTime.h"
#include "Exe/ExeTimer.h"
#include "Os/OsThread.h"
#include "Os/Win32/OsWin32Io.h"

#include <atomic>

namespace IW9x {
constexpr unsigned WORKERS = 2;

struct Waiter {
    ListLink link;
    OsHandle event;
};

struct WorkItem {
    CW9xWork * work;
    uintptr_t param;
    uint32_t id;
    ListLink link;
    List<Waiter> waiters{offsetof(Waiter, link)};
};

struct Pool {
    COsCritSect lock;
    OsHandle stopEvent = nullptr;
    OsHandle startEvent = nullptr;
    OsHandle quitEvent = nullptr;
    OsHandle workers[WORKERS] = {};
    bool stopping = false;
    // Only the worker that raises it from -1 to 0 runs the tick handlers.
    std::atomic<int32_t> idleTurn{-1};
    List<WorkItem> pending{offsetof(WorkItem, link)};
    List<WorkItem> running{offsetof(WorkItem, link)};
    uint32_t lastId = 0;
};

Pool & ThePool() {
    static Pool s_pool;
    return s_pool;
}

WorkItem * FindItem(Pool & pool, uint32_t id) {
    for (List<WorkItem> * list : {&pool.pending, &pool.running}) {
        for (WorkItem * item = list->Head(); item; item = list->Next(item)) {
            if (item->id == id)
                return item;
        }
    }
    return nullptr;
}

// Runs the first pending item; false when there is none.
bool ServeOne(Pool & pool) {
    pool.lock.Enter();
    WorkItem * item = pool.pending.Head();
    if (!item) {
        pool.lock.Leave();
        return false;
    }
    pool.running.LinkTail(item);
    item->work->Run(item->param, pool.lock, item->id);
    item->work->Done(item->param);

    pool.lock.Enter();
    pool.running.Unlink(item);
    while (Waiter * waiter = item->waiters.Head()) {
        item->waiters.Unlink(waiter);
        OsEventSet(waiter->event);
    }
    item->work->Release();
    pool.lock.Leave();
    item->~WorkItem();
    FREE(item);
    return true;
}

uint32_t WorkerProc(ExeThreadRec * thread) {
    Pool & pool = ThePool();
    const uint32_t workerId = static_cast<uint32_t>(thread->param) + 1;
    ExeTimeClock clock;
    ExeTimeInitClock(&clock);
    ExeIoSetWaitForbidden(true);
    bool turn = false;
    for (;;) {
        uint32_t wait = EXE_WAIT_FOREVER;
        if (!turn) {
            turn = ++pool.idleTurn == 0;
            if (!turn)
                --pool.idleTurn;
        }
        bool serve = true;
        if (turn) {
            wait = ExeTimerRunTickHandlers(ExeTimeReadClock(&clock), workerId);
            if (wait != 0) {
                --pool.idleTurn;
                turn = false;
            } else {
                serve = false;
            }
        }
        if (serve && ServeOne(pool))
            wait = 0;

        const OsHandle events[] = {pool.stopEvent, pool.startEvent};
        if (OsWaitAny(events, wait == 0 ? 1 : 2, wait) == 0)
            break;
    }
    // A stopped pool may start again: the turn must be free for the new workers.
    if (turn)
        --pool.idleTurn;
    return 0;
}

void CloseEvent(OsHandle & event) {
    if (event)
        OsHandleClose(event);
    event = nullptr;
}

OsHandle CreateOrReset(OsHandle event, bool manualReset) {
    if (event) {
        OsEventReset(event);
        return event;
    }
    event = OsEventCreate(manualReset, false);
    ASSERT(event);
    return event;
}
} // namespace IW9x

void W9xStart() {
    IW9x::Pool & pool = IW9x::ThePool();
    pool.stopping = false;
    pool.stopEvent = IW9x::CreateOrReset(pool.stopEvent, true);
    if (!pool.startEvent) {
        pool.startEvent = OsEventCreate(false, false);
        ASSERT(pool.startEvent);
    }
    pool.quitEvent = IW9x::CreateOrReset(pool.quitEvent, true);
    for (unsigned i = 0; i < IW9x::WORKERS; ++i) {
        if (!pool.workers[i])
            pool.workers[i] = ExeThreadCreate(IW9x::WorkerProc, i, L"W9xWorker");
    }
}

void W9xStop(uint32_t timeLimitMs) {
    IW9x::Pool & pool = IW9x::ThePool();
    pool.lock.Enter();
    while (!pool.pending.Empty() || !pool.running.Empty()) {
        pool.lock.Leave();
        OsSleep(10);
        pool.lock.Enter();
    }
    pool.stopping = true;
    pool.lock.Leave();
    if (pool.stopEvent)
        OsEventSet(pool.stopEvent);
    for (unsigned i = IW9x::WORKERS; i-- > 0;) {
        if (!pool.workers[i])
            continue;
        OsThreadWait(pool.workers[i], timeLimitMs);
        OsHandleClose(pool.workers[i]);
        pool.workers[i] = nullptr;
    }
    W9xSockStopThread();
    IW9x::CloseEvent(pool.stopEvent);
    IW9x::CloseEvent(pool.quitEvent);
    IW9x::CloseEvent(pool.startEvent);
}

void W9xQuit() {
    IW9x::Pool & pool = IW9x::ThePool();
    if (pool.quitEvent)
        OsEventSet(pool.quitEvent);
}

void W9xRun() {
    IW9x::Pool & pool = IW9x::ThePool();
    if (pool.startEvent)
        OsEventSet(pool.startEvent);
    if (pool.quitEvent)
        OsEventWait(pool.quitEvent, OS_WAIT_INFINITE);
}

uint32_t W9xQueueWork(CW9xWork * work, uintptr_t param) {
    IW9x::Pool & pool = IW9x::ThePool();
    auto item = new (ALLOC(sizeof(IW9x::WorkItem), 0)) IW9x::WorkItem{};
    item->work = work;
    item->param = param;
    pool.lock.Enter();
    ASSERT(!pool.stopping);
    work->AddRef();
    if (++pool.lastId == 0)
        pool.lastId = 1;
    item->id = pool.lastId;
    pool.pending.LinkTail(item);
    const uint32_t id = item->id;
    pool.lock.Leave();
    OsEventSet(pool.startEvent);
    return id;
}

int W9xWaitWork(uint32_t id, uint32_t timeLimitMs) {
    IW9x::Pool & pool = IW9x::ThePool();
    COsLock lock(pool.lock);
    IW9x::WorkItem * item = IW9x::FindItem(pool, id);
    if (!item)
        return 1;
    if (timeLimitMs == 0)
        return 0;
    IW9x::Waiter waiter{};
    waiter.event = OsEventCreate(false, false);
    ASSERT(waiter.event);
    item->waiters.LinkTail(&waiter);
    pool.lock.Leave();
    const bool done = OsEventWait(waiter.event, timeLimitMs);
    pool.lock.Enter();
    // A completed item has unlinked its waiters already.
    ListUnlinkNode(&waiter);
    OsHandleClose(waiter.event);
    return done ? 1 : 0;
}
