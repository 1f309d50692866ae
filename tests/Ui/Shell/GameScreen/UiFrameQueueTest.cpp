// Tests of the GameScreen folder: the game-screen frame: its screens, the session, travel and
// reconnection.
// The frame queues and the placement container: notices of queues of one priority alternating
// by arrival, a higher queue's notice waiting for the one showing and then coming first, a
// dismissal picking the next at once, the arrival numbers' wrap and their restart, children
// placed against the container's side, and seeded runs of queue operations (the seed is printed)
// after each of which at most one notice is active and none waits while nothing is.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Ui/Shell/HudHosts/UiHudHosts.h"
#include "Support/TestSeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr Vec2 NOTICE_SIZE{50, 30};

// What the notices heard, in order: "<child id>:<message>".
std::vector<std::string> g_heard;
// The answer a dismissed notice gives (1: hide).
uint32_t g_hideAnswer = 1;
std::vector<uint32_t> g_shown;  // the broadcast's words

void NoticeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_MEASURE: *reinterpret_cast<const FrMeasureRecord *>(data)->result = NOTICE_SIZE; return;
    case UI_QUEUE_ENTRY_ACTIVATED:
    case UI_QUEUE_ENTRY_NEWER:
        g_heard.push_back(std::to_string(FrGetChildId(msg->frame)) + ":" + std::to_string(msg->message));
        return;
    case UI_QUEUE_ENTRY_DISMISSED:
        g_heard.push_back(std::to_string(FrGetChildId(msg->frame)) + ":71");
        EXPECT_EQ(*reinterpret_cast<uint32_t *>(result), 1u) << "the answer comes preset to hide";
        *reinterpret_cast<uint32_t *>(result) = g_hideAnswer;
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

class UiFrameQueueTest : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        g_heard.clear();
        g_shown.clear();
        g_hideAnswer = 1;
        FrTestSetBroadcastHook([](uint32_t message, const void * record) {
            if (message == UI_MSG_FRAME_QUEUE_ACTIVE)
                g_shown.push_back(*static_cast<const uint32_t *>(record));
        });
        m_parent = FrCreate(0, 0, 0, FrDefaultProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {800, 600});
    }
    void TearDown() override {
        FrDestroy(m_parent);
        FrTestSetBroadcastHook(nullptr);
        CCtlKeyTest::TearDown();
    }
    FrameId Queue(uint32_t priority, uint32_t style = 0) {
        const FrameId queue = FrCreate(m_parent, style, m_nextQueueId++, UiNotifyQueueProc,
                                       reinterpret_cast<uintptr_t>(&priority), nullptr);
        FrSetPosition(queue, {300, 250}, {200, 100});
        return queue;
    }
    static FrameId Add(FrameId queue, uint32_t childId) {
        return UiFrameQueueAdd(queue, {nullptr, NoticeProc, 0, childId});
    }
    // The active notice says it is done, hidden.
    static void Done() {
        const FrameId active = UiFrameQueueActive();
        ASSERT_TRUE(active);
        FrNotifyParent(active, UI_QUEUE_NOTE_DONE, 0, 0);
    }
    static uint32_t ActiveId() { return UiFrameQueueActive() ? FrGetChildId(UiFrameQueueActive()) : 0; }
    // The visible notices of the queues.
    static std::vector<uint32_t> Shown(std::initializer_list<FrameId> queues) {
        std::vector<uint32_t> shown;
        for (FrameId queue : queues)
            for (FrameId e = FrGetRelative(queue, 1, 0); e; e = FrGetRelative(queue, 5, e))
                if (FrIsVisible(e) && !FrIsDestroying(e))
                    shown.push_back(FrGetChildId(e));
        return shown;
    }

    FrameId  m_parent = 0;
    uint32_t m_nextQueueId = 1;
};

TEST_F(UiFrameQueueTest, QueuesOfOnePriorityAlternateByArrival) {
    const FrameId a = Queue(5), b = Queue(5);
    Add(a, 11);  // shown at once
    Add(b, 21);
    Add(a, 12);
    Add(b, 22);
    std::vector<uint32_t> order;
    for (int i = 0; i < 4; ++i) {
        order.push_back(ActiveId());
        EXPECT_EQ(Shown({a, b}), std::vector<uint32_t>{ActiveId()}) << "one at a time";
        Done();
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{11, 21, 12, 22}));
    EXPECT_EQ(UiFrameQueueActive(), 0u);
    EXPECT_TRUE(Shown({a, b}).empty());
}

