// The in-game view's key actions raised through the key table as a bound key's press and
// release, over the commanders' world: the windows each toggles, the requests on the game
// connection, the broadcasts (their records whole), the compass messages and the held states a
// release undoes.
#include "GmCmdSupport.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/View/GmCoreAction.h"
#include "Ui/Game/View/GmCoreActionMenu.h"
#include "Ui/Controls/Lists/UiCtlDropMenu.h"
#include "Ui/Game/View/GmViewDevKeys.h"
#include "Ui/Game/View/GmViewMouse.h"
#include "Ui/Game/View/GmViewKeyTable.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/View/GmViewParty.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmViewWorldMap.h"
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Game/UiGame.h"
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "AgentView/Character/AvCharView.h"
#include "App/PrApi.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliAgentRecords.h"
#include "Client/Character/CharCliCharacter.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Item/ItCliModel.h"
#include "Const/ConstMission.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Map/Map.h"
#include "Base/rtl/Log.h"

#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t KEY = 100;  // the key bound to each action in turn
constexpr uint32_t OWN_AGENT = 30, HERO = 3, HERO_AGENT = 40;
constexpr uint32_t COMPASS_FLAG = 74, COMPASS_CLEAR = 75;

std::vector<std::string> g_effects;

std::string Words(const void * record, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += ' ' + std::to_string(static_cast<const uint32_t *>(record)[i]);
    return out;
}

// The broadcasts of the key actions, with their record sizes.
void OnBroadcast(uint32_t message, const void * record) {
    switch (message) {
    case UI_MSG_SELECT_AGENT: g_effects.push_back("agent" + Words(record, 2)); break;
    case UI_MSG_SELECT_PLAYER: g_effects.push_back("player" + Words(record, 2)); break;
    case UI_MSG_TEMPLATE_WINDOW_IS_OPEN: g_effects.push_back("template open?" + Words(record, 1)); break;
    case UI_MSG_TEMPLATE_WINDOW_CLOSE: g_effects.push_back("template close" + Words(record, 1)); break;
    case UI_MSG_TEMPLATE_LOAD_OPEN: g_effects.push_back("template load" + Words(record, 2)); break;
    case UI_MSG_TEMPLATE_SAVE_OPEN: g_effects.push_back("template save" + Words(record, 2)); break;
    case UI_MSG_TOGGLE_HERO_COMMANDER: g_effects.push_back("toggle hero" + Words(record, 1)); break;
    case UI_MSG_TEMPLATE_MANAGE_OPEN: g_effects.push_back("template manage" + Words(record, 1)); break;
    case UI_MSG_CHAR_TIMED122: g_effects.push_back("hint"); break;
    default: break;
    }
}

void CompassRecorder(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == COMPASS_FLAG || msg->message == COMPASS_CLEAR)
        g_effects.push_back("compass " + std::to_string(msg->message) + ' ' + std::to_string(data));
    FrDefaultProc(msg, data, result);
}

MissionClient::CContext & Mission() {
    return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
}

class GmViewKeysTest : public CGmCmdTest {
protected:
    void SetUp() override {
        CGmCmdTest::SetUp();
        FrTestSetBroadcastHook(OnBroadcast);
        g_effects.clear();
        if (const FrameId compass = FrGetChild(m_view, GM_CHILD_COMPASS))
            FrAttachProc(compass, CompassRecorder, 0);
        m_windows = Windows();
    }
    void TearDown() override {
        FrTestSetBroadcastHook(nullptr);
        uint32_t itself[FR_KEY_COUNT];
        for (uint32_t k = 0; k < FR_KEY_COUNT; ++k)
            itself[k] = k;
        FrSetKeyBindings(FR_KEY_COUNT, itself);
        CGmCmdTest::TearDown();
    }
    // The player's own character, alive; agents of kind 1 are characters of the character
    // client from here on.
    void MakeOwn() {
        AgRegisterKind(1, CharCliCharacterFactory);
        // The walk keys move it: the world around it.
        AgSetWorldBounds(-10000, -10000, 10000, 10000);
        const uint32_t info[8] = {1, 2, 100u << 24, 0, 0, 50, 60, 7};
        CharCliOnPlayerAdd(CMD_PLAYER, OWN_AGENT, info, L"Tamsin");
        AgCreateInfo create = {OWN_AGENT, CHARCLI_IDENTITY_PLAYER + CMD_PLAYER, 1, 0};
        for (const uint32_t table : {AG_CLOCK_AUTH, AG_CLOCK_DISPLAY})
            AgAgentInit(table, &create);
        AgNotifyQueue(AG_EVENT_SERVER_NOTICE, OWN_AGENT, OWN_AGENT, 3);
        AgAdvanceTime(0);
        auto * view = new CAtTestView(OWN_AGENT, {0, 0, 0}, 80.0f);
        ASSERT_TRUE(AvManagerRegisterView(view));
        m_views.push_back(view);
        ASSERT_EQ(CharCliGetPlayerAgentId(), OWN_AGENT);
        Sent();
    }
    // The key bound to the action, pressed with the data word as its modifiers.
    void Bind(uint32_t action) {
        uint32_t table[FR_KEY_COUNT];
        FrGetKeyBindings(FR_KEY_COUNT, table);
        table[KEY] = action;
        FrSetKeyBindings(FR_KEY_COUNT, table);
    }
    void Press(uint32_t action, uint32_t data = 0) {
        Bind(action);
        RaiseWords(EVT_KEY_DOWN, KEY, 0, data);
    }
    void Release(uint32_t data = 0) { RaiseWords(EVT_KEY_UP, KEY, 0, data); }
    // What happened since the last call: requests by number, broadcasts, compass messages and
    // the registry windows opened (+) and closed (-).
    std::vector<std::string> Effects() {
        for (const std::string & line : Sent())
            g_effects.push_back("send " + line.substr(0, line.find(' ')));
        const std::set<uint32_t> now = Windows();
        for (uint32_t kind : now)
            if (!m_windows.count(kind))
                g_effects.push_back(std::string("+") + Name(kind));
        for (uint32_t kind : m_windows)
            if (!now.count(kind))
                g_effects.push_back(std::string("-") + Name(kind));
        m_windows = now;
        return std::exchange(g_effects, {});
    }
    std::set<uint32_t> Windows() {
        std::set<uint32_t> open;
        for (uint32_t kind = 0; kind < GM_WINDOW_KINDS; ++kind)
            if (FrGetChild(m_view, GM_WINDOW_CHILD_FIRST + kind))
                open.insert(kind);
        return open;
    }
    static std::string Name(uint32_t kind) {
        const std::wstring name = GmWindowGetDef(kind).name;
        return std::string(name.begin(), name.end());
    }
    static std::string Held() {
        const GmViewFlags & flags = GmViewGetState().flags;
        return std::string("A") + char('0' + flags.labelsA) + " B" + char('0' + flags.labelsB) + " alt" +
               char('0' + flags.altHeld);
    }

