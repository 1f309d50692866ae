// Character views: the three ways a model is built, the own character's active composite, the
// frame's order as the hooks of the later modules see it, water depth, opacity fades, records that
// arrive before the view and the refusals of values from the server.
#include "AgentView/Composite/CpsPlayerFixture.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "Client/Character/CharCliModel.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Map/Map.h"

#include "Support/TestLog.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Shared by the recording hooks and the tests. It keeps growing until cleared, so a test that
// compares whole lists clears it right before the Update it measures.
Lines g_steps;

void Step(const char name[]) {
    g_steps.push_back(name);
}

// The entries fill AvCharHooks by position, so their order must follow that of its members.
// Swapping two would still compile, since the signatures are alike, and would only put wrong names
// in the recorded steps.
const AvCharHooks RECORDING_HOOKS = {
    [](CCharView *) { Step("equip"); },
    [](CCharView *) { Step("stance"); },
    [](CCharView *) { Step("links"); },
    [](CCharView *) { Step("water"); },
    [](CCharView *) { Step("effects"); },
    [](CCharView *) { Step("actions"); },
    [](CCharView *) { Step("movement"); },
    [](CCharView *) { Step("auras"); },
    [](CCharView *) { Step("bar"); },
};

} // namespace

class AvCharViewTest : public CCpsPlayerFixture {
protected:
    static constexpr AgentId AGENT = 40;
    void SetUp() override {
        CCpsPlayerFixture::SetUp();
        // z grows downwards, so a surface at 1.0e30 lies below every view. Without this a view at
        // the origin could count as submerged and slip a "water" step into the recorded lists.
        MapDevSetWater(NO_WATER, 0);
        g_steps.clear();
        AvManagerInit();
        AvCharInitialize();
    }
    void TearDown() override {
        // Views made through View() go first, so their destructors still run with the character
        // module and the manager up. The hooks and the water height are global and are reset to
        // keep them from reaching the next test.
        m_views.clear();
        AvCharSetHooks({});
        // SuccessiveDrawsKeepTheModelsWhole has already made these two shutdown calls in its body,
        // so both must bear being called a second time.
        AvCharShutdown();
        AvManagerShutdown();
        MapDevSetWater(NO_WATER, 0);
        CCpsPlayerFixture::TearDown();
    }
    static constexpr float NO_WATER = 1.0e30f;  // far below everything
    // The player's info goes in before the agent, because the view is made as soon as the agent
    // comes and needs the appearance word by then. The identity ties the two together through n.
    static void Player(uint32_t n, AgentId agent, uint32_t appearance) {
        const uint32_t info[8] = {0, 0, 0, appearance, 0x8, PROFESSION, 0, 0};
        CharCliOnPlayerAdd(n, agent, info, L"Tamsin");
        CharacterAgent(agent, CHARCLI_IDENTITY_PLAYER + n);
    }
    // To make a player the own character, call this before Player() with the same n, so the number
    // is known when the view is made.
    static void SetPlayerNumber(uint32_t n) {
        const uint32_t record[7] = {414, n, 1, 0, 0, 0, 0};
        MsCliOnInstanceInfo(record, nullptr);
    }
    // The fixture owns the view, and the pointer stays good until m_views is cleared: growth of
    // the vector moves the unique_ptrs, not the views. Nothing stops two views of one agent, and
    // tests that call Bare() in a loop do hold several with the same id.
    CCharView * View(AgentId agent, uint32_t identity, uint32_t player) {
        m_views.push_back(std::make_unique<CCharView>(agent, identity, 1, player));
        return m_views.back().get();
    }
    // A view of no agent on the map: it has no model and keeps the position it is given.
    CCharView * Bare() { return View(AGENT + 50, 0, 0); }

    std::vector<std::unique_ptr<CCharView>> m_views;
};

