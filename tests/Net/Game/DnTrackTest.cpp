#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Net/Game/DnTrack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// The start-up update runs inside one event of the application context, whose clock stands
// still meanwhile: the rate must still come from the time the bytes really took.
TEST(DnTrack, RateFollowsTheRealClockWhileTheContextClockStandsStill) {
    PropContext * context = PropContextCreate(0);
    PropSetContext(context);
    TimeUseThreadClocks();
    TimeSetThreadClock(100, TIME_EPOCH_FILETIME);
    const bool wasEnabled = DnIsEnabled();
    DnEnable(true);

    FcStats stats{};
    stats.created = 10;
    DnTrackBegin(false, true, stats);
    DnProgress progress{};
    const auto started = std::chrono::steady_clock::now();
    for (uint32_t step = 1; step <= 3; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stats.totalBytes = step * 100000;
        DnTrackGet(FC_STATE_CONNECTED, stats, &progress);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(TimeGetMs(), 100u);
    EXPECT_EQ(progress.phase, DN_PHASE_DOWNLOADING);
    EXPECT_EQ(progress.bytes, 300000u);
    // Two intervals of 100,000 bytes, each at least 150 ms long.
    EXPECT_GT(progress.rate, uint32_t(100000 / seconds));
    EXPECT_LE(progress.rate, 100000u * 1000 / 150);

    DnTrackEnd();
    DnEnable(wasEnabled);
    TimeUseRealClock();
    PropSetContext(nullptr);
    PropContextDestroy(context);
}
