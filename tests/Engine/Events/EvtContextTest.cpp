/*
 * Drives event contexts through their life and checks which events each step raises. A test
 * creates a context with a start handler, then runs it either with TestTick at chosen clock values
 * or with EvtSchedulerTick at real time, and compares the recorded event types and payload words.
 * The first tick runs the start handler, later ones raise frames, and a context that has ended
 * answers its last tick with 0. Handlers are plain functions, so they report through globals that
 * the tests reset first. Contexts must be run to their end, because resetting the quit flag
 * asserts that none is left.
 */
#include "Engine/Events/EvtContext.h"
#include "EvtTestSupport.h"
#include "EvtTestLog.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeTls.h"
#include "Os/OsThread.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

class EvtContextTest : public CEvtTest {};

namespace {

const EvtDispatch * g_startEvent;
// A copy of the start event's bytes, header and payload together. The queue's own memory is wiped
// once the handlers have run, so a pointer would not do here.
std::vector<uint8_t> g_startData;
void RecordStart(const EvtDispatch * event, const void * data) {
    g_startEvent = event;
    const auto * bytes = static_cast<const uint8_t *>(data);
    g_startData.assign(bytes, bytes + event->size);
}

uint32_t g_quits;
void CountQuit(const EvtDispatch *, const void *) {
    ++g_quits;
}

} // namespace

TEST_F(EvtContextTest, StartThenClockFrameAndResultEveryTick) {
    g_startData.clear();
    g_quits = 0;
    // The size passed on includes the terminating zero, which lets the received bytes be compared
    // as a string later.
    const char payload[] = "start";
    EvtContext * context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, RecordStart, sizeof(payload),
                                            payload, nullptr, nullptr, nullptr);
    EXPECT_EQ(PropGetContext(), nullptr);
    // The tick times below are offsets from this value, so the test does not depend on the real
    // clock.
    const uint32_t t0 = context->lastTickMs;
    ASSERT_EQ(TestTick(context, t0 + 5), 1);
    EXPECT_EQ(TestRaisedTypes(), (std::vector<uint32_t>{EVT_START}));
    ASSERT_EQ(g_startData.size(), sizeof(EvtStartHeader) + sizeof(payload));
    EvtStartHeader header;
    std::memcpy(&header, g_startData.data(), sizeof(header));
    // The start event carries the creation clock t0, although the tick that raised it came at t0 +
    // 5.
    EXPECT_EQ(header.clockMs, t0);
    EXPECT_EQ(header.payloadSize, sizeof(payload));
    EXPECT_NE(header.fileTime, 0u);
    EXPECT_STREQ(reinterpret_cast<const char *>(g_startData.data() + sizeof(header)), "start");
    EXPECT_TRUE(EvtTestContextFlags(context) & EVT_CTX_STARTED);

    TestInContext(context, [] {
        EvtRegisterHandler(EVT_QUIT, CountQuit, 0);
        // No clock step has been raised yet, so time read inside the context still stands at its
        // start value.
        EXPECT_EQ(TimeGetMs(), EvtGetCurrentContext()->clockAtStartMs);
    });
    TestRaisedEvents().clear();
    ASSERT_EQ(TestTick(context, t0 + 21), 1);
    ASSERT_EQ(TestRaisedTypes(), (std::vector<uint32_t>{EVT_CLOCK_STEP, EVT_FRAME, EVT_FRAME_RESULT}));
    // Elapsed time counts from the previous tick: 21 - 5 = 16 ms.
    EXPECT_EQ(TestWord(TestRaisedEvents()[0]), 16u);
    EXPECT_EQ(TestWord(TestRaisedEvents()[1]), 16u);
    // The context clock adds up the elapsed steps from t0. The 5 ms before the start tick are not
    // in it, so it reads t0 + 16 while the tick time is t0 + 21.
    EXPECT_EQ(context->clockMs, t0 + 16);

    // Elapsed time: 0 when the clock did not move (or went back), at most 600,000.
    TestRaisedEvents().clear();
    TestTick(context, t0 + 21);
    TestTick(context, t0 + 11);
    TestTick(context, t0 + 11 + 20 * 60 * 1000);
    // Three ticks raise three events each, so indexes 0, 3 and 6 are the clock steps and 7 is the
    // last tick's frame. That tick jumps 1,200,000 ms and is cut to 600,000 in both.
    ASSERT_EQ(TestRaisedEvents().size(), 9u);
    EXPECT_EQ(TestWord(TestRaisedEvents()[0]), 0u);
    EXPECT_EQ(TestWord(TestRaisedEvents()[3]), 0u);
    EXPECT_EQ(TestWord(TestRaisedEvents()[6]), 600000u);
    EXPECT_EQ(TestWord(TestRaisedEvents()[7]), 600000u);

    // The quit event ends the context: no frame after it.
    TestRaisedEvents().clear();
    TestInContext(context, [] { EvtEndCurrentContext(); });
    EXPECT_EQ(TestTick(context, t0 + 700000), 0);
    EXPECT_EQ(TestRaisedTypes(), (std::vector<uint32_t>{EVT_CLOCK_STEP, EVT_QUIT}));
    EXPECT_EQ(g_quits, 1u);
}

