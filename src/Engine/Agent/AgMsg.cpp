// The agent message group of the game channel: the server's agent orders applied to the
// authoritative copies (and the display copies the client does not drive), and the server's time.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgMap.h"
#include "Net/Game/Conn/GcProtocolFields.h"

#include <bit>
#include <cmath>
#include <iterator>

namespace IAgMsg {

constexpr int32_t  GAME_CHANNEL = 0;
// The element-size bits of the float descriptors change nothing the client reads.
constexpr uint32_t INT8 = IGcFields::U8;
constexpr uint32_t INT16 = IGcFields::U16;
constexpr uint32_t INT32 = IGcFields::U32;
constexpr uint32_t FLOAT = MsgField(MSG_FIELD_DWORD, 0, 0);
constexpr uint32_t FLOAT_2 = MsgField(MSG_FIELD_DWORD, 2, 0);
constexpr uint32_t PAIR = MsgField(MSG_FIELD_DWORD2, 0, 0);
constexpr uint32_t PAIR_1 = IGcFields::POINT;
// Holds the descriptors to their literal values, so a change to the field macros stops the build
// instead of silently altering how messages are decoded.
static_assert(INT8 == 0x104 && INT16 == 0x204 && INT32 == 0x404 && FLOAT == 0x01 && FLOAT_2 == 0x21 &&
              PAIR == 0x02 && PAIR_1 == 0x12);

constexpr int32_t  DRIFT_BEHIND = 1000;     // display more than this behind: it jumps
constexpr int32_t  DRIFT_AHEAD = -10000;    // display more than this ahead: its timers all fire
// This and the fraction limits match the assertions in CAgent::SetSpeedParams; messages are tested
// against them first, so bad input is logged and ignored rather than tripping an assertion.
constexpr uint32_t FACING_MODE_MAX = 15;
constexpr float    FRACTION_MIN = 0.01f;
// Slower turns would last beyond the clocks' half range.
constexpr float    TURN_RATE_MIN = 3.0e-6f;
constexpr float    PI = 3.14159265f;

// A layout is the message code followed by one descriptor per field; these messages carry the code
// alone.
constexpr uint32_t kOut12[] = {12};
constexpr uint32_t kOut13[] = {13};

constexpr uint32_t kIn31[] = {31, INT32};
constexpr uint32_t kIn32[] = {32, INT32};
// A pair fills two words, so the fields after the code take words 1 to 28: the first pair is words
// 5 and 6, and the INT16 behind it is word 7. OnAgentCreate reads by these numbers, so a field
// added here shifts the later ones there. Words 13 and 15 are declared INT32 but read as floats.
constexpr uint32_t kIn33[] = {33,     INT32, INT32,  INT8,  INT8,  PAIR_1, INT16, PAIR,  INT8,
                              FLOAT_2, FLOAT, INT32, INT32, INT32, INT32,  INT32, INT32, INT32,
                              PAIR,    PAIR_1, INT16, INT32, PAIR_1, INT16};
constexpr uint32_t kIn34[] = {34, INT32};
constexpr uint32_t kIn35[] = {35, INT32, INT32};
constexpr uint32_t kIn36[] = {36, INT32, INT32};
constexpr uint32_t kIn37[] = {37, INT32, INT32};
constexpr uint32_t kIn38[] = {38, INT32, PAIR, INT8};
constexpr uint32_t kIn39[] = {39, INT32, INT8};
constexpr uint32_t kIn40[] = {40, INT32, FLOAT_2};
constexpr uint32_t kIn41[] = {41, INT32};
constexpr uint32_t kIn42[] = {42, INT32, PAIR_1, INT16, INT16};
// The same as message 42 with one more field, the target in word 6.
constexpr uint32_t kIn43[] = {43, INT32, PAIR_1, INT16, INT16, INT32};
constexpr uint32_t kIn44[] = {44, INT32, FLOAT, INT8};
constexpr uint32_t kIn45[] = {45, INT32, PAIR_1, INT16};
constexpr uint32_t kIn46[] = {46, INT32};
constexpr uint32_t kIn47[] = {47, INT32, INT32, INT32};
constexpr uint32_t kIn48[] = {48, INT32, INT32};

// The decoded record: the code, then one word per field (two per pair).
struct Record {
    const uint32_t * words;

