// The game connection against tools/game_server.py, run by tools/gc_game_check.py, which
// scripts the server per connection and checks the preambles and the messages it received;
// the first test logs in through tools/auth_server.py first.
// The test thread plays the application thread.
#include "Base/rtl/Time.h"
#include "Client/Character/CharData.h"
#include "Client/CliRecord.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Agent/Agent.h"
#include "Exe/ExeTestSupport.h"
#include "Exe/ExeTime.h"
#include "Net/Game/GcTestSupport.h"
#include "Net/Game/Protocol/CharMsg.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Session/GcGame.h"
#include "Net/Game/Session/GcLayer.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The newest screen message with the id, once it arrived.
const GcPosted * WaitFor(uint32_t id, size_t after) {
    std::vector<GcPosted> & app = GcTestApp();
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
    const size_t before = GcTestApp().size();
    GcRequestMapTravel(11, 22, &address, 44, 55, 66);
    const GcPosted * done = WaitFor(GC_APP_TRAVEL, before);
    if (!done)
        return UINT32_MAX;
    EXPECT_EQ(done->data.size(), 48u);
    EXPECT_EQ(GcTestWord(*done, 4), 11u);
    EXPECT_EQ(GcTestWord(*done, 8), 22u);
    EXPECT_EQ(std::memcmp(done->data.data() + 12, &address, sizeof address), 0);
    EXPECT_EQ(GcTestWord(*done, 36), 44u);
    EXPECT_EQ(GcTestWord(*done, 44), 66u);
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
    CTestPropContext prop;   // the application thread's module state, the agent model's among it
    // Once the scheduler runs, a thread with a context reads its context's clock: the login reads it.
    TimeSetThreadClock(TimeGetRealMs(), ExeTimeGetFileTime());
    GcTestCatchPosts(true);
    GcGameTestManualTimer(true);
    // Nothing listens on port 1: the connect is refused.
    GcTestStart(1);
    // The preamble's identity comes from the login and the character chosen after it; the
    // script checks it at the game server.
    const char * authPort = std::getenv("OV_AUTH_PORT");
    ASSERT_TRUE(authPort);
    const std::wstring auth = L"127.0.0.1:" + std::wstring(authPort, authPort + std::strlen(authPort));
    ASSERT_EQ(GcConnSetFixedAuthServer(auth.c_str()), 1);
    GcConnConnect(0, nullptr);
    const uint8_t userId[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, token[16] = {};
    size_t mark = GcTestApp().size();
    ASSERT_TRUE(GcCreateLoginRequest(userId, token, L"Ada Quill", L""));
    const GcPosted * login = WaitFor(GC_APP_LOGIN, mark);
    ASSERT_TRUE(login);
    ASSERT_EQ(GcTestWord(*login), 0u);
    mark = GcTestApp().size();
    ASSERT_TRUE(GcSelectCharacter(L"Tovik Oakes"));
    const GcPosted * selected = WaitFor(GC_APP_SELECTED, mark);
    ASSERT_TRUE(selected);
    ASSERT_EQ(GcTestWord(*selected), 0u);
    NetAddress address{};
    ASSERT_EQ(ExeAddrParse(&address, L"127.0.0.1", 1), 1);
    EXPECT_EQ(Travel(address), GC_GAME_REASON_FAILED);
    EXPECT_EQ(log.Count(L"Retrying game server connection"), 2u);

    GcConnInit(uint16_t(std::atoi(port)));
    // Connection 1: the server asks for the frame rate, reports a round trip and a notice.
    mark = GcTestApp().size();
    ASSERT_EQ(Travel(address), 0u);
    const GcPosted * ping = WaitFor(GC_APP_PING, mark);
    ASSERT_TRUE(ping);
    EXPECT_EQ(GcTestWord(*ping), 123u);
    const GcPosted * notice = WaitFor(GC_APP_MESSAGE, mark);
    ASSERT_TRUE(notice);
    ASSERT_EQ(notice->data.size(), 1032u);
    EXPECT_EQ(GcTestWord(*notice), 1u);
    EXPECT_EQ(GcTestWord(*notice, 4), 2u);
    EXPECT_EQ(std::memcmp(notice->data.data() + 8, L"first", 12), 0);
    EXPECT_EQ(std::memcmp(notice->data.data() + 520, L"second", 14), 0);
    // Leaving twice sends message 9 once and arms one timer; the server then closes.
    mark = GcTestApp().size();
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
    mark = GcTestApp().size();
    ASSERT_EQ(Travel(address), 0u);
    EXPECT_EQ(WaitClosed(mark), 77u);
    EXPECT_EQ(GcGameReason(), 77u);

    // Connection 3: the server drops it after it was ready.
    mark = GcTestApp().size();
    ASSERT_EQ(Travel(address), 0u);
    EXPECT_EQ(WaitClosed(mark), GC_GAME_REASON_CLOSED);

    GcShutdown();
    GcGameTestManualTimer(false);
    GcTestCatchPosts(false);
}

// What the script's server sends on this test's connection (gc_game_check.py, connection 4).
TEST(GcGameLoopback, SpecialMessagesReachTheHandlersAndEveryRequestGoesOut) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/gc_game_check.py";
    CTestPropContext prop;   // the application thread's module state, the agent model's among it
    GcTestCatchPosts(true);
    GcGameTestManualTimer(true);
    CliTestRecord(true);
    GcTestStart(uint16_t(std::atoi(port)));
    NetAddress address{};
    ASSERT_EQ(ExeAddrParse(&address, L"127.0.0.1", 1), 1);
    ASSERT_EQ(Travel(address), 0u);

    const uint32_t appearance = 0x12345678;
    const std::vector<std::string> expected = {
        "CharCliOnAttribUpdateAll(7, 2, [1 2], [3 4], [5 6])",
        "CharCliOnMsg71([1.5 2.5]@3/0, 1, 2)",
        "CharCliOnNpcDefine(1, [2 3 4 5 6 7 0 8], \"npc\")",
        "CharCliOnNpcCompositeList(5, 2, [9 8])",
        "CharCliOnPlayerAdd(1, 2, [0 0 0 " + std::to_string(appearance) + " 5 " +
            std::to_string(CharDataGetAppearanceField(CHAR_APPEARANCE_PROFESSION, appearance)) + " 4 0], \"name\")",
        "CharCliOnHeroDataAdd(1, 2, 3, 4, 5, 6, 7, 8, 0, [0 0 0 0 0], [0 0 0 0 0], null)",
        "CharCliOnMsg120(3, 2, [10 0 20 1 0 100 200 0 2], [11 0 20 2 0 101 201 0 0])",
        "CharCliOnMsg120(4, 0, null)",
        "CharCliOnNpcInteraction(2, \"hi\", 3, 4)",
        "CharCliOnCompassMsg146(1, 2, 1, [3 -2])",
        "CharCliOnCompassMsg147([-1 1], 5)",
        "CharCliOnNpcWindow200(1, 2, 2, [3 4])",
        "CharCliOnSkillBarSet(9, 3, [1 2 3], [7 8 9], 1)",
        "CharCliOnSkillBarSet(1, 3, [1 2 3], [4 0 0], 5)",
        "CharCliOnMsg225(1, 1, [5])",
        "CharCliOnMsg225(0, 0, [])",
        "CharCliOnQuestDoneBitsSet(8, [1 2])",
        "CharCliOnMannequinInit(1, [2 3 4], [0.5 1.5])",
        "CharCliOnAgentValueUpdate(1, 2, 0, 3)",
        "CharCliOnStringList(2, [1 2])",
        "CharCliOnCharacterRefresh(42)",
    };
    std::vector<std::string> calls;
    ExeTestWaitFor([&] {
        GcTestPump(0);
        for (std::string & call : CliTestTakeCalls())
            calls.push_back(std::move(call));
        return calls.size() >= expected.size();
    });
    EXPECT_EQ(calls, expected);

    // Every request with a sender; gc_game_check.py checks what the server decoded.
    const AgPosition position{1.5f, -2.25f, 7, 0};
    const AgPosition second{3.5f, 4.5f, 9, 0};
    uint32_t list20[20], other20[20];
    for (uint32_t i = 0; i < 20; ++i) {
        list20[i] = i;
        other20[i] = 100 + i;
    }
    const int32_t pairs[] = {-1, 2, 3, -4};
    const uint32_t one[] = {1, 2}, two[] = {3, 4}, seven[] = {1, 2, 3, 4, 5, 600, 7}, flags[] = {0x105, 0};
    const uint8_t bytes[] = {1, 2, 3};
    const std::wstring forty(40, L'x');
    void (*const plain[])() = {
        [] { CharMsgSend14(1401, 1402, 1403); },
        [] { CharMsgSend15(1501, 1502, 1503); },
        [] { CharMsgSend18(1801); },
        [] { CharMsgSend19(1901); },
        [] { CharMsgSend20(); },
        [] { CharMsgSend22(2201, 2202); },
        [] { CharMsgSend23(2301, 2302); },
        [] { CharMsgSend24(2401, 2402); },
        [] { CharMsgSend25(2501); },
        [] { CharMsgSend28(2801, 2802); },
        [] { CharMsgSend32(3201, 3202, 3203, 3204); },
        [] { CharMsgSend33(3301, 3302, 3303); },
        [] { CharMsgSend35(3501); },
        [] { CharMsgSend36(3601); },
        [] { CharMsgSend37(3701); },
        [] { CharMsgSend38(3801, 3802); },
        [] { CharMsgSend39(3901, 3902); },
        [] { CharMsgSend40(4001, 4002); },
        [] { CharMsgSend42(4201, 4202); },
        [] { CharMsgSend43(4301, 4302, 4303); },
        [] { CharMsgSend44(4401, 4402); },
        [] { CharMsgSend45(4501, 4502, 4503, 4504); },
        [] { CharMsgSend46(); },
        [] { CharMsgSend47(4701); },
        [] { CharMsgSend50(5001, 5002); },
        [] { CharMsgSend52(); },
        [] { CharMsgSend53(5301); },
        [] { CharMsgSend56(5601); },
        [] { CharMsgSend57(5701); },
        [] { CharMsgSend59(5901, 5902, 5903); },
        [] { CharMsgSend63(6301, 6302); },
        [] { CharMsgSend65(6501); },
        [] { CharMsgSend66(6601); },
        [] { CharMsgSend69(6901, 6902); },
        [] { CharMsgSend70(7001, 7002); },
        [] { CharMsgSend71(7101, 7102); },
        [] { CharMsgSend72(7201); },
        [] { CharMsgSend73(7301); },
        [] { CharMsgSend76(7601, 7602, 7603, 7604); },
        [] { CharMsgSend79(7901); },
        [] { CharMsgSend81(8101); },
        [] { CharMsgSend85(8501, 8502, 8503); },
        [] { CharMsgSend86(8601, 8602, 8603, 8604); },
        [] { CharMsgSend87(8701, 8702); },
        [] { CharMsgSend88(8801, 8802); },
        [] { CharMsgSend89(8901); },
        [] { CharMsgSend91(9101); },
        [] { CharMsgSend92(9201, 9202); },
        [] { CharMsgSend93(9301, 9302); },
        [] { CharMsgSend94(9401); },
        [] { CharMsgSend95(); },
        [] { CharMsgSend96(); },
        [] { CharMsgSend97(9701); },
        [] { CharMsgSend98(9801, 9802, 9803, 9804); },
        [] { CharMsgSend100(10001, 10002, 10003, 10004, 10005); },
        [] { CharMsgSend101(10101, 10102, 10103, 10104); },
        [] { CharMsgSend102(10201, 10202); },
    };
    for (auto send : plain)
        send();
    CharMsgSend16(1601, 20, list20, other20);
    CharMsgSend30(3001, &position);
    CharMsgSend31(&position);
    CharMsgSend49(4901, 2, pairs);
    CharMsgSend58(5, 5802, 2, one);
    CharMsgSend60(6001, forty.c_str(), L"abcdefgh");
    CharMsgSend62(6201, seven);
    CharMsgSend67(&position, &second, 6707);
    CharMsgSend68(&position);
    CharMsgSend75(3, bytes);
    CharMsgSend77(&position);
    CharMsgSend78(&position);
    CharMsgSend80(8, 8002, 2, one, nullptr, 8004, 1, two, nullptr);
    CharMsgSend80(9, 8302, 2, one, nullptr, 8304, 2, two, flags);
    CharMsgSend82(8, 5, 8203, 1, one, 8205, 0, nullptr);
    CharMsgSend84(8, L"hello");
    CharMsgSend99(9901, 12, list20);
    CharMsgSend199(L"name", 9);
    GcFlushOutput(0);
    // The leave message comes after all of them; the server closes on it.
    size_t mark = GcTestApp().size();
    GcGameDisconnect();
    EXPECT_EQ(WaitClosed(mark), GC_GAME_REASON_LEFT);

    // Connection 5: the server keeps the connection after message 9; the close timer ends it.
    ASSERT_EQ(Travel(address), 0u);
    mark = GcTestApp().size();
    GcGameDisconnect();
    ASSERT_TRUE(GcGameTestTimerArmed());
    GcGameTestFireCloseTimer();
    EXPECT_FALSE(GcGameTestTimerArmed());
    EXPECT_EQ(WaitClosed(mark), GC_GAME_REASON_LEFT);

    GcShutdown();
    CliTestRecord(false);
    GcGameTestManualTimer(false);
    GcTestCatchPosts(false);
}

