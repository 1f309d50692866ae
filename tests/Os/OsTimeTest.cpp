/*
 * Tests the time conversions, the critical section and a few system queries. File times count
 * 100-nanosecond units since 1601, and the expected constants are in that unit.
 */
#include "Os/OsCritSect.h"
#include "Os/OsSystem.h"
#include "Os/OsTime.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <thread>

TEST(OsTime, PackedDates) {
    EXPECT_EQ(OsTimePackedToFileTime(0), 94354848000000000ull);
    // The upper 16 bits hold minutes: 60 minutes are 3600 s, or 36,000,000,000 units.
    EXPECT_EQ(OsTimePackedToFileTime(60u << 16), 94354848000000000ull + 36000000000ull);
    OsDateTime record{};
    OsTimeFileTimeToRecord(&record, OsTimePackedToFileTime(0));
    EXPECT_EQ(record.year, 1900);
    EXPECT_EQ(record.month, 1);
    EXPECT_EQ(record.day, 1);
    EXPECT_EQ(record.dayOfWeek, 1);  // a Monday
}

TEST(OsTime, RecordRoundTripAndInvalidMonth) {
    OsDateTime record{2001, 1, 1, 0, 0, 0, 0};
    uint64_t ft = OsTimeToFileTime(&record);
    // From 1601 to 2001 there are 146,097 days of 864,000,000,000 units each.
    EXPECT_EQ(ft, 126227808000000000ull);
    record.month = 13;
    // Zero reports a date that cannot be converted.
    EXPECT_EQ(OsTimeToFileTime(&record), 0u);
    EXPECT_ASSERTS(OsTimeFileTimeToRecord(nullptr, ft));
}

TEST(OsTime, FormatFlags) {
    // A two-digit hour adds 4 to the flags: H gives 1 and HH gives 5, while h with tt gives 2 and
    // hh with tt gives 6.
    EXPECT_EQ(OsTimeFormatFlags(L"HH:mm:ss"), 5u);
    EXPECT_EQ(OsTimeFormatFlags(L"h:mm:ss tt"), 2u);
    EXPECT_EQ(OsTimeFormatFlags(L"hh:mm tt"), 6u);
    EXPECT_EQ(OsTimeFormatFlags(L"H:mm"), 1u);
}

TEST(OsTime, TickConversions) {
    uint64_t a = OsTimeGetTicks();
    uint64_t b = OsTimeGetTicks();
    EXPECT_LE(a, b);
    // The counter's frequency: the fewest ticks that make a whole second.
    uint64_t low = 1, high = uint64_t(1) << 40;
    // Bisection works because milliseconds never fall as ticks grow. The answer stays between low
    // and high, provided the frequency is at most 2^40.
    while (low < high) {
        uint64_t middle = low + (high - low) / 2;
        if (OsTimeTicksToMs(middle) >= 1000)
            high = middle;
        else
            low = middle + 1;
    }
    const uint64_t frequency = low;
    // The microsecond conversion keeps only the low 32 bits: from 4,294.967296 s on it wraps.
    const struct {
        uint64_t seconds;
        uint32_t us;
    } cases[] = {{1, 1000000u}, {4000, 4000000000u}, {4295, 32704u}, {5000, 705032704u}};
    // At 4295 s the 4,295,000,000 us exceed 2^32 by 32,704, which is what remains, while the
    // milliseconds stay exact.
    for (const auto & c : cases) {
        EXPECT_EQ(OsTimeTicksToUs(frequency * c.seconds), c.us) << c.seconds;
        EXPECT_EQ(OsTimeTicksToMs(frequency * c.seconds), c.seconds * 1000) << c.seconds;
    }
}

TEST(OsCritSect, RecursiveAndExclusive) {
    COsCritSect lock;
    int counter = 0;
    {
        COsLock outer(lock);
        COsLock inner(lock);  // recursive for the owner
    }
    // Unprotected increments from two threads could get lost, so the exact total shows that the
    // lock excludes.
    std::thread t1([&] { for (int i = 0; i < 100000; ++i) { COsLock l(lock); ++counter; } });
    std::thread t2([&] { for (int i = 0; i < 100000; ++i) { COsLock l(lock); ++counter; } });
    t1.join();
    t2.join();
    EXPECT_EQ(counter, 200000);
}

TEST(OsSystem, GuidAndNames) {
    OsGuid a{}, b{};
    EXPECT_TRUE(OsCreateGuid(&a));
    EXPECT_TRUE(OsCreateGuid(&b));
    EXPECT_NE(std::memcmp(a.bytes, b.bytes, 16), 0);
    wchar_t name[64] = L"x";
    OsGetComputerName(name, 64);
    EXPECT_NE(name[0], 0);
}
