// One copy of one agent in the authoritative or the display table: where it stands, where it
// goes and how fast, which way it faces and how it turns.
#pragma once
#include "Engine/Agent/AgContext.h"

#include <vector>

constexpr uint32_t AG_FLAGS_SERVER   = 0xFF;  // the server sends 8 bits
constexpr uint32_t AG_FLAG_SOLID     = 1u << 0;
constexpr uint32_t AG_FLAG_NO_LAYER0 = 1u << 1;   // others do not collide with it
constexpr uint32_t AG_FLAG_TURN_MOVE = 1u << 2;   // may turn while it moves
constexpr uint32_t AG_FLAG_DETOUR    = 1u << 3;   // obstacles near the goal are walked round too
constexpr uint32_t AG_FLAG_REMOVED   = 1u << 16;
constexpr uint32_t AG_FLAG_PLACED    = 1u << 17;
constexpr uint32_t AG_FLAG_DETOUR_LEG = 1u << 18; // the leg ends at a detour point
constexpr uint32_t AG_FLAG_SPEED_SET = 1u << 19;  // speed parameters changed, no move yet
constexpr uint32_t AG_FLAGS_KEPT     = 0x3Fu << 16;

constexpr uint32_t AG_ENDLESS_TURN = 0x1FFFFFFF;  // ms to the end of an endless turn
constexpr uint32_t AG_DETOURS_MAX = 6;

// The fields of the creation message that a copy keeps; times are on the copy's clock.
struct AgCreateInfo {
    AgentId    id;
    uint32_t   identity;
    AgentKind  kind;
    uint32_t   flags;
    AgPosition position;  // unset: not placed
    float      facing[2];
    uint32_t   facingMode;
    float      speed;
    float      speedFraction;
    float      radius;
    uint32_t   team;
    float      teamRadius;
    uint32_t   moveEnd;  // 0: not moving
    uint32_t   turnEnd;  // 0: not turning
    uint32_t   stateTime;
    uint32_t   detours;
    float      velocity[2];
    AgPosition goal;
    AgentId    target;
    AgPosition legEnd;
};

// Which kind of leg a plan starts.
enum AgLegKind : uint32_t {
    AG_LEG_NEW,       // a new move: the detour count starts again
    AG_LEG_DETOUR,    // to a detour point
    AG_LEG_ONWARD,    // from a detour point on to the goal
};

// The base's key holds the agent's id.
class CAgent : public CAgTimerObject {
public:
    CAgent(AgentId id, uint32_t table);
    ~CAgent() override;
    void OnTimer() override;

    AgentId Id() const { return Key(); }
    bool    IsPlaced() const { return (flags & AG_FLAG_PLACED) != 0; }
    bool    IsMoving() const { return moveEnd != 0; }
    bool    IsTurning() const { return turnEnd != 0; }
    bool    IsDisplay() const { return table == AG_CLOCK_DISPLAY; }
    uint32_t Now() const;

    // Brings position and facing up to the table's time.
    void       Advance();
    AgPosition PositionAt(uint32_t t) const;
    float      FacingAt(uint32_t t);
    AgVector   DirectionAt(uint32_t t);

    void Place(const AgPosition & position);
    // Stops where it stands; the display copy queues event 4 with the move token.
    void Stop();
    void MoveTo(const AgPosition & goal, AgentId targetAgent, uint32_t newPlane);
    void SetSpeed(float value);
    void SetSpeedParams(float fraction, uint32_t mode);
    void SetFacing(AgVector vector, uint32_t mode);
    void Turn(float angle, float rate);
    // Ends the turn where it faces; the display copy queues event 6 with the turn token.
    void EndTurn();
    void SetFlags(uint32_t value);
    void SetIdentity(uint32_t value);
    void SetTeam(uint32_t code);
    void CopyFrom(CAgent & source, bool withFacing);
    void Reschedule();

    // Leg planning and stopping (also used by the contact checks).
    void PlanLeg(const AgPosition & point, AgLegKind kind, bool applyFacing);
    void StopWithoutEvent(const AgPosition & point);
    void StopHere();
    // Queues event 4 (display copy only) and clears the move token.
    void EndMoveShort();
    float EffectiveSpeed() const { return speed * speedFraction; }

    uint32_t   reserved = 0;
    uint32_t   identity = 0;
    AgentKind  kind = 0;
    uint32_t   flags = 0;
    uint32_t   table;
    uint32_t   crossTime = 0;
    uint32_t   obstacleTime = 0;
    uint32_t   contactTime = 0;
    uint32_t   moveEnd = 0;
    uint32_t   turnEnd = 0;
    uint32_t   moveToken = 0;
    uint32_t   turnToken = 0;
    uint32_t   stateTime = 0;
    float      speed = 0;
    float      speedFraction = 1;
    uint32_t   detours = 0;
    AgPosition lastValid;
    AgPosition position;
    AgPosition legEnd;
    AgentId    target = 0;
    AgPosition goal;
    float      velocity[2] = {};
    float      facingAngle;
    float      facing[2] = {1, 0};
    uint32_t   facingMode = 0;
    float      turnRate = 0;
    float      turnTarget = 0;
    float      radius = 0;
    uint32_t   team = 0;
    float      teamRadius = 0;
    int8_t     boxes[2][4] = {};  // grid layers 0 and 1: x-first, y-first, x-end, y-end
    // Agents seen by the last contact checks as mover and as obstacle, for the incremental ones.
    AgIdSet    seenAsMover;
    AgIdSet    seenAsObstacle;
    uint32_t   legSerial = 0;  // counts changes of the movement, to tell which checks must run in full
};

constexpr AgPosition AG_POSITION_UNSET = {__builtin_inff(), __builtin_inff(), 0, 0};

inline bool AgPositionIsSet(const AgPosition & position) {
    return !(position.x == __builtin_inff() && position.y == __builtin_inff());
}

// Creates the copy in a table (the authoritative one first): with the authoritative copy the
// kind's factory runs and event 0 is queued.
CAgent * AgAgentInit(uint32_t table, const AgCreateInfo * info);
// Detaches the copy and marks it removed (nothing when it already is); the authoritative copy
// queues event 1, after whose delivery both copies are deleted.
void     AgAgentRemove(uint32_t table, AgentId id);
// XOR of the stored position x, y, plane and velocity x, y words.
uint32_t AgAgentPositionChecksum(const CAgent * agent);
// The agent of a table; it must exist.
CAgent * AgTableAgent(uint32_t table, AgentId id);

#ifdef OV_DEV
// Test seam: the agent copies that exist in the process.
uint32_t AgDevLiveAgents();
#endif
