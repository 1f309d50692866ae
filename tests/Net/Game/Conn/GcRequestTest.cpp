/*
 * Drives the request queue against a fake server whose status, record and connect count sit in one
 * global that the tests change between calls. A request added at the head starts at once, and
 * GcRunRequests carries the queue on from there. Send and Complete append to a shared event list,
 * which the tests compare as ordered text. The fixture must reset the global and install the fake
 * operations before a request is added. The last test checks the ping statistics with fixed
 * samples.
 */
#include "Net/Game/Conn/GcRequest.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The server side the queue sees: a status, the connection record, and what happened.
struct FakeServer {
    int32_t status = -1;
    int     record = 0;
    int     connects = 0;
    std::vector<std::string> events;
};
FakeServer g_server;

// The record is told apart by its address, not its value: 0 gives the field itself and 1 the
// address one int past it. Switching the field therefore looks like another connection while the
// status stays the same.
int32_t FakeStatus(const void ** record) {
    *record = &g_server.record + (g_server.record ? 1 : 0);
    return g_server.status;
}

void FakeConnect() {
    ++g_server.connects;
}

const GcServerOps kFakeOps = {FakeStatus, FakeConnect};

struct TestRequest : CGcRequest {
    TestRequest(std::string name, uint32_t type, uint32_t flags = 0)
        : CGcRequest(type, GC_SERVER_AUTH, flags), name(std::move(name)) {}
    void Send() override {
        g_server.events.push_back("send " + name);
    }
    void Complete() override {
        g_server.events.push_back("done " + name + " " + std::to_string(result));
    }
    std::string name;
};

