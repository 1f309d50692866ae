// Connects with retries and the messages they post. The loopback case runs through
// tools/gc_conn_check.py, which serves tools/auth_server.py and checks the preamble it saw.
#include "Exe/ExeTestSupport.h"
#include "Net/Game/GcTestSupport.h"
#include "Net/Game/Conn/GcConn.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class GcConnections : public testing::Test {
protected:
    void SetUp() override {
        GcTestCatchPosts(true);
        GcConnInit(6112);
    }
    void TearDown() override {
        GcConnShutdown();
        GcConnWaitIdle();
        GcTestCatchPosts(false);
    }
};

// The address tools/pending_listener.py gives, where a connect stays pending; empty without it.
std::wstring PendingServer() {
    const char * port = std::getenv("OV_PENDING_PORT");
    return port ? L"127.0.0.1:" + std::wstring(port, port + std::strlen(port)) : std::wstring();
}

} // namespace

TEST_F(GcConnections, WithoutAListenerTheFailureIsPostedOnceAfterOneRetry) {
    CExeLogCollector log;
    ASSERT_EQ(GcConnSetFixedAuthServer(L"127.0.0.1:1"), 1);
    // Both refusals can arrive before the next line runs, so the pending status (-1) is checked
    // against a listener that never answers, below.
    GcConnConnect(0, nullptr);
    ASSERT_TRUE(ExeTestWaitFor([] { return GcTestCountPosted(GC_MSG_CONNECT_FAILED) > 0; }));
    ASSERT_TRUE(ExeTestWaitFor([] { return GcConnTestLive() == 0; }));
    EXPECT_EQ(GcTestCountPosted(GC_MSG_CONNECT_FAILED), 1u);
    const std::vector<GcPosted> posted = GcTestPosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].data, std::vector<uint8_t>({3, 0, 0, 0}));
    EXPECT_EQ(log.Count(L"Retrying auth server connection"), 1u);
    EXPECT_EQ(GcConnAuthStatus(), 58);
}

TEST_F(GcConnections, ASecondConnectWhileOneIsInProgressMakesNoSecondAttempt) {
    // The first attempt is still pending when the second request arrives, however slowly the
    // machine runs.
    const std::wstring pending = PendingServer();
    if (pending.empty())
        GTEST_SKIP() << "run through tools/pending_listener.py";
    ASSERT_EQ(GcConnSetFixedAuthServer(pending.c_str()), 1);
    GcConnConnect(0, nullptr);
    GcConnConnect(0, nullptr);
    GcConnConnectAuth();
    EXPECT_EQ(GcConnTestLive(), 1u);
    EXPECT_EQ(GcConnAuthStatus(), -1);
    GcConnShutdown();
    GcConnWaitIdle();
    EXPECT_EQ(GcConnTestLive(), 0u);
}

TEST_F(GcConnections, ShutDownWithAConnectPendingEndsIdle) {
    const std::wstring pending = PendingServer();
    if (pending.empty())
        GTEST_SKIP() << "run through tools/pending_listener.py";
    ASSERT_EQ(GcConnSetFixedAuthServer(pending.c_str()), 1);
    GcConnConnect(0, nullptr);
    EXPECT_EQ(GcConnTestLive(), 1u);
    GcConnShutdown();
    GcConnWaitIdle();
    EXPECT_EQ(GcConnTestLive(), 0u);
    EXPECT_EQ(GcTestCountPosted(GC_MSG_CONNECT_FAILED), 0u);
}

TEST_F(GcConnections, ClosingAPendingConnectFailsItOnceWithoutRetrying) {
    CExeLogCollector log;
    const char * port = std::getenv("OV_PENDING_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/pending_listener.py";
    // Game connections go to the layer's port, whatever the address says.
    GcConnInit(uint16_t(std::atoi(port)));
    NetAddress address{};
    ASSERT_EQ(ExeAddrParse(&address, L"127.0.0.1", 0), 1);
    GcConnOpenGame(GC_KIND_GAME, &address, nullptr, 0);
    EXPECT_EQ(GcConnTestLive(), 1u);
    GcConnClose(GC_KIND_GAME);
    ASSERT_TRUE(ExeTestWaitFor([] { return GcConnTestLive() == 0; }));
    EXPECT_EQ(GcTestCountPosted(GC_MSG_CONNECT_FAILED), 1u);
    EXPECT_EQ(log.Count(L"Retrying game server connection"), 0u);
}

TEST_F(GcConnections, LoopbackConnectPostsTheConnectedRecord) {
    const char * port = std::getenv("OV_AUTH_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/gc_conn_check.py";
    const std::wstring address = L"127.0.0.1:" + std::wstring(port, port + std::strlen(port));
    ASSERT_EQ(GcConnSetFixedAuthServer(address.c_str()), 1);
    GcConnConnect(0, nullptr);
    ASSERT_TRUE(ExeTestWaitFor([] { return GcTestCountPosted(GC_MSG_CONNECTED) > 0; }));
    GcConnectedRecord record;
    const std::vector<GcPosted> posted = GcTestPosted();
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].data.size(), sizeof record);
    std::memcpy(&record, posted[0].data.data(), sizeof record);
    EXPECT_EQ(record.kind, uint32_t(GC_KIND_AUTH));
    EXPECT_NE(record.key, 0u);
    EXPECT_EQ(ExeAddrGetPort(&record.address), uint16_t(std::atoi(port)));
    EXPECT_EQ(GcConnAuthStatus(), -1);

    // No server record took the connected record (the quit came first): shut-down drops its
    // reference along with the socket, and a late dispatch finds nothing to take.
    GcConnShutdown();
    EXPECT_EQ(GcConnTake(record.key), nullptr);
    GcConnWaitIdle();
    EXPECT_EQ(GcConnTestLive(), 0u);
}

