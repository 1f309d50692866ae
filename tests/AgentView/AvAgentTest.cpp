// The base agent view over the agent model's display copies and a scripted map: heading steps,
// the ground cache and its retry, opacity by distance, name tags and floating texts as the UI
// receives them, rings, the hover ray, and random calls with values from outside.
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/AvManager.h"
#include "Engine/Agent/AgAgent.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Frame/Frame.h"

#include "AvTestSupport.h"
#include "Support/TestAssert.h"
#include "Support/TestFolder.h"
#include "Support/TestSeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Moves and turns one agent by writing into its display copy, lets a view take that in through
// Update, and checks the view's fields, its ring on the map and the notices it sends. The fixture
// replaces the two outer sides: a scripted ground answers the altitude queries, and a broadcast
// hook copies the UI records into a shared list. Tests clear that list before the call they look
// at, so the number of notices counts as much as their content. Up is negative z here, and a view
// stands one unit above its ground, so ground at 50 puts it at 49.
constexpr float    PI = std::numbers::pi_v<float>;
constexpr float    INF = std::numeric_limits<float>::infinity();
constexpr float    NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr AgentId  AGENT = 40;
// Kept records hold pointers to these texts, not the texts themselves, so the arrays have to
// outlive the calls.
const uint16_t     NAME[] = {0x108, 0x41, 0};
const uint16_t     LOCK_TEXT[2] = {0x109, 0};
const uint16_t     FLOAT_TEXT[] = {0x10C, 0};

// What the UI was sent, each record copied whole.
struct Notice {
    uint32_t             message;
    std::vector<uint8_t> bytes;

    // The bytes have no alignment for T, so they are copied into a real record and not cast. The
    // size check catches a test that asks for another type than the message carries.
    template <typename T>
    T As() const {
        T record;
        EXPECT_EQ(bytes.size(), sizeof record);
        std::memcpy(&record, bytes.data(), sizeof record);
        return record;
    }
};
std::vector<Notice> g_notices;

// The hook is given no size, so it follows from the message. Other messages are dropped, which
// keeps the tests' counts to tags and floating texts. The copy is needed because the sender's
// record need not live past the call.
void KeepNotice(uint32_t message, const void * record) {
    size_t size = 0;
    switch (message) {
    case UI_MSG_AGENT_TAG_SHOW:
    case UI_MSG_AGENT_TAG_UPDATE: size = sizeof(AvTagRecord); break;
    case UI_MSG_AGENT_TAG_HIDE: size = sizeof(uint32_t); break;
    case UI_MSG_AGENT_FLOAT_TEXT: size = sizeof(AvFloatTextRecord); break;
    case UI_MSG_AGENT_FLOAT_VALUE: size = sizeof(AvFloatValueRecord); break;
    case UI_MSG_AGENT_FLOAT_MESSAGE: size = sizeof(AvFloatMessageRecord); break;
    default: return;
    }
    const auto * bytes = static_cast<const uint8_t *>(record);
    g_notices.push_back({message, std::vector<uint8_t>(bytes, bytes + size)});
}

// The scripted map: ground at `g_altitude` with `g_normal`; plane 1 fails while `g_failPlane1`
// is set.
float    g_altitude;
Vec3     g_normal;
bool     g_failPlane1;
// Counts failed queries too, which is how the retry shows.
uint32_t g_queries;

// On failure the outputs stay untouched, so a view that used them anyway would not find the
// scripted ground there.
bool ScriptedAltitude(float, float, uint32_t plane, float * altitude, Vec3 * normal) {
    ++g_queries;
    if (plane == 1 && g_failPlane1)
        return false;
    *altitude = g_altitude;
    *normal = g_normal;
    return true;
}

