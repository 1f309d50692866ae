// Run by tools/gc_agent_check.py: the game server plays agent scenes step by step. Each step
// ends with a notice (35) to a beacon agent whose value is the frame time to run; the test runs
// that many 20 ms frames, writes every agent's authoritative and display position, facing and
// stored values to the file OV_AGENT_DUMP for the script to compare with its model and answers
// with a frame-rate message
// (11), on which the server sends the next step. The server ends with reason 999.
#include "Engine/Agent/AgAgent.h"
#include "Engine/Map/MapNav.h"
#include "Exe/ExeTestSupport.h"
#include "Net/Game/GcTestSupport.h"
#include "Net/Game/Session/GcGame.h"
#include "Net/Game/Session/GcLayer.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr AgentId BEACON = 4000;
constexpr int32_t FRAME_MS = 20;
constexpr AgentId DUMP_LIMIT = 64;  // the scenes' agents

uint32_t g_pendingMs;
uint32_t g_steps;

void OnEvent(const AgEvent * event) {
    if (event->type == AG_EVENT_SERVER_NOTICE && event->agent == BEACON) {
        g_pendingMs += event->argument;
        ++g_steps;
    }
}

void Factory(AgentId, uint32_t, uint32_t, AgKindEventFn * callback, void ** record) {
    *callback = OnEvent;
    *record = nullptr;
}

// Identity, server flags, team code and facing of a copy at its table's time.
void DumpValues(std::FILE * file, CAgent & agent) {
    const AgVector facing = agent.DirectionAt(agent.Now());
    std::fprintf(file, " %u %u %u %.5f %.5f", agent.identity, agent.flags & AG_FLAGS_SERVER, agent.team,
                 double(facing.x), double(facing.y));
}

void Dump(std::FILE * file) {
    for (AgentId id = 1; id < DUMP_LIMIT; ++id) {
        if (!AgIsAgentPresent(id))
            continue;
        const AgPosition shown = AgGetAgentPosition(id);
        const AgPosition server = AgDevGetAuthPosition(id);
        std::fprintf(file, "%u %u %u %u %.4f %.4f %.4f %.4f", g_steps, AgGetTime(), AgDevGetDisplayTime(), id,
                     double(server.x), double(server.y), double(shown.x), double(shown.y));
        DumpValues(file, *AgTableAgent(AG_CLOCK_AUTH, id));
        DumpValues(file, *AgTableAgent(AG_CLOCK_DISPLAY, id));
        std::fputc('\n', file);
    }
}

} // namespace

TEST(GcAgentLoopback, ScenesFollowTheServersModel) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_AGENT_DUMP");
    if (!port || !out)
        GTEST_SKIP() << "run through tools/gc_agent_check.py";
    CTestPropContext prop;  // the application thread's module state, the agent model's among it
    CExeLogCollector log;
    MapDevSetRect(0, 0, 10000, 10000);
    AgSetWorldBounds(0, 0, 10000, 10000);
    for (AgentKind kind = 1; kind <= 2; ++kind)
        AgRegisterKind(kind, Factory);
    g_pendingMs = g_steps = 0;
    GcTestCatchPosts(true);
    GcGameTestManualTimer(true);
    GcTestStart(uint16_t(std::atoi(port)));
    NetAddress address{};
    ASSERT_EQ(ExeAddrParse(&address, L"127.0.0.1", 1), 1);
    const size_t mark = GcTestApp().size();
    GcRequestMapTravel(11, 22, &address, 44, 55, 66);

    std::FILE * file = std::fopen(out, "w");
    ASSERT_TRUE(file);
    bool closed = false;
    uint32_t answered = 0;
    EXPECT_TRUE(ExeTestWaitFor([&] {
        GcTestPump(0);
        if (g_steps != answered) {
            EXPECT_EQ(g_steps, answered + 1);
            for (uint32_t frames = g_pendingMs / FRAME_MS; frames; --frames)
                AgAdvanceTime(FRAME_MS);
            g_pendingMs = 0;
            answered = g_steps;
            Dump(file);
            const uintptr_t done[] = {11, answered};
            GcGameSendWords(done, 2);
            GcFlushOutput(0);
        }
        for (size_t i = mark; i < GcTestApp().size(); ++i)
            closed = closed || GcTestApp()[i].id == GC_APP_GAME_CLOSED;
        return closed;
    }));
    std::fprintf(file, "sync_warnings %zu\n", log.Count(L"position out of sync with server"));
    std::fclose(file);
    EXPECT_EQ(GcGameReason(), 999u);
    GcShutdown();
    AgRemoveAllAgents(1);
    MapDevReset();
    GcGameTestManualTimer(false);
    GcTestCatchPosts(false);
}