    std::set<uint32_t> m_windows;
};

using Lines = std::vector<std::string>;

TEST_F(GmViewKeysTest, ActionTable) {
    MakeOwn();
    MakeHero(HERO, HERO_AGENT, 0, L"Ann");
    SetParty({{HERO_AGENT, HERO}});
    CharCliOnMsg53(OWN_AGENT, CMD_PLAYER);
    Sent();
    Broadcasts();
    struct Row {
        uint32_t action, data;
        Lines    press, release;
    };
    const Row rows[] = {
        {139, 0, {"+Inventory"}, {}},
        {139, 0, {"-Inventory"}, {}},
        {138, 0, {"+Attributes"}, {}},
        {142, 0, {"+Quest"}, {}},
        {143, 0, {"+DeckBuilder"}, {}},
        {182, 0, {"+MapWindow"}, {}},
        {185, 0, {"+Friends"}, {}},
        {186, 0, {"+Guild"}, {}},
        // Everything open goes with 133, and with 302 while nothing is targeted.
        {133, 0, {"-Attributes", "-DeckBuilder", "-Friends", "-Guild", "-MapWindow", "-Quest"}, {}},
        {228, 0, {"+HelpGuide"}, {}},
        {302, 0, {"-HelpGuide"}, {}},
        // The inventory with a bag only while it is closed, in chapter 0.
        {179, 0, {"+Inventory"}, {}},
        {180, 0, {}, {}},
        {139, 0, {"-Inventory"}, {}},
        // Party entries: 0 the player, 1 the player's hero; 2 and member 8 are not there.
        // The party's first entry is the player's own: its selection is told to the server (74).
        {150, 0, {"player 4 5", "send 74"}, {}},
        {151, 0, {"agent 4 40"}, {}},
        {152, 0, {}, {}},
        {198, 0, {}, {}},
        // Nothing selected: the cycle starts past the end; forward wraps to the player, backward
        // takes the last entry.
        {227, 0, {}, {}},
        {202, 0, {"player 4 5", "send 74"}, {}},
        {227, 0, {}, {}},
        {202, 4, {"agent 4 40"}, {}},
        {227, 0, {}, {}},
        {203, 0, {"agent 4 40"}, {}},
        // Stop: the own character's requests, then the compass's stop.
        {175, 0, {"compass 74 8", "send 46", "send 77"}, {}},
        {214, 0, {"compass 74 0"}, {}},
        {217, 0, {"compass 74 3"}, {}},
        {258, 0, {"compass 74 4"}, {}},
        {261, 0, {"compass 74 7"}, {}},
        {219, 0, {"compass 75 0"}, {}},
        // Template windows: the character flag gates 209 and 212.
        {209, 0, {}, {}},
        {210, 0, {"template open? 3", "template load 0 30"}, {}},
        {211, 0, {"template open? 4", "template manage 2"}, {}},
        {213, 0, {"template open? 6", "template save 0 30"}, {}},
        // The commander keys still reach the commanders.
        {220, 0, {"toggle hero 3", "+AgentCommander0"}, {}},
    };
    for (const Row & row : rows) {
        Press(row.action, row.data);
        EXPECT_EQ(Effects(), row.press) << row.action << " data " << row.data;
        Release(row.data);
        EXPECT_EQ(Effects(), row.release) << row.action << " release";
    }
}

TEST_F(GmViewKeysTest, HeldActionsUndoneByTheirRelease) {
    struct Case {
        uint32_t action;
        uint32_t pref89, pref90;
        std::string held, released;
    };
    const Case cases[] = {
        // Preference 89 on: the key hides set A until it is let go.
        {137, 1, 0, "A0 B0 alt0", "A1 B0 alt0"},
        {137, 0, 0, "A1 B0 alt0", "A0 B0 alt0"},
        {148, 0, 1, "A0 B0 alt0", "A0 B1 alt0"},
        {148, 0, 0, "A0 B1 alt0", "A0 B0 alt0"},
        {304, 0, 0, "A1 B1 alt0", "A0 B0 alt0"},
        {304, 1, 0, "A1 B1 alt0", "A1 B0 alt0"},
        {208, 0, 0, "A0 B0 alt1", "A0 B0 alt0"},
    };
    for (const Case & c : cases) {
        PrefSetNumber(89, c.pref89);
        PrefSetNumber(90, c.pref90);
        GmViewFlags & flags = GmViewGetState().flags;
        flags.labelsA = c.pref89 != 0;
        flags.labelsB = c.pref90 != 0;
        Press(c.action);
        EXPECT_EQ(Held(), c.held) << c.action;
        Release();
        EXPECT_EQ(Held(), c.released) << c.action;
    }
    PrefSetNumber(89, 0);
    PrefSetNumber(90, 0);
}

