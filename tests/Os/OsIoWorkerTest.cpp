#include "Exe/ExeIo.h"
#include "Exe/ExeTestSupport.h"
#include "Exe/ExeTimer.h"
#include "Os/OsThread.h"
#include "Os/Win32/OsWin32Io.h"
#include "Support/TestAssert.h"

#include <atomic>
#include <set>
#include <thread>

namespace {

// A work object that records where it ran; with a gate, Run blocks until the gate opens.
class CTestWork : public CW9xWork {
public:
    explicit CTestWork(OsHandle gate = nullptr) : m_gate(gate) { AddRef(); }

    void Run(uintptr_t, COsCritSect & poolLock, uint32_t) override {
        poolLock.Leave();
        thread = OsThreadGetCurrentId();
        runForbidden = ExeIoIsWaitForbidden();
        entered = true;
        if (m_gate)
            OsEventWait(m_gate, OS_WAIT_INFINITE);
        ++runs;
    }
    void Done(uintptr_t) override {
        doneForbidden = ExeIoIsWaitForbidden();
        ++dones;
    }

    std::atomic<uint32_t> thread{0};
    std::atomic<bool> entered{false};
    std::atomic<bool> runForbidden{false};
    std::atomic<bool> doneForbidden{false};
    std::atomic<int> runs{0};
    std::atomic<int> dones{0};

private:
    OsHandle m_gate;
};

// A tick handler that keeps the idle turn while g_hold is set.
std::atomic<bool> g_hold;
std::atomic<int> g_holdCalls;
std::atomic<uint32_t> g_holdThread;
std::atomic<uint32_t> g_holdWorker;
std::atomic<bool> g_holdSawForbidden;
std::atomic<bool> g_holdMoved;

uint32_t Hold(uint32_t, uint32_t workerId) {
    const uint32_t self = OsThreadGetCurrentId();
    uint32_t expected = 0;
    if (!g_holdThread.compare_exchange_strong(expected, self) && expected != self && g_hold)
        g_holdMoved = true;
    g_holdWorker = workerId;
    g_holdSawForbidden = g_holdSawForbidden || ExeIoIsWaitForbidden();
    ++g_holdCalls;
    return g_hold ? 0 : EXE_WAIT_FOREVER;
}

// Registering a handler wakes no worker (in the program the main thread's run does);
// a queued item does. The worker it wakes keeps the turn and must pass the wake-up on.
void AddHandlerAndWake(ExeTickHandler handler) {
    ExeIoStart();
    OsSleep(50);  // both workers fall asleep: nothing wakes them but the item below
    ExeTimerAddTickHandler(handler);
    auto work = new CTestWork;
    EXPECT_EQ(W9xWaitWork(W9xQueueWork(work, 0), 20000), 1);
    ExeTestWaitFor([&] { return work->RefCount() == 1; });
    work->Release();
}

void ResetHold() {
    g_hold = true;
    g_holdCalls = 0;
    g_holdThread = 0;
    g_holdWorker = 0;
    g_holdSawForbidden = false;
    g_holdMoved = false;
}

} // namespace

TEST(W9xWork, ItemsRunOnceWithWaitingForbiddenAndReleaseTheirObject) {
    ExeIoStart();
    EXPECT_EQ(W9xWaitWork(0, EXE_WAIT_FOREVER), 1);  // ids skip 0: never issued
    auto work = new CTestWork;
    const uint32_t first = W9xQueueWork(work, 0);
    const uint32_t second = W9xQueueWork(work, 0);
    EXPECT_EQ(second, first + 1 == 0 ? 1 : first + 1);
    EXPECT_EQ(W9xWaitWork(first, EXE_WAIT_FOREVER), 1);
    EXPECT_EQ(W9xWaitWork(second, EXE_WAIT_FOREVER), 1);
    EXPECT_EQ(work->runs, 2);
    EXPECT_TRUE(ExeTestWaitFor([&] { return work->RefCount() == 1; }));
    EXPECT_EQ(work->dones, 2);
    EXPECT_TRUE(work->runForbidden);
    EXPECT_TRUE(work->doneForbidden);
    work->Release();
}

TEST(W9xWork, WaitingForQueuedAndRunningItems) {
    ExeIoStart();
    OsHandle gate = OsEventCreate(true, false);
    auto a = new CTestWork(gate), b = new CTestWork(gate), c = new CTestWork;
    const uint32_t idA = W9xQueueWork(a, 0), idB = W9xQueueWork(b, 0);
    // Both workers are held inside a and b, so c stays queued.
    ASSERT_TRUE(ExeTestWaitFor([&] { return a->entered && b->entered; }));
    const uint32_t idC = W9xQueueWork(c, 0);
    EXPECT_EQ(W9xWaitWork(idC, 0), 0);
    EXPECT_EQ(W9xWaitWork(idA, 0), 0);
    EXPECT_EQ(W9xWaitWork(idC, 1), 0);  // times out and leaves its waiter
    EXPECT_EQ(c->runs, 0);
    OsEventSet(gate);
    for (uint32_t id : {idA, idB, idC})
        EXPECT_EQ(W9xWaitWork(id, EXE_WAIT_FOREVER), 1);
    EXPECT_EQ(a->runs + b->runs + c->runs, 3);
    for (CTestWork * work : {a, b, c}) {
        EXPECT_TRUE(ExeTestWaitFor([&] { return work->RefCount() == 1; }));
        work->Release();
    }
    OsHandleClose(gate);
}