class CTestView : public CAgentView {
public:
    // The body is a cylinder of radius 20 and height 80. With ground at 0 it reaches from z = -81
    // to -1, which the hover cases build on.
    explicit CTestView(AgentId id) : CAgentView(id, AV_KIND_CHAR) {
        // Radius 20, height 80 as a model's bounds would give them.
        bounds[1] = {20.0f, 80.0f};
    }
    // Variant 0 is blue and variant 1 red, so the ring tests can tell from the colour alone which
    // highlight was asked for.
    void GetHighlight(uint32_t variant, AvHighlight * out) override {
        *out = {variant ? 0xFFFF0000u : 0xFF0000FFu, variant};
    }
    // The two colours differ so that a record shows which one was taken: the full one when
    // emphasised, the half-transparent one for a tag shown by proximity. The lock text is filled
    // in only when the caller passes a place for it.
    void GetNameTag(AvNameTag * tag, AvNameText * text) override {
        *tag = {NAME, 0, 0xFFFFFFFF, 0x80FFFFFF, 77};
        if (text)
            *text = {LOCK_TEXT, 0xFFC0C0C0, 6};
    }
    bool Animate(bool, float, ModelRenderList *) override { return false; }
};

class AvAgent : public testing::Test {
protected:
    AvAgent() {
        // The factory is in place before the agent is made in either table.
        AgRegisterKind(1, AvTestNoRecordFactory);
        g_notices.clear();
        g_altitude = 0.0f;
        g_normal = {0.0f, 0.0f, -1.0f};
        g_failPlane1 = false;
        g_queries = 0;
        FrTestSetBroadcastHook(KeepNotice);
        MapDevSetAltitude(ScriptedAltitude);
        // With the camera at the origin, an agent's x is its distance in the fade and tag tests.
        // The focus point is at the origin too, one unit up, where a view on ground 0 stands.
        AvSetCamera({0, 0, 0}, {1, 0, 0});
        AvManagerSetFocusPoint({0, 0, -1});
        AvManagerClearModeFlags(0xFFFFFFFF);
        AgCreateInfo info = {AGENT, 0, 1, 0};
        info.position = AG_POSITION_UNSET;
        // The agent exists on both clocks, but the helpers below change only the display copy,
        // which is the one the view follows.
        AgAgentInit(AG_CLOCK_AUTH, &info);
        AgAgentInit(AG_CLOCK_DISPLAY, &info);
        Move(0, 0, 0);
        Face(0);
    }
    ~AvAgent() override {
        AgRemoveAllAgents(1);
        MapDevSetAltitude(nullptr);
        FrTestSetBroadcastHook(nullptr);
        // The test's views are locals of its body and are gone by now, so an overlay still alive
        // here is a ring that its view did not give back.
        EXPECT_EQ(MapDevLiveOverlays(), 0u);
    }

    static CAgent * Display() { return AgTableAgent(AG_CLOCK_DISPLAY, AGENT); }
    // Writes only the agent; the view takes the new place at its next Update.
    static void Move(float x, float y, uint32_t plane) { Display()->position = {x, y, plane, 0}; }
    static void Face(float angle) {
        Display()->facing[0] = std::cos(angle);
        Display()->facing[1] = std::sin(angle);
    }

    CAvTestContext m_context;
};

// The expected rates follow from the rows: 90 degrees turns 0.1 rad in 0.01 s, 10 degrees turns
// 0.05. The half degree is 0.0087 rad, more than the 0.005 that 5 rad/s allows in 0.001 s, so
// reaching it shows the snap. With no time elapsed the turn flag is set though the heading stays.
TEST_F(AvAgent, HeadingSnapsOrTurnsByTheDifference) {
    constexpr float DEGREE = PI / 180.0f;
    struct Case {
        const char * name;
        float        target, elapsed, heading;
        uint32_t     turn;
    } const cases[] = {
        {"half a degree snaps", 0.5f * DEGREE, 0.001f, 0.5f * DEGREE, AV_VIEW_TURN_POS},
        {"90 degrees at 10 rad/s", 90 * DEGREE, 0.01f, 0.1f, AV_VIEW_TURN_POS},
        {"-90 degrees at 10 rad/s", -90 * DEGREE, 0.01f, -0.1f, AV_VIEW_TURN_NEG},
        {"10 degrees at the least rate of 5 rad/s", 10 * DEGREE, 0.01f, 0.05f, AV_VIEW_TURN_POS},
        {"a long frame stops at the target", 10 * DEGREE, 1.0f, 10 * DEGREE, AV_VIEW_TURN_POS},
        {"across the half turn the short way", 179 * DEGREE, 0.0f, 0.0f, AV_VIEW_TURN_POS},
        {"the same facing does not turn", 0.0f, 0.01f, 0.0f, 0},
    };
    for (const Case & c : cases) {
        // The view takes its first heading from the agent when it is built, so the start is set
        // before and the target after.
        Face(0);
        CTestView view(AGENT);
        Face(c.target);
        view.Update(c.elapsed);
        EXPECT_NEAR(view.heading, c.heading, 1e-5f) << c.name;
        EXPECT_NEAR(view.facing.x, std::cos(c.heading), 1e-5f) << c.name;
        EXPECT_NEAR(view.facing.y, std::sin(c.heading), 1e-5f) << c.name;
        EXPECT_EQ(view.flags & (AV_VIEW_TURN_POS | AV_VIEW_TURN_NEG), c.turn) << c.name;
    }
    // Starting near +pi, a target just past -pi turns forward through the fold.
    Face(179 * PI / 180);
    CTestView view(AGENT);
    Face(-179 * PI / 180);
    view.Update(0.001f);
    // The short way is 2 degrees forward, while plain subtraction would give 358 backward. In
    // 0.001 s the heading gains about 0.005 rad, which leaves it past 179 degrees but still short
    // of pi.
    EXPECT_GT(view.heading, 179 * PI / 180);
    EXPECT_TRUE(view.flags & AV_VIEW_TURN_POS);
}