TEST_F(AvCharViewTest, TheModelComesFromTheCompositeAppearanceThePlayerInfoOrTheMonsterClass) {
    const uint32_t word = Word(1, 0, 0, 3);
    struct Case {
        const char * name;
        AgentId      agent;
        bool         compositeAppearance, playerNumber;
        bool         player;  // a player composite, else a monster one
    } const cases[] = {
        {"composite appearance", 41, true, false, true},
        {"player number only", 42, false, true, true},
        {"neither", 43, false, false, false},
    };
    const uint32_t info[8] = {NPC_BODY, 0, 100u << 24, 0, 0, 5, 0, 0};
    CharCliOnNpcDefine(1, info, nullptr);
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Agents 41 to 43 give n from 1 to 3, so the view of agent 42 must report player 2, while
        // the other two report 0.
        const uint32_t n = c.agent - 40;
        if (c.playerNumber)
            Player(n, c.agent, word);
        else
            NpcAgent(c.agent, 1);
        // The agent is already there as an NPC of class 1 when its appearance word comes. The
        // update has to turn the view into a player composite, though its player number stays 0.
        if (c.compositeAppearance)
            CharCliOnAgentValueUpdate(0, c.agent, 0, word);
        // The character client made the view when the agent came.
        CCharView * view = AvCharFindView(c.agent);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->player, c.playerNumber ? n : 0);
        ASSERT_NE(view->composite, nullptr);
        EXPECT_EQ(view->playerComposite, c.player);
        EXPECT_NE(view->model, nullptr);
        EXPECT_EQ(CpsActivePlayer(), nullptr);  // none of them is the own character
    }
}

// Frame after frame, as the agent view draws them: each drawn model handle comes with a reference
// of the caller's, the models stay whole while the manager keeps its own references for picking.
TEST_F(AvCharViewTest, SuccessiveDrawsKeepTheModelsWhole) {
    const uint32_t info[8] = {NPC_BODY, 0, 100u << 24, 0, 0, 5, 0, 0};
    CharCliOnNpcDefine(1, info, nullptr);
    Player(1, AGENT, Word(0, 0, 0));
    NpcAgent(AGENT + 1, 1);
    AvSetCamera({0.0f, -900.0f, -600.0f}, {0.0f, 0.0f, 0.0f});
    CGrRecorder recorder{DDI_BACKEND_DX9};
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    GrDeviceSetDisplayMode(device, GR_DISPLAY_WINDOWED);
    ASSERT_TRUE(GrDeviceValidate(device));
    // Several rounds are needed because a reference released once too often may do no harm in the
    // first frame and only destroy a model that a later frame still draws.
    for (int frame = 0; frame < 4; ++frame) {
        CpsUpdatePending(0);
        AvManagerUpdate(0.02f);
        ModelRenderList models;
        AvManagerDraw(&models, 0.02f);
        EXPECT_EQ(models.size(), AvManagerDrawnModels().size());
        // This gives back the caller's reference to each model in the list. Leaving it out would
        // leak one reference per model and frame.
        for (HGrModel model : models)
            HandleClose(model);
        GrDevicePresent(device);
    }
    EXPECT_NE(AvCharFindView(AGENT)->modelCount, 0u);
    EXPECT_NE(AvCharFindView(AGENT + 1)->modelCount, 0u);
    // The device and the recorder are local to this test, so waiting for TearDown would release
    // the views' models after the device is gone. Both modules are therefore shut down here,
    // before the device handle is closed.
    AvCharShutdown();
    AvManagerShutdown();
    HandleClose(device);
}

TEST_F(AvCharViewTest, TheOwnCharacterIsTheActivePlayerComposite) {
    // The number matches the player added next, and that match is what marks the view as own and
    // makes its composite the active one.
    SetPlayerNumber(2);
    Player(2, AGENT, Word(0, 1, 0));
    CCharView * view = AvCharFindView(AGENT);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->viewFlags & AV_CHAR_OWN);
    ASSERT_TRUE(view->playerComposite);
    EXPECT_EQ(CpsActivePlayer(), CpsPlayerFrom(view->composite));
}