namespace {

bool g_saw491;

void OnGroupsBroadcast(uint32_t message, const void *) {
    g_saw491 |= message == UI_MSG_PARTY_S491;
}

} // namespace

// Run by tools/gc_groups_check.py: the server sends the character messages whose handlers take
// the fields in order, then one of every server message of the cinematic, gadget, guild, item,
// trade, mission and party groups, ending with party message 491 (the party client announces it);
// the calls the handlers got go to the file OV_GROUPS_CALLS for the script to check. Then
// every request of these groups goes out and the client leaves.
TEST(GcGroupsLoopback, EveryMessageReachesItsHandlerAndEveryRequestGoesOut) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_GROUPS_CALLS");
    if (!port || !out)
        GTEST_SKIP() << "run through tools/gc_groups_check.py";
    CGcTestArchive archive("groups");   // the mission client's cache and resume record
    CTestPropContext prop;   // the application thread's module state, the agent model's among it
    MsCliDevRecordConnection(true);     // its travels and redirects leave this connection alone
    // The mission client's timers read the context's clock.
    TimeSetThreadClock(TimeGetRealMs(), ExeTimeGetFileTime());
    GcTestCatchPosts(true);
    GcGameTestManualTimer(true);
    CliTestRecord(true);
    g_saw491 = false;
    FrTestSetBroadcastHook(OnGroupsBroadcast);
    GcTestStart(uint16_t(std::atoi(port)));
    NetAddress address{};
    ASSERT_EQ(ExeAddrParse(&address, L"127.0.0.1", 1), 1);
    ASSERT_EQ(Travel(address), 0u);

    std::vector<std::string> calls;
    EXPECT_TRUE(ExeTestWaitFor([&] {
        GcTestPump(0);
        for (std::string & call : CliTestTakeCalls())
            calls.push_back(std::move(call));
        return g_saw491;
    }));
    FrTestSetBroadcastHook(nullptr);
    {
        std::ofstream file(out);
        for (const std::string & call : calls)
            file << call << "\n";
    }
    GcTestSendEveryGroupRequest();
    const size_t mark = GcTestApp().size();
    GcGameDisconnect();
    EXPECT_EQ(WaitClosed(mark), GC_GAME_REASON_LEFT);

    GcShutdown();
    MsCliDevRecordConnection(false);
    CliTestRecord(false);
    GcGameTestManualTimer(false);
    GcTestCatchPosts(false);
}