TEST_F(GcConnections, LoopbackThePreferredOfTwoResolvedAddressesIsTaken) {
    const char * port = std::getenv("OV_AUTH_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/gc_conn_check.py";
    // Nothing listens on port 1: a random pick fails there half of the time.
    NetAddress addresses[2]{};
    ASSERT_EQ(ExeAddrParse(&addresses[0], L"127.0.0.1", 1), 1);
    ASSERT_EQ(ExeAddrParse(&addresses[1], L"127.0.0.1", uint16_t(std::atoi(port))), 1);
    for (int round = 0; round < 6; ++round) {
        GcConnTestSetResolved(addresses, 2);
        GcConnConnect(1, &addresses[1]);
        ASSERT_TRUE(ExeTestWaitFor([] {
            return GcTestCountPosted(GC_MSG_CONNECTED) + GcTestCountPosted(GC_MSG_CONNECT_FAILED) > 0;
        }));
        const std::vector<GcPosted> posted = GcTestTakePosted();
        ASSERT_EQ(posted.size(), 1u);
        ASSERT_EQ(posted[0].id, GC_MSG_CONNECTED) << "round " << round;
        GcConnectedRecord record;
        ASSERT_EQ(posted[0].data.size(), sizeof record);
        std::memcpy(&record, posted[0].data.data(), sizeof record);
        EXPECT_EQ(ExeAddrGetPort(&record.address), uint16_t(std::atoi(port)));
        GcConnShutdown();
        GcConnWaitIdle();
        GcConnInit(6112);
    }
}

TEST_F(GcConnections, LoopbackConnectAfterShutDownBeganIsRefusedAndEndsIdle) {
    const char * port = std::getenv("OV_AUTH_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/gc_conn_check.py";
    const std::wstring address = L"127.0.0.1:" + std::wstring(port, port + std::strlen(port));
    ASSERT_EQ(GcConnSetFixedAuthServer(address.c_str()), 1);
    GcConnShutdown();
    GcConnConnect(0, nullptr);
    // The refused attempt may already have ended on a busy machine.
    EXPECT_LE(GcConnTestLive(), 1u);
    ASSERT_TRUE(ExeTestWaitFor([] { return GcConnTestLive() == 0; }));
    EXPECT_TRUE(GcTestPosted().empty());
}

// A connection message whose payload is not its record's size is logged and ignored: no
// connection is entered for it, so closing its key destroys nothing.
TEST_F(GcConnections, WrongSizePayloadsAreRefused) {
    CExeLogCollector log;
    GcConnectedRecord connected{};
    connected.key = 77;
    connected.kind = GC_KIND_AUTH;
    uint8_t bytes[sizeof connected + 4] = {};
    std::memcpy(bytes, &connected, sizeof connected);
    for (uint32_t size : {uint32_t(sizeof connected - 1), uint32_t(sizeof connected + 4)})
        EXPECT_TRUE(GcOnConnMessage(GC_MSG_CONNECTED, 77, size, bytes));
    const uint8_t kind[2] = {};
    EXPECT_TRUE(GcOnConnMessage(GC_MSG_CONNECT_FAILED, 0, sizeof kind, kind));
    EXPECT_TRUE(GcOnConnMessage(GC_MSG_CLOSED, 77, 0, nullptr));
    EXPECT_EQ(GcTestCountPosted(GC_MSG_DESTROY), 0u);
    EXPECT_EQ(log.Count(L"Connection message 5 of " + std::to_wstring(sizeof connected - 1) + L" bytes ignored"), 1u);
    EXPECT_EQ(log.Count(L"Connection message 5 of " + std::to_wstring(sizeof connected + 4) + L" bytes ignored"), 1u);
    EXPECT_EQ(log.Count(L"Connection message 4 of 2 bytes ignored"), 1u);
}
