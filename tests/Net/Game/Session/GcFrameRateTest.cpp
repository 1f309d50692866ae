// The answer to the game server's frame-rate query, from the graphics core's frame counter.
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrPerf.h"
#include "Net/Game/Session/GcGame.h"

#include <gtest/gtest.h>

TEST(GcFrameRate, AnswersTheFramesOfTheLastSecondOr40BeforeAny) {
    PropContext * previous = PropGetContext();
    PropContext * context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropSetContext(context);
    TimeSetThreadClock(5000, TIME_EPOCH_FILETIME);
    TimeUseThreadClocks();
    GrPerfTestReset();
    EXPECT_EQ(GcGameFrameRate(), 40u);
    // Two seconds at 50 frames per second: the last second holds 50 frames, 49 steps apart.
    for (int frame = 0; frame < 100; ++frame) {
        TimeAdvanceThreadClock(20);
        GrPerfFrame();
    }
    EXPECT_EQ(GcGameFrameRate(), GrPerfGetCounter(GR_PERF_FRAMES, GR_PERF_LAST_SECOND));
    EXPECT_EQ(GcGameFrameRate(), 49u);
    GrPerfTestReset();
    TimeUseRealClock();
    PropSetContext(previous);
    PropContextDestroy(context);
}
