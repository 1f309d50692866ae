// The mission and communication clients on tools/game_server.py, run by tools/ms_client_check.py:
// the server's mission messages change the model (its dump and notifications go to the file in
// OV_MISSION_OUT for the script to compare with its fixture), and every request goes out for
// the server's codec to decode.
#include "Client/MsCliTestSupport.h"
#include "Base/rtl/Time.h"
#include "Client/Communication/CommCli.h"
#include "Client/Mission/MsCli.h"
#include "Exe/ExeTestSupport.h"
#include "Exe/ExeTime.h"
#include "Net/Game/Session/GcGame.h"
#include "Net/Game/Session/GcLayer.h"
#include "Net/Game/Protocol/MsMsgSend.h"
#include "Exe/ExeAddr.h"
#include "Net/Game/GcTestSupport.h"

#include <cstdlib>
#include <fstream>

namespace {

bool Has(const Lines & lines, const std::string & line) {
    for (const std::string & l : lines)
        if (l == line)
            return true;
    return false;
}

// Pumps the connection until the bench saw the line; every line so far goes to `seen`.
bool PumpUntil(CGameModelBench & bench, Lines * seen, const std::string & line) {
    return ExeTestWaitFor([&] {
        GcTestPump(0);
        for (std::string & l : bench.Take())
            seen->push_back(std::move(l));
        return Has(*seen, line);
    });
}

// Field i of request c is c * 100 + i, cut to its width (as tools/ms_client_check.py expects).
void SendEveryMissionRequest() {
    const uint8_t blob[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    MsCliSendManifest142();
    MsCliSendConfig143();
    MsCliSendObserve144();
    MsCliSendCreateCode145(L"t145", blob);
    MsCliSendConfig146();
    MsCliSendFeat147(14701, 14702);
    MsCliSendObserveMatch(14801);
    MsCliSendObserveList();
    MsCliSendConfig151(blob);
    MsCliSendConfig152(15201, 15202);
    MsCliSendManifestMask(2, blob + 1);
    MsCliSendManifest154(15401);
    MsCliSendTourn157(15701, 15702, 15703);
}

} // namespace

TEST(MsCliLoopback, MissionMessagesAndEveryRequest) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_MISSION_OUT");
    if (!port || !out)
        GTEST_SKIP() << "run through tools/ms_client_check.py";
    CGameModelBench bench(MsCliTestFormat);
    TimeSetThreadClock(TimeGetRealMs(), ExeTimeGetFileTime());
    GcTestCatchPosts(true);
    GcGameTestManualTimer(true);
    GcTestStart(uint16_t(std::atoi(port)));
    CommCliRegisterMessages();
    NetAddress address{};
    ASSERT_EQ(ExeAddrParse(&address, L"127.0.0.1", 1), 1);
    GcRequestMapTravel(11, 22, &address, 44, 55, 66);

    // The server's scene ends with progress bar 3 going.
    Lines seen;
    EXPECT_TRUE(PumpUntil(bench, &seen, "PROGRESS_B [3]"));
    uint32_t remaining = 0;
    const bool clock = MsCliGetTimerRemaining(&remaining);
    {
        std::ofstream file(out);
        for (const std::string & line : seen)
            file << line << "\n";
        file << MsCliDevDump() << "clock " << clock << " remaining " << remaining << "\n";
    }

    // Request 106 makes the server ask for slot 0 (message 265), then request 150 for district 99.
    CommCliClearHistory();
    CommCliSendChat(std::wstring(200, L'w').c_str(), 0x1234);
    MsCliSetLanguageA(3);   // not in a session: nothing goes out
    MsCliSetSessionRunning(true);
    MsCliSetLanguageA(3);
    MsCliSetLanguageB(4);
    MsCliSetLanguageB(11);
    SendEveryMissionRequest();
    EXPECT_TRUE(PumpUntil(bench, &seen, "DISTRICT 99"));
    EXPECT_NE(GcGetGameConnection(), nullptr);

    GcGameDisconnect();
    EXPECT_TRUE(ExeTestWaitFor([] {
        GcTestPump(0);
        return !GcGetGameConnection() && !GcGameConnectPending();
    }));
    CommCliUnregisterMessages();
    GcShutdown();
    GcGameTestManualTimer(false);
    GcTestCatchPosts(false);
}
