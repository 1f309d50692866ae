// The pet commander windows, opened through the view's broadcasts and key actions over the real
// character client: the requests of the mode buttons, the pending target they keep, the cells
// they draw, the server's modes and the pet's removal.
#include "GmCmdSupport.h"
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "AgentView/Av.h"
#include "Client/Character/CharCli.h"
#include "Engine/Frame/FrMsg.h"

#include <string>

namespace {

constexpr uint32_t HERO = 3, HERO_AGENT = 40, PET = 70, ENEMY = 60, OTHER_ENEMY = 61;
// The pet of slot 0's hero: kind 31.
constexpr uint32_t HERO_PET_KIND = 31;
constexpr uint32_t MODES = GM_CMD_ART_PET_MODES;

class GmPetCmdTest : public CGmCmdTest {
protected:
    void SetUp() override {
        CGmCmdTest::SetUp();
        MakeHero(HERO, HERO_AGENT, 0, L"Ann");
        SetParty({{HERO_AGENT, HERO}});
        AddAgent(PET, {70, 0, 0});
        AddAgent(ENEMY, {100, 0, 0});
        AddAgent(OTHER_ENEMY, {110, 0, 0});
        CharCliOnPetAdd(PET, HERO_AGENT, L"Rex", 0, 0, 1);
        Broadcasts();
        GmViewOnKeyAction(m_view, FrKeyRecord{224, 0, 0});
        m_window = Window(HERO_PET_KIND);
        ASSERT_NE(m_window, 0u);
        EXPECT_EQ(Broadcasts(), (CmdLines{"toggle pet 70", "pet opened 70"}));
    }
    // Nothing counts as targetable until the character views report their status, so button 0
    // hides on every selection unless the pet has a target: its press is then given to it directly.
    void Press(uint32_t button) {
        const FrameId frame = FrGetChild(m_window, button);
        ASSERT_NE(frame, 0u);
        if (FrIsVisible(frame)) {
            Click(frame);
            return;
        }
        const FrMouseRecord press{0, 0, 0, 0, 1, 1, 0};
        FrMsgSendInternal(FrMsgGetFrame(frame), FR_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&press), 0);
    }
    // The cells of buttons 0, 1 and 2.
    CmdLines Cells() {
        CmdLines cells;
        for (const std::string & cell : DrawnCells(m_window))
            if (cell.rfind(std::to_string(MODES), 0) == 0)
                cells.push_back(cell);
        return cells;
    }
    static std::string Cell(uint32_t cell) { return CmdCell(MODES, cell); }

    FrameId m_window = 0;
};

TEST_F(GmPetCmdTest, ButtonZeroAttacksTheSelectionThenCallsThePetOff) {
    // The pet's mode from its entry: button 1 selected.
    EXPECT_EQ(Cells(), (CmdLines{Cell(0), Cell(3), Cell(4)}));
    AvSelectAgent(ENEMY);
    Press(0);
    EXPECT_EQ(Sent(), (CmdLines{"24 70 60", "23 70 0"}));
    // The server confirms the target and reports another mode, which the pending target keeps
    // out; button 0 shows for the pet's target and is drawn selected.
    CharCliOnCommanderMsg99(PET, ENEMY);
    CharCliOnCommanderMsg98(PET, 2);
    AvSelectAgent(0);
    AvSelectAgent(ENEMY);
    EXPECT_TRUE(FrIsVisible(FrGetChild(m_window, 0)));
    EXPECT_EQ(Cells(), (CmdLines{Cell(1), Cell(2), Cell(4)}));
    // Again on the same selection: the target is cleared and the mode the window kept (1) sent.
    Press(0);
    EXPECT_EQ(Sent(), (CmdLines{"24 70 0", "23 70 1"}));
    EXPECT_EQ(Cells(), (CmdLines{Cell(0), Cell(3), Cell(4)}));
}

TEST_F(GmPetCmdTest, ModeButtonsClearTheTargetAndSetTheirMode) {
    struct Case {
        uint32_t     button;
        uint32_t     selection;
        const char * first;
        const char * second;
    } const cases[] = {
        {2, ENEMY, "24 70 0", "23 70 2"},
        {1, 0, "24 70 0", "23 70 1"},
        {0, 0, "24 70 0", "23 70 1"},  // no selection: button 0 keeps the window's mode
        {0, OTHER_ENEMY, "24 70 61", "23 70 0"},
        {0, ENEMY, "24 70 60", "23 70 0"},  // another selection than the pending one attacks it
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.button);
        AvSelectAgent(c.selection);
        Press(c.button);
        EXPECT_EQ(Sent(), (CmdLines{c.first, c.second}));
    }
}

TEST_F(GmPetCmdTest, TheServersModeIsTakenOnlyInRangeAndWithoutAPendingTarget) {
    struct Case {
        uint32_t     mode;
        const char * sent;
    } const cases[] = {{2, "23 70 2"}, {5, "23 70 2"}, {0, "23 70 0"}, {3, "23 70 0"}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.mode);
        CharCliOnCommanderMsg98(PET, c.mode);
        AvSelectAgent(0);
        Press(0);
        const CmdLines sent = Sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1], c.sent);
    }
}

TEST_F(GmPetCmdTest, TheServersTargetBecomesThePendingOne) {
    CharCliOnCommanderMsg99(PET, ENEMY);
    AvSelectAgent(ENEMY);
    Press(0);
    EXPECT_EQ(Sent(), (CmdLines{"24 70 0", "23 70 1"}));
}

TEST_F(GmPetCmdTest, RemovingThePetClosesItsWindowAndTheKeyTogglesIt) {
    GmViewOnKeyAction(m_view, FrKeyRecord{224, 0, 0});
    EXPECT_EQ(FrGetChild(m_view, HERO_PET_KIND + 18), 0u);
    EXPECT_EQ(Broadcasts(), (CmdLines{"toggle pet 70", "pet closing 70"}));
    GmViewOnKeyAction(m_view, FrKeyRecord{224, 0, 0});
    ASSERT_NE(FrGetChild(m_view, HERO_PET_KIND + 18), 0u);
    CharCliOnPetRemove(PET);
    EXPECT_EQ(FrGetChild(m_view, HERO_PET_KIND + 18), 0u);
    // The key finds no pet now.
    Broadcasts();
    GmViewOnKeyAction(m_view, FrKeyRecord{224, 0, 0});
    EXPECT_EQ(Broadcasts(), CmdLines{});
}

TEST_F(GmPetCmdTest, Caption) {
    EXPECT_EQ(Caption(m_window), "#63271 0 Rex");
}

TEST_F(GmPetCmdTest, ModeTooltips) {
    EXPECT_EQ(Tip(FrGetChild(m_window, 1)), "#58775");
}

TEST_F(GmPetCmdTest, ModeZeroTooltip) {
    EXPECT_EQ(Tip(FrGetChild(m_window, 0)), "#56287 Rex");
}

} // namespace
