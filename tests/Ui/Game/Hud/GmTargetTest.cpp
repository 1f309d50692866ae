// The target frame of the in-game view over the real agent views: the selection the view manager
// broadcasts enables and flashes the strip, its clear button clears the selection, and the team
// colour of the backdrop.
#include "GmCmdSupport.h"
#include "Ui/Game/Hud/GmAgentSelection.h"
#include "Ui/Game/View/GmViewState.h"
#include "AgentView/Av.h"
#include "Ui/Controls/UiArt.h"
#include "Client/Mission/MsCliContext.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t ONE = 50, OTHER = 51;
constexpr uint32_t BARS = 0, BACKDROP = 1, CLEAR = 2;
constexpr uint32_t ART_CLEAR = 293019;

// The clear button's cells drawn since the hook was set.
std::vector<uint32_t> g_clearCells;
void KeepClearCell(const UiArtDrawn & drawn) {
    if (drawn.kind == 'c' && drawn.file == ART_CLEAR)
        g_clearCells.push_back(drawn.cell);
}

class GmTargetTest : public CGmCmdTest {
protected:
    void SetUp() override {
        CGmCmdTest::SetUp();
        AddAgent(ONE, {100, 0, 0});
        AddAgent(OTHER, {-100, 0, 0});
        m_target = FrGetChild(m_view, GM_CHILD_TARGET);
        ASSERT_NE(m_target, 0u);
        FrSetPosition(m_target, {400, 300}, {200, 40});
        Settle();
    }
    static MissionClient::CContext & Mission() {
        return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
    }
    FrameId Part(uint32_t child) const { return FrGetChild(m_target, child); }
    // Whether children 0-2 are enabled, as "000" to "111".
    std::string Enabled() const {
        std::string out;
        for (const uint32_t child : {BARS, BACKDROP, CLEAR})
            out += FrIsEnabled(Part(child)) ? '1' : '0';
        return out;
    }
    FrameId m_target = 0;
};

TEST_F(GmTargetTest, EnabledOnlyWithATarget) {
    EXPECT_EQ(Enabled(), "000");
    AvSelectAgent(ONE);
    EXPECT_EQ(Enabled(), "111");
    AvSelectAgent(0);
    EXPECT_EQ(Enabled(), "000");
    // An automatic candidate is shown but is no target: the strip stays off.
    AvSetPlayerAgent(OTHER);
    AvSetSelectionModeB(1);
    AddAgent(OTHER + 10, {-90, 0, 0});
    Settle();
    ASSERT_NE(AvGetSelection(), 0u);
    EXPECT_EQ(AvGetTargetAgent(), 0u);
    EXPECT_EQ(Enabled(), "000");
}

TEST_F(GmTargetTest, NewTargetFlashesTheBars) {
    AvSelectAgent(ONE);
    // The first target shows the bars at once.
    EXPECT_FLOAT_EQ(FrGetAlpha(Part(BARS)), 1.0f);
    AvSelectAgent(OTHER);
    EXPECT_FLOAT_EQ(FrGetAlpha(Part(BARS)), 0.65f);
    Frame(0.1f);
    Frame(0.1f);
    const float mid = FrGetAlpha(Part(BARS));
    EXPECT_GT(mid, 0.65f);
    EXPECT_LT(mid, 1.0f);
    Frames(0.3f);
    EXPECT_FLOAT_EQ(FrGetAlpha(Part(BARS)), 1.0f);
}

TEST_F(GmTargetTest, ClearButtonClearsTheSelection) {
    AvSelectAgent(ONE);
    Settle();
    // Drawn from the shared image list, normal or hovered (the commanders' hook is put back after).
    g_clearCells.clear();
    UiArtTestSetDrawHook(KeepClearCell);
    FrInvalidate(Part(CLEAR));
    Frame();
    UiArtTestSetDrawHook(nullptr);
    ASSERT_EQ(g_clearCells.size(), 1u);
    EXPECT_LE(g_clearCells[0], 1u);
    Click(Part(CLEAR));
    EXPECT_EQ(AvGetTargetAgent(), 0u);
    EXPECT_EQ(Enabled(), "000");
}

// Only characters in team battles are tinted.
TEST_F(GmTargetTest, NoTeamColourOutsideCharactersInBattles) {
    struct Case {
        const char * name;
        uint32_t     instance, agent;
    };
    const Case cases[] = {
        {"outside team battles", 0, ONE},
        {"not a character", 1, ONE},
        {"no view", 1, 999},
        {"no agent", 1, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        SetInstanceKind(c.instance);
        EXPECT_EQ(GmTargetTeamColour(c.agent), 0u);
    }
}

} // namespace
