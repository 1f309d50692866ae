// The agent tables, the kind registry and the model's commands, on a recording kind.
#include "AgTestKind.h"
#include "Engine/Agent/AgHash.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <malloc.h>

namespace {

// The check value's mixing step, written out from its definition.
uint32_t Mix(uint32_t h, uint32_t v) {
    // The low 32 bits of h * 7 + v, with the top byte of the old value folded in: h = 0x01000000
    // and v = 5 give 0x07000005 ^ 1 = 0x07000004. The result depends on the order of the mixes, so
    // a test must repeat the commands' exact sequence.
    const uint64_t product = uint64_t(h) * 7 + v;
    return uint32_t(product) ^ (h >> 24);
}

uint32_t CommandHash() {
    uint32_t command = 0, state = 0;
    AgDevGetHashes(&command, &state);
    return command;
}

// Counts its firings, so a test can tell a timer that ran once from one that never ran or ran
// twice.
class CFired : public CAgTimerObject {
public:
    explicit CFired(uint32_t key) : CAgTimerObject(key) {}
    void OnTimer() override { ++fired; }
    int fired = 0;
};

using AgTables = CAgTest;

TEST_F(AgTables, QueriesOutsideTheTableAnswerNothing) {
    Create(5, 2, 77);
    // No agent, the ids on either side of the one present, ids far past it, the limit itself and
    // the largest value.
    const AgentId absent[] = {0, 4, 6, 5000, AG_AGENT_ID_LIMIT, 0xFFFFFFFF};
    for (AgentId id : absent) {
        // Both outputs start out non-empty, so the checks show that a failed query clears them
        // rather than leaving them alone.
        AgentKind kind = 99;
        void * record = &kind;
        EXPECT_EQ(AgQueryAgentKind(id, &kind, &record), 0u) << id;
        EXPECT_EQ(kind, 0u);
        EXPECT_EQ(record, nullptr);
        EXPECT_EQ(AgIsAgentPresent(id), 0u) << id;
    }
    AgentKind kind = 0;
    void * record = nullptr;
    ASSERT_EQ(AgQueryAgentKind(5, &kind, &record), 1u);
    EXPECT_EQ(kind, 2u);
    EXPECT_EQ(static_cast<AgTestRecord *>(record)->identity, 77u);
    EXPECT_EQ(AgIsAgentPresent(5), 1u);
}

TEST_F(AgTables, RemovalQueuedLeavesOnlyTheAuthoritativeCopyQueryable) {
    Create(3);
    AgAdvanceTime(0);
    Remove(3);
    // The two queries part here: presence is gone as soon as the removal is asked for, while the
    // kind and record can still be read until the next advance delivers the event.
    EXPECT_EQ(AgIsAgentPresent(3), 0u);
    AgentKind kind = 0;
    void * record = nullptr;
    EXPECT_EQ(AgQueryAgentKind(3, &kind, &record), 1u);
    Remove(3);   // already removed: nothing more is queued
    AgAdvanceTime(0);
    const std::vector<AgTestEventLine> want = {
        {AG_EVENT_CREATED, 3, 1, 0, 0, 0, true},
        {AG_EVENT_REMOVED, 3, 1, 0, 0, 0, true},
    };
    EXPECT_EQ(AgTestEvents(), want);
    EXPECT_EQ(AgQueryAgentKind(3, &kind, &record), 0u);
    EXPECT_EQ(AgDevLiveAgents(), 0u);
    // Walks the C runtime's heap, which would show damage done by freeing the agent's copies or
    // its record.
    EXPECT_EQ(_heapchk(), _HEAPOK);
}

int g_secondFactoryCalls;
// Counts the call and hands on to the usual factory, so the agent made is a normal one.
void SecondFactory(AgentId id, uint32_t identity, uint32_t reserved, AgKindEventFn * callback, void ** record) {
    ++g_secondFactoryCalls;
    AgTestFactory(id, identity, reserved, callback, record);
}

TEST_F(AgTables, RegisteringAgainKeepsTheLastFactory) {
    g_secondFactoryCalls = 0;
    // Replaces the factory of kind 1 alone: agent 8 goes through it, agent 9 of kind 2 does not,
    // hence one call.
    AgRegisterKind(1, SecondFactory);
    Create(8, 1);
    Create(9, 2);
    EXPECT_EQ(g_secondFactoryCalls, 1);
    EXPECT_EQ(AgGetContext()->kinds[1].approach, 56.0f);
}

TEST_F(AgTables, MisuseIsFatal) {
    EXPECT_ASSERTS(AgRegisterKind(0, AgTestFactory));
    EXPECT_ASSERTS(AgRegisterKind(9, AgTestFactory));
    EXPECT_ASSERTS(AgAdvanceTime(-1));
    // The third field is the kind; no factory is registered for 3.
    const AgCreateInfo unregistered = {4, 0, 3, 0};
    EXPECT_ASSERTS(AgAgentInit(AG_CLOCK_AUTH, &unregistered));
    // Kind 1 is registered, so the id is what is refused: the limit itself is already too large.
    const AgCreateInfo tooLarge = {AG_AGENT_ID_LIMIT, 0, 1, 0};
    EXPECT_ASSERTS(AgAgentInit(AG_CLOCK_AUTH, &tooLarge));
    Create(6);
    const AgCreateInfo taken = {6, 0, 1, 0};
    // Create has put id 6 in the display table at once, with no advance needed, so a second agent
    // of that id is refused.
    EXPECT_ASSERTS(AgAgentInit(AG_CLOCK_DISPLAY, &taken));
}

TEST_F(AgTables, RemoveAllOnAnEmptyModelOnlyAdvancesByZero) {
    // One timer due at the present time and one a ms later: together they tell an advance by zero,
    // which runs what is due, from one that moves the clock.
    CFired dueNow(1), later(2);
    AgClock & display = AgGetContext()->tables[AG_CLOCK_DISPLAY].clock;
    const uint32_t now = display.now;
    AgTimerScheduleDisplay(&dueNow, now);
    AgTimerScheduleDisplay(&later, now + 1);
    const uint32_t before = CommandHash();
    AgRemoveAllAgents(1);
    // Removing all mixes its own code, then two advances by zero, each as the advance code
    // followed by the time 0.
    const uint32_t advance = Mix(Mix(Mix(before, AG_HASH_REMOVE_ALL), AG_HASH_ADVANCE_TIME), 0);
    EXPECT_EQ(CommandHash(), Mix(Mix(advance, AG_HASH_ADVANCE_TIME), 0));
    EXPECT_EQ(display.now, now);
    EXPECT_EQ(dueNow.fired, 1);
    EXPECT_EQ(later.fired, 0);
    EXPECT_TRUE(AgTestEvents().empty());
}

TEST_F(AgTables, RemoveAllTakesTheHighestIdFirst) {
    // Created in neither rising nor falling order, so that the removals 9, 5, 2 can come only from
    // the ids.
    Create(2);
    Create(9);
    Create(5, 2);
    // Runs from inside AgRemoveAllAgents while it delivers the events, hence the depth of 1 here
    // and 0 once it has returned.
    g_agTestOnEvent = [](const AgEvent * event) {
        if (event->type != AG_EVENT_REMOVED)
            return;
        // The display table was walked before any removal event went out.
        EXPECT_EQ(AgIsAgentPresent(2), 0u);
        EXPECT_EQ(AgGetContext()->removeAllDepth, 1u);
    };
    AgRemoveAllAgents(1);
    // Nothing was advanced after the creations, so their events are still waiting and go out
    // first, in the order of creation.
    const std::vector<AgTestEventLine> want = {
        {AG_EVENT_CREATED, 2, 1, 0, 0, 0, true}, {AG_EVENT_CREATED, 9, 1, 0, 0, 0, true},
        {AG_EVENT_CREATED, 5, 2, 0, 0, 0, true}, {AG_EVENT_REMOVED, 9, 1, 0, 0, 0, true},
        {AG_EVENT_REMOVED, 5, 2, 0, 0, 0, true}, {AG_EVENT_REMOVED, 2, 1, 0, 0, 0, true},
    };
    EXPECT_EQ(AgTestEvents(), want);
    EXPECT_EQ(AgGetContext()->removeAllDepth, 0u);
    EXPECT_EQ(AgDevLiveAgents(), 0u);
    EXPECT_EQ(AgTestLiveRecords(), 0);

    // Without advancing, the removal events wait for the next advance.
    g_agTestOnEvent = nullptr;
    // The event hook was dropped first because this removal is delivered by AgAdvanceTime, after
    // AgRemoveAllAgents has returned, when the hook's check of the depth would not hold.
    Create(4);
    AgRemoveAllAgents(0);
    EXPECT_EQ(AgIsAgentPresent(4), 0u);
    // One id counts as two: its copies in both tables live until the removal event has gone out.
    EXPECT_EQ(AgDevLiveAgents(), 2u);
    AgAdvanceTime(0);
    EXPECT_EQ(AgTestEvents().back(), (AgTestEventLine{AG_EVENT_REMOVED, 4, 1, 0, 0, 0, true}));
    EXPECT_EQ(AgDevLiveAgents(), 0u);
}

TEST_F(AgTables, AdvanceByZeroMixesTheHashAndDelivers) {
    Create(1, 1, 12);
    const uint32_t before = CommandHash();
    EXPECT_EQ(AgAdvanceTime(0), -1);
    EXPECT_EQ(AgTestEvents(), (std::vector<AgTestEventLine>{{AG_EVENT_CREATED, 1, 1, 12, 0, 0, true}}));
    EXPECT_EQ(CommandHash(), Mix(Mix(before, AG_HASH_ADVANCE_TIME), 0));
    // So long without the server's time: the display clock stands.
    EXPECT_EQ(AgAdvanceTime(0x7FFFFFFF), -1);
    EXPECT_EQ(AgGetContext()->tables[AG_CLOCK_DISPLAY].clock.now, 0u);
    EXPECT_EQ(AgGetTime(), 0u);
}

TEST_F(AgTables, WorldBoundsAreWidenedIntoCells) {
    // The rectangle grows by 1024 on each side and is then cut into cells of 2048. In the first
    // case x runs from -6024 to 6024: first cell -3 (0xFD), end 3. In the second the widened edge
    // 2048 falls in cell 1, so the end, which is left out, is 2.
    struct Case {
        float    rect[4];
        float    widened[4];
        uint32_t cells;  // x-first, y-first, x-end, y-end from the low byte up
    };
    const Case cases[] = {
        {{-5000, 100, 5000, 2047}, {-6024, -924, 6024, 3071}, 0x0203FFFD},
        {{1024, 1024, 1024, 1024}, {0, 0, 2048, 2048}, 0x02020000},
        // Rectangles beyond a signed byte's reach keep to its ends.
        {{-1e9f, -1e9f, 1e9f, 1e9f}, {-1e9f - 1024, -1e9f - 1024, 1e9f + 1024, 1e9f + 1024}, 0x7F7F8080},
    };
    for (const Case & c : cases) {
        const uint32_t before = CommandHash();
        AgSetWorldBounds(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        // Only the command's code goes into the hash, not the rectangle.
        EXPECT_EQ(CommandHash(), Mix(before, AG_HASH_WORLD_BOUNDS));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(AgGetContext()->bounds[i], c.widened[i]) << i;
        for (const AgTable & table : AgGetContext()->tables) {
            uint32_t cells = 0;
            // Reads the four signed bytes of the range as one little-endian word, to compare them
            // at once; both tables must have the same range.
            std::memcpy(&cells, table.grid.range, 4);
            EXPECT_EQ(cells, c.cells) << std::hex << c.cells;
        }
    }
}

TEST_F(AgTables, ConnectionIsKeptForTheTracker) {
    // Any value but null will do, as only the pointer is compared. It points to no object, so
    // nothing that uses the connection may run before it is set back to null.
    auto * connection = reinterpret_cast<CMsgConn *>(uintptr_t(0x1000));
    AgSetConnection(connection);
    EXPECT_EQ(AgGetContext()->tracker.connection, connection);
    AgSetConnection(nullptr);
    EXPECT_EQ(AgGetContext()->tracker.connection, nullptr);
}

} // namespace