TEST_F(AvCharViewTest, ABorrowedLookReplacesTheModelUntilTheOwnComesBack) {
    const uint32_t info[8] = {NPC_BODY, 0, 150u << 24, 0, 0, 5, 0, 0};
    CharCliOnNpcDefine(1, info, nullptr);
    Player(3, AGENT, Word(0, 0, 0));
    CCharView * view = AvCharFindView(AGENT);
    ASSERT_TRUE(view && view->model && view->playerComposite);
    const float own = view->scale;
    // Kept for comparing addresses only, as it holds no reference. Models are compared through
    // ModelFromHandle because two different handles can stand for one model.
    const ModelInstance * ownModel = ModelFromHandle(view->model);
    AvCharSetAppearance(AGENT, CHARCLI_IDENTITY_NPC + 1);
    ASSERT_NE(view->appearanceComposite, nullptr);
    EXPECT_NE(ModelFromHandle(view->model), ownModel);
    // A rebuild meanwhile keeps the borrowed look on screen.
    AvCharRefreshModel(AGENT);
    EXPECT_NE(ModelFromHandle(view->model), ownModel);
    AvCharRestoreAppearance(AGENT);
    EXPECT_EQ(view->appearanceComposite, nullptr);
    EXPECT_EQ(view->appearanceData, 0u);
    // The restored model is compared with what the composite gives now, not with ownModel, since
    // the rebuild in between may have replaced that one. The handle from CpsGetModel carries its
    // own reference, hence the close below.
    HModel composed = CpsGetModel(view->composite);
    EXPECT_EQ(ModelFromHandle(view->model), ModelFromHandle(composed));
    HandleClose(composed);
    EXPECT_FLOAT_EQ(view->scale, own);
}

TEST_F(AvCharViewTest, ValuesThatArrivedBeforeTheViewAreItsFromTheStart) {
    // No view of AGENT exists yet, so these values can only land in the agent's record, from which
    // the view made below has to start.
    AvCharRecordSetStateFlags(AGENT, 0x2, true);
    AvCharRecordSetMax(AGENT, 1, 480);
    AvCharRecordSetValueRate(AGENT, 0, 0.25f);
    AvCharGetCharData(AGENT)->guild = 77;
    AvCharGetCharData(AGENT)->primary = 4;
    CCharView * view = View(AGENT, 0, 0);
    EXPECT_EQ(view->data.stateFlags, 0x2u);
    EXPECT_EQ(view->data.bars[1].max, 480u);
    EXPECT_EQ(view->data.bars[0].valueRate, 0.25f);
    EXPECT_EQ(view->data.guild, 77);
    EXPECT_EQ(view->data.primary, 4);
    // The record goes back to its defaults with the view, unless the view is an ally's.
    m_views.clear();
    EXPECT_EQ(AvCharFindCharData(AGENT)->guild, 0);
    // The flag has to be set before the view is destroyed, because the destructor decides whether
    // the record is reset. The guild is written while the view lives and must still be 78
    // afterwards.
    View(AGENT, 0, 0)->viewFlags |= AV_CHAR_ALLY;
    AvCharGetCharData(AGENT)->guild = 78;
    m_views.clear();
    EXPECT_EQ(AvCharFindCharData(AGENT)->guild, 78);
}

// Health moves by rate times time: 0.5 + 0.5 * 0.5 = 0.75 for the hurt view, while a full one
// stops at 1 instead of reaching 1.25. The bar step runs for a view that is hurt or locked; a dead
// view skips it and its health stays at 0.5.
TEST_F(AvCharViewTest, TheFrameRunsItsStepsInOrderAndADeadViewStopsBeforeItsBars) {
    struct Case {
        const char * name;
        uint32_t     viewFlags, baseFlags;
        float        health, after;  // the shown health before and after half a second
        Lines        steps;
    } const cases[] = {
        {"full health", 0, 0, 1.0f, 1.0f, {"effects", "actions", "movement"}},
        {"hurt", 0, 0, 0.5f, 0.75f, {"effects", "actions", "movement", "bar"}},
        {"aura, locked", AV_CHAR_AURA, AV_VIEW_LOCKED, 1.0f, 1.0f, {"effects", "actions", "movement", "auras", "bar"}},
        {"dead, hurt", AV_CHAR_DEAD, 0, 0.5f, 0.5f, {"effects", "actions", "movement"}},
    };
    AvCharSetHooks(RECORDING_HOOKS);
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        CCharView * view = Bare();
        view->viewFlags |= c.viewFlags;
        view->flags |= c.baseFlags;
        view->data.bars[1].valueRate = 0.5f;
        view->data.bars[1].value = c.health;
        g_steps.clear();
        view->Update(0.5f);
        EXPECT_EQ(g_steps, c.steps);
        // The aura flag is a request for one frame: Update runs the auras step and clears it.
        EXPECT_FALSE(view->viewFlags & AV_CHAR_AURA);
        EXPECT_FLOAT_EQ(view->data.bars[1].value, c.after);
    }
}

