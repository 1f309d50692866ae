// The account client on tools/game_server.py, run by tools/guild_client_check.py: the server plays
// an account session (features, hero, skill and PvP unlocks, a pending table committed), the test
// writes what the model announced with the queries read back, then resets and writes its dump.
#include "GuCliTestSupport.h"
#include "Base/rtl/Time.h"
#include "Client/AcctCli.h"
#include "Exe/ExeAddr.h"
#include "Exe/ExeTestSupport.h"
#include "Exe/ExeTime.h"
#include "Net/Game/GcGame.h"
#include "Net/Game/GcLayer.h"
#include "Net/Game/GcTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

TEST(AcctCliLoopback, AnAccountSession) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_ACCOUNT_OUT");
    if (!port || !out)
        GTEST_SKIP() << "run through tools/guild_client_check.py";
    CGameModelBench bench(AcctCliTestFormat);
    TimeSetThreadClock(TimeGetRealMs(), ExeTimeGetFileTime());
    GcTestCatchPosts(true);
    GcGameTestManualTimer(true);
    GcTestStart(uint16_t(std::atoi(port)));
    NetAddress address{};
    ASSERT_EQ(ExeAddrParse(&address, L"127.0.0.1", 1), 1);
    GcRequestMapTravel(11, 22, &address, 44, 55, 66);

    // The session ends with a text.
    Lines seen;
    EXPECT_TRUE(ExeTestWaitFor([&] {
        GcTestPump(0);
        for (std::string & l : bench.Take())
            seen.push_back(std::move(l));
        return std::find(seen.begin(), seen.end(), "TEXT \"Goodbye\"") != seen.end();
    }));
    {
        std::ofstream file(out);
        for (const std::string & line : seen)
            file << line << "\n";
        file << AcctCliDevDump();
        AcctCliReset();
        AcctCliForwardGameHelper();
        file << "after the reset\n" << AcctCliDevDump();
    }

    GcGameDisconnect();
    EXPECT_TRUE(ExeTestWaitFor([] {
        GcTestPump(0);
        return !GcGetGameConnection() && !GcGameConnectPending();
    }));
    GcShutdown();
    GcGameTestManualTimer(false);
    GcTestCatchPosts(false);
}
