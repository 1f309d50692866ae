// Run by tools/av_attack_road_check.py: the game server makes the own player's character (agent
// 10) and an NPC (agent 11) and, when the test asks (request 94), sends in one packet the NPC's
// attack on the player, its first-hit binder and the player's health change. The road the game
// takes without its window: the game connection, the character client and the running agent view.
// The health record changes on arrival; the view's bar, the damage message and the attacker's
// impact wait for the attack's hit, 0.5 s of the default attack timing after the attack starts.
#include "AvLoopbackScene.h"
#include "Client/ClientLoopback.h"
#include "AgentView/Av.h"
#include "AgentView/AvCharAction.h"
#include "AgentView/AvCharData.h"
#include "AgentView/AvCharEffect.h"
#include "AgentView/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvTrigger.h"
#include "Client/Character/CharCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Map/Map.h"
#include "Exe/ExeTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t TITLE = 0x10000064;
constexpr AgentId  PLAYER = 10, NPC = 11;
constexpr float    FRAME = 0.02f;
constexpr double   HIT_AFTER = 0.5;  // half the default attack's second

uint32_t g_impacts;
double   g_impactAt;
uint32_t g_impactTarget;

std::string Format(uint32_t message, const void * record) {
    const auto * w = static_cast<const uint32_t *>(record);
    switch (message) {
    case TITLE: return "TITLE " + std::to_string(w[0]) + " " + std::to_string(w[1]);
    case UI_MSG_AGENT_DAMAGE_TAKEN:
        return "DAMAGE " + std::to_string(w[0]) + " " + std::to_string(w[1]) + " " +
               std::to_string(std::lround(AvTriggersClock() * 1000.0));
    default: return {};
    }
}

void KeepImpact(CCharView * view, uint32_t target, uint32_t, uint32_t) {
    if (view->agent != NPC)
        return;
    ++g_impacts;
    g_impactTarget = target;
    g_impactAt = AvTriggersClock();
}

} // namespace

TEST(AvAttackRoad, AnAttackHitsAtItsHitTime) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/av_attack_road_check.py";
    CGameModelBench bench(Format);
    AvLoopbackSceneStart();
    AvCharActionHooks hooks{};
    hooks.showImpact = KeepImpact;
    AvCharSetActionHooks(hooks);
    std::vector<std::string> seen;
    auto frame = [&] {
        GcTestPump(0);
        AvUpdate(FRAME);
        for (std::string & line : bench.Take())
            seen.push_back(std::move(line));
    };
    auto has = [&](const std::string & line) { return std::find(seen.begin(), seen.end(), line) != seen.end(); };
    {
        CClientLoopback loopback(uint16_t(std::atoi(port)));
        ASSERT_TRUE(ExeTestWaitFor([&] {
            frame();
            return has("TITLE 7 1") && AvCharFindView(PLAYER) && AvCharFindView(NPC);
        }));
        CCharView * target = AvCharFindView(PLAYER);
        ASSERT_TRUE(target->viewFlags & AV_CHAR_OWN);
        ASSERT_EQ(target->data.bars[1].max, 100u);
        CharCliSendTitleRequest94(1);
        // The packet: pumped alone, without a frame.
        ASSERT_TRUE(ExeTestWaitFor([&] {
            GcTestPump(0);
            for (std::string & line : bench.Take())
                seen.push_back(std::move(line));
            return has("TITLE 7 2");
        }));
        const double arrival = AvTriggersClock();
        EXPECT_FLOAT_EQ(AvCharGetBarRecord(PLAYER, 1).fraction, 0.75f);
        EXPECT_FLOAT_EQ(CharBarShown(target->data.bars[1]), 1.0f);
        // The first frame starts the attack; the hit follows at its time.
        frame();
        const double start = AvTriggersClock();
        const CCharView * attacker = AvCharFindView(NPC);
        EXPECT_TRUE(attacker->actions.Empty());
        double dropAt = -1.0;
        while (AvTriggersClock() < start + 2.0) {
            frame();
            if (dropAt < 0.0 && CharBarShown(target->data.bars[1]) < 1.0f)
                dropAt = AvTriggersClock();
        }
        EXPECT_NEAR(dropAt, start + HIT_AFTER, FRAME + 1e-6) << "arrival " << arrival;
        EXPECT_FLOAT_EQ(CharBarShown(target->data.bars[1]), 0.75f);
        std::vector<std::string> damage;
        for (const std::string & line : seen)
            if (line.rfind("DAMAGE ", 0) == 0)
                damage.push_back(line);
        ASSERT_EQ(damage.size(), 1u);
        EXPECT_EQ(damage[0], "DAMAGE 25 0 " + std::to_string(std::lround(dropAt * 1000.0)));
        EXPECT_EQ(g_impacts, 1u);
        EXPECT_EQ(g_impactTarget, PLAYER);
        EXPECT_EQ(g_impactAt, dropAt);
    }
    AvCharSetActionHooks({});
    AvShutdown();
    EXPECT_EQ(AvManagerViewCount(), 0u);
    EXPECT_EQ(AvEffectRecordsLive(), 0u);
    EXPECT_EQ(AvActionRecordsLive(), 0u);
}
