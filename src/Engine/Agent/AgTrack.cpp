// Clock-rate control of the display clock and the movement tracks that the display copies
// follow (or, for the agent the client drives, that the server's orders are checked against).
#include "Base/rtl/EdError.h"
#include "Engine/Agent/AgMap.h"
#include "Net/Msg/Msg.h"

#include <algorithm>
#include <cmath>

namespace IAgTrack {

constexpr uint32_t BACKLOG_SLOW = 1250;     // from here the display clock slows and 12 goes out
constexpr uint32_t BACKLOG_STOP = 3250;     // from here it stands
constexpr int32_t  DRIFT_FAST = 250;
constexpr int32_t  DRIFT_SLOW = -50;
constexpr uint32_t CODE_TIME_STALLED = 12;
constexpr uint32_t CODE_TIME_RESUMED = 13;
constexpr uint32_t RECORD_AGAIN_MS = 2500;  // a standing agent's path gets a node this often
// Lies between its neighbours: past 2500 ms Record adds a node even without a change, and a head
// renewed at 3333 ms is, on one clock, still too young for its block to be recycled.
constexpr uint32_t REFRESH_MS = 3333;
constexpr uint32_t RECYCLE_AGE_MS = 5001;
constexpr int32_t  WINDOW_MS = 250;
constexpr float    FOLLOW_DISTANCE = 25;
constexpr float    CONFIRM_DISTANCE = 100;
constexpr float    RESYNC_DISTANCE = 300;

AgTracker & Tracker() {
    return AgGetContext()->tracker;
}

// Null means the id lies beyond the table. An id inside it may still have an empty entry with no
// head.
AgTrackEntry * Entry(AgentId id) {
    AgTracker & tracker = Tracker();
    return id < tracker.entries.size() ? &tracker.entries[id] : nullptr;
}

bool SamePoint(const AgPosition & a, const AgPosition & b) {
    return a.x == b.x && a.y == b.y && a.plane == b.plane;
}

bool SameXY(const AgPosition & a, const AgPosition & b) {
    return a.x == b.x && a.y == b.y;
}

double Squared(double x, double y) {
    return x * x + y * y;
}

double Squared(const AgPosition & a, const AgPosition & b) {
    return Squared(double(a.x) - b.x, double(a.y) - b.y);
}

// Signed ms from a to b on a wrapping clock.
int32_t Since(uint32_t a, uint32_t b) {
    return int32_t(b - a);
}

#ifdef OV_DEV
AgDevSendFn s_sendHook;
#endif

// Without a connection the code is dropped, even when a hook is set.
void Send(AgTracker & tracker, uint32_t code) {
    if (!tracker.connection)
        return;
#ifdef OV_DEV
    if (s_sendHook) {
        s_sendHook(code);
        return;
    }
#endif
    MsgSend(tracker.connection, sizeof code, &code);
}

// Answers the display clock's speed in 32nds of real time. The backlog decides first; drift counts
// just while the backlog is below BACKLOG_SLOW.
uint32_t Rate(const AgContext * context) {
    const uint32_t backlog = context->backlog;
    if (backlog >= BACKLOG_STOP)
        return 0;
    if (backlog >= BACKLOG_SLOW)
        return 32 - (backlog * 32 - 40000) / 2000;
    if (context->drift > DRIFT_FAST)
        return 33;
    if (context->drift < DRIFT_SLOW)
        return 31;
    return 32;
}

// Clears every head and link pointing into the block.
void Unlink(AgTracker & tracker, const AgTrackBlock * block) {
    const auto inside = [block](const AgTrackNode * node) {
        return node >= block->nodes && node < block->nodes + AG_TRACK_BLOCK_NODES;
    };
    for (AgentId id : tracker.ids) {
        AgTrackEntry & entry = tracker.entries[id];
        if (inside(entry.head))
            entry.head = nullptr;
    }
    // The recycled block has already left the list, so this walks the surviving blocks. A link cut
    // here ends that track early, which the walks over a track take as its end.
    for (const std::unique_ptr<AgTrackBlock> & other : tracker.blocks) {
        for (uint32_t i = 0; i < other->count; ++i) {
            if (inside(other->nodes[i].next))
                other->nodes[i].next = nullptr;
        }
    }
}

// Nodes are handed out from the last block. When it is full, the front block is reused if its last
// node is at least RECYCLE_AGE_MS old; otherwise a new block is added. Nodes are not freed singly.
AgTrackNode * Allocate(AgTracker & tracker, uint32_t t) {
    if (tracker.blocks.empty() || tracker.blocks.back()->count == AG_TRACK_BLOCK_NODES) {
        const AgTrackBlock * oldest = tracker.blocks.empty() ? nullptr : tracker.blocks.front().get();
        if (!oldest || oldest->count == 0 ||
            Since(oldest->nodes[oldest->count - 1].time, t) < int32_t(RECYCLE_AGE_MS)) {
            tracker.blocks.push_back(std::make_unique<AgTrackBlock>());
        } else {
            std::unique_ptr<AgTrackBlock> block = std::move(tracker.blocks.front());
            tracker.blocks.pop_front();
            // Has to happen before the nodes are handed out again, or old tracks would run into
            // another agent's nodes.
            Unlink(tracker, block.get());
            block->count = 0;
            tracker.blocks.push_back(std::move(block));
        }
    }
    AgTrackBlock & block = *tracker.blocks.back();
    AgTrackNode * node = &block.nodes[block.count++];
    *node = {};
    node->time = t;
    return node;
}

// Tracks are lists from newest to oldest. Each node starts a segment that ends at the next newer
// node, and the head's segment ends at lastPoint and lastTime. A node is added when the movement
// changed or the head has grown old.
void Record(AgTracker & tracker, AgTrackEntry & entry, const CAgent & agent) {
    if (!agent.IsPlaced())
        return;
    const uint32_t t = agent.Now();
    const AgPosition p = agent.PositionAt(t);
    const bool moving = agent.IsMoving();
    // A moving agent is known by the end of its leg, so progress along the same leg does not count
    // as a change. A standing one is known by where it is.
    const AgPosition key = moving ? agent.legEnd : p;
    const uint32_t base = moving ? agent.moveEnd : t;
    const AgTrackNode * head = entry.head;
    const bool changed = !head || Since(head->time, t) > int32_t(RECORD_AGAIN_MS) || !SamePoint(key, entry.lastPoint) ||
                         head->velocity[0] != agent.velocity[0] || head->velocity[1] != agent.velocity[1] ||
                         head->speed != agent.speed || head->speedFraction != agent.speedFraction ||
                         head->facingMode != agent.facingMode;
    if (changed) {
        AgTrackNode * node = Allocate(tracker, t);
        node->next = entry.head;  // read after the allocation: recycling may have cleared it
        node->position = p;
        node->velocity[0] = agent.velocity[0];
        node->velocity[1] = agent.velocity[1];
        node->speed = agent.speed;
        node->speedFraction = agent.speedFraction;
        node->facingMode = agent.facingMode;
        entry.head = node;
        entry.lastPoint = key;
        entry.lastTime = base;
    } else if (!moving) {
        // An unchanged standing agent needs no node; moving the end time on keeps Follow from
        // taking the track as run out.
        entry.lastPoint = p;
        entry.lastTime = t;
    }
}

// Runs the node's velocity from its start, so a time before the node extrapolates backwards. A
// velocity of 200 gives 100 units after 500 ms.
AgPosition At(const AgTrackNode & node, uint32_t t) {
    const float seconds = float(Since(node.time, t)) * 0.001f;
    return {node.position.x + node.velocity[0] * seconds, node.position.y + node.velocity[1] * seconds,
            node.position.plane, 0};
}

bool Standing(const AgTrackNode & node) {
    return node.velocity[0] == 0 && node.velocity[1] == 0;
}

// What Follow found: q is the place on the track, f the end to walk to from there, and node the
// source of speed and facing. An unset f means standing still.
struct FollowResult {
    const AgTrackNode * node;
    AgPosition          q;
    AgPosition          f;
};

// Finds where on the track the copy at p belongs, looking at segments within WINDOW_MS of t. The
// nearest place within FOLLOW_DISTANCE wins; failing that, the place the track gives for about
// time t. The entry must have a head.
FollowResult Follow(uint32_t t, const AgPosition & p, AgVector v, AgTrackEntry & entry) {
    FollowResult result = {nullptr, AG_POSITION_UNSET, AG_POSITION_UNSET};
    // The track ended over 250 ms ago, so the copy belongs at its end, with nothing left to walk
    // to.
    if (Since(entry.lastTime, t) > WINDOW_MS) {
        result.q = AgPositionIsSet(entry.lastPoint) ? entry.lastPoint : entry.head->position;
        return result;
    }
    AgPosition newer = entry.lastPoint;
    uint32_t newerTime = entry.lastTime;
    AgTrackNode * n = entry.head;
    // Skips nodes that start more than 250 ms after t, keeping the last one skipped as the newer
    // end of the next segment.
    while (n && Since(t, n->time) > WINDOW_MS) {
        newer = n->position;
        newerTime = n->time;
        result.node = n;
        n = n->next;
    }
    // The whole track lies ahead, so the copy waits at the start of its oldest node.
    if (!n) {
        result.q = newer;
        return result;
    }
    double best = double(FOLLOW_DISTANCE) * FOLLOW_DISTANCE;
    bool matched = false;
    AgTrackNode * chosen = nullptr;
    for (bool first = true; n; first = false, newer = n->position, newerTime = n->time, n = n->next) {
        // Limits t to the segment's own time: with t 1000 and a segment from 1100 to 1400, tm is
        // 1100. A gap above WINDOW_MS ends the search.
        uint32_t tm = t;
        if (Since(newerTime, t) > 0)
            tm = newerTime;
        else if (Since(t, n->time) > 0)
            tm = n->time;
        if (std::abs(Since(t, tm)) > WINDOW_MS)
            break;
        const bool newerSet = AgPositionIsSet(newer);
        // The fallback while no place is near enough. Older segments replace it as long as they do
        // not end before t, so it settles on the one running at t.
        if (!matched && (first || Since(t, tm) >= 0)) {
            chosen = n;
            result.q = !newerSet ? n->position : tm == newerTime ? newer : At(*n, tm);
            result.f = Standing(*n) ? AG_POSITION_UNSET : newer;
        }
        if (Standing(*n) || !newerSet) {
            const double squared = Squared(p, n->position);
            // The equal sign lets the older of two equally near places win.
            if (squared <= best) {
                best = squared;
                matched = true;
                chosen = n;
                result.q = n->position;
                result.f = AG_POSITION_UNSET;
            }
        } else {
            const double sx = double(newer.x) - n->position.x, sy = double(newer.y) - n->position.y;
            const double length = Squared(sx, sy);
            double u = 0;
            // Projects p onto the segment, limited to its ends. A segment shorter than one unit
            // has no usable direction and counts from its start.
            if (length >= 1)
                u = std::clamp(((double(p.x) - n->position.x) * sx + (double(p.y) - n->position.y) * sy) / length,
                               0.0, 1.0);
            int32_t offset = int32_t(std::lround(u * double(Since(n->time, newerTime))));
            // Within the window round t and within the segment.
            offset = std::clamp(offset, Since(n->time, t) - WINDOW_MS, Since(n->time, t) + WINDOW_MS);
            // Comes last so that the segment's limits win. With a node at 1000, t 1100 and the
            // newer end at 1400, the window allows -150 to 350 and the segment 0 to 400, so an
            // offset of 400 becomes 350.
            offset = std::clamp(offset, 0, std::max(0, Since(n->time, newerTime)));
            const AgPosition point = At(*n, n->time + uint32_t(offset));
            const double squared = Squared(p, point);
            if (squared <= best) {
                best = squared;
                matched = true;
                chosen = n;
                result.q = point;
                result.f = newer;
            }
        }
        // A standing copy takes the first match; a moving one also tries older segments. Beyond a
        // node that started over 250 ms before t, older segments end too early to matter.
        if ((v.x == 0 && v.y == 0 && matched) || Since(n->time, t) > WINDOW_MS)
            break;
    }
    // Drops what is older than the chosen segment, so later searches cannot lead the copy back
    // there.
    if (chosen)
        chosen->next = nullptr;
    result.node = chosen;
    return result;
}

float PathDistance(const AgPosition & a, const AgPosition & b, float limit) {
    return MapGetPathDistance(&a, &b, limit, 0);
}

// Tells whether the authoritative copy's position agrees with the track recorded from the driven
// display copy. It tries the track at any age first, then a short way to where the display copy is
// now. A match also trims the track.
bool Confirms(AgTrackEntry & entry, CAgent & agent) {
    const uint32_t t = agent.Now();
    const AgPosition p = agent.PositionAt(t);
    // Movement in facing mode 9 and an unset position are accepted without a check.
    if ((agent.IsMoving() && agent.facingMode == 9) || !AgPositionIsSet(p))
        return true;
    AgTrackNode * kept = nullptr;
    AgPosition newer = entry.lastPoint;
    // The walk does not stop at a match, so kept ends as the oldest matching node, and just the
    // nodes older than that are cut.
    for (AgTrackNode * n = entry.head; n; newer = n->position, n = n->next) {
        if (!AgPositionIsSet(newer))
            continue;
        const double sx = double(newer.x) - n->position.x, sy = double(newer.y) - n->position.y;
        const double length = Squared(sx, sy);
        // The segment has no length, so there is nothing to project onto; the straight distance to
        // the node decides.
        if (length == 0) {
            if (std::sqrt(Squared(p, n->position)) < CONFIRM_DISTANCE)
                kept = n;
            continue;
        }
        const double u = ((double(p.x) - n->position.x) * sx + (double(p.y) - n->position.y) * sy) / length;
        const double clamped = std::clamp(u, 0.0, 1.0);
        const double straight =
            std::sqrt(Squared(double(p.x) - (n->position.x + clamped * sx), double(p.y) - (n->position.y + clamped * sy)));
        // Near the end the newer point itself is taken, which also brings its plane; elsewhere the
        // node's plane is used.
        const AgPosition nearest =
            u >= 0.99 ? newer
                      : AgPosition{{float(n->position.x + clamped * sx), float(n->position.y + clamped * sy),
                                    n->position.plane, 0}};
        // The straight distance is tested first, so the path query runs just for segments that are
        // near enough.
        if (straight < CONFIRM_DISTANCE && PathDistance(p, nearest, CONFIRM_DISTANCE) <= CONFIRM_DISTANCE)
            kept = n;
    }
    if (kept) {
        kept->next = nullptr;
        return true;
    }
    // No segment matched. The copies may still agree if the display copy is within RESYNC_DISTANCE
    // by path and AgStepTest accepts the way to the first path point.
    const CAgent * display = AgTableGet(AgGetContext()->tables[AG_CLOCK_DISPLAY], agent.Id());
    if (!display || !display->IsPlaced())
        return false;
    const AgPosition shown = display->PositionAt(display->Now());
    if (PathDistance(p, shown, RESYNC_DISTANCE) > RESYNC_DISTANCE)
        return false;
    uint32_t count = 0;
    MapPosition points[4];
    MapFindPath(&p, &shown, RESYNC_DISTANCE, 4, &count, points);
    if (count == 0)
        return false;
    return AgStepTest(agent, p, AgPosition{points[0]});
}

// Steers an undriven display copy along its track. Within FOLLOW_DISTANCE by path it walks on from
// where it is; farther off it is placed on the track and then sent on.
void FollowEntry(AgTrackEntry & entry, CAgent & display, uint32_t t) {
    const AgPosition p = display.PositionAt(t);
    const FollowResult found = Follow(t, p, {display.velocity[0], display.velocity[1]}, entry);
    if (!AgPositionIsSet(found.q))
        return;
    const auto moveTo = [&display](const AgTrackNode * node, const AgPosition & f) {
        // Speed and facing are set before MoveTo, so the move starts with the values recorded for
        // that segment.
        if (node) {
            display.speedFraction = node->speedFraction;
            display.facingMode = node->facingMode;
        }
        display.MoveTo({f.x, f.y, display.position.plane, 0}, 0, 0xFFFFFFFF);
    };
    const bool followSet = AgPositionIsSet(found.f);
    if (PathDistance(found.q, p, FOLLOW_DISTANCE) <= FOLLOW_DISTANCE) {
        // Gives no order when the copy is already at the target or bound for it, since this runs
        // again on later updates.
        if (followSet && !SameXY(found.f, p) && !SameXY(found.f, display.goal))
            moveTo(found.node, found.f);
        return;
    }
    display.Place(found.q);
    if (followSet && !SameXY(found.f, found.q))
        moveTo(found.node, found.f);
}

} // namespace IAgTrack

