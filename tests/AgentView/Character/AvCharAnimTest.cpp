// Character animation: slot resolution and its cache on the generator's character models, the
// movement rows and octants, the successors, triggers at sequence events, footsteps, the alert
// stance's engaged count, scaling and cinematic sequences.
#include "AvCharAnimFixture.h"
#include "AgentView/Av.h"
#include "AgentView/Ground/AvFootprint.h"
#include "AgentView/AvUtil.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Engine/Map/MapNav.h"

#include "Support/TestLog.h"

#include <cmath>

namespace {

constexpr uint32_t U = 0, H = 3, B = 4;  // weapon stances: unarmed, hammer, bow
constexpr uint32_t NONE = AV_SEQ_NO_ID;

} // namespace

class AvCharAnimTest : public CAvCharAnimFixture {};

// The model answers as the stance's fallback order and the fallback table say.
TEST_F(AvCharAnimTest, SlotsResolveThroughTheStanceOrderAndTheFallbackTable) {
    struct Case {
        const char * model;
        uint32_t     stance, slot;
        uint32_t     id;
    };
    const Case cases[] = {
        // Only unarmed sequences: the bow stance falls back along 4 1 2 9 0 to 'u'.
        {"char_anim_unarmed", B, 2, SlotId(2, U)},
        {"char_anim_unarmed", B, 17, SlotId(17, U)},
        // The drawn attack tries its own key in the own stance only, then its aliases everywhere:
        // in the hammer stance the attack's hammer sequence wins over the drawn attack's unarmed one.
        {"char_anim_aliased", H, 44, SlotId(41, H)},
        {"char_anim_aliased", U, 44, SlotId(44, U)},
        {"char_anim_armed", B, 44, SlotId(44, B)},
        // Slots whose sequence is always given, and a model without the slot's families.
        {"char_anim_unarmed", U, 59, NONE},
        {"char_anim_unarmed", U, 12, NONE},
        {"char_anim_idle", U, 36, NONE},
    };
    for (const Case & c : cases) {
        LoadModel(c.model);
        CCharAnimData * data = AvCharAnimAcquire(m_model->model, false);
        uint32_t id = 0;
        int32_t index = -2;
        EXPECT_EQ(data->GetAnimation(c.stance, c.slot, &id, &index), c.id != NONE) << c.model << " " << c.slot;
        EXPECT_EQ(id, c.id) << c.model << " stance " << c.stance << " slot " << c.slot;
        if (c.id == NONE) {
            EXPECT_EQ(index, 0);
        } else {
            EXPECT_EQ(data->runs[size_t(data->FindRun(id))].id, id);
        }
        AvCharAnimRelease(data);
    }
}

// 300 distinct ids: run 255 is a run like any other, and run 0 is cached like any other.
TEST_F(AvCharAnimTest, RunsZeroAnd255ResolveAndAreCached) {
    LoadModel("char_anim_many");
    CCharAnimData * data = AvCharAnimAcquire(m_model->model, false);
    ASSERT_EQ(data->runs.size(), 300u);
    uint32_t stance = 0, alert = 0;
    int32_t index = 0;
    ASSERT_TRUE(data->GetAnimation(U, 2, &stance, &index));
    ASSERT_TRUE(data->GetAnimation(U, 3, &alert, &index));
    const int32_t runs[] = {data->FindRun(std::min(stance, alert)), data->FindRun(std::max(stance, alert))};
    EXPECT_EQ(runs[0], 0);
    EXPECT_EQ(runs[1], 255);
    const uint32_t searches = AvCharAnimDevSearches();
    for (uint32_t slot : {2u, 3u}) {
        uint32_t id = 0;
        EXPECT_TRUE(data->GetAnimation(U, slot, &id, &index));
        EXPECT_EQ(id, slot == 2 ? stance : alert);
    }
    EXPECT_EQ(AvCharAnimDevSearches(), searches) << "a cached slot searched again";
    uint32_t id = 0;
    EXPECT_FALSE(data->GetAnimation(U, 17, &id, &index));
    EXPECT_FALSE(data->GetAnimation(U, 17, &id, &index));
    EXPECT_EQ(AvCharAnimDevSearches(), searches + 1) << "a slot without sequence searched again";
    // Values from outside the tables answer none.
    EXPECT_FALSE(data->GetAnimation(12, 2, &id, &index));
    EXPECT_FALSE(data->GetAnimation(U, 63, &id, &index));
    AvCharAnimRelease(data);
}