// Opacity falls in a line from the full limit at 4750 to 0 at 5000. Halfway, at 4875, limit 200
// gives 100; at 4999 a limit of 255 gives 255 / 250, cut to 1. In a cinematic the limit is ignored
// and half of 255 gives 127, unless the view keeps its alpha.
TEST_F(AvAgent, FadeByDistanceFromTheCamera) {
    struct Case {
        float    distance;
        uint8_t  limit;
        uint32_t cinematic;
        bool     keep;
        uint8_t  alpha;
    } const cases[] = {
        {4000, 200, 0, false, 200}, {4875, 200, 0, false, 100}, {4750, 200, 0, false, 200},
        {4999, 255, 0, false, 1},   {5000, 255, 0, false, 0},   {5000.5f, 200, 0, false, 0},
        {4875, 200, 1, false, 127}, {4875, 200, 1, true, 100},  {100, 0, 0, false, 0},
    };
    for (const Case & c : cases) {
        Move(c.distance, 0, 0);
        CTestView view(AGENT);
        view.Update(0.016f);
        AvManagerSetModeFlags(c.cinematic);
        AvViewSetAlphaLimit(&view, c.limit);
        AvViewSetKeepAlpha(&view, c.keep);
        AvViewUpdateFade(&view);
        EXPECT_EQ(view.alpha, c.alpha) << c.distance << " limit " << int(c.limit) << " cinematic " << c.cinematic;
        // Invisible views are not picked.
        float distance = 10000;
        // The ray crosses the agent's axis at z = -40, within the body, so only the opacity can
        // decide. An alpha of 1 is still enough to be picked.
        const bool hit = view.IntersectRay({c.distance, -100, -40}, {0, 1, 0}, &distance);
        EXPECT_EQ(hit, c.alpha != 0) << c.distance;
        EXPECT_EQ(AvViewHoverTest(&view, {c.distance, -100, -40}, {0, 1, 0}, 1000, 0.025f), c.alpha != 0)
            << c.distance;
        // The mode flags belong to the manager and not to the view, so they would carry over into
        // the next case.
        AvManagerClearModeFlags(0xFFFFFFFF);
    }
}