using namespace IAgTrack;

// Turns real frame time into display time, keeping the remainder in carry so no fraction is lost.
// At rate 33, four frames of 10 ms from carry 0 give 10, 10, 10 and 11, leaving 8.
void AgTrackScaleTime(uint32_t * ms) {
    AgContext * context = AgGetContext();
    AgTracker & tracker = context->tracker;
    // Stops at the 32-bit maximum; a wrapped sum would look like a small backlog and set the clock
    // going again. This frame's time counts before the rate is chosen.
    context->backlog = std::min<uint64_t>(uint64_t(context->backlog) + *ms, 0xFFFFFFFFu);
    const uint64_t d = uint64_t(*ms) * Rate(context) + tracker.carry;
    tracker.carry = uint32_t(d % 32);
    *ms = uint32_t(d / 32);
    // Sends one code per crossing of BACKLOG_SLOW: 12 on reaching it, 13 on falling below it, and
    // nothing while it stays above.
    if (context->backlog >= BACKLOG_SLOW || tracker.previousBacklog >= BACKLOG_SLOW) {
        if (tracker.previousBacklog < BACKLOG_SLOW)
            Send(tracker, CODE_TIME_STALLED);
        else if (context->backlog < BACKLOG_SLOW)
            Send(tracker, CODE_TIME_RESUMED);
    }
    tracker.previousBacklog = context->backlog;
}