// Data live while a view holds them and for a minute after the last one let go.
TEST_F(AvCharAnimTest, TheCacheSharesDataByFileNameAndPurgesIdleOnes) {
    LoadModel("char_anim_idle");
    CCharAnimData * a = AvCharAnimAcquire(m_model->model, true);
    CCharAnimData * b = AvCharAnimAcquire(m_model->model, true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->references.load(), 3);
    EXPECT_EQ(a->idleVariations.size(), 3u);
    EXPECT_TRUE(a->HasIdleVariations());
    const uint32_t variation = a->RandomIdleVariation();
    EXPECT_GE(a->FindRun(variation), 0);
    AvCharAnimRelease(a);
    AvCharAnimRelease(b);
    EXPECT_EQ(AvCharAnimDevEntries(), 1u);
    EXPECT_EQ(AvCharAnimAcquire(nullptr, false), nullptr);
    // Within the minute the same data come back, with their list.
    TimeAdvanceThreadClock(59000);
    CCharAnimData * kept = AvCharAnimAcquire(m_model->model, false);
    EXPECT_EQ(kept->idleVariations.size(), 3u);
    AvCharAnimRelease(kept);
    // Idle for more than a minute: purged, and built anew.
    TimeAdvanceThreadClock(61000);
    CCharAnimData * fresh = AvCharAnimAcquire(m_model->model, false);
    EXPECT_TRUE(fresh->idleVariations.empty());
    EXPECT_EQ(AvCharAnimDevEntries(), 1u);
    // A later view that asks for the list gets it on the shared data.
    CCharAnimData * asking = AvCharAnimAcquire(m_model->model, true);
    EXPECT_EQ(asking, fresh);
    EXPECT_EQ(asking->idleVariations.size(), 3u);
    AvCharAnimRelease(asking);
    AvCharAnimRelease(fresh);
}

// Rows by speed squared, player against NPC, alert and state flag 0x8; octants by the facing.
TEST_F(AvCharAnimTest, MovementSlotsByRowAndOctant) {
    LoadModel("char_anim_unarmed");
    CCharView * npc = View(60);
    CCharView * player = View(61, 1);
    struct Case {
        CCharView * view;
        float       vx, vy;
        bool        alert, state8;
        uint32_t    slot;
    };
    const float s22499 = std::sqrt(22499.0f), s22500 = 150.0f, s99225 = 315.0f;
    const Case cases[] = {
        {npc, s22499, 0, false, false, 17},   {npc, s22500, 0, false, false, 24},
        {player, s99225, 0, false, false, 30}, {npc, s99225, 0, false, false, 24},
        {npc, s99225, 0, true, false, 21},    {player, s22500, 0, false, false, 24},
        {player, s99225, 0, false, true, 29}, {npc, 0, 0, false, false, AV_CHAR_SLOT_NONE},
        // Exactly sideways: octant 2 or 6 by the cross product's sign.
        {npc, 0, s22500, false, false, 26},   {npc, 0, -s22500, false, false, 25},
        {npc, 0, 10, false, false, 17},       {npc, -s22500, 0, false, false, 18},
    };
    for (const Case & c : cases) {
        c.view->velocity = {c.vx, c.vy, 0.0f};
        c.view->facing = {1.0f, 0.0f};
        c.view->viewFlags = c.alert ? uint32_t(AV_CHAR_ALERT) : 0u;
        c.view->data.stateFlags = c.state8 ? uint32_t(AV_CHAR_STATE_8) : 0u;
        EXPECT_EQ(c.view->ChooseMoveAnimation(), c.slot) << c.vx << " " << c.vy << " player " << c.view->player;
    }
    // Each octant boundary from both sides, on row D: h = cos of the angle from the facing.
    struct Octant {
        float    h;
        bool     left;  // velocity to the facing's left: the cross product is negative
        uint32_t slot;
    };
    const Octant octants[] = {
        {0.92390f, true, 24},  {0.92386f, true, 28},  {0.38270f, true, 28},  {0.38266f, true, 26},
        {-0.38266f, true, 26}, {-0.38270f, true, 20}, {-0.92386f, true, 20}, {-0.92390f, true, 18},
        {0.92386f, false, 27}, {0.38266f, false, 25}, {-0.38270f, false, 19}, {-0.92390f, false, 18},
    };
    npc->viewFlags = 0;
    npc->data.stateFlags = 0;
    for (const Octant & o : octants) {
        const float side = std::sqrt(1.0f - o.h * o.h);
        npc->velocity = {200.0f * o.h, 200.0f * (o.left ? side : -side), 0.0f};
        EXPECT_EQ(npc->ChooseMoveAnimation(), o.slot) << o.h << (o.left ? " left" : " right");
    }
    // Turning on the spot.
    npc->velocity = {};
    npc->flags |= AV_VIEW_TURN_POS;
    EXPECT_EQ(npc->ChooseMoveAnimation(), 31u);
    npc->flags ^= AV_VIEW_TURN_POS | AV_VIEW_TURN_NEG;
    EXPECT_EQ(npc->ChooseMoveAnimation(), 32u);
}

