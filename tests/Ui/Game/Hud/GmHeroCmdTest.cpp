// The hero commander registry and windows, driven through the party client's messages, the
// character client's hero notifications, the view's key actions and clicks: the requests the
// buttons send, the cells they draw and the captions the windows show.
#include "GmCmdSupport.h"
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/Hud/GmHeroCmd.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/View/GmWindow.h"
#include "App/PrApi.h"
#include "Const/ConstChar.h"
#include "Engine/Frame/FrMsg.h"
#include "Client/Character/CharCliAgentRecords.h"
#include "Client/Character/CharCliCharacter.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/Agent.h"
#include "Client/Character/CharCli.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "AgentView/Av.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t HERO_A = 3, HERO_B = 7, HERO_C = 12;
constexpr uint32_t AGENT_A = 40, AGENT_B = 41, AGENT_C = 42, ENEMY = 60;
constexpr uint32_t MODES = GM_CMD_ART_MODES, TARGETS = GM_CMD_ART_TARGET;

class GmHeroCmdTest : public CGmCmdTest {
protected:
    // Three heroes of the player in the party, in the order A, B, C.
    void ThreeHeroes() {
        MakeHero(HERO_A, AGENT_A, 0, L"Ann");
        MakeHero(HERO_B, AGENT_B, 1, L"Bo");
        MakeHero(HERO_C, AGENT_C, 2, L"Cy");
        SetParty({{AGENT_A, HERO_A}, {AGENT_B, HERO_B}, {AGENT_C, HERO_C}});
        Broadcasts();
    }
    // The registry as "slot:hero:order" in slot order.
    static std::string Registry() {
        std::string out;
        uint32_t iterator = 0;
        while (const GmHeroCmdRecord * record = GmHeroCmdNext(&iterator)) {
            if (!out.empty())
                out += ' ';
            out += CmdCell(record->slot, record->hero);
            out += ':';
            out += std::to_string(record->order);
        }
        return out;
    }
    // The key action as the key table raises it.
    void Action(uint32_t action) {
        GmViewOnKeyAction(m_view, FrKeyRecord{action, 0, 0});
    }
    // The cells the window's buttons drew: modes 0-2, then the target button.
    CmdLines Cells(FrameId window) {
        CmdLines cells;
        for (const std::string & cell : DrawnCells(window))
            if (cell.rfind(std::to_string(GM_CMD_ART_HOVER), 0) != 0)
                cells.push_back(cell);
        return cells;
    }
    static std::string Cell(uint32_t file, uint32_t cell) { return CmdCell(file, cell); }
};

TEST_F(GmHeroCmdTest, PartyMessagesKeepTheRegistry) {
    ThreeHeroes();
    EXPECT_EQ(Registry(), "0:3:0 1:7:1 2:12:2");
    // The first hero leaves: its slot is free, the others move up and their windows hear of it.
    RemovePartyHero(AGENT_A);
    EXPECT_EQ(Registry(), "1:7:0 2:12:1");
    EXPECT_EQ(Broadcasts(), (CmdLines{"close 3", "order 41", "order 42"}));
    // A new hero takes the free slot 0 and comes last in the party.
    MakeHero(20, 43);
    AddPartyHero(43, 20);
    EXPECT_EQ(Registry(), "0:20:2 1:7:0 2:12:1");
    // Heroes of others, unknown heroes and a removal of a hero without a record change nothing.
    ASSERT_EQ(m_driver->Feed({0xC8, 0x01, CMD_PARTY, 0, 9, 0, 44, 0, 21, 0}), 1);  // 456: another player's
    RemovePartyHero(99);
    EXPECT_EQ(Registry(), "0:20:2 1:7:0 2:12:1");
    EXPECT_EQ(Broadcasts(), CmdLines{});
}

TEST_F(GmHeroCmdTest, BeyondSevenHeroesAndTwiceListedOnesGetNoSlot) {
    std::vector<std::pair<uint32_t, uint32_t>> heroes;
    for (uint32_t i = 0; i < 9; ++i) {
        MakeHero(i + 1, 50 + i);
        heroes.push_back({50 + i, i + 1});
    }
    heroes.insert(heroes.begin() + 1, {50, 1});
    SetParty(heroes);
    EXPECT_EQ(Registry(), "0:1:0 1:2:1 2:3:2 3:4:3 4:5:4 5:6:5 6:7:6");
    // An eighth added on its own is ignored as well.
    AddPartyHero(58, 9);
    EXPECT_EQ(GmHeroCmdFind(9), nullptr);
}