void AgTrackUpdate() {
    AgContext * context = AgGetContext();
    AgTracker & tracker = context->tracker;
    const uint32_t t = context->tables[AG_CLOCK_DISPLAY].clock.now;
    for (AgentId id : tracker.ids) {
        if (!tracker.entries[id].head)
            continue;
        CAgent * display = AgTableGet(context->tables[AG_CLOCK_DISPLAY], id);
        // A driven copy is left alone here, since its track is made from its own movement.
        if (!tracker.entries[id].driven && display && display->IsPlaced() && !(display->flags & AG_FLAG_REMOVED))
            FollowEntry(tracker.entries[id], *display, t);
        // Following may resynchronise and clear, so the entry is looked at again.
        AgTrackEntry & entry = tracker.entries[id];
        if (!entry.head || Since(entry.head->time, t) <= int32_t(REFRESH_MS))
            continue;
        // The refresh reads the copy that the track is made from: the display copy when driven,
        // else the authoritative one.
        const CAgent * recorded = AgTableGet(context->tables[entry.driven ? AG_CLOCK_DISPLAY : AG_CLOCK_AUTH], id);
        if (recorded)
            Record(tracker, entry, *recorded);
    }
}

void AgTrackOnAgentCreated(AgentId id) {
    AgTracker & tracker = Tracker();
    if (tracker.entries.size() <= id)
        tracker.entries.resize(id + 1, AgTrackEntry{0, nullptr, AG_POSITION_UNSET, 0});
    // A new agent may take over an id that was driven before, and must not count as driven for
    // that.
    if (tracker.currentDriven == id)
        tracker.currentDriven = 0;
    tracker.ids.insert(id);
    ++tracker.agentCount;
}