TEST_F(UiFrameQueueTest, AHigherQueuesNoticeWaitsForTheShowingOneThenComesFirst) {
    const FrameId low = Queue(1), high = Queue(9);
    Add(low, 11);
    Add(low, 12);  // arrives before the higher queue's notice
    const FrameId urgent = Add(high, 21);
    EXPECT_EQ(ActiveId(), 11u);
    EXPECT_FALSE(FrIsVisible(urgent)) << "it waits for the showing notice";
    EXPECT_EQ(g_heard, (std::vector<std::string>{"11:70", "11:72"})) << "only a newer notice of its own queue is told";
    Done();
    EXPECT_EQ(ActiveId(), 21u);
    EXPECT_TRUE(FrIsVisible(urgent));
    Done();
    EXPECT_EQ(ActiveId(), 12u);
    // The walk's order: the higher priority first, the newest of equals before older ones.
    const FrameId later = Queue(9);
    FrameId walk[3] = {};
    ASSERT_EQ(UiFrameQueueTestQueues(walk, 3), 3u);
    EXPECT_EQ(std::vector<FrameId>(walk, walk + 3), (std::vector<FrameId>{later, high, low}));
}

TEST_F(UiFrameQueueTest, DismissingTheActiveNoticePicksTheNextAtOnce) {
    const FrameId queue = Queue(3);
    const FrameId first = Add(queue, 11), second = Add(queue, 12), third = Add(queue, 13);
    g_heard.clear();
    g_shown.clear();
    FrSendMessage(queue, UI_QUEUE_DISMISS, 11, 0);
    EXPECT_EQ(ActiveId(), 12u);
    EXPECT_FALSE(FrIsVisible(first));
    EXPECT_TRUE(FrIsVisible(second));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"11:71", "12:70"}));
    EXPECT_EQ(g_shown, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(FrGetUserData(first), UI_QUEUE_NOT_WAITING);
    // A waiting notice not yet shown goes at once; one that says not to hide stays, done.
    FrSendMessage(queue, UI_QUEUE_DISMISS, 13, 0);
    EXPECT_TRUE(!FrIsValid(third) || FrIsDestroying(third));
    g_hideAnswer = 0;
    FrSendMessage(queue, UI_QUEUE_DISMISS, 12, 0);
    EXPECT_TRUE(FrIsVisible(second));
    EXPECT_EQ(UiFrameQueueActive(), 0u);
    FrameId got = 0;
    FrSendMessage(queue, UI_QUEUE_GET, 12, reinterpret_cast<uintptr_t>(&got));
    EXPECT_EQ(got, second);
}

TEST_F(UiFrameQueueTest, ArrivalNumbersWrapBeforeTheNotWaitingValueAndRestartWithAnEmptyRegistry) {
    FrameId queue = Queue(1);
    UiFrameQueueTestSetNextArrival(0xFFFFFFFDu);
    const uint32_t expected[] = {0xFFFFFFFDu, 0xFFFFFFFEu, 0, 1};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(FrGetUserData(Add(queue, 10 + i)), expected[i]) << i;
    FrDestroy(queue);
    EXPECT_EQ(UiFrameQueueActive(), 0u);
    EXPECT_EQ(UiFrameQueueTestQueues(nullptr, 0), 0u);
    queue = Queue(1);
    EXPECT_EQ(FrGetUserData(Add(queue, 20)), 0u) << "the first queue of an empty registry counts from 0";
    // A second queue keeps the count going.
    EXPECT_EQ(FrGetUserData(Add(Queue(1), 21)), 1u);
}

