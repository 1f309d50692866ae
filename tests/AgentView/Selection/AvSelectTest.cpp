// Picking and selection on real character and gadget views under a real camera (the transform
// stacks, no device): the edge cases in one table, target cycling over twelve agents at known
// screen places, the selection records as the windows get them, and a random run of picks,
// selections, cycles, suspensions and view removals.
#include "AgentView/Objects/AvGadgetItemFixture.h"
#include "AgentView/Effects/AvGhost.h"
#include "AgentView/Selection/AvSelect.h"
#include "Base/rtl/File.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"

#include "Support/TestLog.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t ANY_CLASS = 0x1DF;  // allegiances 1-6, NPC markers and players
constexpr uint32_t ENEMY = 3;
constexpr float    FRAME = 0.016f;

std::vector<AvSelectionRecord> g_records;

using Next = uint32_t (*)(uint32_t);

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

// Twelve characters in a row across the screen 400 units ahead of the player, agent 100 leftmost;
// the history carries from row to row.
TEST_F(AvSelect, CyclingClasses) {
    Look({700.0f, 1000.0f, -300.0f}, {1300.0f, 1000.0f, -40.0f});
    At(99, 1000.0f, 1000.0f);
    AvSetPlayerAgent(99);
    for (uint32_t i = 0; i < 12; ++i)
        At(100 + i, 1400.0f, 1300.0f - 55.0f * float(i));
    At(120, 1600.0f, 1100.0f, ENEMY);
    for (uint32_t i = 0; i < 11; ++i)
        ASSERT_LT(Screen(100 + i).x, Screen(101 + i).x);
    // Never the player's own view; the enemy only on its own. ALL_AGAIN: the same views by
    // another mask (dead characters' priority), which starts afresh.
    constexpr uint32_t ALL = (ANY_CLASS & ~0x8u) | 0x2000000, ALL_AGAIN = ALL | 0x4000000, ENEMIES = 0x8;
    struct Row {
        const char * name;
        Next         next;
        uint32_t     mask;
        AgentId      expected;
    };
    const Row rows[] = {
        {"A: the nearest ahead", AvSelectNext, ALL, 105},
        {"B: the next unvisited by score", AvSelectNextB, ALL, 106},
        {"B again", AvSelectNextB, ALL, 104},
        {"E: back through the history", AvSelectNextE, ALL, 106},
        {"E again", AvSelectNextE, ALL, 105},
        {"E past the oldest: the highest score, in front", AvSelectNextE, ALL, 111},
        {"B from the front: forwards through the history", AvSelectNextB, ALL, 105},
        {"C: right", AvSelectNextC, ALL, 106},
        {"D: left", AvSelectNextD, ALL, 105},
        {"C", AvSelectNextC, ALL, 106},
        {"C", AvSelectNextC, ALL, 107},
        {"C", AvSelectNextC, ALL, 108},
        {"C", AvSelectNextC, ALL, 109},
        {"C", AvSelectNextC, ALL, 110},
        {"C", AvSelectNextC, ALL, 111},
        {"C at the rightmost wraps to the leftmost", AvSelectNextC, ALL, 100},
        {"D at the leftmost wraps to the rightmost", AvSelectNextD, ALL, 111},
        {"another mask starts afresh: the one enemy", AvSelectNextC, ENEMIES, 120},
        {"a single view stays", AvSelectNextC, ENEMIES, 120},
        {"and to the left too", AvSelectNextD, ENEMIES, 120},
        {"B with the one enemy visited: it again", AvSelectNextB, ENEMIES, 120},
        {"B with another mask starts afresh", AvSelectNextB, ALL_AGAIN, 105},
    };
    for (const Row & row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.next(row.mask), row.expected);
        EXPECT_EQ(AvGetTargetAgent(), row.expected);
    }
    // The current view goes: the next eligible one after it in the history becomes current.
    EXPECT_EQ(AvSelectNextB(ALL_AGAIN), 106u);
    EXPECT_EQ(AvSelectNextB(ALL_AGAIN), 104u);
    EXPECT_EQ(AvSelectNextE(ALL_AGAIN), 106u);
    AvDestroyCharView(106);
    EXPECT_EQ(AvGetTargetAgent(), 0u);
    EXPECT_EQ(AvSelectNextB(ALL_AGAIN), 107u);
    // Without a player view there is nothing to cycle from.
    AvSetPlayerAgent(0);
    EXPECT_EQ(AvSelectNext(ALL), 0u);
}

