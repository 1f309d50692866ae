#include "Net/Msg/MsgPerf.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

TEST(MsgPerf, RatesOverTheLastFourSeconds) {
    // A time far from every other test's, on a bucket boundary.
    const uint32_t t = 0x40000000;
    const uint32_t dir = MSG_PERF_RECEIVED;
    MsgPerfAddAt(dir, 1000, t);
    EXPECT_EQ(MsgPerfGetRateAt(dir, t), 0u);  // only the current slot
    MsgPerfAddAt(dir, 1000, t + 1024);
    EXPECT_EQ(MsgPerfGetRateAt(dir, t + 1024), 1000u * 1000 / 1024);
    // The same 512-ms bucket: the same slot.
    MsgPerfAddAt(dir, 100, t + 1100);
    EXPECT_EQ(MsgPerfGetRateAt(dir, t + 1100), 1100u * 1000 / 1024);
    // The oldest slot within 4,096 ms of now.
    EXPECT_EQ(MsgPerfGetRateAt(dir, t + 4096), 1100u * 1000 / 4096);
    EXPECT_EQ(MsgPerfGetRateAt(dir, t + 4608), 0u);
    // More than four seconds without traffic.
    EXPECT_EQ(MsgPerfGetRateAt(dir, t + 10000), 0u);

    // Eight slots: a ninth bucket reuses the oldest, keeping the running total.
    const uint32_t u = t + 0x100000;
    for (uint32_t k = 0; k < 9; ++k)
        MsgPerfAddAt(MSG_PERF_SENT, 512, u + 512 * k);
    EXPECT_EQ(MsgPerfGetRateAt(MSG_PERF_SENT, u + 512 * 8), 512u * 7 * 1000 / (512 * 7));
    EXPECT_ASSERTS(MsgPerfGetRate(2));
}