TEST_F(GmHeroCmdTest, ModeButtonsShowTheModeOnlyOnceTheServerConfirmsIt) {
    ThreeHeroes();
    Action(220);
    EXPECT_EQ(Broadcasts(), (CmdLines{"toggle 3", "set 40"}));
    const FrameId window = Window(0);
    ASSERT_NE(window, 0u);
    // Hero A is in mode 0: button 0 selected; the target button is inactive without a target.
    EXPECT_EQ(Cells(window), (CmdLines{Cell(MODES, 1), Cell(MODES, 2), Cell(MODES, 4)}));
    Click(FrGetChild(window, 2));
    EXPECT_EQ(Sent(), CmdLines{"23 40 2"});
    EXPECT_EQ(Cells(window), (CmdLines{Cell(MODES, 1), Cell(MODES, 2), Cell(MODES, 4)}));
    CharCliOnCommanderMsg98(AGENT_A, 2);
    EXPECT_EQ(Cells(window), (CmdLines{Cell(MODES, 0), Cell(MODES, 2), Cell(MODES, 5)}));
    // Another hero's confirmation leaves this window as it is.
    CharCliOnCommanderMsg98(AGENT_B, 0);
    EXPECT_EQ(Cells(window), (CmdLines{Cell(MODES, 0), Cell(MODES, 2), Cell(MODES, 5)}));
    // The same key closes the window.
    Action(220);
    EXPECT_EQ(Window(0), 0u);
    EXPECT_EQ(Broadcasts(), (CmdLines{"toggle 3", "closing 40"}));
}

TEST_F(GmHeroCmdTest, TargetButtonByTargetSelectionAndInstance) {
    ThreeHeroes();
    AddAgent(ENEMY, {100, 0, 0});
    struct Case {
        const char * name;
        uint32_t     instanceKind, target, selection;
        bool         shown;
        const char * sent;
        uint32_t     cell;
    } const cases[] = {
        {"a target: cleared with 24 and 0", 1, ENEMY, 0, true, "24 40 0", 1},
        {"a target and another selection: still cleared", 1, ENEMY, AGENT_C, true, "24 40 0", 1},
        {"outpost: inactive", 0, ENEMY, 0, false, "", 2},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        SetInstanceKind(c.instanceKind);
        GmWindowToggle(m_view, 0, 0, 0);
        Action(220);
        const FrameId window = Window(0);
        ASSERT_NE(window, 0u);
        CharCliOnCommanderMsg99(AGENT_A, c.target);
        AvSelectAgent(c.selection);
        const FrameId button = FrGetChild(window, 8);
        EXPECT_EQ(FrIsVisible(button) != 0, c.shown);
        Sent();
        if (c.shown) {
            const CmdLines cells = Cells(window);
            ASSERT_EQ(cells.size(), 4u);
            EXPECT_EQ(cells[3], Cell(TARGETS, c.cell));
            Click(button);
            EXPECT_EQ(Sent(), (CmdLines{c.sent}));
        }
    }
}