// The windows' records, compared whole: a selection, a candidate beside it, the selection given
// up, the candidate's view destroyed.
TEST_F(AvSelect, RecordsOfEachChange) {
    At(10, 600.0f, 1000.0f);
    CGadgetView * gadget = Gadget(22);
    ASSERT_TRUE(gadget);
    Frames(1, FRAME);
    g_records.clear();
    AvSelectAgent(10);
    AvSelectAgent(10);
    AvManagerSetFocusPoint(gadget->position);
    AvSetSelectionModeB(1);
    AvSelectAgent(0);
    AvSetSelectionModeB(0);
    const std::vector<AvSelectionRecord> expected = {
        {10, 1, 0, 0, 10, 1},
        {10, 0, 22, 1, 10, 0},
        {22, 1, 22, 0, 0, 1},
        {0, 1, 0, 1, 0, 0},
    };
    EXPECT_EQ(g_records, expected);
    // Locking changes no record; a locked view leaving unlocks.
    g_records.clear();
    AvSetLockedAgent(10);
    EXPECT_TRUE(Has(10, AV_VIEW_LOCKED));
    AvDestroyCharView(10);
    EXPECT_EQ(AvGetLockedAgent(), 0u);
    EXPECT_TRUE(g_records.empty());
}

// Random picks (some off the window or not numbers), selections and locks of agents with and
// without views, cycles, modes, suspensions, flags and views coming and going: nothing asserts,
// and the selection never names an agent without a view.
TEST_F(AvSelect, RandomSelectionMutation) {
    const uint32_t seed = 0x5E1EC7u;
    std::printf("selection mutation seed 0x%x\n", seed);
    std::mt19937 random(seed);
    constexpr AgentId FIRST = 200;
    constexpr uint32_t COUNT = 16;
    const auto place = [&](AgentId agent) {
        At(agent, 300.0f + float(random() % 900), 700.0f + float(random() % 600), 1 + random() % 6);
    };
    for (AgentId agent = FIRST; agent < FIRST + COUNT; ++agent)
        place(agent);
    AvSetPlayerAgent(FIRST);
    const uint32_t masks[] = {ANY_CLASS, AV_SELECT_MASK_ENEMIES, AV_SELECT_MASK_NEAREST, 0x2000000 | 0xDB, 0,
                              0xFFFFFFFF};
    const float coordinates[] = {0.0f, 0.3f, -0.99f, 1.0f, 1.5f, -7.0f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity()};
    int32_t suspended = 0;
    uint32_t selectedSteps = 0, lockedSteps = 0, hoverSteps = 0;
    const auto valid = [](AgentId agent) { return agent == 0 || AvManagerFindView(agent) != nullptr; };
    for (uint32_t step = 0; step < 100000; ++step) {
        const AgentId agent = FIRST + random() % (COUNT + 4);
        const uint32_t mask = masks[random() % std::size(masks)];
        switch (random() % 14) {
        case 0:
        case 1: {
            const bool wide = random() % 4 == 0;
            const float x = wide ? coordinates[random() % std::size(coordinates)] : float(random() % 2001) / 1000 - 1;
            const float y = wide ? coordinates[random() % std::size(coordinates)] : float(random() % 2001) / 1000 - 1;
            AvPickAgent(mask, x, y);
            break;
        }
        case 2:
            AvSelectAgent(random() % 8 ? agent : AgentId(random()));
            break;
        case 3:
            AvSetLockedAgent(random() % 3 ? agent : 0);
            break;
        case 4: {
            const Next nexts[] = {AvSelectNext, AvSelectNextB, AvSelectNextC, AvSelectNextD, AvSelectNextE};
            nexts[random() % std::size(nexts)](mask);
            break;
        }
        case 5:
            (random() & 1 ? AvSetSelectionMode : AvSetSelectionModeB)(random() & 1);
            break;
        case 6:
            if (suspended < 2 && random() & 1) {
                AvSuspendViews();
                ++suspended;
            } else if (suspended > 0) {
                AvResumeViews();
                --suspended;
            }
            break;
        case 7:
            if (AvManagerFindView(agent))
                AvDestroyCharView(agent);
            else if (agent < FIRST + COUNT)
                AvCreateCharView(agent, CHARCLI_IDENTITY_NPC + 1);
            break;
        case 8:
            if (random() % 50 == 0)
                AvSetFlag(random() % 10, float(random() % 2000), float(random() % 2000), 0);
            else
                AvClearFlag(random() % 10);
            break;
        case 9:
            if (random() % 50 == 0)
                AvCreateSelectionMarker(float(random() % 2000), float(random() % 2000), 0);
            break;
        case 10:
            if (AvCharView * view = AvManagerFindCharView(agent))
                AvCharViewSetAllegiance(view, random() % 9);
            break;
        case 11:
            AvSelectClear();
            break;
        case 12:
            AvManagerSetFocusPoint({float(random() % 2000), float(random() % 2000), 0.0f});
            break;
        case 13:
            if (random() % 20 == 0)
                Frames(1, random() % 4 ? FRAME : 0.5f);
            break;
        }
        ASSERT_TRUE(valid(AvGetTargetAgent()) && valid(AvGetHoverAgent()) && valid(AvGetLockedAgent()))
            << "step " << step << " seed 0x" << std::hex << seed;
        ASSERT_LE(AvFlagCount(), 8u);
        selectedSteps += AvGetTargetAgent() != 0;
        lockedSteps += AvGetLockedAgent() != 0;
        hoverSteps += AvGetHoverAgent() != 0;
    }
    // The run reached every state it checks.
    EXPECT_GT(selectedSteps, 1000u);
    EXPECT_GT(lockedSteps, 1000u);
    EXPECT_GT(hoverSteps, 100u);
    while (suspended-- > 0)
        AvResumeViews();
    Frames(2, FRAME);
}