// With the surface at -100, z = -76 is exactly 24 deep and not yet deep water, while -75.99 is
// 24.01 deep and is. The water step marks only a crossing of the surface, so gaining the deep flag
// alone does not run it.
TEST_F(AvCharViewTest, DeepWaterBeginsMoreThan24UnitsBelowTheSurface) {
    // z points down: a greater z is deeper.
    struct Case {
        float    z;
        uint32_t flags;
        bool     changed;
    } const cases[] = {
        {-110.0f, 0, false},
        {-100.0f, 0, false},  // at the surface: not in water
        {-76.0f, AV_CHAR_IN_WATER, true},
        {-75.99f, AV_CHAR_IN_WATER | AV_CHAR_DEEP_WATER, false},
        {-100.0f, 0, true},
    };
    MapDevSetWater(-100.0f, 1);
    AvCharSetHooks(RECORDING_HOOKS);
    // One view goes through all the rows, since whether the state changed depends on the row
    // before. Reordering the rows changes the expected results.
    CCharView * view = Bare();
    for (const Case & c : cases) {
        SCOPED_TRACE(c.z);
        view->position.z = c.z;
        g_steps.clear();
        view->Update(0.1f);
        EXPECT_EQ(view->viewFlags & (AV_CHAR_IN_WATER | AV_CHAR_DEEP_WATER), c.flags);
        // The step must also be the first of the frame. An unchanged row still records steps, but
        // begins with "effects".
        EXPECT_EQ(!g_steps.empty() && g_steps[0] == "water", c.changed);
    }
}

