/*
 * Creates, changes, copies and removes the agent copies held in the two tables of the context.
 * Creation fills in the copy and stores it in its table before the tracker, the factory, the grid
 * and the contact checks are called, and sets its timer last. The setters call Advance first, so
 * the time already passed is settled under the old values. Removal only detaches and marks a copy;
 * its pointer stays in the table, so code that walks a table has to look at the removed flag.
 */
#include "Engine/Agent/AgAgent.h"
#include "Base/rtl/EdError.h"
#include "Engine/Agent/AgMap.h"

#include <algorithm>
#include <bit>

namespace IAgAgent {

#ifdef OV_DEV
uint32_t s_live;
#endif

bool SamePosition(const AgPosition & a, const AgPosition & b) {
    return a.x == b.x && a.y == b.y && a.plane == b.plane;
}

} // namespace IAgAgent

using namespace IAgAgent;

CAgent::CAgent(AgentId id, uint32_t tableIndex)
    : CAgTimerObject(id), table(tableIndex), lastValid(AG_POSITION_UNSET), position(AG_POSITION_UNSET),
      legEnd(AG_POSITION_UNSET), goal(AG_POSITION_UNSET), facingAngle(__builtin_inff()) {
#ifdef OV_DEV
    ++s_live;
#endif
}

CAgent::~CAgent() {
#ifdef OV_DEV
    --s_live;
#endif
}

// A copy marked removed is still returned, since it keeps its table entry.
CAgent * AgTableAgent(uint32_t table, AgentId id) {
    ASSERT(table < 2);
    CAgent * agent = AgTableGet(AgGetContext()->tables[table], id);
    ASSERT(agent);
    return agent;
}

CAgent * AgAgentInit(uint32_t table, const AgCreateInfo * info) {
    ASSERT(table < 2);
    ASSERT(info && info->id && info->id < AG_AGENT_ID_LIMIT);
    AgContext * context = AgGetContext();
    const AgentId id = info->id;
    AgTable & agents = context->tables[table];
    ASSERT(!AgTableGet(agents, id));
    AgKindFactoryFn factory = nullptr;
    // Only the authoritative copy needs a registered kind, because only it runs the factory.
    if (table == AG_CLOCK_AUTH) {
        ASSERT(info->kind >= 1 && info->kind <= AG_KIND_MAX);
        factory = context->kinds[info->kind].factory;
        ASSERT(factory);
    }
    ASSERT(info->teamRadius <= info->radius);

    auto * agent = new CAgent(id, table);
    agent->identity = info->identity;
    agent->kind = info->kind;
    agent->flags = info->flags & AG_FLAGS_SERVER;
    agent->speed = info->speed;
    agent->speedFraction = info->speedFraction;
    agent->radius = info->radius;
    agent->team = info->team;
    agent->teamRadius = info->teamRadius;
    agent->facing[0] = info->facing[0];
    agent->facing[1] = info->facing[1];
    agent->facingMode = info->facingMode;
    agent->stateTime = info->stateTime;
    // The id is the index: id 7 in an empty table makes 8 entries, and the unused ones stay null.
    if (agents.agents.size() <= id)
        agents.agents.resize(id + 1);
    agents.agents[id] = agent;
    AgTrackOnAgentCreated(id);

    if (factory) {
        AgKindEventFn callback = nullptr;
        void * record = nullptr;
        factory(id, info->identity, 0, &callback, &record);
        // Registered before the created event is queued, so the callback is in place when that
        // event is delivered.
        AgNotifyRegister(id, callback, record);
    }
    AgSetContactClass(agents, id, 0);
    if (table == AG_CLOCK_AUTH)
        AgNotifyQueue(AG_EVENT_CREATED, id, 0, agent->reserved);

    // Without a position the copy stays unplaced, and the move and turn times given in info are
    // ignored.
    if (AgPositionIsSet(info->position)) {
        agent->flags |= AG_FLAG_PLACED;
        agent->position = {info->position.x, info->position.y, info->position.plane, 0};
        agent->lastValid = agent->position;
        if (info->moveEnd) {
            agent->detours = info->detours;
            agent->velocity[0] = info->velocity[0];
            agent->velocity[1] = info->velocity[1];
            agent->legEnd = info->legEnd;
            agent->goal = info->goal;
            agent->target = info->target;
            agent->moveEnd = info->moveEnd;
            if (!SamePosition(info->legEnd, info->goal))
                agent->flags |= AG_FLAG_DETOUR_LEG;
        }
        agent->turnEnd = info->turnEnd;
    }
    // Elsewhere a check time of 0 means that none is due, so at clock 0 both times become 1.
    const uint32_t now = agents.clock.now;
    AgUpdateCells(*agent, now);
    // Both checks run at once.
    agent->obstacleTime = now ? now : 1;
    agent->contactTime = agent->obstacleTime;
    // A new copy has seen nobody yet, so this is a full check. It may bring forward the contact
    // times of agents already moving towards it.
    AgCheckContactsAsObstacle(*agent, now, true, false);
    agent->Reschedule();
    return agent;
}

