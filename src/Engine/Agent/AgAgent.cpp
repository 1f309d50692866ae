#include "Engine/Agent/AgAgent.h"
#include "Base/rtl/EdError.h"

namespace IAgAgent {

#ifdef OV_DEV
uint32_t s_live;
#endif

void SetContactClass(AgTable & table, AgentId id, uint32_t value) {
    const size_t word = id / 16;
    const uint32_t shift = id % 16 * 2;
    if (table.contactClasses.size() <= word)
        table.contactClasses.resize(word + 1);
    table.contactClasses[word] = (table.contactClasses[word] & ~(3u << shift)) | value << shift;
}

} // namespace IAgAgent

using namespace IAgAgent;

CAgent::CAgent(AgentId id, uint32_t tableIndex) : CAgTimerObject(id), table(tableIndex) {
#ifdef OV_DEV
    ++s_live;
#endif
}

CAgent::~CAgent() {
#ifdef OV_DEV
    --s_live;
#endif
}

void CAgent::OnTimer() {
    // Agents schedule themselves only once they move.
    FATAL("agent timer before movement");
}

CAgent * AgAgentInit(uint32_t table, const AgCreateInfo * info) {
    ASSERT(table < 2);
    ASSERT(info && info->id && info->id < AG_AGENT_ID_LIMIT);
    AgContext * context = AgGetContext();
    const AgentId id = info->id;
    AgTable & agents = context->tables[table];
    ASSERT(!AgTableGet(agents, id));
    AgKindFactoryFn factory = nullptr;
    if (table == AG_CLOCK_AUTH) {
        ASSERT(info->kind >= 1 && info->kind <= AG_KIND_MAX);
        factory = context->kinds[info->kind].factory;
        ASSERT(factory);
    }

    auto * agent = new CAgent(id, table);
    agent->identity = info->identity;
    agent->kind = info->kind;
    agent->flags = info->flags & AG_FLAGS_SERVER;
    if (agents.agents.size() <= id)
        agents.agents.resize(id + 1);
    agents.agents[id] = agent;

    if (factory) {
        AgKindEventFn callback = nullptr;
        void * record = nullptr;
        factory(id, info->identity, 0, &callback, &record);
        AgNotifyRegister(id, callback, record);
    }
    SetContactClass(agents, id, 0);
    if (table == AG_CLOCK_AUTH)
        AgNotifyQueue(AG_EVENT_CREATED, id, 0, agent->reserved);
    return agent;
}

void AgAgentRemove(uint32_t table, AgentId id) {
    ASSERT(table < 2);
    AgContext * context = AgGetContext();
    CAgent * agent = AgTableGet(context->tables[table], id);
    ASSERT(agent);
    if (agent->flags & AG_FLAG_REMOVED)
        return;
    // Placing it where it stands stops it and takes it out of the grid once agents move.
    agent->flags &= ~AG_FLAG_PLACED;
    SetContactClass(context->tables[table], id, 0);
    if (table == AG_CLOCK_AUTH)
        AgNotifyQueue(AG_EVENT_REMOVED, id, 0, 0);
    agent->flags |= AG_FLAG_REMOVED;
}

#ifdef OV_DEV
uint32_t AgDevLiveAgents() {
    return s_live;
}
#endif
