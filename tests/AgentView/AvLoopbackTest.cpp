// Run by tools/av_loopback_check.py: the game server creates, moves and removes character agents
// in steps, each ended by a title marker (245); after each the test asks for the next (request 94).
// The character client's creations, moves and removals reach the running agent view: after every
// step the views match the agent model and the character client, each creation and removal is
// told to the windows once, and each view stands where the agent's display copy stands.
#include "AvLoopbackScene.h"
#include "Client/ClientLoopback.h"
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/AvManager.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Map/Map.h"
#include "Exe/ExeTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

constexpr uint32_t CHARACTER_REFRESH = 0x10000007, VIEW_REMOVED = 0x10000008, TITLE = 0x10000064;
constexpr AgentId FIRST = 10, LAST = 14;  // the agents the server uses
constexpr uint32_t STEPS = 5;

std::string Format(uint32_t message, const void * record) {
    const auto word = [record] { return std::to_string(uint32_t(reinterpret_cast<uintptr_t>(record))); };
    switch (message) {
    case CHARACTER_REFRESH: return "CREATED " + word();
    case VIEW_REMOVED: return "REMOVED " + word();
    case TITLE: {
        const auto * w = static_cast<const uint32_t *>(record);
        return "TITLE " + std::to_string(w[0]) + " " + std::to_string(w[1]);
    }
    default: return {};
    }
}

} // namespace

TEST(AvLoopback, TheServersCharactersReachRealViews) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/av_loopback_check.py";
    CGameModelBench bench(Format);
    AvLoopbackSceneStart();
    std::map<AgentId, int> created, removed;
    std::vector<std::string> seen;
    {
        CClientLoopback loopback(uint16_t(std::atoi(port)));
        for (uint32_t step = 1; step <= STEPS; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const std::string marker = "TITLE 7 " + std::to_string(step);
            ASSERT_TRUE(ExeTestWaitFor([&] {
                GcTestPump(0);
                AvUpdate(0.02f);
                for (std::string & line : bench.Take()) {
                    if (line.rfind("CREATED ", 0) == 0)
                        ++created[AgentId(std::stoul(line.substr(8)))];
                    if (line.rfind("REMOVED ", 0) == 0)
                        ++removed[AgentId(std::stoul(line.substr(8)))];
                    seen.push_back(std::move(line));
                }
                return std::find(seen.begin(), seen.end(), marker) != seen.end();
            }));
            // While agent 11 walks its view follows it frame by frame.
            if (step == 2) {
                EXPECT_TRUE(ExeTestWaitFor([] {
                    GcTestPump(0);
                    AvUpdate(0.02f);
                    const CAgentView * view = AvManagerFindView(11);
                    const AgPosition at = AgGetAgentPosition(11);
                    EXPECT_TRUE(view && std::fabs(view->position.x - at.x) <= 0.01f);
                    return at.x > 400.0f;
                }));
            }
            // A frame after the step: the views take the agents' places.
            AvUpdate(0.02f);
            for (AgentId agent = FIRST; agent <= LAST; ++agent) {
                const bool character = AgIsAgentPresent(agent) && CharCliFindCharacter(agent);
                CAgentView * view = AvManagerFindView(agent);
                EXPECT_EQ(view != nullptr, character) << agent;
                if (!view || !character)
                    continue;
                EXPECT_EQ(view->kind, AV_KIND_CHAR) << agent;
                const AgPosition at = AgGetAgentPosition(agent);
                EXPECT_NEAR(view->position.x, at.x, 0.01f) << agent;
                EXPECT_NEAR(view->position.y, at.y, 0.01f) << agent;
                EXPECT_EQ(view->plane, at.plane) << agent;
            }
            CharCliSendTitleRequest94(step);
        }
    }
    // Each creation and each removal told once: agent 10 came twice and went once, 12 went once.
    EXPECT_EQ(created, (std::map<AgentId, int>{{10, 2}, {11, 1}, {12, 1}, {13, 1}}));
    EXPECT_EQ(removed, (std::map<AgentId, int>{{10, 1}, {12, 1}}));
    AvShutdown();
    EXPECT_EQ(AvManagerViewCount(), 0u);
}