TEST_F(EvtContextTest, StartPayloadIsWipedAfterItsHandlersRan) {
    const char secret[] = "hunter2";
    const uint8_t * seen = nullptr;
    // Static, so that the lambda can write to it without a capture; a capturing lambda would not
    // convert to a plain function pointer.
    static const uint8_t * s_seen;
    EvtContext * context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0,
                                            [](const EvtDispatch *, const void * data) {
                                                s_seen = static_cast<const uint8_t *>(data);
                                            },
                                            sizeof(secret), secret, nullptr, nullptr, nullptr);
    // Cleared after creation, so a non-null value below proves that the handler ran during the
    // tick.
    s_seen = nullptr;
    TestTick(context, context->lastTickMs + 1);
    seen = s_seen;
    ASSERT_NE(seen, nullptr);
    // The queue block still exists (recycled as a spare) but holds no trace of the text.
    for (size_t i = 0; i < sizeof(EvtStartHeader) + sizeof(secret); ++i)
        EXPECT_EQ(seen[i], 0) << i;
    TestInContext(context, [] { EvtEndCurrentContext(); });
    EXPECT_EQ(TestTick(context, context->lastTickMs + 1), 0);
}

namespace {

constexpr int POSTERS = 4;
// The number of accepted posts each thread must reach before the quit. It is a minimum: the
// threads go on until they are refused.
constexpr uint32_t POSTS = 3000;

struct Post {
    uint32_t poster;
    uint32_t index;
};
// One list per posting thread, filled by OnPost while the context ticks on the test's thread. The
// posters never touch it, so it needs no lock.
std::vector<uint32_t> g_delivered[POSTERS];
std::atomic<bool> g_quitSeen;
bool g_afterQuit;

void OnPost(const EvtDispatch * event, const void * data) {
    // An application message arrives as a header with the poster's bytes right behind it, and the
    // event size covers both.
    ASSERT_EQ(event->size, sizeof(EvtAppMessage) + sizeof(Post));
    EvtAppMessage header;
    std::memcpy(&header, data, sizeof(header));
    EXPECT_EQ(header.messageId, 5u);
    Post post;
    std::memcpy(&post, static_cast<const uint8_t *>(data) + sizeof(header), sizeof(post));
    // Only noted here; the test checks the flag once everything has been drained.
    if (g_quitSeen)
        g_afterQuit = true;
    g_delivered[post.poster].push_back(post.index);
}

void OnQuitSeen(const EvtDispatch *, const void *) {
    g_quitSeen = true;
}

void HookPosts(const EvtDispatch *, const void *) {
    // Registration names no context and applies to the current one. Inside a start handler that is
    // the context being started.
    EvtRegisterHandler(EVT_APP_MESSAGE, OnPost, 0);
    EvtRegisterHandler(EVT_QUIT, OnQuitSeen, 0);
}

} // namespace

