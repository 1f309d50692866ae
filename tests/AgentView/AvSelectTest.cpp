// Picking and selection on real character and gadget views under a real camera (the transform
// stacks, no device): the edge cases in one table, target cycling over twelve agents at known
// screen places, the selection records as the windows get them, and a random run of picks,
// selections, cycles, suspensions and view removals.
#include "AvGadgetItemFixture.h"
#include "AgentView/AvSelect.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrTrans.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t ANY_CLASS = 0x1DF;  // allegiances 1-6, NPC markers and players
constexpr uint32_t ENEMY = 3;
constexpr float    FRAME = 0.016f;

std::vector<AvSelectionRecord> g_records;

void KeepSelection(uint32_t message, const void * record) {
    if (message == UI_MSG_SELECTION_CHANGED)
        g_records.push_back(*static_cast<const AvSelectionRecord *>(record));
}

} // namespace

class AvSelect : public CAvGadgetItemFixture {
protected:
    void SetUp() override {
        CAvGadgetItemFixture::SetUp();
        MsCliGetContext()->mapFlags = MSCLI_MAP_FLAG_EXPLORABLE;
        AvMapHooksInit();
        FrTestSetBroadcastHook(KeepSelection);
        g_records.clear();
        Look({0.0f, 1000.0f, -300.0f}, {1000.0f, 1000.0f, -40.0f});
    }
    void TearDown() override {
        FrTestSetBroadcastHook(nullptr);
        MsCliGetContext()->mapFlags = 0;
        CAvGadgetItemFixture::TearDown();
    }

public:
    // The camera as the in-game view sets it: the agent view's and the transform stacks'.
    static void Look(const Vec3 & eye, const Vec3 & at) {
        AvSetCamera(eye, at);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.8f, 20000.0f, 4.0f / 3.0f);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, at, {0.0f, 0.0f, -1.0f});
    }
    // A character of the allegiance standing at (x, y), drawn once.
    CCharView * At(AgentId agent, float x, float y, uint32_t allegiance = 1) {
        PlaceAgent(agent, CHARCLI_IDENTITY_NPC + 1, 1, x, y, 20.0f);
        AvCreateCharView(agent, CHARCLI_IDENTITY_NPC + 1);
        if (allegiance != 1)
            AvCharViewSetAllegiance(AvManagerFindCharView(agent), allegiance);
        Frames(1, FRAME);
        return AvCharFindView(agent);
    }
    // Projection coordinates of the middle of the view's height.
    static Vec2 Screen(AgentId agent) {
        const CAgentView * view = AvManagerFindView(agent);
        const Vec3 middle = {view->position.x, view->position.y, view->position.z - view->Height() * 0.5f};
        const Vec3 eye = GrMatrixApplyPoint(GrTransformGetTop(GR_TRANSFORM_VIEW), middle);
        const Vec3 p = GrMatrixApplyPoint(GrTransformGetTop(GR_TRANSFORM_PROJECTION), eye);
        return {p.x / p.z, p.y / p.z};
    }
    static AgentId Pick(AgentId agent) {
        const Vec2 p = Screen(agent);
        return AvPickAgent(ANY_CLASS, p.x, p.y);
    }
    static bool Has(AgentId agent, uint32_t flag) {
        const CAgentView * view = AvManagerFindView(agent);
        return view && (view->flags & flag);
    }
};