// Each slot's end, through its trigger 3 on the agent-view clock.
TEST_F(AvCharAnimTest, EachSlotEndsInItsSuccessor) {
    LoadModel("char_anim_armed");
    CCharView * view = View(62);
    view->weaponStance = B;
    const uint32_t explicitId = SlotId(2, B);
    struct Case {
        uint32_t ended;
        uint32_t next, orNext;
    };
    const Case cases[] = {
        {0, 0, 0},   {1, 1, 1},   {2, 2, 2},   {3, 2, 2},   {4, 0, 0},   {5, 1, 1},   {6, 2, 2},
        {7, 3, 3},   {8, 2, 2},   {9, 2, 2},   {10, 2, 2},  {11, 2, 2},  {12, 2, 2},  {13, 13, 13},
        {14, 2, 2},  {15, 2, 2},  {16, 2, 2},  {17, 17, 17}, {18, 18, 18}, {21, 21, 21}, {24, 24, 24},
        {30, 30, 30}, {31, 31, 31}, {33, 2, 2}, {34, 2, 2}, {35, 35, 35}, {40, 40, 40},
        {41, 3, 7},  {44, 3, 7},  {52, 3, 7},  {53, 53, 53}, {55, 2, 2},  {56, 57, 57}, {57, 57, 57},
        {58, 2, 2},  {59, 2, 2},  {60, 60, 60}, {61, 61, 61}, {62, 62, 62},
    };
    for (const Case & c : cases) {
        view->LeaveAlert(false);
        uint32_t id = explicitId;
        int32_t index = AvSeqPick(view->model, explicitId, 1);
        if (AvCharSlot(c.ended).key1 != NONE) {
            ASSERT_TRUE(view->GetAnimation(c.ended, &id, &index)) << c.ended;
        }
        view->PlayAnimation(c.ended, id, index, AV_TEST_NATURAL);
        Step(view);
        ASSERT_EQ(Pending(view, 3).size(), 1u) << c.ended;
        AvTriggersUpdate(double(view->sequenceLength) + 0.001);
        EXPECT_TRUE(view->slot == int32_t(c.next) || view->slot == int32_t(c.orNext))
            << "slot " << c.ended << " went on to " << view->slot;
        if (c.ended == 13 || c.ended == 17 || c.ended == 60) {
            EXPECT_EQ(view->sequenceId, id) << c.ended;
        }
        EXPECT_EQ((view->viewFlags & AV_CHAR_ALERT) != 0, c.ended >= 41 && c.ended <= 52) << c.ended;
        Step(view);
    }
}

// A looping stance that ends and is chosen again with the same variant goes on as it was.
TEST_F(AvCharAnimTest, ALoopingStanceIsNotRestartedForTheSameVariant) {
    LoadModel("char_anim_armed");
    CCharView * view = View(63);
    view->weaponStance = B;
    ASSERT_TRUE(view->PlaySlot(2));
    EXPECT_TRUE(view->viewFlags & AV_CHAR_SEQ_NEW);
    Step(view);
    EXPECT_TRUE(view->animState & AV_ANIM_LOOPS);
    AvTriggersUpdate(1.001);
    EXPECT_EQ(view->slot, 2);
    EXPECT_TRUE(view->viewFlags & AV_CHAR_ANIM_CHANGED);
    EXPECT_FALSE(view->viewFlags & AV_CHAR_SEQ_NEW) << "the same looping variant started again";
    Step(view);
    EXPECT_EQ(Pending(view, 3).size(), 1u) << "the next end is scheduled";
    // A sequence that plays once starts anew.
    ASSERT_TRUE(view->PlaySlot(41));
    Step(view);
    ASSERT_TRUE(view->PlaySlot(41));
    EXPECT_TRUE(view->viewFlags & AV_CHAR_SEQ_NEW);
}

