/*
 * Tests the millisecond clock in two parts: the bias added to the system time, and the
 * counter-based clock that is checked against the real one. The bias places the first reading
 * shortly before a signed or unsigned wrap. ExeTimeAdvanceClock takes the counter and real time as
 * arguments, so drift and jumps are tested with exact numbers, while the live tests use the
 * system's own. Readings are compared by signed difference, which stays correct across a wrap.
 */
#include "Exe/ExeTime.h"
#include "Os/OsClock.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <random>

namespace {

uint32_t FirstReading(uint32_t systemMs) {
    return systemMs + ExeTimeBiasFor(systemMs);
}

// A clock whose counter runs at one tick per millisecond, based at (0, baseMs).
ExeTimeClock MsClock(uint32_t baseMs) {
    // With 1000 ticks per second, counter values can be read directly as milliseconds after
    // baseMs.
    return ExeTimeClock{1000, 0, baseMs, baseMs};
}

} // namespace

TEST(ExeTime, FirstReadingLiesJustBeforeAWrap) {
    struct Case {
        uint32_t systemMs;
        uint32_t first;
    };
    // Bit 0x80 of the system time picks the wrap. 0x12345678 has it clear, giving 0xffff0000 +
    // 0x5678 + 1 = 0xffff5679; 0xabcdef80 has it set, giving 0x7fff0000 + 0xef80 + 1 = 0x7fffef81.
    const Case cases[] = {
        {0x00000000, 0xffff0001}, {0x00000080, 0x7fff0081}, {0x0000ffff, 0x80000000},
        {0x12345678, 0xffff5679}, {0xffffff7f, 0xffffff80}, {0xabcdef80, 0x7fffef81},
        {0xffffffff, 0x80000000},
    };
    for (const Case & c : cases)
        EXPECT_EQ(FirstReading(c.systemMs), c.first) << std::hex << c.systemMs;

    // The high half drops out of the result, so four samples are enough, while the low half is
    // tried in full.
    for (uint32_t high : {0x0000u, 0x1234u, 0x8000u, 0xffffu}) {
        for (uint32_t low = 0; low <= 0xffff; ++low) {
            const uint32_t t = (high << 16) | low;
            const uint32_t first = FirstReading(t);
            const uint32_t expected = ((t & 0x80) ? 0x7fff0000u : 0xffff0000u) + low + 1;
            ASSERT_EQ(first, expected) << std::hex << t;
            // Unsigned distances to each wrap: a reading already past one yields a huge number, so
            // only a wrap at or just ahead can pass the check. The farthest case is low = 0, at
            // 0xffff.
            const uint32_t toSignedWrap = 0x80000000u - first;
            const uint32_t toUnsignedWrap = 0u - first;
            ASSERT_TRUE(toSignedWrap <= 0xffff || toUnsignedWrap <= 0xffff) << std::hex << t;
        }
    }
}

TEST(ExeTime, LiveClockCarriesTheBias) {
    // The bias is chosen at start-up: a multiple of 65,536 plus one.
    bool checked = false;
    // A reading counts only if the system clock shows the same millisecond before and after it;
    // otherwise the difference could be off by one, so it is tried again.
    for (int attempt = 0; attempt < 100 && !checked; ++attempt) {
        uint32_t before = OsClockGetMs();
        uint32_t ms = ExeTimeGetMs();
        if (OsClockGetMs() != before)
            continue;
        EXPECT_EQ((ms - before) & 0xffff, 1u);
        checked = true;
    }
    EXPECT_TRUE(checked);
    // The bias is already set by now, and choosing it again would make the time jump, so a second
    // call asserts.
    EXPECT_ASSERTS(ExeTimeInitBias());
    EXPECT_GT(ExeTimeGetFileTime(), 132223104000000000ull);  // after 2020-01-01
}

TEST(ExeTime, ClockInStepMovesBaseOneSecondAtATime) {
    ExeTimeClock clock = MsClock(5000);
    // 5000 + 500 = 5500, only 20 ms from the real 5480, so it stands; less than a second has
    // passed and the base stays put.
    EXPECT_EQ(ExeTimeAdvanceClock(&clock, 500, 5480), 5500u);
    EXPECT_EQ(clock.baseCounter, 0u);
    // The reading is 5000 + 2500 = 7500, 60 ms ahead of the real clock and still accepted. The
    // base moves by one second only, although two and a half have passed; the next call moves it
    // again.
    EXPECT_EQ(ExeTimeAdvanceClock(&clock, 2500, 2500 + 5000 - 60), 7500u);
    EXPECT_EQ(clock.baseCounter, 1000u);
    EXPECT_EQ(clock.baseMs, 6000u);
    EXPECT_EQ(ExeTimeAdvanceClock(&clock, 2600, 7600), 7600u);
    EXPECT_EQ(clock.baseCounter, 2000u);
    EXPECT_EQ(clock.baseMs, 7000u);
    EXPECT_EQ(clock.lastMs, 7600u);
}

