// A seeded random run of party, hero and pet notifications, commander messages, key actions and
// button presses: eight and more heroes, heroes listed twice, unknown agents and heroes, modes
// 0-5, pets and heroes leaving while their windows are open. Nothing may assert, and the registry
// never holds a hero twice nor a slot that disagrees with its record.
#include "GmCmdSupport.h"
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/Hud/GmHeroCmd.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmContext.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "AgentView/Av.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliNotice.h"
#include "Engine/Frame/FrMsg.h"

#include <cstdio>
#include <random>
#include <set>

namespace {

constexpr uint32_t SEED = 291;
constexpr uint32_t STEPS = 10000;
constexpr uint32_t FIRST_AGENT = 40, AGENTS = 16, FIRST_PET = 70, PETS = 4, HEROES = 12;
constexpr uint32_t KEYS[] = {220, 221, 222, 223, 224, 225, 226, 254, 255, 256, 257, 294, 295, 296, 297};

class GmCmdMutationTest : public CGmCmdTest {
protected:
    uint32_t Pick(uint32_t count) { return std::uniform_int_distribution<uint32_t>(0, count - 1)(m_random); }
    uint32_t Agent() { return FIRST_AGENT + Pick(AGENTS + 2); }  // two of them unknown to the world
    uint32_t Hero() { return 1 + Pick(HEROES + 1); }             // hero 13 never in the pool

    // A press on a random child of a random commander window.
    void PressSomething() {
        const uint32_t kind = Pick(2) ? Pick(7) : 30 + Pick(8);
        const FrameId window = FrGetChild(m_view, kind + 18);
        if (!window)
            return;
        const FrameId button = FrGetChild(window, kind < 7 ? (Pick(2) ? 8 : Pick(3)) : Pick(3));
        if (!button)
            return;
        const FrMouseRecord press{0, 0, 0, 0, 1, 1, 0};
        FrMsgSendInternal(FrMsgGetFrame(button), FR_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
    }

    void Step() {
        switch (Pick(15)) {
        case 0: {
            std::vector<std::pair<uint32_t, uint32_t>> heroes;
            for (uint32_t i = Pick(11); i > 0; --i)
                heroes.push_back({Agent(), Hero()});
            SetParty(heroes);
            break;
        }
        case 1: AddPartyHero(Agent(), Hero()); break;
        case 2: RemovePartyHero(Agent()); break;
        case 3: {
            const uint32_t parts[5] = {}, colours[5] = {};
            const uint32_t hero = Hero();
            CharCliOnHeroDataAdd(hero, 1, 1, 2, 0, 0, 0, 0, 0, parts, colours, L"Random");
            CharCliOnHeroActivate(hero, Agent(), 0, Pick(6));
            break;
        }
        case 4: CharCliOnHeroDeactivate(Agent()); break;
        case 5: CharCliOnPetAdd(FIRST_PET + Pick(PETS), Agent(), L"Pet", 0, 0, Pick(6)); break;
        case 6: CharCliOnPetRemove(FIRST_PET + Pick(PETS)); break;
        case 7: CharCliOnCommanderMsg98(Pick(2) ? Agent() : FIRST_PET + Pick(PETS), Pick(6)); break;
        case 8: CharCliOnCommanderMsg99(Pick(2) ? Agent() : FIRST_PET + Pick(PETS), Pick(2) ? Agent() : 0); break;
        case 9: GmViewOnKeyAction(m_view, FrKeyRecord{KEYS[Pick(std::size(KEYS))], 0, 0}); break;
        case 10: PressSomething(); break;
        case 11: AvSelectAgent(Pick(3) ? FIRST_AGENT + Pick(AGENTS) : 0); break;
        case 12: SetInstanceKind(Pick(3)); break;
        case 13: {
            const uint32_t pet = FIRST_PET + Pick(PETS);
            const uint32_t message = Pick(2) ? UI_MSG_TOGGLE_PET_COMMANDER : UI_MSG_CLOSE_PET_COMMANDER;
            FrBroadcastMessage(message, &pet, 0);
            break;
        }
        case 14: {
            // The name and professions of a random agent change (their windows caption again).
            const uint32_t record[2] = {Agent(), 0};
            FrBroadcastMessage(Pick(2) ? UI_MSG_AGENT_NAME_CHANGED : UI_MSG_PROFESSION_CHANGED, record, 0);
            break;
        }
        default: break;
        }
    }

    void CheckRegistry() {
        const CGmContext & context = GmContextGet();
        std::set<uint32_t> heroes;
        for (const GmHeroCmdRecord & record : context.heroCommands) {
            ASSERT_TRUE(heroes.insert(record.hero).second) << "hero " << record.hero << " twice";
            ASSERT_LT(record.slot, GM_HERO_SLOTS);
            ASSERT_EQ(context.heroSlots[record.slot], record.hero);
        }
        uint32_t used = 0;
        for (uint32_t hero : context.heroSlots)
            used += hero != 0;
        ASSERT_EQ(used, context.heroCommands.size());
    }

    std::mt19937 m_random{SEED};
};

TEST_F(GmCmdMutationTest, RandomNotificationsKeepTheRegistrySound) {
    std::printf("seed %u\n", SEED);
    for (uint32_t i = 0; i < AGENTS; ++i)
        AddAgent(FIRST_AGENT + i, {float(100 * i), 0, 0});
    for (uint32_t i = 0; i < PETS; ++i)
        AddAgent(FIRST_PET + i, {float(100 * i), 50, 0});
    uint32_t heroWindows = 0, petWindows = 0, sent = 0;
    for (uint32_t step = 0; step < STEPS; ++step) {
        Step();
        CheckRegistry();
        for (uint32_t kind = 0; kind < 38; ++kind)
            if (FrGetChild(m_view, kind + 18))
                ++(kind < 7 ? heroWindows : petWindows);
        sent += uint32_t(Sent().size());
        if (HasFatalFailure())
            return;
        if (step % 50 == 0)
            Frame();
    }
    // The run reached the windows and their buttons.
    std::printf("hero windows %u, pet windows %u, requests %u (steps with each)\n", heroWindows, petWindows, sent);
    EXPECT_GT(heroWindows, STEPS / 10);
    EXPECT_GT(petWindows, STEPS / 100);
    // Presses land on random children of the registry's dialogs, few of them buttons that send.
    EXPECT_GT(sent, STEPS / 500);
}

} // namespace
