// A recording agent kind: its factory hands each agent a record, its callback logs every event
// and frees the record on removal. A fixture with a fresh agent model and the kind registered.
#pragma once
#include "Engine/Agent/AgAgent.h"
#include "Engine/Map/MapNav.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

struct AgTestRecord {
    AgentId  id;
    uint32_t identity;
};

struct AgTestEventLine {
    uint32_t type;
    AgentId  agent;
    AgentKind kind;
    uint32_t identity;  // from the kind record
    AgentId  second;
    uint32_t argument;
    bool     queried;  // AgQueryAgentKind found the agent during the callback

    bool operator==(const AgTestEventLine &) const = default;
};

// Every event delivered to the recording kind, in order.
std::vector<AgTestEventLine> & AgTestEvents();
// Runs inside the callback after the event is logged (before a removed agent's record is freed).
extern std::function<void(const AgEvent *)> g_agTestOnEvent;
// Records handed out and not freed yet.
int AgTestLiveRecords();
void AgTestFactory(AgentId id, uint32_t identity, uint32_t reserved, AgKindEventFn * callback, void ** record);

// Frame time passing with the server's time keeping pace (no clock-rate scaling): frames of at
// most 1000 ms, each after a server time message's reset of the backlog and drift.
void AgTestAdvance(int32_t ms);

// A standing solid agent of kind 1 at (x, y) on plane 0: radius 20, speed 100, facing +x, mode 1.
AgCreateInfo AgTestPlaced(AgentId id, float x, float y);

class CAgTest : public testing::Test {
protected:
    CAgTest();
    ~CAgTest() override;

    // Both copies, the authoritative one first, as the creation message makes them.
    void Create(AgentId id, AgentKind kind = 1, uint32_t identity = 0);
    void Create(const AgCreateInfo & info);
    void Remove(AgentId id);
    // A walkable map of 0..size on both axes as the world; the agents' grid covers it.
    void OpenMap(float size);

    CTestPropContext m_context;
};
