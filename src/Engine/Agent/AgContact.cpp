/*
 * Predicts when moving agents touch obstacles or other agents, and ends or bends their legs when
 * they do. The grid gives candidates, which are filtered by state, contact class and direction
 * before a contact time is solved for. A check as mover sets the agent's own contact time, while a
 * check as obstacle brings forward the times of others moving towards it. A touch found by the
 * mover check is settled at once: arrival, a detour or an early end. Detour points are tried with
 * a step test before a leg is planned to them.
 */
#include "Base/rtl/EdError.h"
#include "Engine/Agent/AgMap.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace IAgContact {

#ifdef OV_DEV
AgDevCollectFn s_collectHook;
#endif

void Collect(const AgTable & table, uint32_t layer, const int8_t box[4], AgIdSet * set) {
    AgGridCollect(table, layer, box, set);
#ifdef OV_DEV
    if (s_collectHook)
        s_collectHook(&table, layer, box, set);
#endif
}

// Calls fn with each id of the set that `seen` lacks (every id when full); `seen` becomes the set.
// Ids go in ascending order.
template <class Fn> void ForNew(const AgIdSet & set, AgIdSet & seen, bool full, Fn fn) {
    AgIdSet fresh;
    if (!full)
        std::set_difference(set.begin(), set.end(), seen.begin(), seen.end(), std::back_inserter(fresh));
    // Stored before the calls, so ids behind an early stop count as seen too, and a caller that
    // stops has to make a full pass afterwards. With set 2, 5, 9 and seen 2, 9 only 5 is visited.
    seen = set;
    for (const AgentId id : full ? set : fresh) {
        if (!fn(id))
            return;
    }
}

// During a move the velocity can still be zero, and such an agent cannot run into anything.
bool Moving(const CAgent & agent) {
    return agent.IsMoving() && (agent.velocity[0] != 0 || agent.velocity[1] != 0);
}

bool Solid(const CAgent & agent) {
    return (agent.flags & AG_FLAG_SOLID) != 0;
}

// Another agent of the table that can meet the agent: present, placed and of its contact class
// (`ownClass`, looked up once per check).
CAgent * Other(const AgTable & table, const CAgent & agent, uint32_t ownClass, AgentId id) {
    CAgent * other = AgTableGet(table, id);
    if (!other || other == &agent || !other->IsPlaced() || (other->flags & AG_FLAG_REMOVED))
        return nullptr;
    return AgContactClass(table, id) == ownClass ? other : nullptr;
}

uint32_t ContactAt(uint32_t t, double tau) {
    // Rounded up to whole ms and at least 1, so the timer never fires before the contact: 0.0123 s
    // gives 13 ms and 0 s gives 1 ms. The cap comes before the conversion, which a huge tau would
    // overflow.
    const uint32_t ms = uint32_t(std::max(1.0, std::ceil(std::min(tau * 1000, double(AG_CONTACT_MAX_MS)))));
    // 0 stands for no contact, so a sum that wraps to 0 becomes 1.
    return t + ms ? t + ms : 1;
}

bool Earlier(uint32_t a, uint32_t b) {
    // The signed difference keeps the order right across the wrap of the clock.
    return int32_t(a - b) < 0;
}

double Distance(const AgPosition & a, const AgPosition & b) {
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// The cosine between a direction and the way from a to b is above 0.5.
bool Ahead(double dx, double dy, const AgPosition & a, const AgPosition & b) {
    const double ox = double(b.x) - a.x, oy = double(b.y) - a.y;
    const double dot = dx * ox + dy * oy;
    // Squaring avoids the roots but loses the sign, so dot is tested first. Direction (1, 0) with
    // offset (2, 3) gives 4 against 0.25 * 13 = 3.25 and is ahead; a zero offset is not.
    return dot > 0 && dot * dot > 0.25 * (dx * dx + dy * dy) * (ox * ox + oy * oy);
}

// The mover touches B now: it arrives at its target, or goes round B, or ends short.
void TouchAgent(CAgent & a, CAgent & b, uint32_t t, float distance) {
    if (a.target == b.Id()) {
        // The event carries the move token, so it is queued before the token is cleared.
        if (a.IsDisplay())
            AgNotifyQueue(AG_EVENT_ARRIVED, a.Id(), b.Id(), a.moveToken);
        a.moveToken = 0;
        a.StopHere();
        return;
    }
    AgPosition detour;
    // Within 1 unit of the goal, with the detours used up or with no usable point, the move ends
    // here.
    if (Distance(a.position, a.goal) <= 1 || a.detours >= AG_DETOURS_MAX ||
        !AgDetourPoint(a, b.PositionAt(t), distance, &detour)) {
        a.EndMoveShort();
        a.StopHere();
        return;
    }
    ++a.detours;
    a.PlanLeg(detour, AG_LEG_DETOUR, true);
    // The sweep for obstacles reads the agent's grid box, so the cells must follow the new leg
    // first.
    AgUpdateCells(a, t);
    AgCheckObstacles(a, t);
}

} // namespace IAgContact

