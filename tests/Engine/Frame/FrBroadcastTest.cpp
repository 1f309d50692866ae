// Subscriptions and broadcasts, with handlers that change the subscriber lists meanwhile.
#include "FrTestSupport.h"

namespace {

class FrameBroadcast : public CFrameTest {};

constexpr uint32_t MSG = 0x10000001;

enum SubStep { SUBSCRIBE, UNSUBSCRIBE, BROADCAST };

// One scenario: who subscribes, what changes while the first broadcast is under way, and who is
// reached by that broadcast and by the next.
struct SubCase {
    const char *         name;
    std::vector<int>     subscribers;  // frames 0-3 subscribe in this order
    SubStep              during;       // what frame 0's handler does at the first broadcast
    // With BROADCAST as the step, a target of 0 or more is destroyed and -1 changes nothing.
    int                  target;       // to which frame
    std::vector<FrameId> first;        // frames reached by the first broadcast (indexes)
    std::vector<FrameId> second;
};

TEST_F(FrameBroadcast, SubscribersInOrderAndChangesDuringABroadcast) {
    // In the first case 2 and 0 subscribe twice, yet keep their first place and are called once.
    // In the other cases the change comes from frame 0, so whether a target is still reached
    // depends on whether it stands before or after 0 in the list.
    const SubCase cases[] = {
        {"order, once each", {2, 0, 1, 2, 0}, BROADCAST, -1, {2, 0, 1}, {2, 0, 1}},
        {"removed before its turn", {0, 1, 2}, UNSUBSCRIBE, 2, {0, 1}, {0, 1}},
        {"removed after its turn", {1, 0, 2}, UNSUBSCRIBE, 1, {1, 0, 2}, {0, 2}},
        {"removed itself", {0, 1}, UNSUBSCRIBE, 0, {0, 1}, {1}},
        // The newcomer joins the id's list at once, ahead of those still waiting for their turn.
        {"added meanwhile", {0, 1}, SUBSCRIBE, 3, {0, 1}, {0, 3, 1}},
        {"destroyed before its turn", {0, 1, 2}, BROADCAST, 1, {0, 2}, {0, 2}},
    };
    for (const SubCase & c : cases) {
        SCOPED_TRACE(c.name);
        FrameId frames[4];
        for (FrameId & frame : frames)
            frame = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
        for (int index : c.subscribers)
            FrSubscribeMessage(frames[index], MSG);
        // Lets the change happen once. Without it the second broadcast would repeat the change,
        // and would no longer show the list the first one left.
        bool first = true;
        FrTestSetup(0).onCall = [&](const FrameMsg * msg, uintptr_t, uintptr_t) {
            // The hook belongs to procedure 0, which all four frames share, and it runs for their
            // other messages too, hence the test for both message and frame.
            if (msg->message != MSG || msg->frame != frames[0] || !first)
                return;
            first = false;
            if (c.during == SUBSCRIBE)
                FrSubscribeMessage(frames[c.target], MSG);
            else if (c.during == UNSUBSCRIBE)
                FrUnsubscribeMessage(frames[c.target], MSG);
            else if (c.target >= 0)
                FrDestroy(frames[c.target]);
        };
        for (const std::vector<FrameId> * expected : {&c.first, &c.second}) {
            FrTestCalls().clear();
            // The address of the case serves as data, so the comparison below also shows that data
            // arrives unchanged.
            FrBroadcastMessage(MSG, &c, 0);
            std::vector<FrCall> calls;
            for (FrameId index : *expected)
                calls.push_back({0, frames[index], MSG, reinterpret_cast<uintptr_t>(&c), 0});
            EXPECT_EQ(FrTestCallsOf(MSG), calls);
        }
        // The hook holds references to locals of this round, and destroying the frames calls the
        // procedure again, so it must go first.
        FrTestSetup(0).onCall = nullptr;
        // In the last case frame 1 is already destroyed, and is passed to FrDestroy a second time
        // here.
        for (FrameId frame : frames)
            FrDestroy(frame);
    }
}

TEST_F(FrameBroadcast, IdsNobodySubscribedAndEndedSubscriptionsReachNobody) {
    const FrameId frame = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    FrUnsubscribeMessage(frame, MSG);  // never subscribed: ignored
    FrTestCalls().clear();
    FrBroadcastMessage(MSG + 7, nullptr, 0);
    FrSubscribeMessage(frame, MSG);
    FrSubscribeMessage(frame, MSG + 1);
    FrUnsubscribeMessage(frame, MSG);
    FrBroadcastMessage(MSG, nullptr, 0);
    // Covers both broadcasts above: an id without subscribers, and one whose only subscriber has
    // left while still subscribed to MSG + 1.
    EXPECT_TRUE(FrTestCalls().empty());
    uint32_t answer = 0;
    FrTestSetup(0).onCall = [](const FrameMsg * msg, uintptr_t, uintptr_t result) {
        if (msg->message == MSG + 1)
            ++*reinterpret_cast<uint32_t *>(result);
    };
    // The result argument reaches the handler as given. It adds one per call, so 1 means exactly
    // one call.
    FrBroadcastMessage(MSG + 1, nullptr, reinterpret_cast<uintptr_t>(&answer));
    EXPECT_EQ(answer, 1u);
    FrDestroy(frame);
    // Drops the messages of the destruction itself; what follows shows that destroying a frame
    // ends its subscriptions.
    FrTestCalls().clear();
    FrBroadcastMessage(MSG + 1, nullptr, 0);
    EXPECT_TRUE(FrTestCalls().empty());
}

TEST_F(FrameBroadcast, ANestedBroadcastOfTheSameIdReachesThoseAlreadyCalled) {
    FrameId frames[3];
    for (FrameId & frame : frames) {
        frame = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
        FrSubscribeMessage(frame, MSG);
    }
    int depth = 0;
    FrTestSetup(0).onCall = [&](const FrameMsg * msg, uintptr_t, uintptr_t) {
        // Only the first call of frame 1 nests. The inner broadcast calls frame 1 again with depth
        // at 1, which stops the recursion.
        if (msg->frame == frames[1] && !depth++)
            FrBroadcastMessage(MSG, nullptr, 0);
    };
    FrBroadcastMessage(MSG, nullptr, 0);
    std::vector<FrameId> order;
    for (const FrCall & call : FrTestCallsOf(MSG))
        order.push_back(call.frame);
    // The inner one reaches the frames the outer one already called; the outer one goes on.
    EXPECT_EQ(order, (std::vector<FrameId>{frames[0], frames[1], frames[0], frames[1], frames[2]}));
}

} // namespace
