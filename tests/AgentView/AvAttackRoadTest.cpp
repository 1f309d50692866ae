// Run by tools/av_attack_road_check.py: the game server makes the own player's character (agent
// 10) and an NPC (agent 11) and, when the test asks (request 94), sends in one packet the NPC's
// attack on the player, its first-hit binder and the player's health change. The road the game
// takes without its window: the game connection, the character client and the running agent view.
// The health record changes on arrival; the view's bar, the damage message, the attacker's impact
// and its hit sound at the target wait for the attack's hit, 0.5 s of the default attack timing
// after the attack starts.
#include "AvLoopbackScene.h"
#include "AvRecordedSound.h"
#include "AvTestSupport.h"
#include "Client/ClientLoopback.h"
#include "AgentView/Av.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvTrigger.h"
#include "Client/Character/CharCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Map/Map.h"
#include "Exe/ExeTestSupport.h"
#include "Support/TestLog.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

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

void KeepImpact(CCharView * view, uint32_t target, uint32_t flags, uint32_t skill) {
    if (view->agent == NPC) {
        ++g_impacts;
        g_impactTarget = target;
        g_impactAt = AvTriggersClock();
    }
    AvCharShowImpact(view, target, flags, skill);
}

} // namespace

TEST(AvAttackRoad, AnAttackHitsAtItsHitTime) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/av_attack_road_check.py";
    CGameModelBench bench(Format);
    CAvTestArchive archive("AvAttackRoad");
    AvTestPutGeneratedSounds();
    CRecordedSound sound;
    CTestLogLines log(true);
    AvLoopbackSceneStart();
    SndSetListener({400.0f, 400.0f, -600.0f}, {1.0f, 0.0f, 0.0f});
    AvCharActionHooks hooks{};
    hooks.showImpact = KeepImpact;
    AvCharSetActionHooks(hooks);
    CAvSoundedFrames frames(bench, sound, FRAME);
    auto frame = [&] { frames.Step(); };
    auto has = [&](const std::string & line) { return frames.Has(line); };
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
            frames.Keep();
            return has("TITLE 7 2");
        }));
        const double arrival = AvTriggersClock();
        EXPECT_FLOAT_EQ(AvCharGetBarRecord(PLAYER, 1).fraction, 0.75f);
        EXPECT_FLOAT_EQ(CharBarShown(target->data.bars[1]), 1.0f);
        // The first frame starts the attack; the hit follows at its time.
        frame();
        const double start = AvTriggersClock();
        CRecordedSound::s_requests.clear();
        const size_t linesBefore = log.Lines().size();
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
        for (const std::string & line : frames.seen)
            if (line.rfind("DAMAGE ", 0) == 0)
                damage.push_back(line);
        ASSERT_EQ(damage.size(), 1u);
        EXPECT_EQ(damage[0], "DAMAGE 25 0 " + std::to_string(std::lround(dropAt * 1000.0)));
        EXPECT_EQ(g_impacts, 1u);
        EXPECT_EQ(g_impactTarget, PLAYER);
        EXPECT_EQ(g_impactAt, dropAt);
        // One hit sound, asked for at the hit, played at the target's place.
        ASSERT_EQ(CRecordedSound::s_requests.size(), 1u);
        EXPECT_EQ(CRecordedSound::s_requests[0].second, dropAt);
        std::vector<std::string> plays;
        for (size_t i = linesBefore; i < log.Lines().size(); ++i)
            if (log.Lines()[i].rfind("0 SndPlayAt(", 0) == 0)
                plays.push_back(log.Lines()[i]);
        ASSERT_EQ(plays.size(), 1u);
        char where[64];
        std::snprintf(where, sizeof where, ", %g, %g, %g, ", target->position.x, target->position.y,
                      target->position.z);
        EXPECT_NE(plays[0].find(where), std::string::npos) << plays[0] << " at" << where;
        // The device plays it (attenuated by that place's distance) once the engine has read and
        // decoded the file.
        ASSERT_TRUE(ExeTestWaitFor([&] {
            SndUpdate();
            return !sound.device.Lines("PlaySound(").empty();
        })) << plays[0];
        EXPECT_EQ(sound.device.Lines("PlaySound(").size(), 1u);
    }
    AvCharSetActionHooks({});
    AvShutdown();
    EXPECT_EQ(AvManagerViewCount(), 0u);
    EXPECT_EQ(AvEffectRecordsLive(), 0u);
    EXPECT_EQ(AvActionRecordsLive(), 0u);
}