TEST_F(GmViewKeysTest, ActionOfUnavailableStartMenuEntriesDoesNothing) {
    // The party search entry needs a party: without one its key does nothing in an outpost.
    SetInstanceKind(0);
    Press(191);
    Release();
    EXPECT_EQ(Effects(), Lines{});
    SetParty({});
    Press(191);
    Release();
    EXPECT_EQ(Effects(), Lines{"+PartySearch"});
}

TEST_F(GmViewKeysTest, CycleWithoutReachableMemberSelectsNothing) {
    // The player's own agent exists, but neither the party's record of the player's agent nor
    // the hero's agent: one pass each way, nothing selected.
    MakeOwn();
    SetParty({{HERO_AGENT, HERO}});
    Effects();
    for (const bool forward : {true, false}) {
        AvSelectAgent(OWN_AGENT);
        GmViewCycleParty(forward);
        EXPECT_EQ(Effects(), Lines{}) << forward;
    }
    // Once the party knows the player's agent, the cycle finds it from the start.
    CharCliOnMsg53(OWN_AGENT, CMD_PLAYER);
    AvSelectAgent(0);
    GmViewCycleParty(true);
    EXPECT_EQ(Effects(), (Lines{"player 4 5", "send 74"}));
}

TEST_F(GmViewKeysTest, HeroSkillKeysOnlyInExplorablesUnlessAltHeld) {
    MakeOwn();
    MakeHero(HERO, HERO_AGENT, 0, L"Ann");
    SetParty({{HERO_AGENT, HERO}});
    const uint32_t skills[2] = {11, 12}, copies[2] = {};
    CharCliOnSkillBarSet(HERO_AGENT, 2, skills, copies, 1);
    Sent();
    struct Case {
        uint32_t kind;
        bool     alt;
        uint32_t action;
        Lines    sent;
    };
    const Case cases[] = {
        {0, false, 229, {}},
        {0, true, 229, {"28 40 0"}},
        {1, false, 230, {"32"}},
        {1, false, 231, {}},  // slot 2 holds no skill
        {2, false, 229, {}},
    };
    for (const Case & c : cases) {
        SetInstanceKind(c.kind);
        if (c.alt)
            Press(208);
        GmViewUseHeroSkill(0, c.action - 229);
        if (c.alt)
            Release();
        Lines sent;
        for (const std::string & line : Sent())
            sent.push_back(line.size() > 2 && line.rfind("32 ", 0) == 0 ? "32" : line);
        EXPECT_EQ(sent, c.sent) << c.kind << ' ' << c.alt << ' ' << c.action;
    }
}

// The player's skill bar keys use the slot on the current selection, in explorables only.
TEST_F(GmViewKeysTest, SkillBarKeysUseTheOwnSlots) {
    MakeOwn();
    const uint32_t skills[2] = {11, 12}, copies[2] = {};
    CharCliOnSkillBarSet(OWN_AGENT, 2, skills, copies, 1);
    Sent();
    struct Case {
        uint32_t kind, action;
        size_t   requests;
    };
    for (const Case c : {Case{1, 164, 1}, Case{1, 165, 1}, Case{1, 166, 0}, Case{0, 164, 0}}) {
        SetInstanceKind(c.kind);
        Press(c.action);
        Release();
        size_t requests = 0;
        for (const std::string & line : Sent())
            requests += line.rfind("45 ", 0) == 0 || line.rfind("76 ", 0) == 0;
        EXPECT_EQ(requests, c.requests) << c.kind << ' ' << c.action;
    }
}

// A character view of a status (allegiance) for a player number (0: none), its character word
// the dead flag when asked.
class CCoreTestChar final : public CCharView {
public:
    CCoreTestChar(AgentId agent, uint32_t status, uint32_t player, bool dead)
        : CCharView(agent, CHARCLI_IDENTITY_PLAYER + CMD_PLAYER, status, player) {
        data.stateFlags = dead ? 0x10 : 0;
    }
};

class GmCoreActionTest : public GmViewKeysTest {
protected:
    void TearDown() override {
        for (CAgentView * view : m_chars)
            AvManagerDestroyView(view);
        m_chars.clear();
        GmViewKeysTest::TearDown();
    }
    // An agent present in the agent model with a view of the kind.
    void AddView(uint32_t agent, uint32_t kind, uint32_t status, uint32_t player, bool dead) {
        if (kind == AV_KIND_CHAR) {
            // Known to the character client under the player's own record.
            AgCreateInfo create = {agent, CHARCLI_IDENTITY_PLAYER + CMD_PLAYER, 1, 0};
            const bool present = AgIsAgentPresent(agent);
            for (const uint32_t table : {AG_CLOCK_AUTH, AG_CLOCK_DISPLAY})
                if (!present)
                    AgAgentInit(table, &create);
            AgAdvanceTime(0);
            auto * view = new CCoreTestChar(agent, status, player, dead);
            ASSERT_TRUE(AvManagerRegisterView(view));
            m_chars.push_back(view);
        } else {
            CAtTestView * view = AddAgent(agent, {100, 0, 0});
            view->kind = kind;
        }
    }
    std::vector<CAgentView *> m_chars;
};