// Triggers at their table event's time divided by the time scale, 0 without the event.
TEST_F(AvCharAnimTest, TriggersArePlacedAtTheirEventsOnTheAgentViewClock) {
    LoadModel("char_anim_unarmed");
    CCharView * view = View(64);
    uint32_t id = 0;
    int32_t index = 0;
    ASSERT_TRUE(view->GetAnimation(41, &id, &index));
    AvTriggersUpdate(3.0);
    view->PlayAnimation(41, id, index, 0.5f);  // a 1 s attack in 0.5 s: scale 2
    EXPECT_FLOAT_EQ(view->timeScale, 2.0f);
    struct Case {
        uint32_t type;
        float    delay;  // event time / 2
    };
    const Case cases[] = {{6, 0.25f}, {7, 0.35f}, {18, 0.2f}, {2, 0.1f}, {0, 0.25f}, {16, 0.25f}};
    for (const Case & c : cases) {
        view->AddTriggerAtEvent(c.type);
        const auto pending = Pending(view, c.type);
        ASSERT_EQ(pending.size(), 1u) << c.type;
        EXPECT_NEAR(pending[0]->due - AvTriggersClock(), c.delay, 1e-5) << c.type;
    }
    for (uint32_t none : {3u, 8u, 9u})
        view->AddTriggerAtEvent(none);
    EXPECT_TRUE(Pending(view, 8).empty());
    // A sequence without the event: at once.
    LoadModel("char_anim_armed");
    view = View(65);
    view->weaponStance = B;
    ASSERT_TRUE(view->PlaySlot(41));
    view->AddTriggerAtEvent(7);
    ASSERT_EQ(Pending(view, 7).size(), 1u);
    EXPECT_NEAR(Pending(view, 7)[0]->due, AvTriggersClock(), 1e-6);
}

// The own character walking gets a footstep at events 2 and 6 where the sequence has them.
TEST_F(AvCharAnimTest, FootstepsFollowTheWalkingSequencesEvents) {
    struct Case {
        const char * model;
        uint32_t     stance, slot;
        size_t       steps;
    };
    const Case cases[] = {
        {"char_anim_unarmed", U, 17, 2}, {"char_anim_unarmed", U, 24, 0}, {"char_anim_aliased", 9, 24, 1},
        {"char_anim_armed", B, 17, 2},
    };
    for (const Case & c : cases) {
        LoadModel(c.model);
        CCharView * own = View(66);
        CCharView * other = View(67);
        own->viewFlags |= AV_CHAR_OWN;
        for (CCharView * view : {own, other}) {
            view->weaponStance = c.stance;
            ASSERT_TRUE(view->PlaySlot(c.slot)) << c.model;
            Step(view);
        }
        const auto steps = Pending(own, 10);
        ASSERT_EQ(steps.size(), c.steps) << c.model << " slot " << c.slot;
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps[i]->param, uint32_t(i)) << c.model;
        if (c.steps == 2) {
            EXPECT_NEAR(steps[1]->due - steps[0]->due, 0.5f, 1e-5);
        }
        EXPECT_TRUE(Pending(other, 10).empty()) << "only the own character";
        EXPECT_EQ((own->animState & 0x80) != 0, c.steps != 0);
        // A new sequence ends the pending footsteps.
        ASSERT_TRUE(own->PlaySlot(2));
        Step(own);
        EXPECT_TRUE(Pending(own, 10).empty());
    }
}

// The own character's moving frames record its route in the trail grid; another's do not, nor
// the own character's standing ones.
TEST_F(AvCharAnimTest, TheOwnCharactersMovesMarkTheTrail) {
    MapDevSetRect(0.0f, 0.0f, 10000.0f, 10000.0f);
    AvFootprintInitialize();
    LoadModel("char_anim_unarmed");
    CCharView * own = View(62);
    CCharView * other = View(63);
    own->viewFlags |= AV_CHAR_OWN;
    const struct {
        CCharView * view;
        Vec3        position;
        float       speed;
        size_t      cell;  // the word marked, or none
    } rows[] = {
        {other, {600.0f, 600.0f, 0.0f}, 200.0f, 0},
        {own, {2400.0f, 600.0f, 0.0f}, 0.0f, 0},
        {own, {2400.0f, 600.0f, 0.0f}, 200.0f, 2},
    };
    for (const auto & row : rows) {
        row.view->position = row.position;
        row.view->velocity = {row.speed, 0.0f, 0.0f};
        row.view->facing = {1.0f, 0.0f};
        AvCharAnimMovementStep(row.view);
    }
    uint32_t width = 0, height = 0;
    const uint16_t * words = nullptr;
    AvGetFootprintGrid(&width, &height, &words);
    ASSERT_EQ(width, 9u);
    ASSERT_NE(words, nullptr);
    for (uint32_t i = 0; i < width * height; ++i)
        EXPECT_EQ(words[i] != 0, i == 2) << i;
    AvFootprintShutdown();
    MapDevReset();
}

