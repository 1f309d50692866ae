// What the clients' loopback tests share: a game connection to tools/game_server.py entered as on a
// travel, and pumping it until the game-model bench saw a line.
#pragma once
#include "Base/rtl/Time.h"
#include "Exe/ExeAddr.h"
#include "Exe/ExeTestSupport.h"
#include "Exe/ExeTime.h"
#include "Net/Game/Session/GcGame.h"
#include "Net/Game/Session/GcLayer.h"
#include "Net/Game/GcTestSupport.h"
#include "Support/GameModelBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The connection on the port (the thread's clock set, the application's posts caught) with a map
// travel asked for, unless the test asks for it itself; the end disconnects and shuts the layer down.
class CClientLoopback {
public:
    explicit CClientLoopback(uint16_t port, bool travel = true) {
        TimeSetThreadClock(TimeGetRealMs(), ExeTimeGetFileTime());
        GcTestCatchPosts(true);
        GcGameTestManualTimer(true);
        GcTestStart(port);
        if (travel)
            GcRequestMapTravel(11, 22, &Address(), 44, 55, 66);
    }
    // The loopback server's address as a travel names it.
    static const NetAddress & Address() {
        static const NetAddress address = [] {
            NetAddress a{};
            EXPECT_EQ(ExeAddrParse(&a, L"127.0.0.1", 1), 1);
            return a;
        }();
        return address;
    }
    ~CClientLoopback() {
        GcGameDisconnect();
        EXPECT_TRUE(ExeTestWaitFor([] {
            GcTestPump(0);
            return !GcGetGameConnection() && !GcGameConnectPending();
        }));
        GcShutdown();
        GcGameTestManualTimer(false);
        GcTestCatchPosts(false);
    }
    CClientLoopback(const CClientLoopback &) = delete;
    CClientLoopback & operator=(const CClientLoopback &) = delete;

    // Pumps the connection until the bench saw the line; every line so far goes to `seen`.
    static bool PumpUntil(CGameModelBench & bench, std::vector<std::string> * seen, const std::string & line) {
        return ExeTestWaitFor([&] {
            GcTestPump(0);
            for (std::string & l : bench.Take())
                seen->push_back(std::move(l));
            return std::find(seen->begin(), seen->end(), line) != seen->end();
        });
    }
};