void AgTrackOnAgentDeleted(AgentId id) {
    AgTracker & tracker = Tracker();
    ASSERT(tracker.agentCount > 0);
    if (id < tracker.entries.size())
        tracker.entries[id] = {0, nullptr, AG_POSITION_UNSET, 0};
    tracker.ids.erase(id);
    // Counts reports, not ids: DeleteAgent reports each copy, so an agent with two copies lowers
    // it twice. At zero the whole tracker is reset; entries and blocks go together because the
    // heads point into the blocks.
    if (--tracker.agentCount)
        return;
    tracker.carry = 0;
    tracker.currentDriven = 0;
    tracker.previousBacklog = 0;
    tracker.blocks.clear();
    tracker.ids.clear();
    std::vector<AgTrackEntry>().swap(tracker.entries);
}

void AgTrackBeginDriving(AgentId id) {
    AgTracker & tracker = Tracker();
    AgTrackEntry * entry = Entry(id);
    ASSERT(entry);
    if (entry->driven)
        return;
    // The old nodes came from the authoritative copy; the driven track starts anew from the
    // display copy's movement.
    entry->head = nullptr;
    tracker.currentDriven = id;
    entry->driven = 1;
}

// Ends driving and drops its track. An undriven entry keeps its track, and currentDriven stays
// set, so AgTrackIsDriven can still answer 1 afterwards.
void AgTrackClear(AgentId id) {
    AgTrackEntry * entry = Entry(id);
    if (entry && entry->driven) {
        entry->driven = 0;
        entry->head = nullptr;
    }
}