// Allies in alert stance are counted by the manager, once each.
TEST_F(AvCharAnimTest, TheEngagedCountFollowsAlliesInAlertStance) {
    LoadModel("char_anim_unarmed");
    CCharView * a = View(68);
    CCharView * b = View(69);
    CCharView * foe = View(70);
    a->viewFlags |= AV_CHAR_ALLY;
    b->viewFlags |= AV_CHAR_ALLY;
    ASSERT_TRUE(a->PlaySlot(2));
    a->EnterAlert();
    b->EnterAlert();
    foe->EnterAlert();
    a->EnterAlert();  // again: the count stays, the timer starts anew
    EXPECT_EQ(AvManagerEngagedCount(), 2u);
    EXPECT_EQ(a->slot, 3) << "the stance turns alert";
    EXPECT_EQ(Pending(a, 1).size(), 1u);
    b->LeaveAlert(false);
    EXPECT_EQ(AvManagerEngagedCount(), 1u);
    EXPECT_TRUE(Pending(b, 1).empty());
    Remove(a);
    EXPECT_EQ(AvManagerEngagedCount(), 0u) << "removal of a view in alert stance counts once";
    // The trigger leaves the stance after 4 s.
    b->EnterAlert();
    AvTriggersUpdate(3.9);
    EXPECT_TRUE(b->viewFlags & AV_CHAR_ALERT);
    AvTriggersUpdate(0.2);
    EXPECT_FALSE(b->viewFlags & AV_CHAR_ALERT);
    EXPECT_EQ(AvManagerEngagedCount(), 0u);
}

// A time that needs a scale above 50, or gives none, plays at the natural pace with the line.
TEST_F(AvCharAnimTest, AnimationScaleIsLimited) {
    LoadModel("char_anim_unarmed");
    CCharView * view = View(71);
    uint32_t id = 0;
    int32_t index = 0;
    ASSERT_TRUE(view->GetAnimation(62, &id, &index));
    index = AvSeqPick(view->model, id, 1);  // the dying variant: 0.5 s
    struct Case {
        float time, scale;
        bool  logged;
    };
    const Case cases[] = {
        {0.5f / 60.0f, 1.0f, true}, {0.5f / 40.0f, 40.0f, false}, {0.25f, 2.0f, false},
        {AV_TEST_NATURAL, 1.0f, false}, {std::nanf(""), 1.0f, true}, {0.0f, 1.0f, true},
        {-1.0f, 1.0f, true},
    };
    for (const Case & c : cases) {
        CTestLogLines log;
        view->PlayAnimation(62, id, index, c.time);
        EXPECT_NEAR(view->timeScale, c.scale, 1e-4) << c.time;
        EXPECT_EQ(log.Has("Animation scale limit exceeded"), c.logged) << c.time;
    }
}

// Cinematic sequences: refused under a higher priority, -1 for a missing id.
TEST_F(AvCharAnimTest, ScriptSequencesTakeSlots59And60) {
    LoadModel("char_anim_unarmed");
    CCharView * view = View(72);
    const uint32_t id = SlotId(3, U);
    EXPECT_EQ(view->PlayScriptSequence(id, true, 1), 0);
    EXPECT_EQ(view->slot, 60);
    EXPECT_EQ(view->PlayScriptSequence(0x12345678, false, 1), -1);
    EXPECT_EQ(view->slot, 60);
    view->EndScriptSequence();
    EXPECT_EQ(view->slot, 2);
    EXPECT_EQ(view->PlayScriptSequence(id, false, 1), 0);
    EXPECT_EQ(view->slot, 59);
    ASSERT_TRUE(view->PlaySlot(61));
    EXPECT_EQ(view->PlayScriptSequence(id, false, 1), 768);
    EXPECT_EQ(view->slot, 61);
}