TEST(W9xWork, AWaiterRunsTheNextQueuedItemItselfAndOnlyThat) {
    ExeIoStart();
    OsHandle gate = OsEventCreate(true, false);
    auto a = new CTestWork(gate), b = new CTestWork(gate), c = new CTestWork, d = new CTestWork;
    const uint32_t idA = W9xQueueWork(a, 0), idB = W9xQueueWork(b, 0);
    ASSERT_TRUE(ExeTestWaitFor([&] { return a->entered && b->entered; }));
    const uint32_t idC = W9xQueueWork(c, 0), idD = W9xQueueWork(d, 0);

    // d is behind c: its waiter sleeps instead of running it out of turn.
    std::atomic<int> dWaited{-1};
    std::atomic<bool> waiting{false};
    std::thread waiter([&] {
        waiting = true;
        dWaited = W9xWaitWork(idD, EXE_WAIT_FOREVER);
    });
    // A loaded machine starts threads slowly: give it time from the call on, not from the start.
    EXPECT_TRUE(ExeTestWaitFor([&] { return waiting.load(); }));
    OsSleep(100);
    EXPECT_EQ(c->runs + d->runs, 0);
    EXPECT_EQ(dWaited, -1);

    // c is next in line and both workers are held: the waiter runs it, with waiting forbidden.
    EXPECT_EQ(W9xWaitWork(idC, EXE_WAIT_FOREVER), 1);
    EXPECT_EQ(c->runs, 1);
    EXPECT_EQ(c->thread, OsThreadGetCurrentId());
    EXPECT_TRUE(c->runForbidden);
    EXPECT_FALSE(ExeIoIsWaitForbidden());
    EXPECT_EQ(a->runs + b->runs, 0);

    // Waits that time out or end leave no signal behind for later waits.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(W9xWaitWork(idA, 20), 0);
    EXPECT_EQ(d->runs, 0);
    OsEventSet(gate);
    waiter.join();
    EXPECT_EQ(dWaited, 1);
    EXPECT_EQ(d->runs, 1);
    EXPECT_NE(d->thread, OsThreadGetCurrentId());
    for (uint32_t id : {idA, idB})
        EXPECT_EQ(W9xWaitWork(id, EXE_WAIT_FOREVER), 1);
    for (CTestWork * work : {a, b, c, d}) {
        EXPECT_TRUE(ExeTestWaitFor([&] { return work->RefCount() == 1; }));
        work->Release();
    }
    OsHandleClose(gate);
}

TEST(W9xWork, TheTurnHolderKeepsTheTurnAndTheOtherWorkerServes) {
    ResetHold();
    AddHandlerAndWake(Hold);
    ASSERT_TRUE(ExeTestWaitFor([] { return g_holdCalls > 10; }));
    std::set<uint32_t> served;
    for (int i = 0; i < 5; ++i) {
        auto work = new CTestWork;
        // With a time limit the waiter leaves the item to the workers.
        EXPECT_EQ(W9xWaitWork(W9xQueueWork(work, 0), 20000), 1);
        served.insert(work->thread);
        EXPECT_TRUE(ExeTestWaitFor([&] { return work->RefCount() == 1; }));
        work->Release();
    }
    const int calls = g_holdCalls;
    EXPECT_TRUE(ExeTestWaitFor([&] { return g_holdCalls > calls + 10; }));  // it never blocked
    g_hold = false;
    ExeTimerRemoveTickHandler(Hold);

    EXPECT_FALSE(g_holdMoved);
    EXPECT_EQ(served.size(), 1u);
    EXPECT_EQ(served.count(g_holdThread), 0u);
    EXPECT_TRUE(g_holdWorker == 1 || g_holdWorker == 2);
    EXPECT_FALSE(g_holdSawForbidden);
}

TEST(W9xWork, StopDrainsTheQueueAndTheBackEndStartsAgain) {
    ResetHold();
    AddHandlerAndWake(Hold);  // a worker holds the turn while it is stopped
    ASSERT_TRUE(ExeTestWaitFor([] { return g_holdCalls > 0; }));
    OsHandle gate = OsEventCreate(true, false);
    auto gated = new CTestWork(gate), queued = new CTestWork;
    W9xQueueWork(gated, 0);
    W9xQueueWork(queued, 0);
    ASSERT_TRUE(ExeTestWaitFor([&] { return gated->entered.load(); }));

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        W9xStop(EXE_WAIT_FOREVER);
        stopped = true;
    });
    // One worker holds the turn and the other is inside the gated item: the stop waits.
    OsSleep(50);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(queued->runs, 0);
    OsEventSet(gate);
    stopper.join();
    EXPECT_EQ(gated->runs, 1);
    EXPECT_EQ(queued->runs, 1);

    // Stopped: run returns at once and queuing is refused.
    ExeIoRun();
    auto late = new CTestWork;
    EXPECT_ASSERTS(W9xQueueWork(late, 0));

    const int calls = g_holdCalls;
    ExeIoStart();
    EXPECT_TRUE(ExeTestWaitFor([&] { return g_holdCalls > calls; }));  // the turn was given back
    g_hold = false;
    ExeTimerRemoveTickHandler(Hold);
    EXPECT_EQ(W9xWaitWork(W9xQueueWork(late, 0), EXE_WAIT_FOREVER), 1);
    for (CTestWork * work : {gated, queued, late}) {
        EXPECT_TRUE(ExeTestWaitFor([&] { return work->RefCount() == 1; }));
        work->Release();
    }
    OsHandleClose(gate);
}

TEST(W9xWork, QuitEndsTheMainThreadsRun) {
    ExeIoStart();
    ExeIoQuit();
    ExeIoRun();  // the quit event stays set
    ExeIoStart();  // clears it
    std::atomic<bool> returned{false};
    std::thread main([&] {
        ExeIoRun();
        returned = true;
    });
    ExeIoQuit();
    main.join();
    EXPECT_TRUE(returned);
}
