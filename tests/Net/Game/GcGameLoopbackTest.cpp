// The game connection against tools/game_server.py, run by tools/gc_game_check.py, which
// scripts the server per connection and checks the preambles and the messages it received.
// The test thread plays the application thread.
#include "Exe/ExeTestSupport.h"
#include "GcTestSupport.h"
#include "Net/Game/GcConn.h"
#include "Net/Game/GcGame.h"
#include "Net/Game/GcLayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const uint8_t kAccountId[GC_IDENTITY_BYTES] = {0xa0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xaf};
const uint8_t kCharacter[GC_IDENTITY_BYTES] = {0xc0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xcf};

// The newest screen message with the id, once it arrived.
const GcPosted * WaitFor(uint32_t id, size_t after) {
    std::vector<GcPosted> & app = GcTestAppMessages();
    const GcPosted * found = nullptr;
    ExeTestWaitFor([&] {
        GcTestPump(0);
        for (size_t i = after; i < app.size(); ++i)
            if (app[i].id == id)
                found = &app[i];
        return found != nullptr;
    });
    return found;
}

// Travels and answers the travel's result.
uint32_t Travel(const NetAddress & address) {
    const size_t before = GcTestAppMessages().size();
    GcRequestMapTravel(11, 22, &address, 44, 55, 66);
    const GcPosted * done = WaitFor(GC_APP_TRAVEL, before);
    if (!done)
        return UINT32_MAX;
    EXPECT_EQ(done->data.size(), 48u);
    EXPECT_EQ(GcTestWord(*done, 1), 11u);
    EXPECT_EQ(GcTestWord(*done, 2), 22u);
    EXPECT_EQ(std::memcmp(done->data.data() + 12, &address, sizeof address), 0);
    EXPECT_EQ(GcTestWord(*done, 9), 44u);
    EXPECT_EQ(GcTestWord(*done, 11), 66u);
    return GcTestWord(*done);
}

// Waits until the closed connection's record is gone, and answers the reason message 31 gave.
uint32_t WaitClosed(size_t after) {
    const GcPosted * closed = WaitFor(GC_APP_GAME_CLOSED, after);
    EXPECT_TRUE(ExeTestWaitFor([] {
        GcTestPump(0);
        return !GcGetGameConnection() && !GcGameConnectPending();
    }));
    return closed ? GcTestWord(*closed) : UINT32_MAX;
}

} // namespace

TEST(GcGameLoopback, TravelReadyQueriesLeavingAndDrops) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/gc_game_check.py";
    CExeLogCollector log;
    GcTestCatchPosts(true);
    GcGameTestManualTimer(true);
    // Nothing listens on port 1: the connect is refused.
    GcTestStart(1);
    GcSetAccountId(kAccountId);
    GcSetCharacterRecord(kCharacter);
    NetAddress address{};
    ASSERT_EQ(ExeAddrParse(&address, L"127.0.0.1", 1), 1);
    EXPECT_EQ(Travel(address), GC_GAME_REASON_FAILED);
    EXPECT_EQ(log.Count(L"Retrying game server connection"), 2u);

    GcConnInit(uint16_t(std::atoi(port)));
    // Connection 1: the server asks for the frame rate, reports a round trip and a notice.
    size_t mark = GcTestAppMessages().size();
    ASSERT_EQ(Travel(address), 0u);
    const GcPosted * ping = WaitFor(GC_APP_PING, mark);
    ASSERT_TRUE(ping);
    EXPECT_EQ(GcTestWord(*ping), 123u);
    const GcPosted * notice = WaitFor(GC_APP_NOTICE, mark);
    ASSERT_TRUE(notice);
    ASSERT_EQ(notice->data.size(), 1032u);
    EXPECT_EQ(GcTestWord(*notice), 1u);
    EXPECT_EQ(GcTestWord(*notice, 1), 2u);
    EXPECT_EQ(std::memcmp(notice->data.data() + 8, L"first", 12), 0);
    EXPECT_EQ(std::memcmp(notice->data.data() + 520, L"second", 14), 0);
    // Leaving twice sends message 9 once and arms one timer; the server then closes.
    mark = GcTestAppMessages().size();
    GcGameDisconnect();
    GcGameDisconnect();
    EXPECT_TRUE(GcGameTestTimerArmed());
    EXPECT_EQ(WaitClosed(mark), GC_GAME_REASON_LEFT);
    EXPECT_FALSE(GcGameTestTimerArmed());
    // Sending once the connection is gone does nothing and is logged once.
    const uintptr_t frameRate[] = {11, 30};
    GcGameSendWords(frameRate, 2);
    GcGameSendWords(frameRate, 2);
    EXPECT_EQ(log.Count(L"Game connection gone"), 1u);

    // Connection 2: the server's reason ends it.
    mark = GcTestAppMessages().size();
    ASSERT_EQ(Travel(address), 0u);
    EXPECT_EQ(WaitClosed(mark), 77u);
    EXPECT_EQ(GcGameReason(), 77u);

    // Connection 3: the server drops it after it was ready.
    mark = GcTestAppMessages().size();
    ASSERT_EQ(Travel(address), 0u);
    EXPECT_EQ(WaitClosed(mark), GC_GAME_REASON_CLOSED);

    GcShutdown();
    GcGameTestManualTimer(false);
    GcTestCatchPosts(false);
}