// What each agent offers, its default first and the closing entry last.
TEST_F(GmCoreActionTest, OfferedActionsAndTheDefault) {
    constexpr uint32_t PLAYER = 9;
    struct Case {
        const char *          name;
        uint32_t              kind, status, player;
        bool                  dead;
        uint32_t              instance;
        bool                  observing;
        std::vector<uint32_t> items;
        uint32_t              first;  // the default action
    };
    const Case cases[] = {
        {"a dead enemy: walk to it", AV_KIND_CHAR, 3, 0, true, 1, false, {25, 3}, 1},
        {"a living enemy without a weapon", AV_KIND_CHAR, 3, 0, false, 1, false, {25, 3}, 1},
        {"a friend known in an outpost: talk first", AV_KIND_CHAR, 1, 0, false, 0, false, {26, 25, 3}, 2},
        {"and a player: trade too", AV_KIND_CHAR, 1, PLAYER, false, 0, false, {26, 25, 28, 3}, 2},
        {"a friend in a battle", AV_KIND_CHAR, 1, 0, false, 1, false, {25, 3}, 1},
        {"a neutral player offers no trade", AV_KIND_CHAR, 3, PLAYER, false, 1, false, {25, 3}, 1},
        {"status 6 talks anywhere", AV_KIND_CHAR, 6, 0, false, 1, false, {26, 25, 3}, 2},
        {"status 7 walks, but has no default", AV_KIND_CHAR, 7, 0, false, 1, false, {25, 3}, 6},
        {"a gadget is used", AV_KIND_GADGET, 0, 0, false, 1, false, {29, 25, 3}, 5},
        {"an item is picked up", AV_KIND_ITEM, 0, 0, false, 1, false, {27, 25, 3}, 3},
        {"while observing nothing", AV_KIND_CHAR, 1, 0, false, 0, true, {}, 2},
    };
    MakeOwn();
    uint32_t other = 60;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        ++other;
        AddView(other, c.kind, c.status, c.player, c.dead);
        SetInstanceKind(c.instance);
        Mission().observing = c.observing;
        std::vector<uint32_t> items;
        GmCoreActionBuildList(other, &items);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(GmCoreActionDefault(other), c.first);
        Mission().observing = false;
        for (CAgentView * view : std::exchange(m_chars, {}))
            AvManagerDestroyView(view);
        RemoveAgent(other);
    }
    // The own character offers the closing entry only.
    std::vector<uint32_t> own;
    GmCoreActionBuildList(OWN_AGENT, &own);
    EXPECT_EQ(own, std::vector<uint32_t>{3});
}

// Running an action sends its request; with the call key held the call goes with it, and the
// walk to a living character adds request 40 in mode 3.
TEST_F(GmCoreActionTest, RunsAndTheCallKey) {
    constexpr uint32_t OTHER = 60, CALL_KEY = 1;
    MakeOwn();
    AddView(OTHER, AV_KIND_CHAR, 1, 0, false);
    Sent();
    uint32_t table[FR_KEY_COUNT];
    FrGetKeyBindings(FR_KEY_COUNT, table);
    table[CALL_KEY] = 148;
    FrSetKeyBindings(FR_KEY_COUNT, table);
    struct Case {
        uint32_t action;
        bool     call;
        Lines    sent;
    };
    const Case cases[] = {
        {GM_CORE_TALK, false, {"63 60 0"}},
        {GM_CORE_TALK, true, {"63 60 1"}},
        {GM_CORE_ATTACK, true, {"44 60 1"}},
        {GM_CORE_PICK_UP, true, {"69 60 1"}},
        {GM_CORE_USE, true, {"87 60 1"}},
        {GM_CORE_APPROACH, false, {"57 60"}},
        {GM_CORE_APPROACH, true, {"57 60", "40 3 60"}},
    };
    for (const Case & c : cases) {
        if (c.call)
            RaiseWords(EVT_KEY_DOWN, CALL_KEY, 0, 0);
        EXPECT_EQ(GmIsCallKeyHeld(), c.call);
        GmCoreActionRun(c.action, OTHER, false);
        if (c.call)
            RaiseWords(EVT_KEY_UP, CALL_KEY, 0, 0);
        EXPECT_EQ(Sent(), c.sent) << c.action << ' ' << c.call;
    }
    // While observing the call key is never held.
    RaiseWords(EVT_KEY_DOWN, CALL_KEY, 0, 0);
    Mission().observing = true;
    EXPECT_FALSE(GmIsCallKeyHeld());
    Mission().observing = false;
    RaiseWords(EVT_KEY_UP, CALL_KEY, 0, 0);
}

// The entries of a menu's open list with their values, in order.
void MenuEntries(FrameId frame, std::vector<std::pair<FrameId, uint32_t>> * out) {
    for (FrameId child = FrGetRelative(frame, 1, 0); child; child = FrGetRelative(frame, 5, child)) {
        if (FrHasProc(child, UiCtlDropMenuEntryProc))
            out->emplace_back(child, uint32_t(FrGetUserData(child)));
        MenuEntries(child, out);
    }
}