TEST_F(AvAgent, ProximityTagHidesBeyond1500AndComesBack) {
    Move(1000, 0, 0);
    CTestView view(AGENT);
    // The flag alone sends nothing; the distance is looked at in the next Update, which then shows
    // the tag without emphasis.
    AvViewSetFlags(&view, AV_VIEW_TAG_MASK_B, true);
    EXPECT_TRUE(g_notices.empty());
    view.Update(0.016f);
    const AvTagRecord shown = {AGENT, {0, 0}, NAME, -6, 0x80FFFFFF, 77, 0, nullptr, 0, 0};
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].message, UI_MSG_AGENT_TAG_SHOW);
    EXPECT_TRUE(g_notices[0].As<AvTagRecord>() == shown);

    struct Step {
        float    x;
        uint32_t message;  // 0: none
    } const steps[] = {{1499, 0}, {1501, UI_MSG_AGENT_TAG_HIDE}, {3000, 0}, {1400, UI_MSG_AGENT_TAG_SHOW}};
    for (const Step & s : steps) {
        g_notices.clear();
        Move(s.x, 0, 0);
        view.Update(0.016f);
        // A notice is sent only when the tag changes: at 1499 it is already shown and at 3000
        // already hidden, so both steps are silent.
        ASSERT_EQ(g_notices.size(), s.message ? 1u : 0u) << s.x;
        if (!s.message)
            continue;
        EXPECT_EQ(g_notices[0].message, s.message) << s.x;
        if (s.message == UI_MSG_AGENT_TAG_HIDE)
            EXPECT_EQ(g_notices[0].As<uint32_t>(), AGENT);
        else
            EXPECT_TRUE(g_notices[0].As<AvTagRecord>() == shown);
    }
    // With NO_NEAR_TAG proximity alone shows nothing.
    g_notices.clear();
    // Unlike the distance, a flag change takes effect at once, without an Update.
    AvViewSetFlags(&view, AV_VIEW_NO_NEAR_TAG, true);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].message, UI_MSG_AGENT_TAG_HIDE);
}

// The steps build on each other, as the flags stay set: the third field from -6 over -5 to -4
// rises with hover, targeted and locked. After the suspension the tag comes back with all that was
// set before.
TEST_F(AvAgent, TagRecordsFollowTheFlags) {
    CTestView view(AGENT);
    struct Step {
        const char * name;
        uint32_t     bits;
        bool         on;
        uint32_t     message;  // 0: none
        AvTagRecord  record;
    } const steps[] = {
        {"hover shows, emphasised", AV_VIEW_HOVER, true, UI_MSG_AGENT_TAG_SHOW,
         {AGENT, {1, 1}, NAME, -6, 0xFFFFFFFF, 77, 0, nullptr, 0, 0}},
        {"mask A while shown changes nothing", AV_VIEW_TAG_MASK_A, true, 0, {}},
        {"targeted", AV_VIEW_TARGETED, true, UI_MSG_AGENT_TAG_UPDATE,
         {AGENT, {1, 1}, NAME, -5, 0xFFFFFFFF, 77, 0, nullptr, 0, 0}},
        {"locked carries the texts", AV_VIEW_LOCKED, true, UI_MSG_AGENT_TAG_UPDATE,
         {AGENT, {1, 1}, NAME, -4, 0xFFFFFFFF, 77, 0x100, LOCK_TEXT, 0xFFC0C0C0, 6}},
        {"suspended hides", AV_VIEW_HIDDEN, true, UI_MSG_AGENT_TAG_HIDE, {}},
        {"resumed shows again", AV_VIEW_HIDDEN, false, UI_MSG_AGENT_TAG_SHOW,
         {AGENT, {1, 1}, NAME, -4, 0xFFFFFFFF, 77, 0x100, LOCK_TEXT, 0xFFC0C0C0, 6}},
    };
    for (const Step & s : steps) {
        g_notices.clear();
        AvViewSetFlags(&view, s.bits, s.on);
        ASSERT_EQ(g_notices.size(), s.message ? 1u : 0u) << s.name;
        if (!s.message)
            continue;
        EXPECT_EQ(g_notices[0].message, s.message) << s.name;
        if (s.message == UI_MSG_AGENT_TAG_HIDE)
            EXPECT_EQ(g_notices[0].As<uint32_t>(), AGENT) << s.name;
        else
            EXPECT_TRUE(g_notices[0].As<AvTagRecord>() == s.record) << s.name;
    }
    EXPECT_TRUE(AvViewIsTagShown(&view));
    // A view that goes while its tag is shown takes it along.
    g_notices.clear();
    {
        CTestView other(AGENT);
        AvViewSetFlags(&other, AV_VIEW_TAG_MASK_A, true);
    }
    // The first notice is the tag being shown by its mask flag, the second is sent as the view is
    // destroyed at the end of the block.
    ASSERT_EQ(g_notices.size(), 2u);
    EXPECT_EQ(g_notices[1].message, UI_MSG_AGENT_TAG_HIDE);
}

