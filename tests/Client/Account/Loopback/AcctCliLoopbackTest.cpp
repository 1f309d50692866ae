// The account client on tools/game_server.py, run by tools/guild_client_check.py: the server plays
// an account session (features, hero, skill and PvP unlocks, a pending table committed), the test
// writes what the model announced with the queries read back, then resets and writes its dump.
#include "Client/Guild/GuCliTestSupport.h"
#include "Client/ClientLoopback.h"
#include "Client/Account/AcctCli.h"

#include <cstdlib>
#include <fstream>

TEST(AcctCliLoopback, AnAccountSession) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_ACCOUNT_OUT");
    if (!port || !out)
        GTEST_SKIP() << "run through tools/guild_client_check.py";
    CGameModelBench bench(AcctCliTestFormat);
    CClientLoopback session(uint16_t(std::atoi(port)));

    // The session ends with a text.
    Lines seen;
    EXPECT_TRUE(session.PumpUntil(bench, &seen, "TEXT \"Goodbye\""));
    {
        std::ofstream file(out);
        for (const std::string & line : seen)
            file << line << "\n";
        file << AcctCliDevDump();
        AcctCliReset();
        AcctCliForwardGameHelper();
        file << "after the reset\n" << AcctCliDevDump();
    }
}