TEST(ExeTime, ClockDriftFallsBackWithoutGoingBackwards) {
    // The counter jumps 5 s ahead while only 50 ms pass: continue from the real clock.
    ExeTimeClock clock = MsClock(1000);
    // The counter alone would give 1000 + 5000 = 6000, 4950 ms ahead of the real clock, so the
    // real time is returned and becomes the new base.
    EXPECT_EQ(ExeTimeAdvanceClock(&clock, 5000, 1050), 1050u);
    EXPECT_EQ(clock.baseCounter, 5000u);
    EXPECT_EQ(clock.baseMs, 1050u);

    // The reading ran 150 ms ahead of the real clock: keep the last reading.
    clock = MsClock(1000);
    EXPECT_EQ(ExeTimeAdvanceClock(&clock, 1050, 2000), 2050u);
    // The counter gives 2060 against a real 1900, too far ahead. Falling back to 1900 would run
    // backwards, so the last reading, 2050, is returned and becomes the base at counter 1060.
    EXPECT_EQ(ExeTimeAdvanceClock(&clock, 1060, 1900), 2050u);
    EXPECT_EQ(clock.baseCounter, 1060u);
    EXPECT_EQ(clock.baseMs, 2050u);
    // Frozen while the real clock is more than 100 ms behind, then on again.
    EXPECT_EQ(ExeTimeAdvanceClock(&clock, 1080, 1920), 2050u);
    // The frozen call moved the base to counter 1080, so ten more ticks give 2050 + 10 = 2060;
    // counted from 1060 it would have been 2080.
    EXPECT_EQ(ExeTimeAdvanceClock(&clock, 1090, 2045), 2060u);
}

TEST(ExeTime, ClockNeverRunsBackwardsAcrossWraps) {
    // A fixed seed makes each run use the same steps; it is printed to identify the sequence of a
    // failing run.
    const uint32_t seed = 0x2104c10c;
    std::printf("clock seed 0x%08x\n", seed);
    std::mt19937 rng(seed);
    // Both starts lie 0xff00 = 65,280 ms before a wrap, the first the signed one, the second the
    // unsigned one.
    for (uint32_t start : {0x7fff0100u, 0xffff0100u}) {
        for (uint64_t frequency : {1000ull, 3579545ull, 10000000ull}) {
            ExeTimeClock clock{frequency, 1ull << 40, start, start};
            uint64_t counter = clock.baseCounter;
            uint32_t real = start;
            uint32_t last = start;
            int64_t travelled = 0;
            // Steps average 20 ms, so 20,000 of them cover about 400 seconds, far more than the
            // distance to the wrap.
            for (int step = 0; step < 20000; ++step) {
                uint32_t elapsed = std::uniform_int_distribution<uint32_t>(0, 40)(rng);
                real += elapsed;
                // The counter runs a little fast or slow, and now and then jumps.
                double rate = std::uniform_real_distribution<double>(0.8, 1.2)(rng);
                // Milliseconds become counter ticks at the skewed rate: 40 ms at rate 1.0 and
                // 3,579,545 Hz is 143,181 ticks after truncation.
                uint64_t ticks = uint64_t(elapsed * rate * double(frequency) / 1000.0);
                // About one step in 500 adds a jump of 1 to 5 seconds that the real clock does not
                // see, which forces the fallback path.
                if (std::uniform_int_distribution<int>(0, 499)(rng) == 0)
                    ticks += frequency * std::uniform_int_distribution<uint64_t>(1, 5)(rng);
                counter += ticks;
                uint32_t reading = ExeTimeAdvanceClock(&clock, counter, real);
                // From 0xfffffffe to 0x00000005 the signed difference is 7, whereas a plain
                // comparison would call it a step back.
                int32_t delta = int32_t(reading - last);
                ASSERT_GE(delta, 0) << "step " << step << " start " << std::hex << start;
                // Summed in 64 bits, because the readings themselves wrap and could not show the
                // total distance.
                travelled += delta;
                last = reading;
            }
            // Well past the wrap that lay at most 65,535 ms ahead.
            EXPECT_GT(travelled, 0x10000) << std::hex << start;
        }
    }
}

TEST(ExeTime, LiveClockNeverDecreases) {
    ExeTimeClock clock{};
    ExeTimeInitClock(&clock);
    EXPECT_GT(clock.frequency, 0u);
    uint32_t last = ExeTimeReadClock(&clock);
    for (int i = 0; i < 10000; ++i) {
        uint32_t reading = ExeTimeReadClock(&clock);
        // Equal readings are allowed, since many calls fall within the same millisecond.
        ASSERT_GE(int32_t(reading - last), 0);
        last = reading;
    }
}