// The query count runs on through the steps, so two rows with the same count mean that the map was
// not asked. The failed query leaves z at 49 and sets the retry flag, which makes the view ask
// again without moving until an answer clears it.
TEST_F(AvAgent, AltitudeCacheAndRetry) {
    g_altitude = 50;
    CTestView view(AGENT);
    struct Step {
        const char * name;
        float        x;
        uint32_t     plane;
        bool         fail;
        uint32_t     queries;
        float        z;
        bool         retry;
    } const steps[] = {
        {"a move asks the map", 10, 0, false, 1, 49, false},
        {"standing still does not", 10, 0, false, 1, 49, false},
        {"a failure keeps the old ground", 20, 1, true, 2, 49, true},
        {"and asks again at the same point", 20, 1, true, 3, 49, true},
        {"until the map answers", 20, 1, false, 4, 49, false},
        {"then the cache holds again", 20, 1, false, 4, 49, false},
    };
    for (const Step & s : steps) {
        g_failPlane1 = s.fail;
        Move(s.x, 0, s.plane);
        view.Update(0.016f);
        EXPECT_EQ(g_queries, s.queries) << s.name;
        EXPECT_FLOAT_EQ(view.position.z, s.z) << s.name;
        EXPECT_EQ(bool(view.flags & AV_VIEW_GROUND_RETRY), s.retry) << s.name;
    }
    // A changed altitude at the cached point is not seen; a new point sees it.
    g_altitude = 70;
    Move(30, 0, 1);
    view.Update(0.016f);
    EXPECT_FLOAT_EQ(view.position.z, 69);
    // The ground rose by 20 between two updates, yet the step does not appear as vertical speed.
    EXPECT_FLOAT_EQ(AvViewGetVelocity(&view).z, 0);
}

TEST_F(AvAgent, HoverRays) {
    CTestView view(AGENT);
    Move(100, 100, 0);
    view.Update(0.016f);  // stands at z = -1, from -81 to -1
    const Vec3 down = {0, 0, 1};
    // The square root of one half in x and z makes the slanted direction a unit vector.
    const float slope = std::sqrt(0.5f);
    struct Case {
        const char * name;
        Vec3         origin, dir;
        float        length, tolerance;
        bool         hit;
    } const cases[] = {
        {"straight down over it", {105, 100, -500}, down, 1000, 0.025f, true},
        {"straight down beside it", {121, 100, -500}, down, 1000, 0.025f, false},
        {"straight down, stopped above it", {105, 100, -500}, down, 300, 0.025f, false},
        {"level through it", {0, 100, -40}, {1, 0, 0}, 1000, 0, true},
        {"level above it", {0, 100, -90}, {1, 0, 0}, 1000, 0, false},
        {"level above it within the tolerance", {0, 100, -90}, {1, 0, 0}, 1000, 0.1f, true},
        {"level beside it", {0, 125, -40}, {1, 0, 0}, 1000, 0, false},
        {"level, too short", {0, 100, -40}, {1, 0, 0}, 50, 0, false},
        {"slanted down onto it", {0, 100, -141}, {slope, 0, slope}, 1000, 0, true},
        {"slanted, 15 beside the axis", {0, 115, -141}, {slope, 0, slope}, 1000, 0, true},
        {"slanted, 25 beside the axis", {0, 125, -141}, {slope, 0, slope}, 1000, 0, false},
    };
    for (const Case & c : cases)
        EXPECT_EQ(AvViewHoverTest(&view, c.origin, c.dir, c.length, c.tolerance), c.hit) << c.name;
}