// The status bar's menu opened by a click: its list offers the agent's actions; a click on an
// entry runs it. Observing, the list holds only the row that cannot be chosen.
TEST_F(GmCoreActionTest, MenuListsTheActionsAndRunsTheChosenOne) {
    constexpr uint32_t OTHER = 61, MENU_CHILD = 200;
    MakeOwn();
    AddView(OTHER, AV_KIND_CHAR, 1, 0, false);
    SetInstanceKind(0);
    const FrameId menu = FrCreate(m_view, 256, MENU_CHILD, GmCoreActionMenuProc, 0, nullptr);
    FrSetPosition(menu, {200, 200}, {40, 20});
    FrSendMessage(menu, GM_CORE_MENU_SET_AGENT, OTHER, 0);
    Frame();
    Sent();
    const FrameId drop = FrGetChild(menu, GM_CORE_MENU_CHILD);
    auto open = [&] {
        FrameId opener = 0;
        FrSendMessage(drop, UI_DROP_MENU_GET_OPENER, 0, reinterpret_cast<uintptr_t>(&opener));
        Click(opener);
        Frame();
        std::vector<std::pair<FrameId, uint32_t>> entries;
        if (const FrameId list = FrGetChild(drop, UI_DROP_MENU_LIST))
            MenuEntries(list, &entries);
        return entries;
    };
    auto values = [](const std::vector<std::pair<FrameId, uint32_t>> & entries) {
        std::vector<uint32_t> out;
        for (const auto & entry : entries)
            out.push_back(entry.second);
        return out;
    };
    auto entries = open();
    ASSERT_EQ(values(entries), (std::vector<uint32_t>{26, 25, 3}));
    Click(entries[0].first);
    Frame();
    EXPECT_EQ(Sent(), Lines{"63 61 0"});
    EXPECT_EQ(FrGetChild(drop, UI_DROP_MENU_LIST), 0u);
    Frame();
    Mission().observing = true;
    entries = open();
    EXPECT_EQ(values(entries), std::vector<uint32_t>{31});
    Mission().observing = false;
    FrDestroy(menu);
}

