#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Net/Game/Download/DnTrack.h"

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
    // Two intervals of 100,000 bytes, each at least 150 ms long; the millisecond clock may read one
    // short of a sleep, and the rate is rounded.
    EXPECT_GT(progress.rate, uint32_t(100000 / seconds));
    EXPECT_LE(progress.rate, 100000u * 1000 / 149);

    DnTrackEnd();
    DnEnable(wasEnabled);
    TimeUseRealClock();
    PropSetContext(nullptr);
    PropContextDestroy(context);
}

// The estimate from one reading after tracking began, computed by hand from the rules: the
// bytes so far against those still expected (an average file size blended with 15,360 below 32
// files, 131,072 more while files wait, the rest of the file under way), never more than one
// file ahead of the released count. No entry is released between the readings, so none counts
// as skipped.
TEST(DnTrack, EstimateFromKnownCounters) {
    const bool wasEnabled = DnIsEnabled();
    DnEnable(true);
    const struct {
        const char * name;
        uint32_t created, received, satisfied, released, bytes, fileBytes, fileSize, baseReleased;
        bool held, waiting;
        uint32_t value, percent, phase, remaining;
    } cases[] = {
        {"nothing yet", 5, 0, 0, 0, 0, 0, 0, 0, false, false, 0, 0, DN_PHASE_DOWNLOADING, 5},
        {"two of four, average 15360", 4, 2, 0, 0, 30720, 0, 0, 0, false, false, 652, 15, DN_PHASE_DOWNLOADING, 4},
        {"a file under way", 4, 2, 0, 0, 30720, 4000, 10000, 0, false, false, 682, 16, DN_PHASE_DOWNLOADING, 4},
        {"one file ahead of the released", 40, 36, 0, 30, 720000, 0, 0, 30, false, false, 410, 10,
         DN_PHASE_DOWNLOADING, 10},
        {"all received, two of ten stored", 10, 10, 0, 2, 200000, 0, 0, 2, false, false, 512, 12,
         DN_PHASE_DECOMPRESSING, 8},
        {"40 files, not blended", 100, 50, 10, 40, 1205000, 5000, 30000, 40, false, false, 68, 1,
         DN_PHASE_DOWNLOADING, 60},
        {"all released", 8, 8, 2, 8, 50000, 0, 0, 0, false, false, 4096, 100, DN_PHASE_LOADING, 0},
        {"held", 4, 2, 0, 0, 30720, 0, 0, 0, true, false, 0, 0, DN_PHASE_DOWNLOADING, ~0u},
        {"manifest not expanded", 4, 2, 0, 0, 30720, 0, 0, 0, false, true, 0, 0, DN_PHASE_DOWNLOADING, ~0u},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        FcStats baseline{};
        baseline.released = c.baseReleased;
        DnTrackBegin(c.held, false, baseline);
        FcStats stats{c.fileBytes, c.fileSize, c.received, c.satisfied, c.released, c.created, c.bytes, c.waiting};
        DnProgress progress{};
        DnTrackGet(FC_STATE_CONNECTED, stats, &progress);
        EXPECT_EQ(progress.value, c.value);
        EXPECT_EQ(progress.percent, c.percent);
        EXPECT_EQ(progress.phase, c.phase);
        EXPECT_EQ(progress.remaining, c.remaining);
        EXPECT_EQ(progress.bytes, c.bytes);
        DnTrackEnd();
    }
    DnEnable(wasEnabled);
}
