// State flags on real character views through the agent-view API and the character client: a
// death and resurrection within one frame, an NPC's weapons at its death and resurrection, the
// windows' messages, the steps of a death in their order, and a random run of flag words, bar
// fractions and allegiances.
#include "AvCharAnimFixture.h"
#include "AgentView/Objects/AvGadgetItemFixture.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Character/AvCharLink.h"
#include "Base/rtl/Rand.h"
#include "Client/Character/CharCli.h"

#include "Support/TestLog.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr AgentId  NPC = 40, OTHER = 41;
constexpr uint32_t SWORD_ITEM = 7001, SWORD_TYPE = 2;
constexpr uint32_t SLOT_RESURRECT = 34, SLOT_DYING = 62;

struct Notice {
    uint32_t message;
    uint32_t words[3];
};
std::vector<Notice>      g_heard;
std::vector<std::string> g_steps;

void Keep(uint32_t message, const void * record) {
    Notice heard = {message, {}};
    if (message == UI_MSG_AGENT_STATE_FLAGS)
        std::memcpy(heard.words, record, sizeof(AvCharStateFlagsRecord));
    else if (message == UI_MSG_PLAYER_DEATH_SHOWN || message == UI_MSG_PLAYER_RESURRECTED)
        heard.words[0] = uint32_t(reinterpret_cast<uintptr_t>(record));
    else
        return;
    g_heard.push_back(heard);
}

const Notice * Last(uint32_t message) {
    for (auto it = g_heard.rbegin(); it != g_heard.rend(); ++it)
        if (it->message == message)
            return &*it;
    return nullptr;
}

size_t Count(uint32_t message) {
    size_t n = 0;
    for (const Notice & h : g_heard)
        n += h.message == message;
    return n;
}

} // namespace

class AvCharState : public CAvGadgetItemFixture {
protected:
    void SetUp() override {
        CAvGadgetItemFixture::SetUp();
        FrTestSetBroadcastHook(Keep);
        g_heard.clear();
        g_steps.clear();
    }
    void TearDown() override {
        FrTestSetBroadcastHook(nullptr);
        AvCharSetHooks({});
        CAvGadgetItemFixture::TearDown();
    }
public:
    static bool Dead(const CCharView * view) { return view->viewFlags & AV_CHAR_DEAD; }
};