TEST_F(EvtContextTest, PostsFromFourThreadsArriveOnceInOrderAndNoneAfterQuit) {
    // The test never reads the raised events, so it runs without a trace hook while at least 4 *
    // 3000 = 12,000 posts pass through.
    EvtDevSetTraceHook(nullptr);
    for (auto & list : g_delivered)
        list.clear();
    g_quitSeen = false;
    g_afterQuit = false;
    EvtContext * context =
        EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, HookPosts, 0, nullptr, nullptr, nullptr, nullptr);
    uint32_t now = context->lastTickMs;
    // Runs HookPosts before any thread exists, so no post can arrive ahead of its handler.
    TestTick(context, ++now);

    std::atomic<uint32_t> accepted[POSTERS] = {};
    std::atomic<int> running{POSTERS};
    std::vector<std::thread> posters;
    for (uint32_t p = 0; p < POSTERS; ++p) {
        // The poster number is captured by value because the loop changes p while the threads run.
        // The rest is captured by reference and stays valid because the threads are joined before
        // the test returns.
        posters.emplace_back([&, p] {
            // Keeps posting past the quit; refused posts end the loop.
            for (uint32_t i = 0;; ++i) {
                const Post post{p, i};
                if (!EvtPost(context, 0, 5, sizeof(post), &post))
                    break;
                // Counts successes only: when post i is accepted, i + 1 posts have been. The
                // delivered lists are measured against this at the end.
                accepted[p] = i + 1;
            }
            --running;
        });
    }
    // Let every poster get well past its first batch, then quit.
    for (;;) {
        // Ticking while the threads post makes delivery and posting overlap.
        TestTick(context, ++now);
        bool enough = true;
        for (auto & count : accepted)
            enough = enough && count >= POSTS;
        if (enough)
            break;
    }
    TestInContext(context, [] { EvtEndCurrentContext(); });
    // No tick runs between the end request and these joins, so posts must be refused from the
    // request on, not from the quit event. Otherwise the posters would loop forever and the joins
    // would hang.
    for (auto & thread : posters)
        thread.join();
    EXPECT_EQ(running, 0);
    EXPECT_EQ(EvtPost(context, 0, 5, 0, nullptr), 0);
    // Delivers what was accepted before the end request and raises the quit event, after which the
    // tick returns 0.
    while (TestTick(context, ++now)) {
    }
    EXPECT_TRUE(g_quitSeen);
    EXPECT_FALSE(g_afterQuit);
    for (uint32_t p = 0; p < POSTERS; ++p) {
        // Equal counts together with delivered[i] == i rule out a lost, doubled or swapped post: a
        // missing post 7, for example, would put 8 at index 7.
        ASSERT_EQ(g_delivered[p].size(), accepted[p].load()) << p;
        for (uint32_t i = 0; i < g_delivered[p].size(); ++i)
            ASSERT_EQ(g_delivered[p][i], i) << p;
    }
}

namespace {

std::vector<const EvtContext *> g_started;
void NoteStart(const EvtDispatch *, const void *) {
    g_started.push_back(EvtGetCurrentContext());
}
void PostToSelf(const EvtDispatch *, const void *) {
    g_started.push_back(EvtGetCurrentContext());
    // Posting from its own start handler makes the context due again while the scheduler pass that
    // runs it is still going on.
    EvtPost(EvtGetCurrentContext(), 1, 1, 0, nullptr);
}

// Ends every context through the global quit and clears the flag again.
void QuitAll() {
    EvtQuit();
    // The flag may only be cleared once the scheduler reports that nothing is left to wait for,
    // since the reset asserts that no context remains.
    while (EvtSchedulerTick(TimeGetRealMs(), 1) != EXE_WAIT_FOREVER) {
    }
    EvtTestResetQuit();
}

} // namespace

TEST_F(EvtContextTest, SchedulerRunsEqualDueTimesBySequence) {
    g_started.clear();
    EvtContext * a = EvtContextCreate(0, nullptr, 0, 0, NoteStart, 0, nullptr, nullptr, nullptr, nullptr);
    EvtContext * b = EvtContextCreate(0, nullptr, 0, 0, NoteStart, 0, nullptr, nullptr, nullptr, nullptr);
    EvtContext * c = EvtContextCreate(0, nullptr, 0, 0, NoteStart, 0, nullptr, nullptr, nullptr, nullptr);
    // Lies 10 ms in the past so that all three are ready in the first pass. With equal due times
    // only the sequence can decide the order.
    const uint32_t due = TimeGetRealMs() - 10;
    a->due = b->due = c->due = due;
    // Creation gave a < b < c; hand them round so that b, c, a is the order.
    const uint32_t first = a->sequence;
    a->sequence = c->sequence;
    c->sequence = b->sequence;
    b->sequence = first;
    ASSERT_EQ(EvtContextSchedule(a), 1);
    ASSERT_EQ(EvtContextSchedule(b), 1);
    ASSERT_EQ(EvtContextSchedule(c), 1);
    // Each starts once; with nothing pending they idle, so the hint is capped at 16 ms.
    EXPECT_EQ(EvtSchedulerTick(TimeGetRealMs(), 1), 16u);
    EXPECT_EQ(g_started, (std::vector<const EvtContext *>{b, c, a}));
    // A pass that runs nothing hints the wait until the first context is due.
    EXPECT_GT(EvtSchedulerTick(TimeGetRealMs(), 1), 500000u);
    // The second pass started nothing again.
    EXPECT_EQ(g_started.size(), 3u);
    QuitAll();
}