    uint32_t Code() const { return words[0]; }
    uint32_t U(uint32_t index) const { return words[index]; }
    // Takes the word's bits as a float; a numeric conversion would give another value.
    float    F(uint32_t index) const { return std::bit_cast<float>(words[index]); }
    // Uses three words, x, y and plane, so the next field starts at index + 3.
    AgPosition Position(uint32_t index) const { return {{F(index), F(index + 1), U(index + 2), 0}}; }
};

// Logs and nothing more. The handlers return 1 after a refusal just as after success, so the log
// is the one trace of it.
void Refuse(const Record & r, AgentId agent, const char * reason) {
    LogPrintA(LOG_LEVEL_ERROR, "Agent message %u for agent %u ignored: %s", r.Code(), agent, reason);
}

bool Finite(float value) {
    return std::isfinite(value);
}

// Inside the world bounds and on the agent grid: a map rectangle beyond the grid's reach, or no
// bounds set yet, leaves points of the one outside the other.
bool InsideBounds(const AgPosition & position) {
    const AgContext * context = AgGetContext();
    const float * bounds = context->bounds;
    // The bounds include their upper edges while the grid excludes its own, so a point on the last
    // grid edge is refused. NaN fails the comparisons and is refused too.
    return position.x >= bounds[0] && position.x <= bounds[2] && position.y >= bounds[1] && position.y <= bounds[3] &&
           AgGridHolds(context->tables[AG_CLOCK_AUTH], position.x, position.y) &&
           AgGridHolds(context->tables[AG_CLOCK_DISPLAY], position.x, position.y);
}

CAgent * Copy(uint32_t table, AgentId id) {
    return AgTableGet(AgGetContext()->tables[table], id);
}

// Both copies of a live, placed agent, or null after logging why not.
bool Find(const Record & r, AgentId id, CAgent ** auth, CAgent ** display) {
    *auth = Copy(AG_CLOCK_AUTH, id);
    *display = Copy(AG_CLOCK_DISPLAY, id);
    // One removed copy is enough to refuse, so an order is not applied to half of a pair.
    if (!*auth || !*display || (((*auth)->flags | (*display)->flags) & AG_FLAG_REMOVED)) {
        Refuse(r, id, "unknown agent");
        return false;
    }
    // CAgent::MoveTo and SetSpeedParams assert a placed agent, so this test has to come before
    // them.
    if (!(*auth)->IsPlaced() || !(*display)->IsPlaced()) {
        Refuse(r, id, "agent not placed");
        return false;
    }
    return true;
}

// Ends a handler that may have queued events. Dispatching here, after the changes to both copies,
// lets callbacks see the finished state and not one copy ahead of the other.
int Done() {
    AgNotifyDispatch();
    return 1;
}

// The display copy too, unless the client drives it.
bool DisplayFollows(AgentId id) {
    return !AgTrackIsDriven(id);
}

int OnServerTime(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    const uint32_t elapsed = r.U(1);
    // Clock times are compared by signed difference, which reaches no further than half the 32-bit
    // range; a longer step would look like one into the past.
    if (elapsed >= 0x80000000u) {
        Refuse(r, 0, "elapsed time of 2^31 ms or more");
        return 1;
    }
    AgTimerRun(AG_CLOCK_AUTH, elapsed);
    AgContext * context = AgGetContext();
    context->backlog = 0;
    // The signed difference stays right when a clock wraps. Authoritative 5000 and display 3500
    // give 1500, above DRIFT_BEHIND, so the display clock runs 1500 ms and drift becomes 0. With
    // display at 5400 the result is -400, which lies between the limits and is kept.
    int32_t drift = int32_t(context->tables[AG_CLOCK_AUTH].clock.now - context->tables[AG_CLOCK_DISPLAY].clock.now);
    if (drift < DRIFT_AHEAD) {
        AgTimerRun(AG_CLOCK_DISPLAY, 0x7FFFFFFF);
        drift = 0;
    } else if (drift > DRIFT_BEHIND) {
        AgTimerRun(AG_CLOCK_DISPLAY, uint32_t(drift));
        drift = 0;
    }
    context->drift = drift;
    return Done();
}

int OnClockSet(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    // Events still queued belong to the old time.
    if (!AgNotifyIsEmpty())
        AgNotifyDispatch();
    AgContext * context = AgGetContext();
    context->drift = 0;
    context->backlog = 0;
    // Both clocks take the same value, which is why drift was set to 0 above.
    AgClockSet(AG_CLOCK_DISPLAY, r.U(1));
    AgClockSet(AG_CLOCK_AUTH, r.U(1));
    return 1;
}

// The reason a creation breaks the model's limits, or null.
const char * CreationFault(const AgCreateInfo & info) {
    const AgContext * context = AgGetContext();
    // The range is tested before the tables are searched, so id 0 and ids past the limit are
    // reported as such.
    if (info.id == 0 || info.id >= AG_AGENT_ID_LIMIT)
        return "id out of range";
    // A copy in either table blocks the id, even one flagged as removed but still listed.
    if (Copy(AG_CLOCK_AUTH, info.id) || Copy(AG_CLOCK_DISPLAY, info.id))
        return "id taken";
    // The range tests come first and keep the index inside kinds, which has AG_KIND_MAX + 1
    // entries, so AG_KIND_MAX itself is valid.
    if (info.kind < 1 || info.kind > AG_KIND_MAX || !context->kinds[info.kind].factory)
        return "kind not registered";
    if (!AgPositionIsSet(info.position))
        return "position unset";
    // Tested before the range checks because NaN would slip through a test such as speed < 0. The
    // goal and leg end are not listed, as InsideBounds turns NaN away by itself.
    const float floats[] = {info.position.x, info.position.y, info.facing[0], info.facing[1], info.speed,
                            info.speedFraction, info.radius, info.teamRadius, info.velocity[0], info.velocity[1]};
    for (float value : floats) {
        if (!Finite(value))
            return "not a finite number";
    }
    if (!InsideBounds(info.position))
        return "position out of bounds";
    if (info.speed < 0)
        return "speed below 0";
    if (!(info.speedFraction >= FRACTION_MIN && info.speedFraction <= 1))
        return "speed fraction out of range";
    if (info.facingMode > FACING_MODE_MAX)
        return "facing mode out of range";
    if (info.moveEnd && !(InsideBounds(info.goal) && InsideBounds(info.legEnd)))
        return "goal or leg end out of bounds";
    return nullptr;
}

// Carries an end time over to the other clock; 0, meaning none, stays 0. With display at 9900 and
// authoritative at 10000 the shift is -100 modulo 2^32, so 12000 becomes 11900. A result of 0 is
// stored as 1, or it would read as no time.
uint32_t Shifted(uint32_t time, uint32_t shift) {
    if (!time)
        return 0;
    const uint32_t value = time + shift;
    return value ? value : 1;
}

int OnAgentCreate(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    AgCreateInfo info = {};
    info.id = r.U(1);
    info.identity = r.U(2);
    info.kind = r.U(3);
    info.flags = r.U(4);
    info.position = r.Position(5);
    info.facing[0] = r.F(8);
    info.facing[1] = r.F(9);
    info.facingMode = r.U(10);
    info.speed = r.F(11);
    info.speedFraction = r.F(12);
    info.radius = r.F(13);
    info.team = r.U(14);
    info.teamRadius = r.F(15);
    info.moveEnd = r.U(16);
    info.turnEnd = r.U(17);
    info.stateTime = r.U(18);
    info.detours = r.U(19);
    info.velocity[0] = r.F(20);
    info.velocity[1] = r.F(21);
    info.goal = r.Position(22);
    info.target = r.U(25);
    info.legEnd = r.Position(26);
    if (const char * fault = CreationFault(info)) {
        Refuse(r, info.id, fault);
        return 1;
    }
    // An oversized team radius is cut down to the radius instead of refusing the agent.
    if (info.teamRadius > info.radius)
        info.teamRadius = info.radius;
    AgContext * context = AgGetContext();
    // The authoritative copy takes the end times as the server sent them, so it must be created
    // before info is changed for the display copy.
    AgAgentInit(AG_CLOCK_AUTH, &info);
    const uint32_t shift = context->tables[AG_CLOCK_DISPLAY].clock.now - context->tables[AG_CLOCK_AUTH].clock.now;
    info.moveEnd = Shifted(info.moveEnd, shift);
    info.turnEnd = Shifted(info.turnEnd, shift);
    AgAgentInit(AG_CLOCK_DISPLAY, &info);
    return Done();
}

int OnAgentRemove(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    const AgentId id = r.U(1);
    const CAgent * auth = Copy(AG_CLOCK_AUTH, id);
    const CAgent * display = Copy(AG_CLOCK_DISPLAY, id);
    // Find is not used here because it refuses agents that are not placed, and those can be
    // removed as well. A second removal is refused by the flag.
    if (!auth || !display || (auth->flags & AG_FLAG_REMOVED)) {
        Refuse(r, id, "unknown agent");
        return 1;
    }
    AgAgentRemove(AG_CLOCK_AUTH, id);
    AgAgentRemove(AG_CLOCK_DISPLAY, id);
    return Done();
}

int OnAgentNotify(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    const AgentId id = r.U(1);
    // Id 0 names no agent; here it asks for the removal of all of them.
    if (id == 0) {
        AgRemoveAllAgents(0);
        return Done();
    }
    // An unknown id is passed over without a log line, unlike in the other handlers.
    if (!Copy(AG_CLOCK_AUTH, id))
        return 1;
    AgNotifyQueue(AG_EVENT_SERVER_NOTICE, id, id, r.U(2));
    return Done();
}

int OnPositionCheck(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    const AgentId id = r.U(1);
    const CAgent * auth = Copy(AG_CLOCK_AUTH, id);
    if (!auth) {
        Refuse(r, id, "unknown agent");
        return 1;
    }
    // A mismatch is logged and nothing else: the copy keeps its position, and with no event queued
    // there is nothing to dispatch.
    if (AgAgentPositionChecksum(auth) != r.U(2) && !AgGetContext()->syncWarningsOff)
        LogPrintA(LOG_LEVEL_ERROR, "Agent %u position out of sync with server", id);
    return 1;
}

int OnAgentIdentity(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    const AgentId id = r.U(1);
    CAgent * auth = Copy(AG_CLOCK_AUTH, id);
    CAgent * display = Copy(AG_CLOCK_DISPLAY, id);
    // Being placed is not required, so an agent without a position can take an identity too.
    if (!auth || !display) {
        Refuse(r, id, "unknown agent");
        return 1;
    }
    auth->SetIdentity(r.U(2));
    display->SetIdentity(r.U(2));
    return Done();
}

int OnAgentFacing(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    CAgent *auth, *display;
    if (!Find(r, r.U(1), &auth, &display))
        return 1;
    const AgVector vector = {r.F(2), r.F(3)};
    if (!Finite(vector.x) || !Finite(vector.y) || r.U(4) > FACING_MODE_MAX) {
        Refuse(r, r.U(1), "bad facing");
        return 1;
    }
    // The authoritative copy takes the server's facing in any case; a display copy the client
    // drives keeps its own.
    auth->SetFacing(vector, r.U(4));
    if (DisplayFollows(r.U(1)))
        display->SetFacing(vector, r.U(4));
    return Done();
}

int OnAgentFlags(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    CAgent *auth, *display;
    if (!Find(r, r.U(1), &auth, &display))
        return 1;
    // Bits outside AG_FLAGS_SERVER are dropped, so the server cannot set the model's internal
    // flags through this message.
    const uint32_t value = r.U(2) & AG_FLAGS_SERVER;
    // Both copies are tested before either is changed, so a refusal leaves the pair as it was. The
    // XOR leaves the bits that would change, so sending the layer flag's present value to a moving
    // agent is accepted.
    for (const CAgent * agent : {auth, display}) {
        if (((agent->flags ^ value) & AG_FLAG_NO_LAYER0) && agent->IsMoving()) {
            Refuse(r, r.U(1), "layer flag changed while moving");
            return 1;
        }
    }
    auth->SetFlags(value);
    display->SetFlags(value);
    return Done();
}

int OnAgentSpeed(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    CAgent *auth, *display;
    if (!Find(r, r.U(1), &auth, &display))
        return 1;
    const float speed = r.F(2);
    // Written as a negated condition so that NaN is refused along with negative values. Speed 0
    // passes: an agent under way then ends its move where it stands.
    if (!(Finite(speed) && speed >= 0)) {
        Refuse(r, r.U(1), "bad speed");
        return 1;
    }
    auth->SetSpeed(speed);
    // A driven display copy gets the speed too, and each copy plans anew toward its own goal.
    display->SetSpeed(speed);
    return Done();
}

int OnAgentStop(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    CAgent *auth, *display;
    if (!Find(r, r.U(1), &auth, &display))
        return 1;
    // Both copies stop, driven or not; the event for the ended move comes from the display copy
    // alone.
    auth->Stop();
    display->Stop();
    return Done();
}

int MoveTo(const Record & r, AgentId target) {
    CAgent *auth, *display;
    if (!Find(r, r.U(1), &auth, &display))
        return 1;
    const AgPosition goal = r.Position(2);
    if (!InsideBounds(goal)) {
        Refuse(r, r.U(1), "goal out of bounds");
        return 1;
    }
    // The display copy gets no order here; the new leg reaches the tracker through
    // AgTrackOnAgentMoved in PlanLeg. Word 4 is the goal's plane, while word 5 is the plane the
    // agent takes on before it starts.
    auth->MoveTo(goal, target, r.U(5));
    return Done();
}

int OnAgentMoveToPoint(const void * data, void *) {
    return MoveTo(Record{static_cast<const uint32_t *>(data)}, 0);
}

int OnAgentMoveToAgent(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    // Word 6 exists in message 43 alone, so it is read here and not in the shared MoveTo, which
    // also serves message 42.
    return MoveTo(r, r.U(6));
}

int OnAgentSpeedModifier(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    CAgent *auth, *display;
    if (!Find(r, r.U(1), &auth, &display))
        return 1;
    const float fraction = r.F(2);
    if (!(fraction >= FRACTION_MIN && fraction <= 1) || r.U(3) > FACING_MODE_MAX) {
        Refuse(r, r.U(1), "bad speed fraction or facing mode");
        return 1;
    }
    // This stores the values and marks the copy, but the current leg keeps its velocity. The move
    // order expected next clears the mark; if the timer fires first, it logs the gap once and
    // clears it.
    auth->SetSpeedParams(fraction, r.U(3));
    return Done();
}

int OnAgentTrackPoint(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    CAgent *auth, *display;
    if (!Find(r, r.U(1), &auth, &display))
        return 1;
    const AgPosition point = r.Position(2);
    if (!InsideBounds(point)) {
        Refuse(r, r.U(1), "track point out of bounds");
        return 1;
    }
    // Comes before the two Place calls, because these report the new point to the tracker. Both
    // copies are placed, even when the client drives the agent, so they stand on the same spot
    // afterwards.
    AgTrackClear(r.U(1));
    auth->Place(point);
    display->Place(point);
    return Done();
}

int OnAgentTurnStop(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    CAgent *auth, *display;
    if (!Find(r, r.U(1), &auth, &display))
        return 1;
    auth->EndTurn();
    // A turn the client started on a driven agent's display copy goes on.
    if (DisplayFollows(r.U(1)))
        display->EndTurn();
    return Done();
}

int OnAgentRotate(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    CAgent *auth, *display;
    if (!Find(r, r.U(1), &auth, &display))
        return 1;
    const float angle = r.F(2), rate = r.F(3);
    // An infinite angle is accepted as a turn with no final angle, which OnTimer ends at the angle
    // reached. NaN is not infinite and fails both comparisons, so it is refused.
    const bool angleFine = std::isinf(angle) || (angle >= -PI && angle <= PI);
    if (!angleFine || !(Finite(rate) && rate >= TURN_RATE_MIN)) {
        Refuse(r, r.U(1), "bad angle or rate");
        return 1;
    }
    auth->Turn(angle, rate);
    if (DisplayFollows(r.U(1)))
        display->Turn(angle, rate);
    return Done();
}

int OnAgentTeam(const void * data, void *) {
    const Record r{static_cast<const uint32_t *>(data)};
    CAgent *auth, *display;
    if (!Find(r, r.U(1), &auth, &display))
        return 1;
    auth->SetTeam(r.U(2));
    display->SetTeam(r.U(2));
    return Done();
}

const MsgOutEntry kOutgoing[] = {GC_OUT(kOut12), GC_OUT(kOut13)};

// Pairs a layout with the handler that reads its words by number, so the two must be changed
// together.
const MsgInEntry kIncoming[] = {
    GC_IN(kIn31, OnServerTime),       GC_IN(kIn32, OnClockSet),
    GC_IN(kIn33, OnAgentCreate),      GC_IN(kIn34, OnAgentRemove),
    GC_IN(kIn35, OnAgentNotify),      GC_IN(kIn36, OnPositionCheck),
    GC_IN(kIn37, OnAgentIdentity),    GC_IN(kIn38, OnAgentFacing),
    GC_IN(kIn39, OnAgentFlags),       GC_IN(kIn40, OnAgentSpeed),
    GC_IN(kIn41, OnAgentStop),        GC_IN(kIn42, OnAgentMoveToPoint),
    GC_IN(kIn43, OnAgentMoveToAgent), GC_IN(kIn44, OnAgentSpeedModifier),
    GC_IN(kIn45, OnAgentTrackPoint),  GC_IN(kIn46, OnAgentTurnStop),
    GC_IN(kIn47, OnAgentRotate),      GC_IN(kIn48, OnAgentTeam),
};

} // namespace IAgMsg

using namespace IAgMsg;

// Registration and removal name the same channel, group and static tables, so the two calls must
// stay in step.
void AgRegisterMessages() {
    MsgRegisterProtocol(GAME_CHANNEL, 0, kOutgoing, std::size(kOutgoing), kIncoming, std::size(kIncoming));
}

void AgUnregisterMessages() {
    MsgUnregisterGroup(GAME_CHANNEL, 0, kOutgoing, std::size(kOutgoing), kIncoming, std::size(kIncoming));
}

void AgSuppressPositionSyncWarnings() {
    // The flag lives in the context and starts out false, so it affects this context alone. Checks
    // that arrive are still compared and unknown agents still logged.
    AgGetContext()->syncWarningsOff = true;
}

#ifdef OV_DEV
// Hands out the static tables themselves, not copies, so the caller has nothing to free.
void AgDevGetMessageTables(const MsgOutEntry ** outgoing, size_t * outCount, const MsgInEntry ** incoming,
                           size_t * inCount) {
    *outgoing = kOutgoing;
    *outCount = std::size(kOutgoing);
    *incoming = kIncoming;
    *inCount = std::size(kIncoming);
}
#endif
