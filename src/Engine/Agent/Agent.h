// The agent model: every agent the game server announces, kept on the authoritative and the
// display clock, with the kinds' clients attached through their factories and event callbacks.
#pragma once
#include "Engine/Agent/AgTimer.h"
#include "Engine/Map/MapNav.h"

#include <cstddef>
#include <cstdint>

using AgentId = uint32_t;
using AgentKind = uint32_t;

// Ids come from the server: tables grow only for ids below this (the message handlers refuse
// the others), so no table reaches gigabytes and id + 1 never wraps.
constexpr AgentId AG_AGENT_ID_LIMIT = 1u << 20;
constexpr AgentKind AG_KIND_MAX = 8;

// A position as the protocols carry it: a point and its plane; unset when x and y are +infinity.
// The map's own record, so the navigation queries take it as it is.
struct AgPosition : MapPosition {};
static_assert(sizeof(AgPosition) == 16);

enum AgEventType : uint32_t {
    AG_EVENT_CREATED          = 0,
    AG_EVENT_REMOVED          = 1,  // the kind's record is freed by its client here
    AG_EVENT_SERVER_NOTICE    = 2,
    AG_EVENT_TEAM_CHANGED     = 3,
    AG_EVENT_MOVE_ENDED_SHORT = 4,
    AG_EVENT_ARRIVED          = 5,
    AG_EVENT_TURN_STOPPED     = 6,
    AG_EVENT_TURN_COMPLETED   = 7,
};

struct AgEvent;
using AgKindEventFn = void (*)(const AgEvent * event);
// Called once per new agent; answers the kind's event callback and its per-agent record (may be null).
using AgKindFactoryFn = void (*)(AgentId id, uint32_t identity, uint32_t reserved, AgKindEventFn * callback,
                                 void ** record);

// A queued agent event; the records live until the event has been delivered.
struct AgEvent {
    AgKindEventFn callback;
    uint32_t      type;  // AgEventType
    AgentId       agent;
    AgentKind     kind;
    void *        record;
    AgentId       second;  // 0: none
    AgentKind     secondKind;
    void *        secondRecord;
    uint32_t      argument;
};

// Kind 1..8; registering again keeps the last factory.
void     AgRegisterKind(AgentKind kind, AgKindFactoryFn factory);
// The map's rectangle; the model keeps it widened by 1024 on every side.
void     AgSetWorldBounds(float xMin, float yMin, float xMax, float yMax);
// The widest bounds the agent grid reaches, for a map whose rectangle is not known.
void     AgSetLargestWorldBounds();
struct CMsgConn;
// The game server's message connection for the movement tracker's messages (null: none).
void     AgSetConnection(CMsgConn * connection);
// Removes every agent, highest id first, from the authoritative and then the display table; with
// advance the pending and the removal events are delivered (and the agents deleted) at once.
void     AgRemoveAllAgents(uint32_t advance);
// Once per frame with the elapsed ms (not negative): runs the display clock and delivers the
// queued events. Answers -1.
int32_t  AgAdvanceTime(int32_t ms);
// 1 with the agent's kind and kind record when the authoritative table holds it, else 0 with both 0.
uint32_t AgQueryAgentKind(AgentId id, AgentKind * kind, void ** record);
// 1 when the display copy exists and is not being removed.
uint32_t AgIsAgentPresent(AgentId id);

struct AgVector {
    float x;
    float y;
};

// Queries of the display copy at the display time; the agent must exist there.
AgPosition AgGetAgentPosition(AgentId id);
AgVector   AgGetAgentPoint(AgentId id);
// The facing (unit length while turning).
AgVector   AgGetAgentDirection(AgentId id);
// Units per second.
AgVector   AgGetAgentVelocity(AgentId id);
uint32_t   AgGetAgentTeam(AgentId id);

// The local player's commands on the display copy. A stop ends with event 4 and a turn ended
// here with event 6, each carrying its token.
void     AgStopAgent(AgentId id, uint32_t token);
void     AgEndTurn(AgentId id, uint32_t token);
// Mode 0..15; only 1..8 change the facing.
void     AgSetAgentFacing(AgentId id, AgVector vector, uint32_t mode);
// The point inside the world bounds, fraction 0.01..1; only the low 4 bits of mode count.
void     AgMoveAgentToPoint(AgentId id, const AgPosition * point, float fraction, uint32_t mode, uint32_t token);
// Angle -pi..pi or an infinity for an endless turn; rate above 0, kept within pi/100..20 pi per second.
void     AgTurnAgent(AgentId id, uint32_t token, float angle, float rate);

// Ends the client's driving of the agent's display copy.
void     AgTrackClear(AgentId id);
// Ends driving for every agent and makes every display copy equal to its authoritative copy.
void     AgResyncAgents();

// The agent message group on the game channel; registered with the game protocol.
void     AgRegisterMessages();
void     AgUnregisterMessages();
// After this a position checksum that differs from the server's is no longer logged.
void     AgSuppressPositionSyncWarnings();

#ifdef OV_DEV
// Test seam: the running check values of the model's commands and of the agents' state.
void     AgDevGetHashes(uint32_t * command, uint32_t * state);
// Test seams: the authoritative copy's position at the authoritative time, the display time.
AgPosition AgDevGetAuthPosition(AgentId id);
uint32_t AgDevGetDisplayTime();
struct MsgOutEntry;
struct MsgInEntry;
// Test seam: the agent group's message tables.
void     AgDevGetMessageTables(const MsgOutEntry ** outgoing, size_t * outCount, const MsgInEntry ** incoming,
                               size_t * inCount);
#endif