using namespace IAgContact;

float AgKindApproach(AgentKind kind) {
    return kind <= AG_KIND_MAX ? AgGetContext()->kinds[kind].approach : 0.0f;
}

float AgContactDistance(const CAgent & a, const CAgent & b) {
    if (a.kind != b.kind)
        return a.radius + b.radius;
    // Team mates may pass closer unless one is the other's target. With approach 56 and radii of
    // 12 the distance is 80; for team mates with team radii 8 and 10 it is 16.
    if (a.team == 0 || a.team != b.team || a.target == b.Id() || b.target == a.Id())
        return AgKindApproach(a.kind) + a.radius + b.radius;
    return 2 * std::min(a.teamRadius, b.teamRadius);
}

// Solves |o + w * t| = distance for the first t from now on, in seconds; o is the offset and w the
// relative velocity, and -1 means no contact. Offset (100, 0), velocity (-10, 0) and distance 20
// give a = 100, b = -1000, c = 9600 and root 200, so 9600 / 1200 = 8.
double AgTimeToContact(double ox, double oy, double wx, double wy, double distance) {
    const double a = wx * wx + wy * wy;
    const double b = ox * wx + oy * wy;  // half the linear term
    const double c = ox * ox + oy * oy - distance * distance;
    if (a == 0)
        return -1;
    const double discriminant = b * b - a * c;
    if (discriminant < 0)
        return -1;
    const double root = std::sqrt(discriminant);
    if (c <= 0)
        return (-b + root) / a >= 0 ? 0.0 : -1.0;  // inside: touching from now
    if (b >= 0)
        return -1;  // both roots behind
    return c / (-b + root);  // the smaller root, without cancellation
}

// Returns true when the leg was changed or ended. It loops because a new detour leg can meet
// another obstacle at once; the detour limit ends that.
bool AgCheckObstacles(CAgent & agent, uint32_t t) {
    bool changed = false;
    agent.obstacleTime = 0;
    for (;;) {
        if (!agent.IsPlaced() || !Solid(agent) || !Moving(agent))
            return changed;
        const AgPosition p = agent.PositionAt(t);
        AgPosition contact = {};
        float obstacleRadius = 0;
        const float seconds =
            MapSweepObstacles(&p, agent.velocity, agent.radius, agent.boxes[0], &contact, &obstacleRadius);
        // Written as a negated test, so a NaN from the sweep also counts as no contact.
        if (!(seconds <= AG_SWEEP_NO_HIT))
            return changed;
        // Rounded to the nearest ms: 0.0004 s counts as touching now, 0.0006 s sets a check 1 ms
        // ahead.
        const double ms = std::round(double(seconds) * 1000);
        if (ms > 0) {
            agent.obstacleTime = t + uint32_t(ms) ? t + uint32_t(ms) : 1;
            return changed;
        }
        const float reach = obstacleRadius + agent.radius;
        // The goal itself lies within reach of the obstacle, so going round would not help unless
        // the flag asks for it.
        if (!(agent.flags & AG_FLAG_DETOUR) && Distance(agent.goal, contact) < reach) {
            agent.EndMoveShort();
            agent.StopHere();
            return true;
        }
        if (agent.detours >= AG_DETOURS_MAX)
            return changed;  // keeps its leg
        ++agent.detours;
        AgPosition detour;
        if (!AgDetourPoint(agent, contact, reach, &detour))
            return changed;
        agent.PlanLeg(detour, AG_LEG_DETOUR, true);
        AgUpdateCells(agent, t);
        changed = true;
    }
}