TEST_F(GmHeroCmdTest, WithoutATargetTheClickSendsTheSelection) {
    ThreeHeroes();
    AddAgent(ENEMY, {100, 0, 0});
    Action(220);
    const FrameId window = Window(0);
    ASSERT_NE(window, 0u);
    // Nothing counts as targetable until the character views report their status, so the
    // button stays hidden without a target: its press is given to it directly.
    AvSelectAgent(ENEMY);
    const FrameId button = FrGetChild(window, 8);
    EXPECT_FALSE(FrIsVisible(button));
    const FrMouseRecord press{0, 0, 0, 0, 1, 1, 0};
    FrMsgSendInternal(FrMsgGetFrame(button), FR_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
    EXPECT_EQ(Sent(), CmdLines{"24 40 60"});
}

TEST_F(GmHeroCmdTest, CarriedItemsAreDroppedByTheHeroOrTheOwnCharacter) {
    // Agents of kind 1 are characters of the character client here.
    AgRegisterKind(1, CharCliCharacterFactory);
    constexpr uint32_t OWN = 45, ITEM = 77;
    ThreeHeroes();
    const uint32_t info[8] = {1, 2, 100u << 24, 0, 0, 50, 60, 7};
    CharCliOnPlayerAdd(CMD_PLAYER, OWN, info, L"Me");
    AgCreateInfo create = {OWN, CHARCLI_IDENTITY_PLAYER + CMD_PLAYER, 1, 0};
    for (const uint32_t table : {AG_CLOCK_AUTH, AG_CLOCK_DISPLAY})
        AgAgentInit(table, &create);
    AgNotifyQueue(AG_EVENT_SERVER_NOTICE, OWN, OWN, 3);
    AgAdvanceTime(0);
    ASSERT_EQ(CharCliGetPlayerAgentId(), OWN);
    Action(220);
    const FrameId window = Window(0);
    ASSERT_NE(window, 0u);
    const FrameId button = FrGetChild(window, 8);
    EXPECT_FALSE(FrIsVisible(button));
    // Both take the item into their hands, as the character client records and tells it.
    for (const uint32_t agent : {AGENT_A, OWN}) {
        CCharCliCharacter * record = CharCliFindCharacter(agent);
        ASSERT_NE(record, nullptr);
        record->weaponType = CHARCLI_WEAPON_CARRIED;
        record->equipment[0] = ITEM;
        const uint32_t taken[] = {agent, ITEM};
        FrBroadcastMessage(UI_MSG_CARRIED_ITEM_TAKEN, taken, 0);
    }
    // The hero carrying: the button shows the drop cell and sends request 25.
    ASSERT_TRUE(FrIsVisible(button));
    EXPECT_EQ(Cells(window).back(), Cell(TARGETS, 3));
    Sent();
    Click(button);
    EXPECT_EQ(Sent(), CmdLines{"25 40"});
    // A commander of the own character (no hero: the button stays hidden, so it is pressed
    // directly) drops it with request 52.
    const FrameId own = GmWindowToggle(m_view, 1, 1, 0);
    ASSERT_NE(own, 0u);
    FrSendMessage(own, GM_CMD_SET_AGENT, reinterpret_cast<uintptr_t>(&OWN), 0);
    const FrMouseRecord press{0, 0, 0, 0, 1, 1, 0};
    FrMsgSendInternal(FrMsgGetFrame(FrGetChild(own, 8)), FR_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
    EXPECT_EQ(Sent(), CmdLines{"52"});
}

TEST_F(GmHeroCmdTest, TargetTooltipsByState) {
    ThreeHeroes();
    AddAgent(ENEMY, {100, 0, 0});
    Action(220);
    const FrameId window = Window(0);
    ASSERT_NE(window, 0u);
    const FrameId button = FrGetChild(window, 8);
    // With a target that is no character view: text 56286 with the hero's name (the hero
    // table's) and text 704.
    CharCliOnCommanderMsg99(AGENT_A, ENEMY);
    ASSERT_TRUE(FrIsVisible(button));
    std::string expected = "#56286 #";
    expected += std::to_string(ConstGetHero(HERO_A)->name);
    expected += " #704";
    EXPECT_EQ(Tip(button), expected);
}

TEST_F(GmHeroCmdTest, ModeTooltipsByMode) {
    ThreeHeroes();
    Action(220);
    const FrameId window = Window(0);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(Tip(FrGetChild(window, 0)), "#44156");
    EXPECT_EQ(Tip(FrGetChild(window, 2)), "#44158");
}

TEST_F(GmHeroCmdTest, RemovingTheFirstOfThreeRenumbersTheCaptions) {
    ThreeHeroes();
    Action(221);
    Action(222);
    const FrameId second = Window(1), third = Window(2);
    ASSERT_NE(second, 0u);
    ASSERT_NE(third, 0u);
    EXPECT_EQ(Caption(second).substr(0, 8), "#50497 2");
    EXPECT_EQ(Caption(third).substr(0, 8), "#50497 3");
    RemovePartyHero(AGENT_A);
    Frame();
    EXPECT_EQ(Caption(second).substr(0, 8), "#50497 1");
    EXPECT_EQ(Caption(third).substr(0, 8), "#50497 2");
}

TEST_F(GmHeroCmdTest, AWindowOpenBeforeAPartyChangeIsReopened) {
    ThreeHeroes();
    Action(221);
    ASSERT_NE(Window(1), 0u);
    // The view goes (a map change) with the window remembered as open; the new party update
    // opens it again with its hero.
    FrDestroy(m_view);
    Broadcasts();
    m_view = FrCreate(m_host, FR_STYLE_FILL, 6, GmViewProc, 0, nullptr);
    SetParty({{AGENT_A, HERO_A}, {AGENT_B, HERO_B}, {AGENT_C, HERO_C}});
    EXPECT_EQ(Broadcasts(), (CmdLines{"open 7", "set 41"}));
    EXPECT_NE(Window(1), 0u);
    EXPECT_EQ(Window(0), 0u);
    EXPECT_TRUE(PrefIsWindowVisible(GmHeroCmdSlotPref(1)));
}

} // namespace