// The edge cases, each on a fresh NPC.
TEST_F(AvCharState, EdgeCases) {
    struct Case {
        const char * what;
        std::function<void(AvCharState *, CCharView *)> run;
    };
    const Case cases[] = {
        {"death and resurrection in one frame plays no death",
         [](AvCharState * t, CCharView * view) {
             AvCharEffect18(NPC, AV_CHAR_STATE_DEAD);
             AvCharEffect18(NPC, 0);
             t->Frames(3, 0.02f);
             EXPECT_FALSE(Dead(view));
             EXPECT_FALSE(view->viewFlags & AV_CHAR_DEATH_PENDING);
             EXPECT_NE(view->slot, int32_t(SLOT_DYING));
             EXPECT_FALSE(view->flags & AV_VIEW_GROUND_ALIGN);
             EXPECT_EQ(Count(UI_MSG_PLAYER_DEATH_SHOWN), 0u);
         }},
        {"a dying NPC loses its weapons and takes back those the character client reports",
         [](AvCharState * t, CCharView * view) {
             Item(SWORD_ITEM, ITEM_MODEL, SWORD_TYPE);
             CharCliOnEquipmentSlot(NPC, CharCliEquipSlotToIndex(0), SWORD_ITEM);
             t->Frames(2, 0.02f);
             ASSERT_EQ(view->weapons[0], SWORD_ITEM);
             AvCharEffect18(NPC, AV_CHAR_STATE_DEAD);
             t->Frames(2, 0.02f);
             EXPECT_TRUE(Dead(view));
             EXPECT_EQ(view->weapons[0], 0u);
             EXPECT_EQ(view->weaponTypes[0], AV_ITEM_TYPE_NONE);
             EXPECT_EQ(CharCliCharacterGetEquippedItem(NPC, 0), SWORD_ITEM);
             AvCharEffect18(NPC, 0);
             t->Frames(2, 0.02f);
             EXPECT_FALSE(Dead(view));
             EXPECT_EQ(view->weapons[0], SWORD_ITEM);
         }},
        {"bits outside 0x80008892 post nothing; those inside post their changes",
         [](AvCharState * t, CCharView *) {
             AvCharEffect18(NPC, 0x4 | 0x1000 | 0x2000 | 0x4000 | 0x200 | 0x10000);
             t->Frames(1, 0.02f);
             EXPECT_EQ(Count(UI_MSG_AGENT_STATE_FLAGS), 0u);
             AvCharEffect18(NPC, 0x4 | 0x8000 | 0x2);
             t->Frames(1, 0.02f);
             ASSERT_EQ(Count(UI_MSG_AGENT_STATE_FLAGS), 1u);
             const Notice & h = *Last(UI_MSG_AGENT_STATE_FLAGS);
             EXPECT_EQ(h.words[0], NPC);
             EXPECT_EQ(h.words[1], 0x8002u);
             EXPECT_EQ(h.words[2], 0x8002u);
             // The same word again changes nothing and posts nothing, whole or not.
             AvCharEffect17(NPC, 0x4 | 0x8000 | 0x2);
             t->Frames(1, 0.02f);
             EXPECT_EQ(Count(UI_MSG_AGENT_STATE_FLAGS), 1u);
         }},
        {"the end of the dying slot tells the windows only of the highlighted view",
         [](AvCharState * t, CCharView * view) {
             CCharView * other = t->Fresh(OTHER);
             AvSetPlayerAgent(NPC);
             ASSERT_TRUE(view->viewFlags & AV_CHAR_HIGHLIGHTED);
             AvCharEffect18(NPC, AV_CHAR_STATE_DEAD);
             AvCharEffect18(OTHER, AV_CHAR_STATE_DEAD);
             t->Frames(200, 0.02f);
             ASSERT_TRUE(Dead(view) && Dead(other));
             ASSERT_EQ(Count(UI_MSG_PLAYER_DEATH_SHOWN), 1u);
             EXPECT_EQ(Last(UI_MSG_PLAYER_DEATH_SHOWN)->words[0], NPC);
             AvCharEffect18(NPC, 0);
             AvCharEffect18(OTHER, 0);
             t->Frames(1, 0.02f);
             ASSERT_EQ(Count(UI_MSG_PLAYER_RESURRECTED), 1u);
             EXPECT_EQ(Last(UI_MSG_PLAYER_RESURRECTED)->words[0], NPC);
             EXPECT_FALSE(Dead(view) || Dead(other));
             AvSetPlayerAgent(0);
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        g_heard.clear();
        CCharView * view = Fresh(NPC);
        ASSERT_NE(view, nullptr);
        c.run(this, view);
        AvDestroyCharView(NPC);
        AvDestroyCharView(OTHER);
    }
}

// A death as the hooks of the modules around it see it, on a model without the dying sequence:
// the ghost ends when the bit arrives, the body lies down at once in the same frame's action run
// (with a line) and its shadow fades; a resurrection brings the shadow back at once.
TEST_F(AvCharState, DeathStepsInTheirOrderWithoutADyingSequence) {
    AvCharHooks hooks;
    hooks.ghostEnd = [](CCharView * view) {
        g_steps.push_back(std::string("ghost ends") + (view->viewFlags & AV_CHAR_DEATH_PENDING ? "" : " early"));
    };
    hooks.shadowFade = [](CCharView * view, float seconds) {
        g_steps.push_back("shadow " + std::to_string(int(seconds)) + (Dead(view) ? " dead" : " alive"));
    };
    AvCharSetHooks(hooks);
    CCharView * view = Fresh(NPC);
    view->AttachLinkFile(AV_LINK_KIND_STATE, 0, AV_LINK_STATE_FILE, 0.0f, 0);
    CTestLogLines log;
    AvCharEffect18(NPC, AV_CHAR_STATE_DEAD);
    Frames(1, 0.02f);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"ghost ends", "shadow 5 dead"}));
    EXPECT_TRUE(Dead(view));
    EXPECT_FALSE(view->viewFlags & AV_CHAR_DEATH_PENDING);
    EXPECT_TRUE(view->flags & AV_VIEW_GROUND_ALIGN);
    EXPECT_EQ(view->data.bars[1].value, 0.0f);
    EXPECT_TRUE(log.Has("No dying sequence")) << ::testing::PrintToString(log.Lines());
    // The state link fades (or is gone at once when it shows no particles).
    for (auto * o = static_cast<const IAgentView::LinkObject *>(ListNext(&view->links, nullptr)); o;
         o = static_cast<const IAgentView::LinkObject *>(ListNext(&view->links, o)))
        EXPECT_TRUE(o->ending) << o->kind;
    AvCharEffect18(NPC, 0);
    Frames(1, 0.02f);
    EXPECT_EQ(g_steps.back(), "shadow 0 alive");
    EXPECT_FALSE(view->flags & AV_VIEW_GROUND_ALIGN);
}

