// The core actions on agents of real character views in the key tests' bench: what each agent
// offers and runs, the action menu, clicks and the interaction hint, the chat key's whisper and
// the selections told to the server.
#include "GmViewKeysSupport.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/View/GmCoreAction.h"
#include "Ui/Game/View/GmCoreActionMenu.h"
#include "Ui/Game/View/GmViewMouse.h"
#include "Ui/Controls/Lists/UiCtlDropMenu.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvCharView.h"
#include "Client/Item/ItCliModel.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/Edit/CtlEdit.h"

namespace {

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

} // namespace