TEST_F(EvtContextTest, ContextRescheduledInAPassWaitsForTheNextPass) {
    g_started.clear();
    EvtContext * a = EvtContextCreate(0, nullptr, 0, 0, PostToSelf, 0, nullptr, nullptr, nullptr, nullptr);
    EvtContextSchedule(a);
    // Its own post makes it due again at once, but not within the same pass.
    EXPECT_EQ(EvtSchedulerTick(TimeGetRealMs(), 1), 0u);
    // One entry shows that the pass ended although the context was already due again; the hint of
    // 0 asks for another pass at once.
    EXPECT_EQ(g_started.size(), 1u);
    TestRaisedEvents().clear();
    EXPECT_EQ(EvtSchedulerTick(TimeGetRealMs(), 1), 16u);
    // The post from the start handler is delivered after the clock step and before the frame.
    EXPECT_EQ(TestRaisedTypes(), (std::vector<uint32_t>{EVT_CLOCK_STEP, EVT_APP_MESSAGE, EVT_FRAME, EVT_FRAME_RESULT}));
    QuitAll();
    EXPECT_EQ(EvtSchedulerTick(TimeGetRealMs(), 1), EXE_WAIT_FOREVER);
}

TEST_F(EvtContextTest, ThreadBoundContextStaysWithItsWorker) {
    EvtContext * app =
        EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, NoteStart, 0, nullptr, nullptr, nullptr, nullptr);
    EvtContextSchedule(app);
    EXPECT_EQ(EvtSchedulerTick(TimeGetRealMs(), 2), 0u);
    // The first worker to run the application context becomes its owner.
    EXPECT_EQ(EvtDevBoundWorker(app), 2u);
    // The other worker finds it on top and is told to come back in 1 ms.
    EXPECT_EQ(EvtSchedulerTick(TimeGetRealMs(), 1), 1u);
    EXPECT_ASSERTS(EvtSchedulerTick(TimeGetRealMs(), 0));
    EvtQuit();
    // Both closing passes use worker 2, the owner: the first still returns 0, and the next finds
    // nothing left to wait for.
    EXPECT_EQ(EvtSchedulerTick(TimeGetRealMs(), 2), 0u);
    EXPECT_EQ(EvtSchedulerTick(TimeGetRealMs(), 2), EXE_WAIT_FOREVER);
}

// Under a frame cap the worker that owns the application context sleeps through the wait between
// frames, giving up time slices only just before a frame: a still screen costs its frames.
TEST_F(EvtContextTest, TheWaitForTheFrameCapSleeps) {
    EvtContext * app =
        EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, NoteStart, 0, nullptr, nullptr, nullptr, nullptr);
    EvtContextSchedule(app);
    EvtSetFrameRateLimit(60);
    TestRaisedEvents().clear();
    const uint64_t cpuBefore = OsThreadGetCpuMs();
    const uint32_t wallBefore = TimeGetRealMs();
    constexpr size_t FRAMES = 30;
    size_t frames = 0;
    while (frames < FRAMES) {
        // The returned hint is ignored and the loop never sleeps by itself, so any sleeping
        // measured below happens inside the scheduler call.
        EvtSchedulerTick(TimeGetRealMs(), 2);
        const std::vector<uint32_t> types = TestRaisedTypes();
        // The record is not cleared inside the loop, so this is the total so far, not an
        // increment.
        frames = size_t(std::count(types.begin(), types.end(), uint32_t(EVT_FRAME)));
    }
    const uint64_t cpu = OsThreadGetCpuMs() - cpuBefore;
    // Thirty frames have 29 gaps: 29 * 1000 / 60 = 483 ms, less 20 ms of tolerance, gives a lower
    // bound of 463. At 483 ms of wall time the processor share must stay at 120 ms or less.
    const uint32_t wall = TimeGetRealMs() - wallBefore;
    // The frames were paced (a loaded machine only makes the wall time longer) ...
    EXPECT_GE(wall, (FRAMES - 1) * 1000 / 60 - 20);
    // ... and the waits between them slept.
    EXPECT_LT(cpu * 4, wall) << cpu << " ms of processor time in " << wall << " ms";
    // The limit is set without naming a context, so it is put back before this one is run down.
    EvtSetFrameRateLimit(0);
    EvtQuit();
    while (EvtSchedulerTick(TimeGetRealMs(), 2) != EXE_WAIT_FOREVER) {
    }
}

