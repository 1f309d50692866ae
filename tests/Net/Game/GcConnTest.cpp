// Connects with retries and the messages they post. The loopback case runs through
// tools/gc_conn_check.py, which serves tools/auth_server.py and checks the preamble it saw.
#include "Exe/ExeTestSupport.h"
#include "Net/Game/GcConn.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One message as the post hook received it, with its own copy of the bytes.
struct Posted {
    uint32_t key;
    uint32_t id;
    std::vector<uint8_t> data;
};

// Guards g_posted, because posts may arrive on another thread while the test polls.
std::mutex g_mutex;
std::vector<Posted> g_posted;

// Stands in for the real post. It copies the data, so a record stays valid after the caller's
// buffer is gone.
int RecordPost(uint32_t key, uint32_t id, uint32_t bytes, const void * data) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto * p = static_cast<const uint8_t *>(data);
    g_posted.push_back({key, id, std::vector<uint8_t>(p, p + bytes)});
    return 1;
}

size_t CountPosted(uint32_t id) {
    std::lock_guard<std::mutex> lock(g_mutex);
    size_t n = 0;
    for (const Posted & p : g_posted)
        n += p.id == id;
    return n;
}

class GcConnections : public testing::Test {
protected:
    // The hook goes in before GcConnInit, so a message can't slip past the recorder.
    void SetUp() override {
        g_posted.clear();
        GcConnTestSetPost(RecordPost);
        GcConnInit(6112);
    }
    // The hook is removed only after the layer is idle, so posts made during shut-down still reach
    // RecordPost.
    void TearDown() override {
        GcConnShutdown();
        GcConnWaitIdle();
        GcConnTestSetPost(nullptr);
    }
};

} // namespace

TEST_F(GcConnections, WithoutAListenerTheFailureIsPostedOnceAfterOneRetry) {
    CExeLogCollector log;
    ASSERT_EQ(GcConnSetFixedAuthServer(L"127.0.0.1:1"), 1);
    GcConnConnect(0, nullptr);
    EXPECT_EQ(GcConnAuthStatus(), -1);
    ASSERT_TRUE(ExeTestWaitFor([] { return CountPosted(GC_MSG_CONNECT_FAILED) > 0; }));
    // The failure can be posted before the connection is gone. Waiting for zero live connections
    // as well lets the lines below read g_posted without the mutex.
    ASSERT_TRUE(ExeTestWaitFor([] { return GcConnTestLive() == 0; }));
    EXPECT_EQ(CountPosted(GC_MSG_CONNECT_FAILED), 1u);
    EXPECT_EQ(g_posted.size(), 1u);
    // The data is one 32-bit word with the value 3, low byte first.
    EXPECT_EQ(g_posted[0].data, std::vector<uint8_t>({3, 0, 0, 0}));
    EXPECT_EQ(log.Count(L"Retrying auth server connection"), 1u);
    EXPECT_EQ(GcConnAuthStatus(), 58);

    // A second connect while the first is in progress makes no second attempt.
    GcConnConnect(0, nullptr);
    // Both counts go on from the first round: one more failure and one more retry make 2 each. A
    // second attempt of its own would push them higher.
    GcConnConnectAuth();
    ASSERT_TRUE(ExeTestWaitFor([] { return CountPosted(GC_MSG_CONNECT_FAILED) > 1; }));
    ASSERT_TRUE(ExeTestWaitFor([] { return GcConnTestLive() == 0; }));
    EXPECT_EQ(CountPosted(GC_MSG_CONNECT_FAILED), 2u);
    EXPECT_EQ(log.Count(L"Retrying auth server connection"), 2u);
}

TEST_F(GcConnections, ShutDownWithAConnectPendingEndsIdle) {
    // 192.0.2.0/24 is never routed: the connect stays pending until aborted.
    ASSERT_EQ(GcConnSetFixedAuthServer(L"192.0.2.1:6112"), 1);
    GcConnConnect(0, nullptr);
    EXPECT_EQ(GcConnTestLive(), 1u);
    GcConnShutdown();
    GcConnWaitIdle();
    EXPECT_EQ(GcConnTestLive(), 0u);
    // An aborted connect ends silently; the failure message is only for attempts that failed by
    // themselves.
    EXPECT_EQ(CountPosted(GC_MSG_CONNECT_FAILED), 0u);
}

TEST_F(GcConnections, LoopbackConnectPostsTheConnectedRecord) {
    const char * port = std::getenv("OV_AUTH_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/gc_conn_check.py";
    // Widens the port character by character, which is right for plain digits.
    const std::wstring address = L"127.0.0.1:" + std::wstring(port, port + std::strlen(port));
    ASSERT_EQ(GcConnSetFixedAuthServer(address.c_str()), 1);
    GcConnConnect(0, nullptr);
    ASSERT_TRUE(ExeTestWaitFor([] { return CountPosted(GC_MSG_CONNECTED) > 0; }));
    GcConnectedRecord record;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ASSERT_EQ(g_posted.size(), 1u);
        // The size must match before the raw bytes are copied over the record.
        ASSERT_EQ(g_posted[0].data.size(), sizeof record);
        std::memcpy(&record, g_posted[0].data.data(), sizeof record);
    }
    EXPECT_EQ(record.kind, uint32_t(GC_KIND_AUTH));
    EXPECT_NE(record.key, 0u);
    EXPECT_EQ(ExeAddrGetPort(&record.address), uint16_t(std::atoi(port)));
    EXPECT_EQ(GcConnAuthStatus(), -1);

    // Shut-down closes the socket; the destroy message's release is the last reference.
    GcConnShutdown();
    // One connection stays live here, not zero, because the posted record still holds a reference.
    // GcConnWaitIdle comes after the release, as that reference would otherwise keep the layer
    // from becoming idle.
    ASSERT_TRUE(ExeTestWaitFor([] { return GcConnTestLive() == 1; }));
    GcConnRelease(record.connection);
    GcConnWaitIdle();
}