// A click in the world selects; a plain click acts only on an enemy and only while preference 21
// lets it (the view reads it on creation), a repeated click acts on anyone.
TEST_F(GmCoreActionTest, ClicksSelectThenInteract) {
    constexpr uint32_t ENEMY = 61, FRIEND = 62;
    MakeOwn();
    AddView(ENEMY, AV_KIND_CHAR, 3, 0, false);
    AddView(FRIEND, AV_KIND_CHAR, 1, 0, false);
    SetInstanceKind(0);
    Sent();
    struct Case {
        const char * name;
        bool         interactOff;
        uint32_t     flags, agent;
        Lines        sent;
    };
    const Case cases[] = {
        {"a plain click on an enemy with preference 21 at 0", true, GM_CLICK_WORLD, ENEMY, {}},
        {"a plain click on an enemy walks to it", false, GM_CLICK_WORLD, ENEMY, {"57 61"}},
        {"a repeated click acts with preference 21 at 0", true, GM_CLICK_WORLD | GM_CLICK_REPEATED, ENEMY, {"57 61"}},
        {"a plain click on a friend only selects", false, GM_CLICK_WORLD, FRIEND, {}},
        {"a repeated click on a friend talks", false, GM_CLICK_WORLD | GM_CLICK_REPEATED, FRIEND, {"63 62 0"}},
        {"select only", false, GM_CLICK_SELECT_ONLY, FRIEND, {}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        AvSelectAgent(0);
        GmViewGetState().flags.interactOff = c.interactOff;
        const uint32_t record[2] = {c.flags, c.agent};
        FrBroadcastMessage(UI_MSG_SELECT_AGENT, record, 0);
        EXPECT_EQ(AvGetTargetAgent(), c.agent);
        EXPECT_EQ(Sent(), c.sent);
    }
}

// Attacks on maps of picture 7 or 11 count toward the interaction hint: the fifth in quick
// succession shows it and the count starts again; walking on the ground does not count.
TEST_F(GmCoreActionTest, FiveQuickAttacksShowTheHintOnce) {
    constexpr uint32_t ENEMY = 61, WEAPON = 500, WEAPON_FLAG = 1u << 25, NO_HINT = 0x40000;
    uint32_t map = CONST_MAP_NONE;
    for (uint32_t m = 0; m < CONST_MAP_NONE && map == CONST_MAP_NONE; ++m) {
        const ConstMission * mission = ConstGetMission(m);
        if ((mission->picture == 7 || mission->picture == 11) && !(mission->flags & NO_HINT))
            map = m;
    }
    ASSERT_NE(map, CONST_MAP_NONE);
    Mission().mapId = map;
    MakeOwn();
    // A weapon in the own equipment's first slot: the default action on an enemy is the attack.
    ItCliInventory * inventory = ItCliInvCreate(OWN_AGENT, false);
    ItCliBag * equipment = ItCliBagAlloc();
    ItCliBagSetup(equipment, ITCLI_BAG_EQUIPMENT, ITCLI_BAG_NONE, 100, 9, nullptr);
    ItCliInvAddBag(inventory, equipment);
    const ItCliUpdate update = {WEAPON, 1, 0, 0, 0, 0, 0, WEAPON_FLAG, 0};
    bool existed = false;
    ItCliInvPlaceItem(inventory, ItCliItemUpdate(&update, &existed), equipment, 0);
    AddView(ENEMY, AV_KIND_CHAR, 3, 0, false);
    ASSERT_EQ(GmCoreActionDefault(ENEMY), uint32_t(GM_CORE_ATTACK));
    Effects();
    auto attack = [&] {
        const uint32_t record[2] = {GM_CLICK_WORLD | GM_CLICK_REPEATED, ENEMY};
        FrBroadcastMessage(UI_MSG_SELECT_AGENT, record, 0);
    };
    auto hints = [&] {
        size_t n = 0;
        for (const std::string & effect : Effects())
            n += effect == "hint";
        return n;
    };
    for (int i = 0; i < 4; ++i)
        attack();
    GmViewClickWorld(m_view, {0.9f, -0.9f}, false, 0);
    EXPECT_EQ(hints(), 0u);
    attack();
    EXPECT_EQ(hints(), 1u);
    for (int i = 0; i < 4; ++i)
        attack();
    EXPECT_EQ(hints(), 0u);
    attack();
    EXPECT_EQ(hints(), 1u);
    // Other maps never show it.
    Mission().mapId = map == 0 ? 1 : 0;
    const ConstMission * other = ConstGetMission(Mission().mapId);
    ASSERT_TRUE(other->picture != 7 && other->picture != 11);
    for (int i = 0; i < 5; ++i)
        attack();
    EXPECT_EQ(hints(), 0u);
    ItCliInvRemove(OWN_AGENT);
}

// The chat key's alternate form whispers to the selected player: the chat's name field takes the
// player's name; without a player selected nothing changes.
TEST_F(GmCoreActionTest, AlternateChatKeyWhispersToTheSelectedPlayer) {
    constexpr uint32_t PLAYER_VIEW = 61, NPC_VIEW = 62, ALTERNATE = 2;
    MakeOwn();
    AddView(PLAYER_VIEW, AV_KIND_CHAR, 1, CMD_PLAYER, false);
    AddView(NPC_VIEW, AV_KIND_CHAR, 1, 0, false);
    const FrameId chat = FrGetChild(m_view, GM_CHILD_CHAT);
    ASSERT_NE(chat, 0u);
    auto name = [&] {
        wchar_t text[32] = {};
        CtlEditGetText(FrGetChild(chat, GM_CHAT_CHILD_NAME), std::size(text), text);
        return std::wstring(text);
    };
    AvSelectAgent(NPC_VIEW);
    Press(136, ALTERNATE);
    Release(ALTERNATE);
    EXPECT_EQ(name(), L"");
    AvSelectAgent(PLAYER_VIEW);
    Press(136, ALTERNATE);
    Release(ALTERNATE);
    EXPECT_EQ(name(), L"Tamsin");
}

// Which selections are told to the server: request 74 for an observable player, else 72 for an
// observable agent; party members only while the own character is down.
TEST_F(GmCoreActionTest, SelectionsToldToTheServer) {
    constexpr uint32_t STRANGER = 70;
    struct Case {
        const char * name;
        bool         observing, ownDead, alt;
        uint32_t     agent, player;
        Lines        sent;
    };
    const Case cases[] = {
        {"the own player", false, false, false, OWN_AGENT, CMD_PLAYER, {"74 5"}},
        {"the own agent", false, false, false, OWN_AGENT, 0, {"72 30"}},
        {"a party hero while the own character lives", false, false, false, HERO_AGENT, 0, {}},
        {"a party hero while it is down", false, true, false, HERO_AGENT, 0, {"72 40"}},
        {"a stranger while it is down", false, true, false, STRANGER, 0, {}},
        {"anyone while observing", true, false, false, STRANGER, 0, {"72 70"}},
        {"nothing with the modifier held", true, false, true, OWN_AGENT, CMD_PLAYER, {}},
    };
    MakeOwn();
    MakeHero(HERO, HERO_AGENT, 0, L"Ann");
    SetParty({{HERO_AGENT, HERO}});
    AddAgent(STRANGER, {300, 0, 0});
    Sent();
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        RemoveAgent(OWN_AGENT);
        AddView(OWN_AGENT, AV_KIND_CHAR, 1, 0, c.ownDead);
        Mission().observing = c.observing;
        GmViewGetState().flags.altHeld = c.alt;
        GmViewSelectAgent(c.agent, c.player);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(AvGetTargetAgent(), c.agent);
        for (CAgentView * view : std::exchange(m_chars, {}))
            AvManagerDestroyView(view);
    }
    Mission().observing = false;
    GmViewGetState().flags.altHeld = false;
}

// The chat commands' text, each word two UTF-16 units from the third on.
std::vector<std::wstring> ChatTexts(const Lines & sent) {
    std::vector<std::wstring> out;
    for (const std::string & line : sent) {
        std::istringstream in(line);
        uint32_t request = 0, target = 0, word = 0;
        if (!(in >> request >> target) || request != 106)
            continue;
        std::wstring text;
        while (in >> word && (word & 0xFFFF)) {
            text.push_back(wchar_t(word & 0xFFFF));
            if (!(word >> 16))
                break;
            text.push_back(wchar_t(word >> 16));
        }
        out.push_back(text);
    }
    return out;
}

