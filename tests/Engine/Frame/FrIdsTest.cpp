// Frame ids and the procedures' start and end.
#include "FrTestSupport.h"
#include "Engine/Frame/FrMsg.h"

#include <algorithm>

namespace {

// Ids are shared by all frames, so these tests compare exact numbers and depend on starting with
// just the root, id 1. Two of them shut the frame system down and start it again on the base
// fixture's device.
class FrameIds : public CFrameTest {};

enum IdStep { CREATE, DESTROY, TICK };

struct IdCase {
    IdStep  step;
    FrameId frame;     // for DESTROY
    FrameId expected;  // the id CREATE hands out
};

TEST_F(FrameIds, ReleasedIdsWaitForTheTickThenComeBackMostRecentFirst) {
    EXPECT_FALSE(FrIsValid(0));
    EXPECT_TRUE(FrIsValid(1));
    EXPECT_FALSE(FrIsValid(2));
    // Freed ids come back last in, first out, but not before a tick. 3 and then 4 are destroyed,
    // so after the tick 4 comes first, then 3, and a new id 7 once the freed ones run out. Ids
    // from separate ticks stack the same way: 2 and later 5 return as 5, then 2. A tick with
    // nothing waiting changes nothing.
    const IdCase steps[] = {
        {CREATE, 0, 2}, {CREATE, 0, 3}, {CREATE, 0, 4}, {CREATE, 0, 5},
        {DESTROY, 3, 0}, {CREATE, 0, 6},                   // 3 waits for the tick
        {DESTROY, 4, 0}, {TICK, 0, 0},
        {CREATE, 0, 4}, {CREATE, 0, 3}, {CREATE, 0, 7},  // last freed first
        {DESTROY, 2, 0}, {TICK, 0, 0}, {DESTROY, 5, 0}, {TICK, 0, 0}, {TICK, 0, 0},
        {CREATE, 0, 5}, {CREATE, 0, 2}, {CREATE, 0, 8},
    };
    std::vector<FrameId> live = {1};
    for (const IdCase & step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << int(step.step) << " " << step.frame << " " << step.expected);
        switch (step.step) {
        case CREATE:
            EXPECT_EQ(FrCreate(0, 0, 0, nullptr, 0, nullptr), step.expected);
            // The expected id is recorded, not the returned one, so the check below follows the
            // table even after a mismatch.
            live.push_back(step.expected);
            break;
        case DESTROY:
            FrDestroy(step.frame);
            EXPECT_FALSE(FrIsValid(step.frame));  // at once
            live.erase(std::find(live.begin(), live.end(), step.frame));
            break;
        case TICK:
            FrTestReleasePendingIds();
            break;
        }
        // Covers the ids in the table and the unused ones beside them. The count is 0 or 1, which
        // compares directly with the validity flag.
        for (FrameId id = 0; id < 10; ++id)
            EXPECT_EQ(FrIsValid(id), std::count(live.begin(), live.end(), id)) << id;
    }
    FrDestroy(5);
    FrDestroy(5);  // no longer valid: ignored
    FrDestroy(4000);
}

TEST_F(FrameIds, ShutdownDestroysEveryFrameAndAFreshStartGivesTheRootIdOne) {
    const FrameId a = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
    const FrameId b = FrCreate(a, 0, 0, FrTestProc(0), 0, nullptr);
    FrTestCalls().clear();
    FrShutdown();
    // The child hears of its end before its parent does.
    EXPECT_EQ(FrTestCallsOf(FR_MSG_DESTROY), (std::vector<FrCall>{{0, b, FR_MSG_DESTROY, 0, 0},
                                                                  {0, a, FR_MSG_DESTROY, 0, 0}}));
    EXPECT_FALSE(FrIsValid(1));
    EXPECT_FALSE(FrIsValid(a));
    FrShutdown();  // not initialised: nothing
    FrInitialize(m_device.Get());
    EXPECT_TRUE(FrIsValid(1));
    EXPECT_EQ(FrCreate(0, 0, 0, nullptr, 0, nullptr), 2u);
}

TEST_F(FrameIds, ProceduresStartOnceAndEndWithTheLastFrameLastAddressFirst) {
    // Procedures 1 and 2 share base 0.
    FrTestSetup(1).base = 0;
    FrTestSetup(2).base = 0;
    const FrameId a = FrCreate(0, 0, 0, FrTestProc(1), 0, nullptr);
    const FrameId b = FrCreate(a, 0, 0, FrTestProc(2), 0, nullptr);
    FrCreate(b, 0, 0, FrTestProc(1), 0, nullptr);
    // A procedure is told before its base: 1, then 0. Frame b adds just 2, as base 0 has already
    // started, and the third frame adds nothing because procedure 1 is running.
    EXPECT_EQ(FrTestCallsOf(FR_MSG_PROC_INIT), (std::vector<FrCall>{{1, 0, FR_MSG_PROC_INIT, 0, 0},
                                                                    {0, 0, FR_MSG_PROC_INIT, 0, 0},
                                                                    {2, 0, FR_MSG_PROC_INIT, 0, 0}}));
    FrDestroy(a);
    EXPECT_TRUE(FrTestCallsOf(FR_MSG_PROC_SHUTDOWN).empty());  // the root is still there
    FrShutdown();
    std::vector<int> order = {0, 1, 2};
    // The linker decides where the procedures lie, so the expected order is worked out at run
    // time. The addresses are compared as integers, since ordering unrelated function pointers
    // directly is not well defined.
    std::sort(order.begin(), order.end(), [](int x, int y) {
        return reinterpret_cast<uintptr_t>(FrTestProc(x)) > reinterpret_cast<uintptr_t>(FrTestProc(y));
    });
    std::vector<FrCall> expected;
    for (int proc : order)
        expected.push_back({proc, 0, FR_MSG_PROC_SHUTDOWN, 0, 0});
    EXPECT_EQ(FrTestCallsOf(FR_MSG_PROC_SHUTDOWN), expected);
    // The registry starts again with the next frames.
    FrInitialize(m_device.Get());
    FrTestCalls().clear();
    FrCreate(0, 0, 0, FrTestProc(2), 0, nullptr);
    // Procedure 2 and its base 0 start afresh, which shows that the shutdown forgot both.
    EXPECT_EQ(FrTestCallsOf(FR_MSG_PROC_INIT).size(), 2u);
}

} // namespace