uint32_t AgTrackIsDriven(AgentId id) {
    const AgTrackEntry * entry = Entry(id);
    // The id test is needed because a currentDriven of 0 stands for no agent.
    return (entry && entry->driven) || (id && Tracker().currentDriven == id) ? 1 : 0;
}

// Undriven, the authoritative copy writes the track and the display copy's moves are ignored.
// Driven, the display copy writes it and the authoritative copy is checked against it.
void AgTrackOnAgentMoved(CAgent & agent) {
    AgTracker & tracker = Tracker();
    AgTrackEntry * entry = Entry(agent.Id());
    if (!entry)
        return;
    if (!entry->driven) {
        if (!agent.IsDisplay())
            Record(tracker, *entry, agent);
        return;
    }
    if (agent.IsDisplay()) {
        Record(tracker, *entry, agent);
        return;
    }
    // A removed copy is no order to check.
    if (!agent.IsPlaced() || Confirms(*entry, agent))
        return;
    // Clearing first empties the head, so Record surely adds a node for a placed agent. That node
    // outlives AgResyncAgents, whose own clear leaves undriven entries alone.
    AgTrackClear(agent.Id());
    Record(tracker, *Entry(agent.Id()), agent);
    AgResyncAgents();
}

void AgResyncAgents() {
    AgContext * context = AgGetContext();
    const AgTable & auth = context->tables[AG_CLOCK_AUTH];
    const AgTable & shown = context->tables[AG_CLOCK_DISPLAY];
    // Starts at 1 because id 0 means no agent.
    for (AgentId id = 1; id < shown.agents.size(); ++id) {
        CAgent * display = shown.agents[id];
        CAgent * source = AgTableGet(auth, id);
        if (!display || (display->flags & AG_FLAG_REMOVED))
            continue;
        AgTrackClear(id);
        // Both copies must be placed. The second argument is false for the agent last driven,
        // which is still known here because AgTrackClear keeps currentDriven.
        if (source && source->IsPlaced() && display->IsPlaced())
            display->CopyFrom(*source, id != context->tracker.currentDriven);
    }
}

#ifdef OV_DEV
void AgDevSetSendHook(AgDevSendFn hook) {
    s_sendHook = hook;
}
#endif