TEST_F(AvAgent, RingsFollowLockedAndTargeted) {
    CTestView view(AGENT);
    Move(10, 20, 0);
    view.Update(0.016f);
    AvViewSetLocked(&view, true);
    ASSERT_TRUE(view.ring);
    MapDevOverlayState ring = MapDevGetOverlay(view.ring);
    EXPECT_EQ(ring.color, 0xFF0000FFu);
    EXPECT_EQ(ring.layers, 1u);
    // The half size is the radius from the view's bounds, unscaled here.
    EXPECT_FLOAT_EQ(ring.halfSize, 20);
    EXPECT_FLOAT_EQ(ring.position.x, 10);
    EXPECT_FLOAT_EQ(ring.position.y, 20);

    // The view is still locked, but it has one ring only: targeted takes it over with the second
    // highlight and two layers, and the lock's ring returns when the target goes.
    AvViewSetTargeted(&view, true);
    ASSERT_TRUE(view.ring);
    EXPECT_EQ(MapDevGetOverlay(view.ring).color, 0xFFFF0000u);
    EXPECT_EQ(MapDevGetOverlay(view.ring).layers, 2u);
    EXPECT_EQ(MapDevLiveOverlays(), 1u);
    // The ring goes along with the view.
    Move(30, 40, 0);
    view.Update(0.016f);
    EXPECT_FLOAT_EQ(MapDevGetOverlay(view.ring).position.x, 30);

    AvViewSetTargeted(&view, false);
    ASSERT_TRUE(view.ring);
    EXPECT_EQ(MapDevGetOverlay(view.ring).color, 0xFF0000FFu);
    AvViewSetLocked(&view, false);
    EXPECT_FALSE(view.ring);
    EXPECT_EQ(view.flags & (AV_VIEW_LOCKED | AV_VIEW_TARGETED), 0u);

    // No rings while views are suspended; the flag still follows.
    AvSuspendViews();
    AvViewSetTargeted(&view, true);
    EXPECT_FALSE(view.ring);
    EXPECT_TRUE(view.flags & AV_VIEW_TARGETED);
    AvResumeViews();
    AvViewSetSecondary(&view, true);
    EXPECT_TRUE(view.flags & AV_VIEW_SECONDARY);
}

// The hook is called within each call, so the notices stand in the order of the calls. The two
// numbers passed first to a value or skill text come last in its record and swapped: 11 and 12
// arrive as 12, 11.
TEST_F(AvAgent, FloatingTextRecords) {
    CTestView view(AGENT);
    Move(100, 0, 0);
    view.Update(0.016f);
    AvViewFloatText(&view, 3, FLOAT_TEXT, 0xFF00FF00, 24, 2);
    AvViewFloatValue(&view, 11, 12, 345);
    AvSetTargetAgent(0);
    AvViewFloatSkill(&view, 2, 21, 22, 99);
    AvSetTargetAgent(7);
    // The same skill text with another agent targeted: the record's targetMode is 2 here, against
    // 1 with no target.
    AvViewFloatSkill(&view, 2, 21, 22, 99);
    AvSetTargetAgent(0);
    AvViewFloatMessage(&view, FLOAT_TEXT, 0xFFFFFF00, 18, 4);
    ASSERT_EQ(g_notices.size(), 5u);

    EXPECT_EQ(g_notices[0].message, UI_MSG_AGENT_FLOAT_TEXT);
    EXPECT_TRUE((g_notices[0].As<AvFloatTextRecord>() == AvFloatTextRecord{AGENT, 3, FLOAT_TEXT, 0xFF00FF00, 24, 2}));
    EXPECT_EQ(g_notices[1].message, UI_MSG_AGENT_FLOAT_VALUE);
    EXPECT_TRUE((g_notices[1].As<AvFloatValueRecord>() == AvFloatValueRecord{AGENT, 345, nullptr, 0, 0, 0, 0, 0, 12, 11}));
    const AvFloatValueRecord skill = g_notices[2].As<AvFloatValueRecord>();
    EXPECT_TRUE(skill.name);
    // The name's pointer comes from the game's side, so it is checked for not being null and then
    // taken over into the expected record.
    EXPECT_TRUE((skill == AvFloatValueRecord{AGENT, 99, skill.name, 0, 7, 0, 2, 1, 22, 21}));
    EXPECT_EQ(g_notices[3].As<AvFloatValueRecord>().targetMode, 2u);
    EXPECT_EQ(g_notices[4].message, UI_MSG_AGENT_FLOAT_MESSAGE);
    EXPECT_TRUE((g_notices[4].As<AvFloatMessageRecord>() ==
                 AvFloatMessageRecord{AGENT, 4, FLOAT_TEXT, 0xFFFFFF00, 18, {}}));

    // None for views out of sight, faded by their limit, or while views are suspended; none for
    // a skill the tables lack.
    struct Case {
        const char * name;
        float        x;
        uint8_t      limit;
        bool         suspended;
    } const silent[] = {
        {"beyond 5000", 5001, 255, false}, {"alpha limit 1", 100, 1, false}, {"suspended", 100, 255, true}};
    for (const Case & c : silent) {
        g_notices.clear();
        Move(c.x, 0, 0);
        view.Update(0.016f);
        // Set after the Update, so that distance and limit each silence the view on their own. The
        // next row sets it back to 255.
        AvViewSetAlphaLimit(&view, c.limit);
        if (c.suspended)
            AvSuspendViews();
        AvViewFloatText(&view, 3, FLOAT_TEXT, 0, 24, 2);
        AvViewFloatValue(&view, 1, 2, 3);
        AvViewFloatMessage(&view, FLOAT_TEXT, 0, 18, 4);
        if (c.suspended)
            AvResumeViews();
        EXPECT_TRUE(g_notices.empty()) << c.name;
    }
    g_notices.clear();
    Move(100, 0, 0);
    view.Update(0.016f);
    AvViewSetAlphaLimit(&view, 255);
    // The view is near, opaque and not suspended again, so the silence can only come from the
    // unknown skill id.
    AvViewFloatSkill(&view, 0xFFFFFFFF, 1, 2, 3);
    EXPECT_TRUE(g_notices.empty());
    // A missing text is the caller's mistake and asserts, while an unknown skill id is data and is
    // passed over.
    EXPECT_ASSERTS(AvViewFloatText(&view, 3, nullptr, 0, 24, 2));
}