TEST_F(UiFrameQueueTest, EntryCodes) {
    const FrameId queue = Queue(2);
    const FrameId a = Add(queue, 11), b = Add(queue, 12);
    uint32_t answer = 9;
    FrNotifyParent(a, UI_QUEUE_NOTE_IS_ACTIVE, 0, reinterpret_cast<uintptr_t>(&answer));
    EXPECT_EQ(answer, 1u);
    FrNotifyParent(b, UI_QUEUE_NOTE_IS_ACTIVE, 0, reinterpret_cast<uintptr_t>(&answer));
    EXPECT_EQ(answer, 0u);
    FrNotifyParent(a, UI_QUEUE_NOTE_LATER_WAITS, 0, reinterpret_cast<uintptr_t>(&answer));
    EXPECT_EQ(answer, 1u);
    // Hidden while active: still the active one.
    g_shown.clear();
    FrNotifyParent(a, UI_QUEUE_NOTE_HIDE, 0, 0);
    EXPECT_FALSE(FrIsVisible(a));
    EXPECT_EQ(UiFrameQueueActive(), a);
    EXPECT_EQ(g_shown, std::vector<uint32_t>{0});
    // Done but left showing: the next is picked, the first stays visible behind its siblings.
    FrNotifyParent(a, UI_QUEUE_NOTE_DONE_SHOWN, 0, 0);
    EXPECT_EQ(UiFrameQueueActive(), b);
    EXPECT_EQ(FrGetRelative(queue, 3, 0), a);
    FrNotifyParent(b, UI_QUEUE_NOTE_LATER_WAITS, 0, reinterpret_cast<uintptr_t>(&answer));
    EXPECT_EQ(answer, 0u);
    // Queued again: it comes after the showing one.
    FrNotifyParent(a, UI_QUEUE_NOTE_AGAIN, 0, 0);
    EXPECT_NE(FrGetUserData(a), UI_QUEUE_NOT_WAITING);
    FrDestroy(b);
    EXPECT_EQ(UiFrameQueueActive(), a) << "a destroyed active notice hands over at once";
    // A self-destroying queue goes with its last entry.
    const FrameId once = Queue(2, UI_QUEUE_SELF_DESTROY);
    const FrameId only = Add(once, 31);
    FrDestroy(only);
    EXPECT_TRUE(!FrIsValid(once) || FrIsDestroying(once));
    // Clearing destroys every entry.
    FrSendMessage(queue, UI_QUEUE_CLEAR, 0, 0);
    EXPECT_EQ(UiFrameQueueActive(), 0u);
}

TEST_F(UiFrameQueueTest, AQueueDestroyedWithTheActiveNoticeHandsOverToAnotherQueue) {
    const FrameId a = Queue(4), b = Queue(4);
    Add(a, 11);
    Add(b, 21);
    FrDestroy(a);
    EXPECT_EQ(ActiveId(), 21u);
}

TEST_F(UiFrameQueueTest, ContainerPlacesChildrenAgainstItsSide) {
    struct Case {
        const char * name;
        Vec2         at;     // the container's lower-left corner on an 800 x 600 parent, 200 x 100
        Vec2         child;  // where the 50 x 30 child goes
    };
    const Case cases[] = {
        {"right, middle", {590, 250}, {150, 35}},
        {"left, lower", {10, 5}, {0, 0}},
        {"centre, upper", {300, 495}, {75, 70}},
    };
    for (const Case & c : cases) {
        const FrameId box = FrCreate(m_parent, 0, 99, UiMissionStatusProc, 0, nullptr);
        FrSetPosition(box, c.at, {200, 100});
        const UiPlaceChild def{0, 1, NoticeProc, 0};
        FrameId child = 0;
        FrSendMessage(box, UI_PLACE_CREATE, reinterpret_cast<uintptr_t>(&def), reinterpret_cast<uintptr_t>(&child));
        IFrame::LayoutPass();
        IFrame::LayoutPass();
        Vec2 position{}, size{};
        FrGetRect(child, &position, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(position.x, c.child.x) << c.name;
        EXPECT_FLOAT_EQ(position.y, c.child.y) << c.name;
        EXPECT_FLOAT_EQ(size.x, NOTICE_SIZE.x) << c.name;
        FrameId got = 0;
        FrSendMessage(box, UI_PLACE_GET, 1, reinterpret_cast<uintptr_t>(&got));
        EXPECT_EQ(got, child);
        FrSendMessage(box, UI_PLACE_DESTROY, 1, 0);
        FrSendMessage(box, UI_PLACE_GET, 1, reinterpret_cast<uintptr_t>(&got));
        EXPECT_EQ(got, 0u);
        FrDestroy(box);
    }
}

// ---- seeded runs ---------------------------------------------------------------------------

std::mt19937 *    g_random;
std::set<FrameId> g_activated;  // the notices told they show

// A notice that answers a dismissal either way.
void RandomNoticeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == UI_QUEUE_ENTRY_ACTIVATED)
        g_activated.insert(msg->frame);
    if (msg->message == UI_QUEUE_ENTRY_DISMISSED) {
        *reinterpret_cast<uint32_t *>(result) = (*g_random)() % 2;
        return;
    }
    if (msg->message >= FR_MSG_USER)
        return;
    FrDefaultProc(msg, data, result);
}