// The view starts opaque, so a fade of 500 ms stands at 0.5 after 0.25 s, which gives the alpha
// limit 127.5 rounded to 128. It reaches 0 at 0.5 s and must not run past it in the third step.
TEST_F(AvCharViewTest, OpacityJumpsOrFadesToExactlyItsTarget) {
    struct Case {
        uint32_t ms;
        float    seconds[3];
        float    opacity[3];
        uint8_t  limit[3];
    } const cases[] = {
        {0, {0.0f, 0.1f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
        {500, {0.25f, 0.25f, 0.25f}, {0.5f, 0.0f, 0.0f}, {128, 0, 0}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.ms);
        CCharView * view = Bare();
        view->SetOpacity(0.0f, c.ms);
        for (size_t i = 0; i < 3; ++i) {
            // The first row of the immediate case has no time to pass, so it checks that
            // SetOpacity itself makes the jump without waiting for an Update.
            if (c.seconds[i] > 0.0f)
                view->Update(c.seconds[i]);
            EXPECT_EQ(view->opacity, c.opacity[i]) << i;
            EXPECT_EQ(view->alphaLimit, c.limit[i]) << i;
            EXPECT_TRUE(view->flags & AV_VIEW_KEEP_ALPHA);
        }
        view->SetOpacity(1.0f, 0);
        EXPECT_EQ(view->alphaLimit, 255);
        EXPECT_FALSE(view->flags & AV_VIEW_KEEP_ALPHA);
    }
}

TEST_F(AvCharViewTest, ServerValuesOutsideTheirRangesAreRefusedNotAsserted) {
    CCharView * view = Bare();
    {
        CTestLogLines log;
        // A timing is taken or refused as a pair: a zero in either place leaves both fields alone
        // and logs one line. Three of the four calls here are refused, hence the three lines.
        view->SetAttackTiming(0.0f, 1.5f);
        view->SetAttackTiming(2.0f, 0.0f);
        EXPECT_EQ(view->attackDuration, 0.0f);  // the defaults stay
        EXPECT_EQ(view->attackFactor, 1.0f);
        view->SetAttackTiming(2.0f, 1.5f);
        view->SetAttackTiming(0.0f, 0.0f);
        EXPECT_EQ(view->attackDuration, 2.0f);  // the previous timing stays
        EXPECT_EQ(view->attackFactor, 1.5f);
        EXPECT_EQ(log.Lines().size(), 3u);
    }
    // Both limits are excluded: 0.05 and 20 are refused, 0.06 and 19.9 pass. A refused scale
    // becomes 1 and logs one line, and as no row sends 1 itself, kept differing from scale means a
    // refusal.
    struct Case {
        float scale, kept;
    } const cases[] = {{0.05f, 1.0f}, {0.06f, 0.06f}, {19.9f, 19.9f}, {20.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const Case & c : cases) {
        CTestLogLines log;
        EXPECT_EQ(AvCharCheckScale(AGENT, c.scale), c.kept) << c.scale;
        EXPECT_EQ(log.Lines().size(), c.kept == c.scale ? 0u : 1u);
    }
}

// Values from the server at random, on real views: nothing asserts, the record table stays
// within the id limit and every view keeps a finite opacity.
TEST_F(AvCharViewTest, RandomServerValuesOnRealViews) {
    CMutationPicks pick("character views", 0x183B, 20000);
    const uint32_t info[8] = {NPC_BODY, 0, 100u << 24, 0, 0, 5, 0, 0};
    CharCliOnNpcDefine(1, info, nullptr);
    for (uint32_t n = 1; n <= 3; ++n)
        Player(n, AGENT + n, Word(n & 1, n >> 1, 0));
    NpcAgent(AGENT + 4, 1);
    // NaN fails every ordered comparison, so a check that only rejects values below or above a
    // limit lets it through. These values catch such checks.
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 0.0f, 1.0e30f, -1.0f, 0.5f};
    auto value = [&] { return specials[pick(std::size(specials))]; };
    // About a quarter of the ids come from the very top of the 32-bit range and a quarter from the
    // id limit upwards. The rest are 40 to 44, where 40 has no view at the start.
    auto agent = [&]() -> uint32_t {
        switch (pick(4)) {
        case 0: return 0xFFFFFFFFu - pick(16);
        case 1: return AG_AGENT_ID_LIMIT + pick(16);
        default: return AGENT + pick(5);
        }
    };
    // Half the words are well-formed appearances. The others double one draw and add a low bit,
    // which reaches values with the top bit set that a single draw below 0x7FFFFFFF cannot give.
    auto word = [&] { return pick(2) ? Word(pick(3), pick(2), 0, pick(6)) : pick(0x7FFFFFFF) * 2 + pick(2); };
    CTestLogLines log;
    for (uint32_t step = 0; step < 20000; ++step) {
        const uint32_t a = agent();
        switch (pick(10)) {
        case 0: CharCliOnAgentValueUpdate(pick(2) ? 0 : 14 + pick(2), a, pick(6), word()); break;
        case 1: AvCharRecordSetMax(a, pick(3), pick(2) ? pick(1000) : 0xFFFFFFFFu); break;
        case 2: AvCharRecordSetCap(a, pick(3), value(), value()); break;
        case 3: AvCharRecordSetValueRate(a, pick(3), value()); break;
        case 4: AvCharRecordSetStateFlags(a, word(), pick(2)); break;
        case 5:
            if (CCharView * view = AvCharFindView(a)) {
                view->SetOpacity(value(), pick(3) * 250);
                view->SetAttackTiming(value(), value());
            }
            break;
        case 6: AvCharSetAppearance(a, CHARCLI_IDENTITY_NPC + 1); break;
        case 7: AvCharRestoreAppearance(a); break;
        case 8:
            // Only the three players, agents 41 to 43, are made again here, possibly while their
            // view still exists. The NPC, agent 44, is not, so the final loop must accept a
            // missing view.
            if (pick(2))
                AvDestroyCharView(a);
            else if (a >= AGENT + 1 && a <= AGENT + 3)
                AvRecreateCharView(a, CHARCLI_IDENTITY_PLAYER + (a - AGENT), a - AGENT);
            break;
        default: AvManagerUpdate(0.001f * float(1 + pick(100))); break;
        }
        // Checked after every step so that the run stops at the first id that makes the table
        // outgrow the limit, with the step that caused it still at hand.
        ASSERT_LE(AvCharDataTableSize(), size_t(AG_AGENT_ID_LIMIT));
    }
    for (uint32_t n = 1; n <= 4; ++n) {
        if (const CCharView * view = AvCharFindView(AGENT + n)) {
            EXPECT_TRUE(std::isfinite(view->opacity)) << n;
        }
    }
}