class GcRequests : public testing::Test {
protected:
    void SetUp() override {
        g_server = {};
        GcRequestSetServerOps(GC_SERVER_AUTH, &kFakeOps);
    }
    void TearDown() override {
        GcDestroyRequests();
        GcRequestSetServerOps(GC_SERVER_AUTH, nullptr);
    }
    static TestRequest * Add(const char * name, uint32_t type = 5, uint32_t flags = 0) {
        auto * r = new TestRequest(name, type, flags);
        GcRequestAdd(r);
        return r;
    }
    static std::vector<std::string> & Events() {
        return g_server.events;
    }
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(GcRequests, TwoRequestsAreSentAndCompletedOneAfterTheOther) {
    TestRequest * first = Add("a");
    TestRequest * second = Add("b");
    EXPECT_EQ(g_server.connects, 1);  // only the head has started
    EXPECT_TRUE(Events().empty());

    g_server.status = 0;
    GcRunRequests();
    EXPECT_EQ(Events(), Strings({"send a"}));
    // The second request still waits behind the first, and the lookup finds a request only once it
    // has been sent.
    EXPECT_EQ(GcFindSentRequest(second->sequence), nullptr);

    ASSERT_EQ(GcFindSentRequest(first->sequence), first);
    first->Answer(0);
    GcRunRequests();
    EXPECT_EQ(Events(), Strings({"send a", "done a 0", "send b"}));

    GcFindSentRequest(second->sequence)->Answer(24);
    GcRunRequests();
    EXPECT_EQ(Events(), Strings({"send a", "done a 0", "send b", "done b 24"}));
}

// The status at the time of adding decides whether a request is sent. With 26 it is never sent and
// keeps 26 as its result, although the status reads 0 by the run. With 0 it is sent, and then a
// status of -1 or 58, or a changed record, ends it with 7 instead of the new status.
TEST_F(GcRequests, TheConnectionsStateDecidesTheResult) {
    struct Case {
        const char * name;
        int32_t before;   // status when the request is made
        bool    sent;     // expected to be sent
        int32_t after;    // status after sending
        int     record;   // connection record after sending (0 = the same)
        const char * done;
    } cases[] = {
        {"lookup failed", 26, false, 0, 0, "done r 26"},
        {"no connection", 58, false, 0, 0, "done r 58"},
        {"lost while waiting", 0, true, -1, 0, "done r 7"},
        {"another connection", 0, true, 0, 1, "done r 7"},
        {"no connection while waiting", 0, true, 58, 0, "done r 7"},
        {"still waiting", 0, true, 0, 0, ""},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture runs SetUp once per test, so each case calls it again to clear the events
        // and the record left by the one before.
        SetUp();
        g_server.status = c.before;
        Add("r");
        g_server.status = c.after;
        g_server.record = c.record;
        GcRunRequests();
        Strings expected;
        if (c.sent)
            expected.push_back("send r");
        if (*c.done)
            expected.push_back(c.done);
        EXPECT_EQ(Events(), expected);
        // The "still waiting" case leaves its request unanswered; it must not stay queued.
        GcDestroyRequests();
    }
}

// A flag shared with the mask is enough, whatever the low bits say: travel | 16 also hits
// "redirect", whose type is 15. Without a shared flag the whole mask must equal the type, so 0
// hits "create" but the travel flag alone does not. All bits set hits even requests without flags.
TEST_F(GcRequests, CancelByMaskHitsSharedHighBitsOrTheExactType) {
    struct Case {
        const char * name;
        uint32_t mask;
        Strings cancelled;
    } cases[] = {
        {"everything", 0xffffffffu, {"create", "travel", "redirect", "other"}},
        {"no such type", 19, {}},
        {"type 4", 4, {"other"}},
        {"type 0", 0, {"create"}},
        {"travel group", GC_REQ_TRAVEL | 16, {"travel", "redirect"}},
        {"travel group alone leaves type 0", GC_REQ_TRAVEL, {"travel", "redirect"}},
        {"portal bit", GC_REQ_PORTAL | 0x1234, {"redirect"}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const TestRequest * queued[] = {Add("create", 0), Add("travel", 16, GC_REQ_TRAVEL),
                                        Add("redirect", 15, GC_REQ_TRAVEL | GC_REQ_PORTAL), Add("other", 4)};
        GcCancelRequests(c.mask);
        Strings cancelled;
        // Cancelling only sets the result; Complete has to wait for GcRunRequests.
        for (const TestRequest * r : queued)
            if (r->hasResult && r->result == GC_RESULT_CANCELLED)
                cancelled.push_back(r->name);
        EXPECT_EQ(cancelled, c.cancelled);
        // Cancelled requests complete in their turn, without being sent.
        GcCancelRequests(0xffffffffu);
        GcRunRequests();
        EXPECT_EQ(Events(), Strings({"done create 1", "done travel 1", "done redirect 1", "done other 1"}));
    }
}

TEST_F(GcRequests, CompletionMayQueueTheNextRequest) {
    struct Chain : TestRequest {
        using TestRequest::TestRequest;
        void Complete() override {
            TestRequest::Complete();
            GcRequestAdd(new TestRequest("next", 6));
        }
    };
    g_server.status = 0;
    auto * first = new Chain("first", 5);
    GcRequestAdd(first);
    // Answered before the run, so a single GcRunRequests completes it and also sends the request
    // that its Complete adds.
    first->Answer(0);
    GcRunRequests();
    EXPECT_EQ(Events(), Strings({"send first", "done first 0", "send next"}));
}

TEST_F(GcRequests, GameRequestsBringTheirOwnStart) {
    struct Game : CGcRequest {
        Game() : CGcRequest(16, GC_SERVER_GAME) {}
        void Send() override {}
        void Complete() override {}
    } game;
    EXPECT_ASSERTS(game.Start());
}

// Samples run from newest to oldest and the first 0 ends them: {100, 200, 0, 400} averages 300 / 2
// = 150, leaving out the 400.
TEST(GcPing, StatisticsOverTheNewestSamples) {
    struct Case {
        uint32_t samples[GC_PING_SAMPLES];
        uint32_t current, average;
    } cases[] = {
        {{100, 200, 0, 400}, 100, 150},
        {{}, 0, 0},
        {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 10, 55},
        {{0, 200}, 0, 0},
    };
    for (const Case & c : cases) {
        // Starting at 99 shows that both outputs are written even when there are no samples.
        uint32_t current = 99, average = 99;
        GcPingStats(c.samples, &current, &average);
        EXPECT_EQ(current, c.current);
        EXPECT_EQ(average, c.average);
    }
    // 5001 is dropped: (300 + 100) / 2 = 200, where counting it would give 1800.
    for (uint32_t ms : {300u, 5001u, 100u})
        GcPingAddSample(ms);
    uint32_t current = 0, average = 0;
    GcGetPingStats(&current, &average);
    EXPECT_EQ(current, 100u);
    EXPECT_EQ(average, 200u);
}
