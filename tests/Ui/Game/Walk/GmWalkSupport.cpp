/*
 * Sets up a small world for the walk tests and turns what the walk does into lines of text that
 * can be compared. SetUp makes flat ground, a fixed camera, key bindings and a clock that moves
 * only by AdvanceTo; MakeOwn then adds the own character, which the steps of a test act on. Play
 * reads timed steps, advances the clock to each, calls the walk module and gathers what Sent
 * returns. Requests to the server reach Sent through a send hook and a list shared by the file,
 * while facing and camera requests are compared with their last reported values.
 */
#include "GmWalkSupport.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmViewWalk.h"
#include "Ui/Game/Walk/GmWalkState.h"
#include "AgentView/Av.h"
#include "App/PrApi.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Character/CharCliAgentRecords.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Events/EvtContext.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapNav.h"
#include "Net/Game/Session/GcGame.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Given both to the client as the player's team and to the agent in MakeOwn, so the two agree.
constexpr uint32_t TEAM = 0x74656131;
constexpr float    MAP_SIZE = 10000.0f;
// The camera of the rays: 600 units above the ground, looking down at 45 degrees toward +y.
constexpr Vec3 EYE = {1000.0f, 400.0f, -600.0f}, LOOK_AT = {1000.0f, 1000.0f, 0.0f}, UP = {0.0f, 0.0f, -1.0f};

// Filled by the send hook, a plain function without access to the fixture, and emptied by Sent.
// SetUp and TearDown clear it so that no line passes from one case to the next.
WalkLines g_sent;

float Flat(float, float) {
    return 0.0f;
}

// The bits are taken as a float, not converted as a number; a message too short to hold word i
// gives 0.
float Word(const std::vector<uint32_t> & words, size_t i) {
    return i < words.size() ? std::bit_cast<float>(words[i]) : 0.0f;
}

// Requests 67 (position, velocity, kind), 68 (point), 70 (turn), 77 (position) and 78 (point);
// the words of the drops 50 and 53.
void OnSend(const std::vector<uint32_t> & words) {
    if (words.empty())
        return;
    std::string line = std::to_string(words[0]);
    switch (words[0]) {
    case 67:
        // The position is left out of the line; only the kind (word 6) and the velocity (words 4
        // and 5) are compared.
        line += " k" + std::to_string(words.size() > 6 ? words[6] : 0) + " v(" + WalkFloat(Word(words, 4)) + ' ' +
                WalkFloat(Word(words, 5)) + ')';
        break;
    case 68:
    case 78: line += " (" + WalkFloat(Word(words, 1)) + ' ' + WalkFloat(Word(words, 2)) + ')'; break;
    case 50:
    case 53:
        for (size_t i = 1; i < words.size(); ++i)
            line += ' ' + std::to_string(words[i]);
        break;
    // Others, 70 and 77 among them, are recorded by their number alone.
    default: break;
    }
    g_sent.push_back(line);
}

// The in-game view's part of the messages that reach the walk.
void ViewProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    GmViewWalkMessage(msg, data);
    FrDefaultProc(msg, data, result);
}

} // namespace

std::string WalkFloat(float value) {
    char text[32];
    // Tiny values become plain zero first: -0.004 would otherwise print as "-0.00" and differ from
    // "0.00".
    std::snprintf(text, sizeof(text), "%.2f", double(std::fabs(value) < 0.005f ? 0.0f : value));
    return text;
}