// Idle variations: the stance slot plays its variation, the listed ids for characters that ask.
TEST_F(AvCharAnimTest, IdleVariationsPlayOnTheirTimer) {
    LoadModel("char_anim_idle");
    CCharView * plain = View(73);
    CCharView * listed = View(74, 0, AV_CHAR_INFO_IDLE_VARIATIONS);
    for (CCharView * view : {plain, listed}) {
        ASSERT_TRUE(view->PlaySlot(2));
        Step(view);
        view->ScheduleIdleVariation();
        ASSERT_EQ(Pending(view, 9).size(), 1u);
    }
    const float plainDelay = Pending(plain, 9)[0]->due, listedDelay = Pending(listed, 9)[0]->due;
    EXPECT_TRUE(plainDelay >= 5.0f && plainDelay < 15.0f) << plainDelay;
    EXPECT_TRUE(listedDelay >= 60.0f && listedDelay < 400.0f) << listedDelay;
    AvTriggersUpdate(double(plainDelay) + 0.001);
    EXPECT_EQ(plain->slot, 6);
    EXPECT_EQ(Pending(plain, 9).size(), 1u) << "the next one is scheduled";
    AvTriggersUpdate(double(listedDelay - plainDelay) + 0.001);
    EXPECT_EQ(listed->slot, 12);
    EXPECT_GE(listed->AnimData()->FindRun(listed->sequenceId), 0);
    EXPECT_NE(listed->sequenceId, SlotId(6, U));
}

// Leaving the special stance: a view created in it goes back to its own slots; one that entered it
// during its life plays the special stance's slot (16) on the way out, and then its default slot.
TEST_F(AvCharAnimTest, LeavingTheSpecialStance) {
    constexpr int32_t SLOT_ENTER = 14, SLOT_SPECIAL = 16, SLOT_STANCE = 2;
    LoadModel("char_anim_armed");
    auto setFlags = [this](CCharView * view, uint32_t flags) {
        IAgentView::EffectChar * effect = view->QueueEffect(18);
        effect->params[0] = flags;
        Frame(0.01f);
    };
    // The construction's stance step, with the state the record gave it.
    CCharView * born = View(50);
    born->data.stateFlags = AV_CHAR_STATE_SPECIAL;
    AvCharAnimStartStance(born);
    EXPECT_EQ(born->slot, SLOT_SPECIAL);
    EXPECT_TRUE(born->viewFlags & AV_CHAR_SPECIAL);
    setFlags(born, 0);
    EXPECT_FALSE(born->viewFlags & AV_CHAR_SPECIAL);
    EXPECT_EQ(born->slot, SLOT_STANCE);

    CCharView * later = View(51);
    setFlags(later, AV_CHAR_STATE_SPECIAL);
    EXPECT_EQ(later->slot, SLOT_ENTER);
    EXPECT_FALSE(later->viewFlags & AV_CHAR_SPECIAL);
    setFlags(later, 0);
    EXPECT_EQ(later->slot, SLOT_SPECIAL);
    EXPECT_EQ(later->sequenceId, SlotId(uint32_t(SLOT_SPECIAL), B));
    // It plays once, then the default slot follows.
    for (int i = 0; i < 150 && later->slot == SLOT_SPECIAL; ++i)
        Frame(0.01f);
    EXPECT_EQ(later->slot, SLOT_STANCE);
}

// While a cinematic runs no idle variation is scheduled, and one already due plays nothing.
TEST_F(AvCharAnimTest, NoIdleVariationsDuringACinematic) {
    LoadModel("char_anim_idle");
    CCharView * view = View(73);
    ASSERT_TRUE(view->PlaySlot(2));
    Step(view);
    view->ScheduleIdleVariation();
    ASSERT_EQ(Pending(view, 9).size(), 1u);
    const float due = Pending(view, 9)[0]->due;
    CiCliOnMsg262(0, nullptr);
    ASSERT_TRUE(CiCliIsCinematicRunning());
    AvTriggersUpdate(double(due) + 0.001);
    EXPECT_EQ(view->slot, 2);
    EXPECT_TRUE(Pending(view, 9).empty());
    view->ScheduleIdleVariation();
    EXPECT_TRUE(Pending(view, 9).empty());
    CiCliReset();
    view->ScheduleIdleVariation();
    EXPECT_EQ(Pending(view, 9).size(), 1u);
}