TEST_F(AvAgent, ModelBoundsScaleAxesAndRelease) {
    CCatalogueModel box("plain_box");
    ASSERT_TRUE(box.model);
    g_altitude = 30;
    CTestView view(AGENT);
    AvViewSetModel(&view, box.model);
    ASSERT_TRUE(view.model);
    // Its size records 0 and 2; the missing record 1 repeats record 0.
    const CAgentView::Bound bounds[3] = {{1, 0}, {1, 0}, {0.5f, -1.5f}};
    for (int n = 0; n < 3; ++n) {
        EXPECT_FLOAT_EQ(view.bounds[n].size, bounds[n].size) << n;
        EXPECT_FLOAT_EQ(view.bounds[n].extent, bounds[n].extent) << n;
    }
    // Taking a model also places the view on the ground, without an Update: 30 - 1 is 29.
    EXPECT_FLOAT_EQ(view.position.z, 29);

    struct Scale {
        float scale;
        bool  apply;
        float radius, modelScale;
    } const scales[] = {{2, true, 2, 2}, {0, false, 1, 2}, {NAN_F, true, 1, 2}, {20000, true, 1, 2}, {1, true, 1, 1}};
    for (const Scale & s : scales) {
        AvViewSetScale(&view, s.scale, s.apply);
        EXPECT_FLOAT_EQ(view.Radius(), s.radius) << s.scale;
        EXPECT_FLOAT_EQ(ModelGetScale(view.model), s.modelScale) << s.scale;
    }

    // Ground alignment stands the model on a slope along the normal.
    g_normal = {0.6f, 0.0f, -0.8f};
    Move(50, 0, 0);
    view.Update(0.016f);
    EXPECT_FLOAT_EQ(view.up.z, -1);
    AvViewSetGroundAlign(&view, true);
    // The switch acts at once. Up becomes the normal, and forward is the heading's (1, 0, 0) less
    // its part along the normal: (0.64, 0, 0.48), which at length 1 is (0.8, 0, 0.6).
    EXPECT_FLOAT_EQ(view.up.x, 0.6f);
    EXPECT_FLOAT_EQ(view.up.z, -0.8f);
    EXPECT_NEAR(view.forward.x, 0.8f, 1e-6f);
    EXPECT_NEAR(view.forward.z, 0.6f, 1e-6f);
    EXPECT_NEAR(view.forward.x * view.up.x + view.forward.y * view.up.y + view.forward.z * view.up.z, 0, 1e-6f);
    AvViewSetGroundAlign(&view, false);
    EXPECT_FLOAT_EQ(view.up.z, -1);

    // The manager closes the released model (its own tests say when).
    AvViewReleaseModel(&view);
    EXPECT_FALSE(view.model);
    // A second release has no model to give back and asserts.
    EXPECT_ASSERTS(AvViewReleaseModel(&view));
}

