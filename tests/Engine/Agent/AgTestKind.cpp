/*
 * Keeps a log of what the agent model reports about its agents. The factory gives a new agent a
 * heap record and installs OnEvent, which appends one line per event, runs the optional hook and
 * frees the record on removal. Log, hook and live count are shared by the whole program, so the
 * fixture resets log and hook when built, and removes the agents before it checks that no record
 * is left.
 */
#include "AgTestKind.h"

namespace {

std::vector<AgTestEventLine> g_events;
int g_live;

void OnEvent(const AgEvent * event) {
    const auto * record = static_cast<const AgTestRecord *>(event->record);
    EXPECT_EQ(record->id, event->agent);
    AgentKind kind = 0;
    void * queried = nullptr;
    const bool found = AgQueryAgentKind(event->agent, &kind, &queried) == 1;
    if (found) {
        EXPECT_EQ(kind, event->kind);
        EXPECT_EQ(queried, event->record);
    }
    g_events.push_back({event->type, event->agent, event->kind, record->identity, event->second, event->argument, found});
    if (g_agTestOnEvent)
        g_agTestOnEvent(event);
    // Freed last, because the log line and the hook still read the record.
    if (event->type == AG_EVENT_REMOVED) {
        delete record;
        --g_live;
    }
}

} // namespace

std::function<void(const AgEvent *)> g_agTestOnEvent;

std::vector<AgTestEventLine> & AgTestEvents() {
    return g_events;
}

int AgTestLiveRecords() {
    return g_live;
}

void AgTestFactory(AgentId id, uint32_t identity, uint32_t reserved, AgKindEventFn * callback, void ** record) {
    EXPECT_EQ(reserved, 0u);
    *callback = OnEvent;
    *record = new AgTestRecord{id, identity};
    ++g_live;
}

void AgTestAdvance(int32_t ms) {
    AgContext * context = AgGetContext();
    // The body runs at least once, so 0 ms still advances one frame; 2500 ms becomes frames of
    // 1000, 1000 and 500.
    do {
        const int32_t frame = ms < 1000 ? ms : 1000;
        context->backlog = 0;
        context->drift = 0;
        AgAdvanceTime(frame);
        ms -= frame;
    } while (ms > 0);
}

AgCreateInfo AgTestPlaced(AgentId id, float x, float y) {
    AgCreateInfo info = {};
    info.id = id;
    info.kind = 1;
    info.flags = AG_FLAG_SOLID;
    info.position = {x, y, 0, 0};
    info.facing[0] = 1;
    info.facingMode = 1;
    info.speed = 100;
    info.speedFraction = 1;
    info.radius = 20;
    info.stateTime = AgGetContext()->tables[AG_CLOCK_AUTH].clock.now;
    return info;
}

CAgTest::CAgTest() {
    MapDevReset();
    g_events.clear();
    g_agTestOnEvent = nullptr;
    AgRegisterKind(1, AgTestFactory);
    AgRegisterKind(2, AgTestFactory);
}

CAgTest::~CAgTest() {
    // Cleared before the removals below raise events, since the hook may refer to locals of a test
    // body that has ended.
    g_agTestOnEvent = nullptr;
    AgRemoveAllAgents(1);
    MapDevReset();
    EXPECT_EQ(AgTestLiveRecords(), 0);
    EXPECT_EQ(AgDevLiveAgents(), 0u);
}

void CAgTest::Create(AgentId id, AgentKind kind, uint32_t identity) {
    AgCreateInfo info = {id, identity, kind, 0};
    info.position = AG_POSITION_UNSET;
    AgAgentInit(AG_CLOCK_AUTH, &info);
    AgAgentInit(AG_CLOCK_DISPLAY, &info);
}

void CAgTest::Create(const AgCreateInfo & info) {
    AgAgentInit(AG_CLOCK_AUTH, &info);
    // Only stateTime differs between the copies: each table has its own clock.
    AgCreateInfo display = info;
    display.stateTime = AgGetContext()->tables[AG_CLOCK_DISPLAY].clock.now;
    AgAgentInit(AG_CLOCK_DISPLAY, &display);
}

void CAgTest::OpenMap(float size) {
    MapDevSetRect(0, 0, size, size);
    AgSetWorldBounds(0, 0, size, size);
}

void CAgTest::Remove(AgentId id) {
    AgAgentRemove(AG_CLOCK_AUTH, id);
    AgAgentRemove(AG_CLOCK_DISPLAY, id);
}