// The dying slot of a model that has it holds the queue; at its end the actions queued meanwhile
// go unapplied and only the highlighted view tells the windows.
class AvCharDying : public CAvCharAnimFixture {
protected:
    void SetUp() override {
        CAvCharAnimFixture::SetUp();
        AvCharInitialize();
        LoadModel("char_anim_unarmed");
        FrTestSetBroadcastHook(Keep);
        g_heard.clear();
    }
    void TearDown() override {
        FrTestSetBroadcastHook(nullptr);
        m_views.clear();
        AvCharShutdown();
        CAvCharAnimFixture::TearDown();
    }
};

TEST_F(AvCharDying, TheDyingSlotHoldsTheQueueAndEndsWithTheMessage) {
    for (bool highlighted : {false, true}) {
        SCOPED_TRACE(highlighted ? "highlighted" : "not highlighted");
        g_heard.clear();
        CCharView * view = View(60 + highlighted);
        view->SetHighlighted(highlighted);
        AvCharEffect18(view->agent, AV_CHAR_STATE_DEAD);
        Frame(0.01f);
        ASSERT_EQ(view->slot, 62);
        EXPECT_TRUE(view->animState & AV_ANIM_WAITS);
        AvCharAction2(view->agent);  // an activation end, waiting behind the dying slot
        Frame(0.01f);
        EXPECT_NE(ListNext(&view->actions, nullptr), nullptr);
        for (int i = 0; i < 100; ++i)
            Frame(0.01f);
        EXPECT_EQ(ListNext(&view->actions, nullptr), nullptr);
        EXPECT_EQ(view->slot, 62);  // the dead pose held
        EXPECT_EQ(Count(UI_MSG_PLAYER_DEATH_SHOWN), highlighted ? 1u : 0u);
        Remove(view);
    }
}

// 50,000 random state words, bar fractions and allegiances on 50 views: nothing asserts and each
// view ends dead or alive as its last word says.
TEST_F(AvCharState, RandomFlagsFractionsAndAllegiancesMutation) {
    const uint32_t seed = 0x188F1A65;
    std::printf("state flags mutation: seed %#x\n", seed);
    std::mt19937 random(seed);
    RandSeed(seed, seed);
    constexpr AgentId FIRST = 100, COUNT = 50;
    std::vector<uint32_t> last(COUNT, 0);
    for (AgentId a = FIRST; a < FIRST + COUNT; ++a)
        ASSERT_NE(Fresh(a), nullptr);
    CTestLogLines log;
    for (uint32_t i = 0; i < 50000; ++i) {
        const uint32_t n = uint32_t(random() % COUNT);
        const AgentId agent = FIRST + n;
        switch (random() % 6) {
        case 0:
        case 1: {
            const uint32_t word = random() % 3 ? uint32_t(random()) : uint32_t(random() % 2) * AV_CHAR_STATE_DEAD;
            (random() & 1 ? AvCharEffect17 : AvCharEffect18)(agent, word);
            last[n] = word;
            break;
        }
        case 2: {
            const float values[] = {0.0f, 0.004f, 0.5f, 1.0f, -3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()};
            AvCharSetBarNow(agent, 1, values[random() % std::size(values)]);
            break;
        }
        case 3:
            if (AvCharView * handle = AvManagerFindCharView(agent))
                AvCharViewSetAllegiance(handle, random() % 9);
            break;
        case 4:
            AvViewSetTargeted(AvManagerFindView(agent), random() & 1);
            break;
        default:
            Frames(1, float(random() % 100) / 1000.0f);
            break;
        }
    }
    Frames(300, 0.02f);
    for (AgentId a = FIRST; a < FIRST + COUNT; ++a) {
        const CCharView * view = AvCharFindView(a);
        ASSERT_NE(view, nullptr);
        const bool dead = last[a - FIRST] & AV_CHAR_STATE_DEAD;
        EXPECT_EQ(Dead(view), dead) << a;
        EXPECT_EQ((view->data.stateFlags & AV_CHAR_STATE_DEAD) != 0, dead) << a;
        EXPECT_FALSE(view->viewFlags & AV_CHAR_DEATH_PENDING) << a;
    }
}
