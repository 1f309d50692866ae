// The agent model's record in the thread's property context, and the internal interfaces
// between its parts.
#pragma once
#include "Engine/Agent/Agent.h"

#include <deque>
#include <memory>
#include <set>
#include <vector>

class CAgent;

constexpr unsigned AG_PROP_SLOT = 2;

// From this many same-instant firings on, a clock is crowded; past the limit the rest move on.
constexpr uint32_t AG_CLOCK_CROWDED_AFTER = 3071;
constexpr uint32_t AG_CLOCK_SAME_INSTANT_MAX = 4095;

struct AgKindEntry {
    AgKindFactoryFn factory;  // null until registered
    uint32_t        reserved;
    float           approach;  // added to two radii of this kind for their contact distance
};

struct AgClock {
    uint32_t                  running = 0;
    uint32_t                  crowded = 0;
    TPriQueue<CAgTimerObject> queue{&CAgTimerObject::m_node, PRIQ_TIE_UNSIGNED};
    uint32_t                  now = 0;
};

// A set of agent ids in ascending order: a cell holds a few ids however high they are.
using AgIdSet = std::vector<AgentId>;

// Square cells over the world bounds, in two layers; each cell holds the ids registered in it.
struct AgGrid {
    int8_t               range[4] = {};  // x-first, y-first, x-end, y-end (ends exclusive)
    std::vector<AgIdSet> layers[2];      // row by row from y-first
};

struct AgTable {
    std::vector<CAgent *> agents;  // indexed by id; null: no agent
    std::vector<uint32_t> contactClasses;  // 2 bits per id
    AgGrid                grid;
    AgClock               clock;
};

struct AgRegistryEntry {
    AgKindEventFn callback;
    void *        record;
};

struct AgEventQueue {
    std::vector<AgRegistryEntry> registry;  // indexed by id
    std::vector<AgEvent>         buffers[2];
    uint32_t                     receiving = 0;
    uint32_t                     dispatching = 0;  // a dispatch never runs inside another
};

// One recorded point of an agent's path, on the recorded copy's clock.
struct AgTrackNode {
    uint32_t      time;
    AgTrackNode * next;  // the next older node
    AgPosition    position;
    float         velocity[2];
    float         speed;
    float         speedFraction;
    uint32_t      facingMode;
};

constexpr uint32_t AG_TRACK_BLOCK_NODES = 256;

struct AgTrackBlock {
    uint32_t    count = 0;
    AgTrackNode nodes[AG_TRACK_BLOCK_NODES];
};

struct AgTrackEntry {
    uint32_t      driven;
    AgTrackNode * head;  // the newest node
    AgPosition    lastPoint;
    uint32_t      lastTime;
};

struct AgTracker {
    uint32_t                                   agentCount = 0;  // copies of both tables
    uint32_t                                   carry = 0;       // 1/32 ms left by the last scaling
    std::deque<std::unique_ptr<AgTrackBlock>>  blocks;          // oldest first
    AgentId                                    currentDriven = 0;
    uint32_t                                   previousBacklog = 0;
    CMsgConn *                                 connection = nullptr;
    std::vector<AgTrackEntry>                  entries;  // indexed by id
    std::set<AgentId>                          ids;      // of the live agents, so no walk spans every id
};

struct AgContext {
    AgIdSet      pathSet;  // the step test's candidates
    uint32_t     removeAllDepth = 0;
    AgKindEntry  kinds[AG_KIND_MAX + 1] = {};
    AgIdSet      contactSet;  // the contact checks' candidates
    AgEventQueue events;
    uint32_t     commandHash = 0;
    uint32_t     stateHash = 0;
    AgTable      tables[2];  // AG_CLOCK_AUTH, AG_CLOCK_DISPLAY
    float        bounds[4] = {};  // x-min, y-min, x-max, y-max, widened
    AgTracker    tracker;
    int32_t      drift = 0;    // authoritative minus display time at the last server time
    uint32_t     backlog = 0;  // frame ms since the last server time
    bool         speedSetLogged = false;  // speed parameters without a move are logged once
    bool         syncWarningsOff = false;  // position checks log no mismatch
};

AgContext * AgGetContext();
void *      AgContextCreate();
void        AgContextDestroy(void * context);

// The agent of a table, or null (ids beyond the table too).
CAgent *    AgTableGet(const AgTable & table, AgentId id);
// The contact class of an id (0..3); agents meet only agents of their own class.
uint32_t    AgContactClass(const AgTable & table, AgentId id);
void        AgSetContactClass(AgTable & table, AgentId id, uint32_t value);
// Mixes the state hash (every update of an agent to a new time).
void        AgMixState(uint32_t value);

// The agent events (Engine/Agent/AgNotify.cpp).
void        AgNotifyQueue(uint32_t type, AgentId agent, AgentId second, uint32_t argument);
void        AgNotifyDispatch();
void        AgNotifyDispatchIn(AgContext * context);
void        AgNotifyRegister(AgentId id, AgKindEventFn callback, void * record);
void        AgNotifyUnregister(AgentId id);
uint32_t    AgNotifyIsEmpty();

// The movement tracker (Engine/Agent/AgTrack.cpp).
void        AgTrackScaleTime(uint32_t * ms);
void        AgTrackUpdate();
void        AgTrackOnAgentCreated(AgentId id);
void        AgTrackOnAgentDeleted(AgentId id);
void        AgTrackBeginDriving(AgentId id);
uint32_t    AgTrackIsDriven(AgentId id);
void        AgTrackOnAgentMoved(CAgent & agent);
#ifdef OV_DEV
// Test seam: the clock messages go to this function instead of the connection (which must be set).
using AgDevSendFn = void (*)(uint32_t code);
void        AgDevSetSendHook(AgDevSendFn hook);
#endif