// The examine commands act only while the server grants the developer keys; in examine mode
// every selection sends the command too.
TEST_F(GmViewKeysTest, ExamineCommandsWhileGranted) {
    MakeOwn();
    AvSelectAgent(OWN_AGENT);
    Sent();
    const std::vector<std::wstring> examine = {L"/.examine 30"};
    FrBroadcastMessage(UI_MSG_CHAT_EXAMINE, nullptr, 0);
    FrBroadcastMessage(UI_MSG_TOGGLE_EXAMINE, nullptr, 0);
    EXPECT_TRUE(ChatTexts(Sent()).empty());
    EXPECT_FALSE(GmViewGetState().flags.examineMode);
    Mission().mapFlags |= MSCLI_MAP_FLAG_C;
    FrBroadcastMessage(UI_MSG_MISSION_MAP_FLAGS, nullptr, 0);
    FrBroadcastMessage(UI_MSG_CHAT_EXAMINE, nullptr, 0);
    EXPECT_EQ(ChatTexts(Sent()), examine);
    FrBroadcastMessage(UI_MSG_TOGGLE_EXAMINE, nullptr, 0);
    EXPECT_TRUE(GmViewGetState().flags.examineMode);
    AvSelectAgent(0);
    AvSelectAgent(OWN_AGENT);
    EXPECT_EQ(ChatTexts(Sent()), examine);
    FrBroadcastMessage(UI_MSG_TOGGLE_EXAMINE, nullptr, 0);
    AvSelectAgent(0);
    AvSelectAgent(OWN_AGENT);
    EXPECT_TRUE(ChatTexts(Sent()).empty());
    // Ids of seven digits go whole.
    constexpr uint32_t LARGE = 1048000;
    AddAgent(LARGE, {200, 0, 0});
    AvSelectAgent(LARGE);
    FrBroadcastMessage(UI_MSG_CHAT_EXAMINE, nullptr, 0);
    EXPECT_EQ(ChatTexts(Sent()), std::vector<std::wstring>{L"/.examine 1048000"});
    Mission().mapFlags &= ~MSCLI_MAP_FLAG_C;
}

TEST_F(GmViewKeysTest, PresetsSetTheirTargets) {
    struct Row {
        float    a, b, x, y, z, colour;
        uint32_t red, green, blue;
    };
    const Row rows[GM_POST_PRESETS] = {
        {0.6f, 1.01f, 0.015f, 3.4f, 2, 0.75f, 0, 92, 255},    {0.8f, 1.02f, 0.04f, 0.75757f, 1, 0, 255, 255, 255},
        {0.6f, 1.01f, 0.01f, 2.5757f, 0.5f, 1, 67, 149, 0},   {0.6f, 1.01f, 0.01f, 1.7575f, 0.5f, 1, 120, 120, 252},
        {0.8f, 1.02f, 0.04f, 1.2f, 2, 1, 28, 240, 248},       {0.9f, 1.04f, 0.04f, 0.75757f, 1, 0, 255, 255, 255},
        {0.7f, 1.04f, 0.02f, 1.6f, 1, 0.75f, 18, 95, 237},    {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1, 67, 149, 0},
        {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1, 120, 120, 252},
    };
    for (uint32_t preset = 0; preset < GM_POST_PRESETS; ++preset) {
        const Row & r = rows[preset];
        for (const float s : {1.0f, 0.5f}) {
            GmPostPreset(preset, s);
            const PostProcTestTargets t = PostProcTestGetTargets();
            const std::string at = std::to_string(preset) + " at " + std::to_string(s);
            EXPECT_FLOAT_EQ(t.motion[0], s * r.a) << at;
            EXPECT_FLOAT_EQ(t.motion[1], s * (r.b - 1) + 1) << at;
            EXPECT_FLOAT_EQ(t.grade[0], s * r.colour) << at;
            EXPECT_EQ(t.grade[1], 1.0f) << at;
            EXPECT_FLOAT_EQ(t.tint[0], float(r.red) / 255) << at;
            EXPECT_FLOAT_EQ(t.tint[1], float(r.green) / 255) << at;
            EXPECT_FLOAT_EQ(t.tint[2], float(r.blue) / 255) << at;
            EXPECT_FLOAT_EQ(t.distortion[0], s * r.x) << at;
            EXPECT_FLOAT_EQ(t.distortion[1], r.y) << at;
            EXPECT_FLOAT_EQ(t.distortion[2], r.z) << at;
            EXPECT_EQ(t.blend, 1.0f) << at;
            EXPECT_EQ(t.blendSmoothing, 1.0f) << at;
        }
    }
    PostProcReset();
}

TEST_F(GmViewKeysTest, WorldMapOverlayTimeline) {
    auto overlay = [&] { return FrGetChild(m_view, GM_CHILD_WORLD_MAP); };
    auto state = [&] { return overlay() ? int(FrGetUserData(overlay())) : -1; };
    // Shown, then hidden during its fade-in: the timer goes, the child fades out and is gone.
    Press(140);
    Release();
    EXPECT_EQ(state(), GM_WORLD_MAP_FADING_IN);
    Frame(0.1f);
    Press(140);
    Release();
    EXPECT_EQ(state(), GM_WORLD_MAP_FADING_OUT);
    // Shown again while it fades out: the same child fades back in and stays.
    const FrameId first = overlay();
    Frame(0.1f);
    Press(140);
    Release();
    EXPECT_EQ(overlay(), first);
    EXPECT_EQ(state(), GM_WORLD_MAP_FADING_IN);
    EXPECT_FALSE(GmViewGetState().flags.worldMapShown);
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    EXPECT_EQ(overlay(), first);
    EXPECT_EQ(state(), GM_WORLD_MAP_SHOWN);
    EXPECT_TRUE(GmViewGetState().flags.worldMapShown);
    EXPECT_FALSE(GmViewHideReasonClear(GM_CHILD_CHAT, GM_HIDE_WORLD_MAP));
    // Fully shown, only 140 acts.
    Effects();
    Press(139);
    Release();
    EXPECT_EQ(Effects(), Lines{});
    Press(140);
    Release();
    EXPECT_TRUE(GmViewHideReasonClear(GM_CHILD_CHAT, GM_HIDE_WORLD_MAP));
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    EXPECT_EQ(overlay(), 0u);
}