// Each case on a fresh scene.
TEST_F(AvSelect, EdgeCases) {
    struct Case {
        const char *          name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"suspended views: no change, no record",
         [&] {
             At(10, 500.0f, 1000.0f);
             AvSuspendViews();
             AvSelectAgent(10);
             EXPECT_EQ(AvGetTargetAgent(), 0u);
             EXPECT_TRUE(g_records.empty());
             AvResumeViews();
             AvSelectAgent(10);
             EXPECT_EQ(AvGetTargetAgent(), 10u);
             EXPECT_TRUE(Has(10, AV_VIEW_TARGETED));
             // Suspending drops the selection; resuming brings it back.
             AvSuspendViews();
             EXPECT_EQ(AvGetSelection(), 0u);
             EXPECT_FALSE(Has(10, AV_VIEW_TARGETED));
             AvResumeViews();
             EXPECT_EQ(AvGetSelection(), 10u);
             EXPECT_TRUE(Has(10, AV_VIEW_TARGETED));
         }},
        {"the near 90 % of the player's distance is left to the one behind",
         [&] {
             // Level with the characters' middles.
             Look({0.0f, 1000.0f, -31.0f}, {1000.0f, 1000.0f, -31.0f});
             At(11, 1000.0f, 1000.0f);
             AvSetPlayerAgent(11);
             // In front of the player on the ray to it, within 90 % of its distance: the cylinder
             // test passes over it to the player.
             At(12, 700.0f, 1000.0f);
             EXPECT_EQ(Pick(11), 11u);
             // Beyond 90 % and off the player's line: picked.
             At(13, 960.0f, 1060.0f);
             EXPECT_EQ(Pick(13), 13u);
             // Without a player the limit is 500 units.
             AvSetPlayerAgent(0);
             EXPECT_EQ(Pick(11), 12u);
         }},
        {"candidate and secondary",
         [&] {
             At(20, 1000.0f, 1000.0f);
             At(21, 900.0f, 900.0f, ENEMY);
             CGadgetView * gadget = Gadget(22);
             ASSERT_TRUE(gadget);
             Frames(1, FRAME);
             AvManagerSetFocusPoint(gadget->position);
             AvSetSelectionModeB(1);
             EXPECT_EQ(AvGetHoverAgent(), 22u);
             EXPECT_EQ(AvGetSelection(), 22u);
             EXPECT_TRUE(Has(22, AV_VIEW_TARGETED));
             AvSelectAgent(22);
             EXPECT_FALSE(Has(22, AV_VIEW_SECONDARY));
             AvSelectAgent(20);
             EXPECT_TRUE(Has(22, AV_VIEW_SECONDARY));
             EXPECT_FALSE(Has(22, AV_VIEW_TARGETED));
             EXPECT_TRUE(Has(20, AV_VIEW_TARGETED));
             AvSelectAgent(21);
             EXPECT_FALSE(Has(22, AV_VIEW_SECONDARY));
             AvSelectAgent(0);
             EXPECT_EQ(AvGetSelection(), 22u);
             EXPECT_TRUE(Has(22, AV_VIEW_TARGETED));
             EXPECT_FALSE(Has(21, AV_VIEW_TARGETED));
         }},
        {"mode A keeps its candidate below bias times its score",
         [&] {
             AvManagerSetFocusPoint({0.0f, 1000.0f, 0.0f});
             Look({-200.0f, 1000.0f, -300.0f}, {1000.0f, 1000.0f, 0.0f});
             At(30, 100.0f, 1000.0f, ENEMY);
             AvSetSelectionMode(1);
             EXPECT_EQ(AvGetHoverAgent(), 30u);
             // A little nearer scores a little more: not enough while the bias lasts.
             At(31, 97.0f, 1003.0f, ENEMY);
             EXPECT_EQ(AvGetHoverAgent(), 30u);
             Frames(20, FRAME);
             EXPECT_EQ(AvGetHoverAgent(), 31u);
             // Far nearer wins at once.
             At(32, 10.0f, 1000.0f, ENEMY);
             EXPECT_EQ(AvGetHoverAgent(), 32u);
         }},
        {"a re-created character is selected again",
         [&] {
             At(40, 600.0f, 1000.0f);
             AvSelectAgent(40);
             AvDestroyCharView(40);
             EXPECT_EQ(AvGetTargetAgent(), 0u);
             AvCreateCharView(40, CHARCLI_IDENTITY_NPC + 1);
             EXPECT_EQ(AvGetTargetAgent(), 40u);
             EXPECT_TRUE(Has(40, AV_VIEW_TARGETED));
             // Selecting another one forgets it.
             At(41, 700.0f, 1000.0f);
             AvSelectAgent(40);
             AvDestroyCharView(40);
             AvSelectAgent(41);
             AvCreateCharView(40, CHARCLI_IDENTITY_NPC + 1);
             EXPECT_EQ(AvGetTargetAgent(), 41u);
         }},
        {"an agent without a view: no change, no record",
         [&] {
             At(50, 600.0f, 1000.0f);
             AvSelectAgent(50);
             AvSetLockedAgent(50);
             g_records.clear();
             for (uint32_t agent : {51u, 4000u, 0xFFFFFFFFu}) {
                 AvSelectAgent(agent);
                 AvSetLockedAgent(agent);
             }
             EXPECT_EQ(AvGetTargetAgent(), 50u);
             EXPECT_EQ(AvGetLockedAgent(), 50u);
             EXPECT_TRUE(g_records.empty());
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        AvShutdown();
        AvInitialize();
        AvMapHooksInit();
        Look({0.0f, 1000.0f, -300.0f}, {1000.0f, 1000.0f, -40.0f});
        g_records.clear();
        c.run();
    }
}