void AgCheckContactsAsMover(CAgent & a, uint32_t t, bool full, bool placing) {
    AgContext * context = AgGetContext();
    const AgTable & table = context->tables[a.table];
    // The mover searches layer 0 with its layer 1 box; the check as obstacle does the reverse.
    Collect(table, 0, a.boxes[1], &context->contactSet);
    // A copy, so nothing called during the walk can change the list being walked.
    const AgIdSet candidates = context->contactSet;
    const uint32_t ownClass = AgContactClass(table, a.Id());
    // An incremental check keeps the time found earlier and can only bring it forward.
    if (full)
        a.contactTime = 0;
    bool rescan = false;
    auto visit = [&](AgentId id) {
        CAgent * b = Other(table, a, ownClass, id);
        if (!b || !Moving(a) || !Solid(a) || !Solid(*b))
            return true;
        const AgPosition p = a.PositionAt(t), q = b->PositionAt(t);
        const double ox = double(q.x) - p.x, oy = double(q.y) - p.y;
        const double wx = double(b->velocity[0]) - a.velocity[0], wy = double(b->velocity[1]) - a.velocity[1];
        // A positive product means the two are moving apart. Agents on exactly the same spot have
        // no direction between them and are passed over.
        if ((ox == 0 && oy == 0) || (!placing && wx * ox + wy * oy > 0))
            return true;
        if (!Ahead(a.velocity[0], a.velocity[1], p, q))
            return true;
        const float distance = AgContactDistance(a, *b);
        if (std::hypot(ox, oy) <= distance) {
            TouchAgent(a, *b, t, distance);
            rescan = true;
            // The touch changed this agent's movement, so the walk stops and starts afresh below.
            return false;
        }
        const double tau = AgTimeToContact(ox, oy, wx, wy, distance);
        if (tau >= 0) {
            const uint32_t at = ContactAt(t, tau);
            if (a.contactTime == 0 || Earlier(at, a.contactTime))
                a.contactTime = at;
        }
        return true;
    };
    ForNew(candidates, a.seenAsMover, full, visit);
    // After a contact the movement changed: every candidate is looked at again. Each contact
    // stops the mover or spends one of its detours, so this ends.
    while (rescan) {
        rescan = false;
        a.contactTime = 0;
        ForNew(candidates, a.seenAsMover, true, visit);
    }
}

// The agent's own contact time is left alone; the moving agents around it get an earlier one where
// needed. Touches are not settled here: one that exists already is set for 1 ms from t.
void AgCheckContactsAsObstacle(CAgent & a, uint32_t t, bool full, bool placing) {
    AgContext * context = AgGetContext();
    const AgTable & table = context->tables[a.table];
    Collect(table, 1, a.boxes[0], &context->contactSet);
    const AgIdSet candidates = context->contactSet;
    const uint32_t ownClass = AgContactClass(table, a.Id());
    ForNew(candidates, a.seenAsObstacle, full, [&](AgentId id) {
        CAgent * b = Other(table, a, ownClass, id);
        if (!b || !Moving(*b) || !Solid(*b))
            return true;
        const AgPosition p = a.PositionAt(t), q = b->PositionAt(t);
        // Seen from the mover b, so offset, velocity and the order of the distance arguments are
        // swapped against the mover check.
        const double ox = double(p.x) - q.x, oy = double(p.y) - q.y;
        const double wx = double(a.velocity[0]) - b->velocity[0], wy = double(a.velocity[1]) - b->velocity[1];
        if (!placing && wx * ox + wy * oy > 0)
            return true;
        const float distance = AgContactDistance(*b, a);
        const double tau = std::hypot(ox, oy) <= distance ? 0.0 : AgTimeToContact(ox, oy, wx, wy, distance);
        if (tau < 0)
            return true;
        const uint32_t at = ContactAt(t, tau);
        // Only an earlier time replaces the old one, and the timer must then follow it.
        if (b->contactTime == 0 || Earlier(at, b->contactTime)) {
            b->contactTime = at;
            b->Reschedule();
        }
        return true;
    });
}

