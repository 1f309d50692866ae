// Agent events: queuing, the two-pass dispatch and the end of a removed agent's records.
#include "AgTestKind.h"
#include "Support/TestAssert.h"

#include <malloc.h>

namespace {

using AgEvents = CAgTest;

TEST_F(AgEvents, EventsQueuedInTheFirstPassGoOutInTheSameDispatch) {
    Create(1);
    AgAdvanceTime(0);
    AgTestEvents().clear();
    // Each notice queues the next one from its callback, up to 13.
    g_agTestOnEvent = [](const AgEvent * event) {
        if (event->type == AG_EVENT_SERVER_NOTICE && event->argument < 13)
            AgNotifyQueue(AG_EVENT_SERVER_NOTICE, 1, 1, event->argument + 1);
    };
    auto arguments = [] {
        std::vector<uint32_t> list;
        for (const AgTestEventLine & line : AgTestEvents())
            list.push_back(line.argument);
        return list;
    };
    AgNotifyQueue(AG_EVENT_SERVER_NOTICE, 1, 1, 10);
    // 10 goes out in the second pass; 11, queued there, waits.
    AgNotifyDispatch();
    EXPECT_EQ(arguments(), (std::vector<uint32_t>{10}));
    EXPECT_EQ(AgNotifyIsEmpty(), 0u);
    // 11 goes out in the first pass and 12, queued there, in the second; 13 waits.
    AgNotifyDispatch();
    EXPECT_EQ(arguments(), (std::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(AgNotifyIsEmpty(), 0u);
    AgNotifyDispatch();
    EXPECT_EQ(arguments(), (std::vector<uint32_t>{10, 11, 12, 13}));
    EXPECT_EQ(AgNotifyIsEmpty(), 1u);
}

TEST_F(AgEvents, EventsOfAnAgentBeingRemovedAreDropped) {
    Create(1, 1, 100);
    Create(2, 2, 200);
    AgAdvanceTime(0);
    AgTestEvents().clear();
    AgNotifyQueue(AG_EVENT_TEAM_CHANGED, 2, 0, 0x616E696D);
    Remove(2);
    AgNotifyQueue(AG_EVENT_SERVER_NOTICE, 2, 2, 5);   // the agent is being removed
    AgNotifyQueue(AG_EVENT_ARRIVED, 1, 2, 6);          // so is the second agent
    AgNotifyQueue(AG_EVENT_ARRIVED, 2, 1, 7);
    AgNotifyQueue(AG_EVENT_SERVER_NOTICE, 1, 1, 8);
    AgAdvanceTime(0);
    const std::vector<AgTestEventLine> want = {
        {AG_EVENT_TEAM_CHANGED, 2, 2, 200, 0, 0x616E696D, true},
        {AG_EVENT_REMOVED, 2, 2, 200, 0, 0, true},
        {AG_EVENT_SERVER_NOTICE, 1, 1, 100, 1, 8, true},
    };
    EXPECT_EQ(AgTestEvents(), want);
}

TEST_F(AgEvents, ARemovedAgentsRecordsLastThroughItsRemovalEvent) {
    Create(4, 1, 40);
    Create(6, 1, 60);
    AgAdvanceTime(0);
    const uint32_t live = AgDevLiveAgents();
    g_agTestOnEvent = [live](const AgEvent * event) {
        if (event->type != AG_EVENT_REMOVED)
            return;
        // Both copies and the kind's record are still there.
        EXPECT_EQ(AgDevLiveAgents(), live);
        EXPECT_NE(AgTableGet(AgGetContext()->tables[AG_CLOCK_DISPLAY], event->agent), nullptr);
        EXPECT_EQ(static_cast<AgTestRecord *>(event->record)->identity, 40u);
    };
    Remove(4);
    AgAdvanceTime(0);
    EXPECT_EQ(AgDevLiveAgents(), live - 2);
    EXPECT_EQ(AgTestLiveRecords(), 1);
    EXPECT_EQ(AgTableGet(AgGetContext()->tables[AG_CLOCK_AUTH], 4), nullptr);
    EXPECT_EQ(AgTableGet(AgGetContext()->tables[AG_CLOCK_DISPLAY], 4), nullptr);
    EXPECT_EQ(_heapchk(), _HEAPOK);
    // The id is free again, its registry entry too.
    g_agTestOnEvent = nullptr;
    EXPECT_ASSERTS(AgNotifyQueue(AG_EVENT_SERVER_NOTICE, 4, 0, 0));
    Create(4, 2, 41);
    AgAdvanceTime(0);
    EXPECT_EQ(AgTestEvents().back(), (AgTestEventLine{AG_EVENT_CREATED, 4, 2, 41, 0, 0, true}));
}

TEST_F(AgEvents, QueuingWithoutACallbackIsFatal) {
    EXPECT_ASSERTS(AgNotifyQueue(AG_EVENT_SERVER_NOTICE, 42, 0, 0));
    Create(3);
    EXPECT_ASSERTS(AgNotifyQueue(AG_EVENT_SERVER_NOTICE, 3, 42, 0));
    EXPECT_ASSERTS(AgNotifyQueue(8, 3, 0, 0));
}

} // namespace
