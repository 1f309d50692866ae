#include "Engine/Agent/AgAgent.h"
#include "Base/rtl/EdError.h"

namespace IAgNotify {

// The agent's authoritative copy; it exists while its id holds a registry entry.
const CAgent * Authoritative(const AgContext * context, AgentId id) {
    const CAgent * agent = AgTableGet(context->tables[AG_CLOCK_AUTH], id);
    ASSERT(agent);
    return agent;
}

const AgRegistryEntry & Entry(const AgContext * context, AgentId id) {
    ASSERT(id < context->events.registry.size());
    const AgRegistryEntry & entry = context->events.registry[id];
    ASSERT(entry.callback);
    return entry;
}

// After its removal event an agent's copies are deleted and its id leaves the registry.
void DeleteAgent(AgContext * context, AgentId id) {
    for (AgTable & table : context->tables) {
        CAgent * agent = AgTableGet(table, id);
        if (!agent)
            continue;
        delete agent;
        table.agents[id] = nullptr;
        AgTrackOnAgentDeleted(id);
    }
    AgNotifyUnregister(id);
}

void Process(AgContext * context, std::vector<AgEvent> & buffer) {
    // Callbacks queue into the other buffer, so this one stays as it is during the walk.
    for (const AgEvent & event : buffer) {
        event.callback(&event);
        if (event.type == AG_EVENT_REMOVED)
            DeleteAgent(context, event.agent);
    }
    buffer.clear();
}

} // namespace IAgNotify

using namespace IAgNotify;

void AgNotifyQueue(uint32_t type, AgentId agent, AgentId second, uint32_t argument) {
    ASSERT(type <= AG_EVENT_TURN_COMPLETED);
    AgContext * context = AgGetContext();
    const AgRegistryEntry & entry = Entry(context, agent);
    const CAgent * first = Authoritative(context, agent);
    if (first->flags & AG_FLAG_REMOVED)
        return;
    AgEvent event = {entry.callback, type, agent, first->kind, entry.record, 0, 0, nullptr, argument};
    if (second) {
        const CAgent * other = Authoritative(context, second);
        if (other->flags & AG_FLAG_REMOVED)
            return;
        event.second = second;
        event.secondKind = other->kind;
        event.secondRecord = Entry(context, second).record;
    }
    AgEventQueue & queue = context->events;
    queue.buffers[queue.receiving].push_back(event);
}

void AgNotifyDispatchIn(AgContext * context) {
    AgEventQueue & queue = context->events;
    ASSERT(!queue.dispatching);
    queue.dispatching = 1;
    // Events queued during the first pass are delivered by the second; those queued during the
    // second wait for the next dispatch.
    for (int pass = 0; pass < 2; ++pass) {
        Process(context, queue.buffers[queue.receiving ^ 1]);
        if (queue.buffers[queue.receiving].empty())
            break;
        queue.receiving ^= 1;
    }
    queue.dispatching = 0;
}

void AgNotifyDispatch() {
    AgNotifyDispatchIn(AgGetContext());
}

void AgNotifyRegister(AgentId id, AgKindEventFn callback, void * record) {
    ASSERT(id && id < AG_AGENT_ID_LIMIT);
    ASSERT(callback);
    std::vector<AgRegistryEntry> & registry = AgGetContext()->events.registry;
    if (registry.size() <= id)
        registry.resize(id + 1);
    registry[id] = {callback, record};
}

void AgNotifyUnregister(AgentId id) {
    std::vector<AgRegistryEntry> & registry = AgGetContext()->events.registry;
    if (id < registry.size())
        registry[id] = {};
}

uint32_t AgNotifyIsEmpty() {
    const AgEventQueue & queue = AgGetContext()->events;
    return queue.buffers[0].empty() && queue.buffers[1].empty() ? 1 : 0;
}