// Tells whether the agent can set off from a towards b. Other agents block only when they lie
// ahead and already within contact distance of a; the map is swept at the agent's own speed.
bool AgStepTest(CAgent & agent, const AgPosition & a, const AgPosition & b) {
    AgContext * context = AgGetContext();
    const AgTable & table = context->tables[agent.table];
    Collect(table, 0, agent.boxes[0], &context->pathSet);
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const uint32_t now = agent.Now();
    bool blocked = false;
    const AgIdSet candidates = context->pathSet;
    AgIdSet unused;
    const uint32_t ownClass = AgContactClass(table, agent.Id());
    ForNew(candidates, unused, true, [&](AgentId id) {
        const CAgent * other = Other(table, agent, ownClass, id);
        if (!other)
            return true;
        const AgPosition q = other->PositionAt(now);
        blocked = Ahead(dx, dy, a, q) && Distance(a, q) <= AgContactDistance(agent, *other);
        return !blocked;
    });
    if (blocked)
        return false;
    const double length = std::hypot(dx, dy);
    const double speed = agent.EffectiveSpeed();
    // A step of no length gets zero velocity instead of a division by zero.
    const float velocity[2] = {length > 0 ? float(dx / length * speed) : 0.0f,
                               length > 0 ? float(dy / length * speed) : 0.0f};
    AgPosition contact;
    float obstacleRadius;
    // 0.0005 s is the least that AgCheckObstacles rounds up to 1 ms; anything shorter would count
    // there as touching at once.
    return MapSweepObstacles(&a, velocity, agent.radius, agent.boxes[0], &contact, &obstacleRadius) >= 0.0005f;
}

// Finds a point beside the agent from which the contact is passed with 10 units to spare. From (0,
// 0) to goal (100, 0) with contact (30, 5) and distance 20, s is 5 and the point is (0, -25), 30
// units to the side of the contact. On false, point may already have been written.
bool AgDetourPoint(CAgent & agent, const AgPosition & contact, float distance, AgPosition * point) {
    const AgPosition & p = agent.position;
    const AgPosition & g = agent.goal;
    if (Distance(g, contact) <= distance)
        return false;
    const double gx = double(g.x) - p.x, gy = double(g.y) - p.y, length = std::hypot(gx, gy);
    if (length == 0)
        return false;
    // Signed distance of the contact from the line to the goal; the sign tells the side.
    const double s = (gx * (double(contact.y) - p.y) - gy * (double(contact.x) - p.x)) / length;
    if (std::fabs(s) > distance + 1.0)
        return false;
    double vx = agent.velocity[0], vy = agent.velocity[1];
    // An agent without velocity sidesteps at right angles to the way to its goal.
    if (vx == 0 && vy == 0) {
        vx = gx;
        vy = gy;
    }
    const double speed = std::hypot(vx, vy);
    const double side = (distance + 10.0 - std::fabs(s)) / speed;
    // A quarter turn away from the side the contact lies on.
    const double sx = s >= 0 ? vy : -vy, sy = s >= 0 ? -vx : vx;
    *point = {float(p.x + sx * side), float(p.y + sy * side), p.plane, 0};
    const AgTable & table = AgGetContext()->tables[agent.table];
    if (!AgGridHolds(table, point->x, point->y) || !MapIsPointInsidePath(point) || !AgStepTest(agent, p, *point))
        return false;
    const float move[2] = {point->x - p.x, point->y - p.y};
    MapPosition reached[4];
    uint32_t count = 0;
    MapTraceMove(&p, move, 0, 4, &count, reached);
    // The point was given the agent's plane, so a trace that ends on another plane rules it out.
    return count == 0 || reached[count - 1].plane == p.plane;
}

#ifdef OV_DEV
// The hook runs after each grid query of this code and gets the set itself; null turns it off.
void AgDevSetCollectHook(AgDevCollectFn hook) {
    s_collectHook = hook;
}
#endif