void AgAgentRemove(uint32_t table, AgentId id) {
    CAgent * agent = AgTableAgent(table, id);
    if (agent->flags & AG_FLAG_REMOVED)
        return;
    // The position must be current before the placed flag goes, because the copy is taken out at
    // that spot.
    agent->Advance();
    agent->flags &= ~AG_FLAG_PLACED;
    agent->turnEnd = 0;
    agent->turnRate = 0;
    agent->turnTarget = 0;
    // Placing it where it stands stops it and takes it out of the grid.
    agent->Place(agent->position);
    ASSERT(std::all_of(&agent->boxes[0][0], &agent->boxes[0][0] + 8, [](int8_t cell) { return cell == 0; }));
    AgContext * context = AgGetContext();
    AgSetContactClass(context->tables[table], id, 0);
    if (table == AG_CLOCK_AUTH)
        AgNotifyQueue(AG_EVENT_REMOVED, id, 0, 0);
    agent->flags |= AG_FLAG_REMOVED;
}

uint32_t AgAgentPositionChecksum(const CAgent * agent) {
    return std::bit_cast<uint32_t>(agent->position.x) ^ std::bit_cast<uint32_t>(agent->position.y) ^
           agent->position.plane ^ std::bit_cast<uint32_t>(agent->velocity[0]) ^
           std::bit_cast<uint32_t>(agent->velocity[1]);
}

void CAgent::SetFlags(uint32_t value) {
    ASSERT(IsPlaced());
    Advance();
    const uint32_t old = flags;
    // Bits 16 to 21 are the copy's own state and survive whatever the caller passes: value 3 on a
    // placed copy gives 0x20003.
    flags = (value & ~AG_FLAGS_KEPT) | (old & AG_FLAGS_KEPT);
    // This flag decides how the copy lies in the grid, so a change places it again on the same
    // spot. That would end a move, hence the assert.
    if ((old ^ flags) & AG_FLAG_NO_LAYER0) {
        ASSERT(!IsMoving());
        Place(position);
    }
}

void CAgent::SetIdentity(uint32_t value) {
    Advance();
    identity = value;
}

void CAgent::SetTeam(uint32_t code) {
    Advance();
    team = code;
    if (IsDisplay())
        AgNotifyQueue(AG_EVENT_TEAM_CHANGED, Id(), 0, code);
}

void CAgent::CopyFrom(CAgent & source, bool withFacing) {
    const uint32_t t = Now();
    Advance();
    if (IsMoving())
        Place(position);
    Place(source.PositionAt(t));
    // The signed difference stays right when the clock wraps: moveEnd 5 at t 0xFFFFFFFB leaves 10
    // ms. A move whose time is up is not taken over.
    if (source.IsMoving() && int32_t(source.moveEnd - t) > 0) {
        speedFraction = source.speedFraction;
        facingMode = source.facingMode;
        // The copy moves on from the plane it was placed on.
        MoveTo(source.goal, source.target, 0xFFFFFFFF);
    }
    if (!withFacing)
        return;
    // The copy's own turn is dropped first, so it cannot go on from the facing taken from the
    // source.
    turnEnd = 0;
    turnRate = 0;
    turnTarget = 0;
    facingAngle = source.FacingAt(t);
    const AgVector direction = source.DirectionAt(t);
    facing[0] = direction.x;
    facing[1] = direction.y;
    if (source.IsTurning() && int32_t(source.turnEnd - t) > 0)
        Turn(source.turnTarget, source.turnRate);
    else
        Reschedule();
}

#ifdef OV_DEV
uint32_t AgDevLiveAgents() {
    return s_live;
}
#endif