void CGmWalkTest::SetUp() {
    CUiErrorTest::SetUp();
    PropSetSlot(MSCLI_PROP_SLOT, MsCliContextCreate());
    PropSetSlot(CHARCLI_PROP_SLOT, CharCliContextCreate());
    // The context's own clock, stepped by the test.
    TimeUseThreadClocks();
    m_start = m_ms = m_lastTick = TimeGetMs();
    // Times in the steps count from m_start, so the event context's clock has to begin at the same
    // value.
    ASSERT_EQ(m_context->clockMs, m_start);
    MapDevReset();
    MapDevSetRect(0, 0, MAP_SIZE, MAP_SIZE);
    MapDevSetTerrain(Flat);
    AgSetWorldBounds(0, 0, MAP_SIZE, MAP_SIZE);
    // The own character's view: the tick walks only a character that has one.
    AvInitialize();
    GcGameTestSetSendHook(OnSend);
    g_sent.clear();
    CharCliOnPlayerTeam(TEAM);
    // The key table's bindings of the movement actions.
    uint32_t table[FR_KEY_COUNT];
    // The whole table is read, changed and written back, so keys not listed below keep their
    // bindings.
    FrGetKeyBindings(FR_KEY_COUNT, table);
    const uint32_t bindings[][2] = {{WALK_KEY_FORWARD, GM_WALK_FORWARD},      {WALK_KEY_FORWARD2, GM_WALK_FORWARD},
                                    {WALK_KEY_BACKWARD, GM_WALK_BACKWARD},    {WALK_KEY_LEFT, GM_WALK_STRAFE_LEFT},
                                    {WALK_KEY_RIGHT, GM_WALK_STRAFE_RIGHT},   {WALK_KEY_TURN_LEFT, GM_WALK_TURN_LEFT},
                                    {WALK_KEY_TURN_RIGHT, GM_WALK_TURN_RIGHT}, {WALK_KEY_AROUND, GM_WALK_TURN_AROUND},
                                    {WALK_KEY_AUTORUN, GM_WALK_AUTORUN}};
    for (const auto & binding : bindings)
        table[binding[0]] = binding[1];
    FrSetKeyBindings(FR_KEY_COUNT, table);
    GmViewClearState();
    m_keys = FrCreate(0, 0, 'K', ViewProc, 0, nullptr);
    GmViewRegisterKeyActions(m_keys);
    GmViewWalkSubscribe(m_keys);
    // As the view's creation subscribes it.
    FrSubscribeMessage(m_keys, UI_MSG_PREF_NUMBER_CHANGED);
    // The rays' camera.
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.8f, 20000.0f, 4.0f / 3.0f);
    GrTransformLookAt(GR_TRANSFORM_VIEW, EYE, LOOK_AT, UP);
    // The game camera stands where the rays' camera is, as if it had solved there.
    GmCamReset();
    GmCamRig * rig = GmCamDevRig();
    rig->eye.current = EYE;
    rig->lookAt.current = LOOK_AT;
    // Each case starts from the program's start: what a shutdown keeps goes too.
    IGmWalk::Get() = {};
    // The starting state of each camera request, so that Sent reports only changes made after
    // this.
    for (uint32_t request = 0; request < std::size(m_cameras); ++request)
        m_cameras[request] = GmCamGetModeRequest(request) != 0;
}

void CGmWalkTest::TearDown() {
    GmWalkShutdown();
    // A test may already have destroyed this frame, as the mouse tests do.
    if (FrIsValid(m_keys))
        FrDestroy(m_keys);
    AgRemoveAllAgents(1);
    AvShutdown();
    GcGameTestSetSendHook(nullptr);
    g_sent.clear();
    MapDevReset();
    // The contexts are destroyed through their slots, so the slots are cleared only afterwards.
    CharCliContextDestroy(PropGetSlot(CHARCLI_PROP_SLOT));
    MsCliContextDestroy(PropGetSlot(MSCLI_PROP_SLOT));
    PropSetSlot(CHARCLI_PROP_SLOT, nullptr);
    PropSetSlot(MSCLI_PROP_SLOT, nullptr);
    CUiErrorTest::TearDown();
}

void CGmWalkTest::MakeOwn(float x, float y) {
    const uint32_t info[8] = {1, 2, 100u << 24, 0, 0, 50, 60, 7};
    CharCliOnPlayerAdd(WALK_PLAYER, WALK_AGENT, info, L"walker");
    const uint32_t instance[7] = {414, WALK_PLAYER, 1, 1, 0, 0, 0};
    MsCliOnInstanceInfo(instance, nullptr);
    AgCreateInfo create = {};
    create.id = WALK_AGENT;
    create.identity = CHARCLI_IDENTITY_PLAYER + WALK_PLAYER;
    create.kind = 1;
    create.flags = AG_FLAG_SOLID;
    create.position = {x, y, 0, 0};
    create.facing[0] = 1;
    create.facingMode = 1;
    create.speed = 100;
    create.speedFraction = 1;
    create.radius = 20;
    create.team = TEAM;
    // The character exists in both tables, and its state is stamped with the present time of each
    // table's own clock.
    for (const uint32_t table : {AG_CLOCK_AUTH, AG_CLOCK_DISPLAY}) {
        create.stateTime = AgGetContext()->tables[table].clock.now;
        AgAgentInit(table, &create);
    }
    AgAdvanceTime(0);
}

// Whatever the notice causes is dropped by the last Sent, which also takes the new facing and
// camera state as known, so the next Play starts clean.
void CGmWalkTest::Notify(uint32_t bits) {
    AgNotifyQueue(AG_EVENT_SERVER_NOTICE, WALK_AGENT, WALK_AGENT, bits);
    AgAdvanceTime(0);
    Sent();
}