TEST_F(EvtContextTest, NothingIsScheduledAfterQuit) {
    EvtQuit();
    EvtContext * late = EvtContextCreate(0, nullptr, 0, 0, NoteStart, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(EvtContextSchedule(late), 0);
    // The scheduler refused this context, so it has to be ticked by hand to end. Its very first
    // tick already returns 0.
    EXPECT_EQ(TestTick(late, late->lastTickMs + 1), 0);
    // A refused playback context is destroyed at once.
    CTestLogFile file(L"refused.log");
    file.Write(TestLogHeader());
    // The result tells whether the log could be played, not whether a context was scheduled, so it
    // is true even after the quit.
    EXPECT_TRUE(EvtRunPlayback(NoteStart, file.Path()));
    EvtTestResetQuit();  // asserts that no context is left
}

TEST_F(EvtContextTest, UnplayableLogStartsNoPlayback) {
    CTestLogFile missing(L"missing.log");
    EXPECT_FALSE(EvtRunPlayback(NoteStart, missing.Path()));
    EvtTestResetQuit();  // asserts that no context is left
}

namespace {

std::vector<uint32_t> g_mismatch;
void OnMismatch(const EvtDispatch * event, const void * data) {
    EXPECT_EQ(event->flags & EVT_DISPATCH_PLAYED_BACK, uint32_t(EVT_DISPATCH_PLAYED_BACK));
    const auto * words = static_cast<const uint32_t *>(data);
    // The payload is an array of 32-bit words, hence the size divided by 4.
    g_mismatch.assign(words, words + event->size / 4);
}
void HookMismatch(const EvtDispatch *, const void *) {
    EvtRegisterHandler(EVT_FRAME_MISMATCH, OnMismatch, 0);
}

} // namespace

TEST_F(EvtContextTest, PlaybackRaisesRecordedEventsFrameByFrame) {
    g_mismatch.clear();
    // The file holds no records: the test posts them.
    CTestLogFile file(L"posted.log");
    file.Write(TestLogHeader());
    EvtContext * context = EvtContextCreate(EVT_CTX_PLAYBACK_KIND, nullptr, 0, 0, HookMismatch, 0, nullptr,
                                            EvtFileCreate(file.Path()), nullptr, nullptr);
    std::vector<uint8_t> log;
    TestLogAppend(log, EVT_START, EvtStartHeader{1, 100, 0});
    TestLogAppend(log, EVT_CLOCK_STEP | 0x80, uint32_t(16));
    TestLogAppend(log, EVT_FRAME | 0x80, uint32_t(16));
    const uint32_t pair[2] = {1, 2};
    TestLogAppend(log, EVT_FRAME_RESULT, pair);
    TestLogAppend(log, EVT_FRAME, uint32_t(16));
    // A quit record is its type byte alone, with no payload.
    log.push_back(EVT_QUIT);
    // Passed by pointer and read back after the call: an unchanged value means the whole log was
    // taken.
    uint32_t length = uint32_t(log.size());
    ASSERT_EQ(EvtPostRecorded(context, log.data(), &length), 1);
    EXPECT_EQ(length, log.size());
    // Posts without a key are part of the log: dropped, reported as delivered.
    EXPECT_EQ(EvtPost(context, 0, 9, 0, nullptr), 1);

    uint32_t now = context->lastTickMs;
    ASSERT_EQ(TestTick(context, ++now), 1);
    // A playback tick stops after a recorded frame. The frame result and second frame stay queued
    // for the next tick.
    EXPECT_EQ(TestRaisedTypes(), (std::vector<uint32_t>{EVT_START, EVT_CLOCK_STEP, EVT_FRAME}));
    // The clock comes from the log, 100 from the start record plus a step of 16, whatever tick
    // times the test passes.
    EXPECT_EQ(context->clockMs, 116u);
    TestInContext(context, [] {
        EXPECT_EQ(EvtIsPlayback(), 1);
        EvtQuit();  // ignored on a playback context's thread
    });
    TestRaisedEvents().clear();
    ASSERT_EQ(TestTick(context, ++now), 1);
    EXPECT_EQ(TestRaisedTypes(), (std::vector<uint32_t>{EVT_FRAME_RESULT, EVT_FRAME}));
    // The recorded pair 1, 2 comes first, followed by two zeros that differ from it.
    EXPECT_EQ(g_mismatch, (std::vector<uint32_t>{1, 2, 0, 0}));
    // A recorded quit is not replayed; the context ends when the log is used up.
    TestRaisedEvents().clear();
    // This tick uses up the quit record and raises nothing, yet still returns 1. Only the
    // following tick raises the context's own quit event and returns 0.
    ASSERT_EQ(TestTick(context, ++now), 1);
    EXPECT_TRUE(TestRaisedEvents().empty());
    EXPECT_EQ(TestTick(context, ++now), 0);
    EXPECT_EQ(TestRaisedTypes(), (std::vector<uint32_t>{EVT_QUIT}));
}

TEST_F(EvtContextTest, SignalsAreRecordedNotDispatched) {
    EvtContext * context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, NoteStart, 0, nullptr, nullptr, nullptr, nullptr);
    TestTick(context, context->lastTickMs + 1);
    EvtSignalId(77, context);
    // Cleared after the signal was sent, so the signal event seen below must have been raised by
    // the tick and not by the call.
    TestRaisedEvents().clear();
    TestTick(context, context->lastTickMs + 1);
    ASSERT_EQ(TestRaisedTypes(), (std::vector<uint32_t>{EVT_CLOCK_STEP, EVT_SIGNAL, EVT_FRAME, EVT_FRAME_RESULT}));
    EXPECT_EQ(TestWord(TestRaisedEvents()[1]), 77u);
    TestInContext(context, [] {
        // Timer events do not accept an ordinary handler, even with a context current; timers are
        // added through EvtAddTimer.
        EXPECT_ASSERTS(EvtRegisterHandler(EVT_TIMER, NoteStart, 0));
        EvtEndCurrentContext();
    });
    EXPECT_EQ(TestTick(context, context->lastTickMs + 1), 0);
}