TEST_F(UiFrameQueueTest, SeededOperationsKeepOneActiveNoticeAndLoseNone) {
    const uint32_t seed = TestSeed("UiFrameQueueTest");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    g_random = &random;
    g_activated.clear();
    std::vector<FrameId> queues;
    uint32_t             nextChild = 1;
    auto pick = [&](size_t n) { return size_t(random() % n); };
    auto live = [](FrameId f) { return f && FrIsValid(f) && !FrIsDestroying(f); };
    auto entries = [&](FrameId queue) {
        std::vector<FrameId> found;
        for (FrameId e = FrGetRelative(queue, 1, 0); e; e = FrGetRelative(queue, 5, e))
            if (live(e))
                found.push_back(e);
        return found;
    };
    for (int step = 0; step < 20000; ++step) {
        std::erase_if(queues, [&](FrameId q) { return !live(q); });
        const uint32_t op = random() % 100;
        if (queues.empty() || op < 4) {
            const uint32_t priority = random() % 3;
            const uint32_t style = random() % 4 == 0 ? UI_QUEUE_SELF_DESTROY : 0;
            queues.push_back(FrCreate(m_parent, style, 1000 + step, UiNotifyQueueProc,
                                      reinterpret_cast<uintptr_t>(&priority), nullptr));
            continue;
        }
        const FrameId queue = queues[pick(queues.size())];
        const std::vector<FrameId> list = entries(queue);
        if (op < 6) {
            FrDestroy(queue);
        } else if (op < 7) {
            FrSendMessage(queue, UI_QUEUE_CLEAR, 0, 0);
        } else if (op < 45 || list.empty()) {
            UiFrameQueueAdd(queue, {nullptr, RandomNoticeProc, 0, nextChild++});
        } else {
            const FrameId entry = list[pick(list.size())];
            const uint32_t what = random() % 8;
            if (what == 0)
                FrSendMessage(queue, UI_QUEUE_DISMISS, FrGetChildId(entry), 0);
            else if (what == 1)
                FrDestroy(entry);
            else
                FrNotifyParent(entry, UI_QUEUE_NOTE_DONE + random() % 4, 0, 0);
        }
        // At most one notice told it shows and still waiting, the active one, in a live queue;
        // nothing waits while none is active.
        const FrameId active = UiFrameQueueActive();
        std::erase_if(g_activated, [&](FrameId e) { return !live(e) || FrGetUserData(e) == UI_QUEUE_NOT_WAITING; });
        ASSERT_LE(g_activated.size(), 1u) << "step " << step;
        if (!g_activated.empty()) {
            ASSERT_EQ(*g_activated.begin(), active) << "step " << step;
        }
        size_t waiting = 0;
        for (FrameId q : queues)
            if (live(q))
                for (FrameId e : entries(q))
                    waiting += FrGetUserData(e) != UI_QUEUE_NOT_WAITING;
        if (active) {
            ASSERT_TRUE(live(active)) << "step " << step;
            ASSERT_NE(FrGetUserData(active), UI_QUEUE_NOT_WAITING) << "step " << step;
            ASSERT_TRUE(live(FrGetParent(active))) << "step " << step;
        } else {
            ASSERT_EQ(waiting, 0u) << "step " << step << ": a notice waits while none is active";
        }
    }
    g_random = nullptr;
}

} // namespace