// Moves only the display table's agent; the other parts of its position stay as they were.
void CGmWalkTest::Place(float x, float y) {
    AgPosition p = AgGetAgentPosition(WALK_AGENT);
    p.x = x;
    p.y = y;
    AgTableAgent(AG_CLOCK_DISPLAY, WALK_AGENT)->Place(p);
}

void CGmWalkTest::AdvanceTo(uint32_t ms) {
    const uint32_t target = m_start + ms;
    // Time may stand still but not go back. The signed difference keeps this right when the
    // millisecond counter wraps.
    ASSERT_GE(int32_t(target - m_ms), 0);
    const uint32_t step = target - m_ms;
    m_ms = target;
    // The clock moves before the frame event is raised, so the frame already sees the new time.
    IEvt::Raise(m_context, EVT_CLOCK_STEP, sizeof(step), &step, false, true);
    IEvt::Raise(m_context, EVT_FRAME, 0, nullptr, false, true);
    // The own character moves on the agent model's clocks.
    AgAdvanceTime(int32_t(step));
}

// A step is "<ms since SetUp> <word> <arguments>", for example "150 click 0 0.5". The times are
// absolute and must not decrease.
WalkLines CGmWalkTest::Play(const std::vector<std::string> & steps) {
    WalkLines out;
    for (const std::string & step : steps) {
        std::istringstream in(step);
        uint32_t at = 0;
        std::string word;
        in >> at >> word;
        AdvanceTo(at);
        float x = 0, y = 0;
        if (word == "kd" || word == "ku") {
            uint32_t key = 0;
            in >> key;
            Run(word + ' ' + std::to_string(key));
        } else if (word == "tick") {
            // The tick's length runs from the previous tick, not the previous step: ticks at 100
            // and 250 with a key at 150 between them give 0.15 s.
            GmWalkTick(float(m_ms - m_lastTick) / 1000.0f);
            // A missing coordinate makes this condition false, and the step ends as a failure in
            // the last branch.
            m_lastTick = m_ms;
        } else if (word == "click" && in >> x >> y) {
            GmWalkClickAt({x, y});
        } else if (word == "move" && in >> x >> y) {
            GmWalkMouseMove({x, y});
        } else if (word == "place" && in >> x >> y) {
            Place(x, y);
        } else if (word == "moveto" && in >> x >> y) {
            GmWalkMoveTo({{x, y, 0, 0}});
        } else if (word == "buttons") {
            uint32_t mask = 0, pressed = 0;
            in >> mask >> pressed;
            GmWalkMouseButtons(mask, pressed != 0);
        } else if (word == "hold") {
            GmWalkBeginHold();
        } else if (word == "lrelease") {
            GmWalkLeftRelease();
        } else if (word == "suspend") {
            GmWalkSuspend();
        } else if (word == "autorunoff") {
            GmWalkAutorunOff();
        } else if (word == "enable") {
            GmWalkEnable(WALK_PLAYER);
        } else {
            ADD_FAILURE() << "step " << step;
        }
        // Lines carry the time of the step that collected them. The clock jumps in one go, so
        // something due at 200 between steps at 100 and 300 is marked 300.
        const std::string time = std::to_string(at) + ' ';
        for (const std::string & line : Sent())
            out.push_back(time + line);
    }
    return out;
}

// Takes everything since the last call: a changed facing, then the requests in sending order, then
// camera requests that switched. A second call with nothing new in between returns no lines.
WalkLines CGmWalkTest::Sent() {
    // The facing is given before the move that follows it.
    WalkLines out;
    const AgVector facing = CharCliGetOwnCharacterPair();
    char degrees[32];
    // Facing is compared as text in degrees with one decimal, so a turn too small to alter that
    // text gives no line; facing (0, 1) reads "face 90.0".
    std::snprintf(degrees, sizeof(degrees), "face %.1f", double(std::atan2(facing.y, facing.x) * 57.29578f));
    if (degrees != m_facing)
        out.push_back(m_facing = degrees);
    // The exchange leaves the shared list empty, so each request is reported once.
    for (std::string & line : std::exchange(g_sent, {}))
        out.push_back(std::move(line));
    for (uint32_t request = 0; request < std::size(m_cameras); ++request) {
        const bool on = GmCamGetModeRequest(request) != 0;
        if (on != m_cameras[request]) {
            m_cameras[request] = on;
            out.push_back("cam" + std::to_string(request) + (on ? " on" : " off"));
        }
    }
    return out;
}