// Values from the server, the map and model files (NaN, infinities, huge numbers, unknown sequence
// ids and indices) in random calls: the view never asserts and never takes a non-finite place.
TEST_F(AvAgent, RandomCallsWithValuesFromOutside) {
    const uint32_t seed = TestSeed("AvAgent.RandomCallsWithValuesFromOutside");
    std::mt19937 random(seed);
    // Besides the non-finite and huge values, 4875 and 5000.5 lie in the fade range and just past
    // its end, and 1.0e-40 is too small for a normal float.
    const float odd[] = {NAN_F, INF, -INF, 3.0e38f, -3.0e38f, 1.0e-40f, 0.0f, -0.0f, 1.0f, 4875.0f, 5000.5f};
    auto value = [&]() -> float {
        if (random() % 3 == 0)
            return odd[random() % std::size(odd)];
        return std::uniform_real_distribution<float>(-6000, 6000)(random);
    };
    auto vec = [&]() { return Vec3{value(), value(), value()}; };
    CCatalogueModel box("plain_box");
    ASSERT_TRUE(box.model);
    // While it lives, a failed assertion arrives as a TestAssertion, which the handler below
    // reports with the seed. The box is declared before the view, so it outlives it.
    CTestAssertCatcher catcher;
    CTestView view(AGENT);
    // Sequence ids and indices as a model file or the server may name them.
    const uint32_t ids[] = {256, 512, 0x337C96C1, 0, 0xFFFFFFFF};
    auto index = [&]() -> int32_t {
        const int32_t odd[] = {-1, -2, 0, 1, 2, 3, 1000, INT32_MAX, INT32_MIN};
        return odd[random() % std::size(odd)];
    };
    try {
        for (int i = 0; i < 20000; ++i) {
            switch (random() % 16) {
            // Written straight into the display copy, as a bad position from the server would
            // arrive. Plane 1 is the one the scripted map may fail on.
            case 0: Display()->position = {value(), value(), uint32_t(random() % 3), 0}; break;
            case 1: Display()->facing[0] = value(), Display()->facing[1] = value(); break;
            case 2: Display()->velocity[0] = value(), Display()->velocity[1] = value(); break;
            case 3: view.Update(value()); break;
            case 4: g_altitude = value(), g_failPlane1 = random() % 2; break;
            case 5: AvViewSetScale(&view, value(), random() % 2); break;
            case 6: AvViewSetFlags(&view, uint32_t(random()) & 0x7FFF, random() % 2); break;
            case 7: {
                const uint32_t which = random() % 3;
                const bool on = random() % 2;
                which == 0 ? AvViewSetLocked(&view, on) : which == 1 ? AvViewSetTargeted(&view, on)
                                                                     : AvViewSetSecondary(&view, on);
                break;
            }
            case 8: AvViewHoverTest(&view, vec(), vec(), value(), value()); break;
            case 9: {
                float distance = value();
                view.IntersectRay(vec(), vec(), &distance);
                break;
            }
            case 10: AvSetCamera(vec(), vec()), AvViewUpdateFade(&view); break;
            case 11: AvViewFloatSkill(&view, uint32_t(random()) % 4000, 1, 2, 3); break;
            case 12: AvViewSetGroundAlign(&view, random() % 2), AvViewGetVelocity(&view); break;
            case 13: AvManagerSetFocusPoint(vec()), AvViewGetCenter(&view, uint32_t(random())); break;
            // One call in four takes the model away, so the other calls also meet a view without
            // one.
            case 14: AvViewSetModel(&view, random() % 4 ? box.model : nullptr); break;
            case 15: {
                // Half of the ids come from the list and half are arbitrary.
                const uint32_t id = random() % 2 ? ids[random() % std::size(ids)] : uint32_t(random());
                AvSeqPick(box.model, id, uint32_t(random() % 5));
                AvSeqLength(box.model, index());
                AvSeqKeyTime(box.model, index(), uint32_t(random() % 20));
                AvSeqFallback(id, uint32_t(random() % 3));
                break;
            }
            }
            // Checked after every call and not only after Update, so the message names the call
            // that let a bad value in.
            ASSERT_TRUE(std::isfinite(view.position.x) && std::isfinite(view.position.y) &&
                        std::isfinite(view.position.z) && std::isfinite(view.heading))
                << "seed " << seed << " call " << i;
        }
    } catch (const TestAssertion & assertion) {
        ADD_FAILURE() << "seed " << seed << ": assertion at " << assertion.file << ":" << assertion.line;
    }
    AvViewSetLocked(&view, false);
    AvViewSetTargeted(&view, false);
    Move(0, 0, 0);
}

} // namespace