TEST_F(GmViewKeysTest, GrantedDeveloperKeysFollowTheMapFlags) {
    constexpr uint32_t CTRL_SHIFT = 6, KEY_SOUND = 36, KEY_PRESET = 38, SOUND_CHILD = 16, KEY_PICK_PROP = 42,
                       KEY_OCCLUDERS = 86;
    auto key = [&](uint32_t code, uint32_t mods) {
        RaiseWords(EVT_KEY_DOWN, code, 0, mods);
        RaiseWords(EVT_KEY_UP, code, 0, mods);
    };
    // Not granted: the keys are not registered.
    key(KEY_SOUND, CTRL_SHIFT);
    EXPECT_EQ(FrGetChild(m_view, SOUND_CHILD), 0u);
    Mission().mapFlags |= MSCLI_MAP_FLAG_C;
    FrBroadcastMessage(UI_MSG_MISSION_MAP_FLAGS, nullptr, 0);
    // Only with Ctrl and Shift; the sound window opens and closes.
    key(KEY_SOUND, 2);
    EXPECT_EQ(FrGetChild(m_view, SOUND_CHILD), 0u);
    key(KEY_SOUND, CTRL_SHIFT);
    EXPECT_NE(FrGetChild(m_view, SOUND_CHILD), 0u);
    key(KEY_SOUND, CTRL_SHIFT);
    EXPECT_EQ(FrGetChild(m_view, SOUND_CHILD), 0u);
    // The presets in turn at full strength, then blended out.
    for (uint32_t preset = 0; preset < GM_POST_PRESETS; ++preset) {
        key(KEY_PRESET, CTRL_SHIFT);
        EXPECT_EQ(PostProcTestGetTargets().blend, 1.0f) << preset;
    }
    key(KEY_PRESET, CTRL_SHIFT);
    EXPECT_EQ(PostProcTestGetTargets().blend, 0.0f);
    // The prop under the mouse, into the log: no map here, no prop. The occluder key flips the
    // map's visibility debug preference.
    LogCapture * capture = LogCaptureOpen(false);
    key(KEY_PICK_PROP, CTRL_SHIFT);
    bool none = false;
    uint32_t level = 0;
    while (const wchar_t * text = LogCaptureNext(capture, &level))
        none |= std::wstring(text) == L"No prop intersection found";
    LogCaptureClose(capture);
    EXPECT_TRUE(none);
    const int32_t before = MapGetGraphicsPref(MAP_PREF_VIS_DEBUG);
    key(KEY_OCCLUDERS, CTRL_SHIFT);
    EXPECT_EQ(MapGetGraphicsPref(MAP_PREF_VIS_DEBUG), before == 1 ? 0 : 1);
    key(KEY_OCCLUDERS, CTRL_SHIFT);
    EXPECT_EQ(MapGetGraphicsPref(MAP_PREF_VIS_DEBUG), before == 1 ? 1 : 0);
    // Withdrawn: the examine mode ends and the keys go.
    GmViewGetState().flags.examineMode = true;
    Mission().mapFlags &= ~MSCLI_MAP_FLAG_C;
    FrBroadcastMessage(UI_MSG_MISSION_MAP_FLAGS, nullptr, 0);
    EXPECT_FALSE(GmViewGetState().flags.examineMode);
    key(KEY_SOUND, CTRL_SHIFT);
    EXPECT_EQ(FrGetChild(m_view, SOUND_CHILD), 0u);
    PostProcReset();
}

TEST_F(GmViewKeysTest, MutationClearsEveryHeldState) {
    const uint32_t seed = 0x5EED292;
    std::printf("GmViewKeysTest mutation seed %u\n", seed);
    std::mt19937 random(seed);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    MakeOwn();
    MakeHero(HERO, HERO_AGENT, 0, L"Ann");
    for (uint32_t round = 0; round < 50000; ++round) {
        switch (pick(64)) {
        case 0: Mission().mapFlags ^= MSCLI_MAP_FLAG_C; break;
        case 1: SetInstanceKind(pick(3)); break;
        case 2: SetParty({}); break;
        case 3: SetParty({{HERO_AGENT, HERO}}); break;
        case 4: GmViewGetState().observer = pick(2) != 0; break;
        default: break;
        }
        if (pick(16) == 0)
            FrBroadcastMessage(UI_MSG_MISSION_MAP_FLAGS, nullptr, 0);
        const uint32_t data = pick(8);
        if (pick(4) == 0) {
            // A developer key's code; 65 is left out: it writes its log file into the working folder.
            constexpr uint32_t DEV[] = {26, 27, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 68, 69, 70, 75, 76, 79, 80, 83, 84, 86, 90};
            const uint32_t code = DEV[pick(std::size(DEV))];
            RaiseWords(EVT_KEY_DOWN, code, 0, data);
            RaiseWords(EVT_KEY_UP, code, 0, data);
        } else {
            Press(128 + pick(180), data);
            Release(data);
        }
        const GmViewFlags & flags = GmViewGetState().flags;
        ASSERT_FALSE(flags.altHeld || flags.labelsA || flags.labelsB || flags.conciseToggle) << round;
        if (pick(50) == 0)
            Frame(0.1f);
    }
    Mission().mapFlags &= ~MSCLI_MAP_FLAG_C;
    GmCamSetModeRequest(2, false);
    GmViewGetState().observer = false;
    PostProcReset();
}

} // namespace