// Flags 0-7 and the marker as ghosts of their model files; a flag whose ghost is refused makes no
// entry, an index of 8 or more is refused, and nothing is placed while the views are suspended.
TEST_F(AvSelect, FlagsAndMarker) {
    for (uint32_t file : AV_FLAG_MODELS)
        ASSERT_TRUE(Store(file, Model(Anim())));
    ASSERT_TRUE(Store(AV_SELECT_MARKER_MODEL, Model(Anim())));
    const size_t before = AvGhostsLive();
    struct Step {
        const char *          name;
        std::function<void()> run;
        uint32_t              flags;
        const char *          line;  // the level-2 line it writes, or null
    };
    const Step steps[] = {
        {"flags 0-4", [] { for (uint32_t i = 0; i < 5; ++i) AvSetFlag(i, 500.0f, 900.0f + 10.0f * float(i), 0); }, 5,
         nullptr},
        {"a flag again replaces it", [] { AvSetFlag(3, 520.0f, 930.0f, 0); }, 5, nullptr},
        {"a flag the ghosts refuse", [] { AvSetFlag(5, std::numeric_limits<float>::quiet_NaN(), 950.0f, 0); }, 5,
         "not created"},
        {"index 8", [] { AvSetFlag(8, 500.0f, 950.0f, 0); }, 5, "Flag 8 refused"},
        {"cleared", [] { AvClearFlag(2); }, 4, nullptr},
        {"clearing an empty or unknown one", [] { AvClearFlag(2); AvClearFlag(7); AvClearFlag(200); }, 4, nullptr},
        {"while suspended: removed, not placed",
         [] {
             AvSuspendViews();
             AvSetFlag(4, 500.0f, 900.0f, 0);
             AvCreateSelectionMarker(500.0f, 900.0f, 0);
             AvResumeViews();
         },
         3, nullptr},
        {"flag 7", [] { AvSetFlag(7, 500.0f, 990.0f, 0); }, 4, nullptr},
    };
    for (const Step & step : steps) {
        SCOPED_TRACE(step.name);
        CTestLogLines log;
        step.run();
        EXPECT_EQ(AvFlagCount(), step.flags);
        EXPECT_EQ(log.Has(step.line ? step.line : "Flag"), step.line != nullptr);
        EXPECT_FALSE(step.line == nullptr && log.Has("not created"));
    }
    Frames(1, FRAME);
    EXPECT_EQ(AvGhostsLive(), before + 4);
    // One marker: a new one replaces it.
    AvCreateSelectionMarker(500.0f, 900.0f, 0);
    AvCreateSelectionMarker(510.0f, 900.0f, 0);
    Frames(1, FRAME);
    EXPECT_EQ(AvGhostsLive(), before + 5);
}

// The generator's marker and flag models and ring textures at the ids the selection names: every
// flag and the marker stand as ghosts without a warning (a damaged file writes one) and both rings
// load.
TEST_F(AvSelect, TheGeneratorsMarkerFlagsAndRings) {
    const std::filesystem::path folder = AvTestCatalogueFolder();
    for (uint32_t file : AV_FLAG_MODELS)
        ASSERT_TRUE(AvTestPutFile(file, TestReadFile(folder / (std::to_string(file) + ".mdl")))) << file;
    ASSERT_TRUE(AvTestPutFile(AV_SELECT_MARKER_MODEL,
                      TestReadFile(folder / (std::to_string(AV_SELECT_MARKER_MODEL) + ".mdl"))));
    for (uint32_t file : AV_SELECT_RING_FILES)
        ASSERT_TRUE(AvTestPutFile(file, TestReadFile(folder / (std::to_string(file) + ".tga")))) << file;
    const size_t before = AvGhostsLive();
    CTestLogLines log;
    // The rings as the selection loads them at its start, read now.
    AvSelectReleaseRings();
    AvSelectLoadRings();
    for (uint32_t file : AV_SELECT_RING_FILES) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(file, name);
        HGrTexture texture = GrTextureLoad(name, AV_SELECT_RING_TEXTURE_FLAGS);
        GrTextureComplete(GrTextureRefFromHandle(texture));
        // A missing archive file leaves it waiting for the file.
        EXPECT_TRUE(GrTextureIsReady(GrTextureRefFromHandle(texture))) << file;
        HandleClose(texture);
    }
    for (uint32_t i = 0; i < std::size(AV_FLAG_MODELS); ++i)
        AvSetFlag(i, 500.0f + 20.0f * float(i), 900.0f, 0);
    AvCreateSelectionMarker(500.0f, 950.0f, 0);
    Frames(2, FRAME);
    EXPECT_EQ(AvFlagCount(), std::size(AV_FLAG_MODELS));
    EXPECT_EQ(AvGhostsLive(), before + std::size(AV_FLAG_MODELS) + 1);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}