// Run by tools/gc_game_mutation.py: the server sends damaged messages and checks where the
// client drops the connection; the client travels again after each drop until reason 999.
TEST(GcGameMutation, DamagedMessagesEndTheConnectionOnlyWhereTheParserRefuses) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port || !std::getenv("OV_GAME_MUTATION"))
        GTEST_SKIP() << "run through tools/gc_game_mutation.py";
    CGcTestArchive archive("mutation");
    CTestPropContext prop;   // the application thread's module state, the agent model's among it
    MsCliDevRecordConnection(true);
    TimeSetThreadClock(TimeGetRealMs(), ExeTimeGetFileTime());
    GcTestCatchPosts(true);
    GcGameTestManualTimer(true);
    GcTestStart(uint16_t(std::atoi(port)));
    NetAddress address{};
    ASSERT_EQ(ExeAddrParse(&address, L"127.0.0.1", 1), 1);
    uint32_t reason = 0;
    for (uint32_t connections = 0; reason != 999; ++connections) {
        ASSERT_LT(connections, 5000u);
        const size_t mark = GcTestApp().size();
        ASSERT_EQ(Travel(address), 0u);
        // A connection lasts as long as the server's rounds keep it.
        const GcPosted * closed = nullptr;
        for (int wait = 0; !closed && wait < 30; ++wait)
            closed = WaitFor(GC_APP_GAME_CLOSED, mark);
        ASSERT_TRUE(closed);
        reason = GcTestWord(*closed);
        ASSERT_TRUE(ExeTestWaitFor([] {
            GcTestPump(0);
            return !GcGetGameConnection() && !GcGameConnectPending();
        }));
    }
    GcShutdown();
    MsCliDevRecordConnection(false);
    GcGameTestManualTimer(false);
    GcTestCatchPosts(false);
}
