// The regenerating pool, read on a controllable clock.
#include "Client/Character/CharPool.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

namespace {

// Tests a pool whose stored value is true at its stored time and changes by a rate per second,
// with every time passed in by the test. Reading works out the value at a given time from the
// elapsed milliseconds, while the updating calls store the new value with its time. Each test
// builds its own pools, so none depends on another.
constexpr uint32_t kT = 0xFFFFF000;   // the reads below cross the wrap of the ms clock

CharPool Pool(float value, float maximum, float rate) {
    return {value, maximum, rate, kT};
}

TEST(CharPool, FreshPool) {
    CharPool pool;
    CharPoolInit(&pool);
    EXPECT_EQ(pool.value, 1.0f);
    EXPECT_EQ(pool.maximum, 1.0f);
    EXPECT_EQ(pool.rate, 0.0f);
    EXPECT_EQ(pool.time, 0u);
}

TEST(CharPool, ValueAtStaysBetweenBoundAndMaximum) {
    struct Case {
        float    value, maximum, rate;
        uint32_t elapsed;
        float    want;
    };
    // 2500 ms at -10 per second takes 50 to 25. A falling pool stops at 0, but one already below 0
    // keeps its value: -5 stays -5.
    const Case cases[] = {
        {50, 100, -10, 0, 50},    {50, 100, -10, 2500, 25},   {50, 100, -10, 10000, 0},
        {50, 100, -10, 20000, 0}, {-5, 100, -10, 10000, -5},  {0, 100, -10, 1000, 0},
        {50, 100, 10, 4000, 90},  {50, 100, 10, 60000, 100},  {-5, 100, 10, 1000, 5},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.rate << " " << c.elapsed);
        const CharPool pool = Pool(c.value, c.maximum, c.rate);
        // With 10000 ms elapsed the time wraps to 5904, so only an unsigned difference gives the
        // right span.
        EXPECT_FLOAT_EQ(CharPoolValueAt(&pool, kT + c.elapsed), c.want);
    }
}

TEST(CharPool, UpdatesSetTheTime) {
    CharPool pool = Pool(50, 100, -10);
    CharPoolAdvance(&pool, kT + 7000);
    EXPECT_FLOAT_EQ(pool.value, 0);
    EXPECT_EQ(pool.time, kT + 7000);

    pool = Pool(50, 100, 0);
    EXPECT_FLOAT_EQ(CharPoolAdd(&pool, 5, 90, 30, false), 100);
    EXPECT_EQ(pool.time, 5u);
    // The change applies to the value passed in, not to the stored 100: 20 - 30 = -10. With the
    // last argument true the result stops at 0, though a value already negative, such as -4, is
    // left there.
    EXPECT_FLOAT_EQ(CharPoolAdd(&pool, 6, 20, -30, false), -10);
    EXPECT_FLOAT_EQ(CharPoolAdd(&pool, 7, 20, -30, true), 0);
    EXPECT_FLOAT_EQ(CharPoolAdd(&pool, 8, -4, -30, true), -4);

    CharPoolSetValue(&pool, 9, 250);
    EXPECT_FLOAT_EQ(pool.value, 100);
    EXPECT_EQ(pool.time, 9u);
    CharPoolSetFraction(&pool, 10, 0.25f);
    EXPECT_FLOAT_EQ(pool.value, 25);
    EXPECT_ASSERTS(CharPoolSetFraction(&pool, 10, 1.5f));
}

TEST(CharPool, MaximumAndRateChanges) {
    CharPool pool = Pool(80, 100, 0);
    // With the flag true the value moves by the same amount as the maximum: 80 + 50 = 130.
    EXPECT_TRUE(CharPoolSetMax(&pool, kT, 150, true));
    EXPECT_FLOAT_EQ(pool.value, 130);
    pool = Pool(80, 100, 0);
    EXPECT_TRUE(CharPoolSetMax(&pool, kT, 90, true));
    EXPECT_FLOAT_EQ(pool.value, 70);
    pool = Pool(100, 100, 0);
    EXPECT_TRUE(CharPoolSetMax(&pool, kT, 150, true));
    EXPECT_FLOAT_EQ(pool.value, 150);
    pool = Pool(80, 100, 0);
    EXPECT_TRUE(CharPoolSetMax(&pool, kT, 150, false));
    EXPECT_FLOAT_EQ(pool.value, 80);
    EXPECT_FLOAT_EQ(pool.maximum, 150);
    // An equal maximum counts as no change, so even the stored time stays.
    EXPECT_FALSE(CharPoolSetMax(&pool, kT + 5, 150, true));
    EXPECT_EQ(pool.time, kT);
    EXPECT_ASSERTS(CharPoolSetMax(&pool, kT, 0, true));

    // A change brings the value up to now first.
    pool = Pool(50, 100, 10);
    // Two seconds at 10 bring 50 to 70 first, then the maximum's rise of 100 is added.
    EXPECT_TRUE(CharPoolSetMax(&pool, kT + 2000, 200, true));
    EXPECT_FLOAT_EQ(pool.value, 170);
    EXPECT_EQ(pool.time, kT + 2000);
    pool = Pool(50, 100, 10);
    EXPECT_FALSE(CharPoolSetRate(&pool, kT + 2000, 10));
    EXPECT_FLOAT_EQ(pool.value, 50);
    // The two seconds already passed count at the old rate, giving 70; only time after this falls
    // at 5 per second, so two seconds later the pool reads 60.
    EXPECT_TRUE(CharPoolSetRate(&pool, kT + 2000, -5));
    EXPECT_FLOAT_EQ(pool.value, 70);
    EXPECT_EQ(pool.time, kT + 2000);
    EXPECT_FLOAT_EQ(CharPoolValueAt(&pool, kT + 4000), 60);
}

} // namespace