namespace {

std::vector<std::pair<uintptr_t, float>> g_timers;
void OnTimer(const EvtDispatch *, const void * data) {
    const auto * payload = static_cast<const EvtTimerPayload *>(data);
    g_timers.push_back({payload->userValue, payload->elapsedSeconds});
}
void AddTimers(const EvtDispatch *, const void *) {
    EvtAddTimer(OnTimer, 1, 0.05f);
    EvtAddTimer(OnTimer, 2, 0.0f);
    EvtAddTimer(OnTimer, 3, 0.03f);
    // Timers 1 and 2 share this handler and still fire, so removal goes by handler and user value
    // together.
    EvtRemoveTimer(OnTimer, 3);
}

} // namespace

TEST_F(EvtContextTest, TimersRunOnTheThreadClockAtFrames) {
    g_timers.clear();
    EvtContext * context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, AddTimers, 0, nullptr, nullptr, nullptr, nullptr);
    uint32_t now = context->lastTickMs;
    TestTick(context, now += 7);   // start: timers added at the start clock
    EXPECT_TRUE(g_timers.empty());
    // Even a zero delay waits for a frame: timer 2 did not run in the start tick, and it now
    // reports the 10 ms since it was added.
    TestTick(context, now += 10);  // the thread clock moved 10 ms: only the zero-delay timer
    ASSERT_EQ(g_timers.size(), 1u);
    EXPECT_EQ(g_timers[0].first, 2u);
    EXPECT_FLOAT_EQ(g_timers[0].second, 0.01f);
    TestTick(context, now += 39);  // 49 ms
    EXPECT_EQ(g_timers.size(), 1u);
    // The 50 ms delay is met exactly at 10 + 39 + 1; at 49 ms the timer was still silent.
    TestTick(context, now += 1);   // 50 ms
    ASSERT_EQ(g_timers.size(), 2u);
    EXPECT_EQ(g_timers[1].first, 1u);
    EXPECT_FLOAT_EQ(g_timers[1].second, 0.05f);
    TestTick(context, now += 1000);
    // Nothing more after another second: timers fire once, and the removed one stayed silent past
    // its 30 ms.
    EXPECT_EQ(g_timers.size(), 2u);
    TestInContext(context, [] { EvtEndCurrentContext(); });
    EXPECT_EQ(TestTick(context, now + 1), 0);
}
