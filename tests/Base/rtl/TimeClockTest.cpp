/*
 * Tests the clock and the random generator that live in a thread's property context. A process can
 * read the real clock or the context's own clock, which moves only when it is advanced. Each test
 * makes a context current through a scope object, and tests that switch the clock mode return to
 * the real clock before they end.
 */
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Time.h"
#include "Exe/ExeTime.h"
#include "Exe/ExeTls.h"
#include "Support/TestAssert.h"

namespace {

// A thread of work with its own property context, current for the test's scope.
class CScopedPropContext {
public:
    CScopedPropContext() : m_context(PropContextCreate(0)) { PropSetContext(m_context); }
    ~CScopedPropContext() {
        // The context is detached first, so the thread never has a destroyed one as its current
        // context.
        PropSetContext(nullptr);
        PropContextDestroy(m_context);
    }

private:
    PropContext * m_context;
};

} // namespace

TEST(TimeClock, SubstituteClockIsHonouredOnlyInThreadClockMode) {
    CScopedPropContext scope;
    // A clock must be started before it can be advanced, its file time must not be 0, and it can
    // be started only once per context.
    EXPECT_ASSERTS(TimeAdvanceThreadClock(5));
    EXPECT_ASSERTS(TimeSetThreadClock(100, 0));
    TimeSetThreadClock(100, TIME_EPOCH_FILETIME);
    EXPECT_ASSERTS(TimeSetThreadClock(100, TIME_EPOCH_FILETIME));

    TimeUseRealClock();
    const uint32_t real = TimeGetMs();
    // The signed difference stays correct when the 32-bit millisecond counter wraps between the
    // two readings.
    EXPECT_LT(int32_t(real - ExeTimeGetMs()), 1);
    EXPECT_GT(TimeGetFileTime(), TIME_EPOCH_FILETIME);

    TimeUseThreadClocks();
    EXPECT_EQ(TimeGetMs(), 100u);
    EXPECT_EQ(TimeAdvanceThreadClock(2500), 2600u);
    EXPECT_EQ(TimeGetMs(), 2600u);
    // The 2500 ms advanced are 25000000 steps of 100 ns. The starting value of 100 ms affects only
    // TimeGetMs.
    EXPECT_EQ(TimeGetFileTime(), TIME_EPOCH_FILETIME + 25000000u);
    EXPECT_EQ(TimeGetSeconds(), 2u);
    EXPECT_EQ(TimeGetMinutes(), 0u);
    EXPECT_LT(int32_t(TimeGetRealMs() - ExeTimeGetMs()), 1);
    TimeUseRealClock();
}

TEST(TimeClock, ContextWithoutStartedClockAssertsInThreadClockMode) {
    CScopedPropContext scope;
    TimeUseThreadClocks();
    EXPECT_ASSERTS(TimeGetMs());
    TimeUseRealClock();
    TimeGetMs();
}

TEST(RandThread, EachContextStartsWithTheDefaultSequence) {
    RandGen reference;
    RandGenSeed(&reference, 0, 0);
    const uint32_t first = RandGenUnsigned(&reference);
    {
        CScopedPropContext scope;
        EXPECT_EQ(RandUnsigned(), first);
        RandSeed(1, 2);
        EXPECT_EQ(RandUnsigned(), 0x20d24650u);
    }
    {
        CScopedPropContext scope;
        // The reseeding in the previous context must not carry over to this one.
        EXPECT_EQ(RandUnsigned(), first);
        for (int i = 0; i < 1000; ++i) {
            // The upper bound is excluded: -3 to 3 can come out, 4 cannot. An empty range
            // therefore asserts, as does a reversed one.
            int32_t v = RandRange(-3, 4);
            ASSERT_GE(v, -3);
            ASSERT_LT(v, 4);
            float f = RandFloatRange(2.0f, 3.0f);
            ASSERT_GE(f, 2.0f);
            ASSERT_LT(f, 3.0f);
        }
        EXPECT_ASSERTS(RandRange(5, 5));
        EXPECT_ASSERTS(RandRange(6, 5));
    }
    // Threads without a context share the default generator.
    RandUnsigned();
}
