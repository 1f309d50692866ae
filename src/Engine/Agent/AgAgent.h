// One copy of one agent in the authoritative or the display table.
#pragma once
#include "Engine/Agent/AgContext.h"

constexpr uint32_t AG_FLAGS_SERVER = 0xFF;  // the server sends 8 bits
constexpr uint32_t AG_FLAG_REMOVED = 1u << 16;
constexpr uint32_t AG_FLAG_PLACED  = 1u << 17;

// The fields of the creation message that a copy keeps.
struct AgCreateInfo {
    AgentId   id;
    uint32_t  identity;
    AgentKind kind;
    uint32_t  flags;
};

// The base's key holds the agent's id.
class CAgent : public CAgTimerObject {
public:
    CAgent(AgentId id, uint32_t table);
    ~CAgent() override;
    void OnTimer() override;

    AgentId Id() const { return Key(); }

    uint32_t  reserved = 0;
    uint32_t  identity = 0;
    AgentKind kind = 0;
    uint32_t  flags = 0;
    uint32_t  table;
};

// Creates the copy in a table (the authoritative one first): with the authoritative copy the
// kind's factory runs and event 0 is queued.
CAgent * AgAgentInit(uint32_t table, const AgCreateInfo * info);
// Detaches the copy and marks it removed (nothing when it already is); the authoritative copy
// queues event 1, after whose delivery both copies are deleted.
void     AgAgentRemove(uint32_t table, AgentId id);

#ifdef OV_DEV
// Test seam: the agent copies that exist in the process.
uint32_t AgDevLiveAgents();
#endif
