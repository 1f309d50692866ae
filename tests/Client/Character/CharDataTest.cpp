// Character data: appearance fields, the experience curve (against tools/char_xp_cases.py, which
// runs this program with its cases in OV_CHAR_XP_CASES), rank costs, skill prices and earliest
// scheduling on the agent clock.
#include "Client/Character/CharData.h"
#include "Engine/Agent/AgTimer.h"
#include "Support/TestAssert.h"
#include "Support/TestCaseFile.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the character data functions against literal tables and, for the experience curve,
// against level starts read from a case file, without whose path the first test skips itself.
// Level starts are tested from both sides, because an off-by-one there puts a character in the
// wrong level. The two scheduling tests hand lists of due times to a recording timer, then run the
// agent clock by hand and compare what fired, at which clock time, and what is still queued.
TEST(CharXpModel, EveryLevelStartAndEveryValueUpTo10Million) {
    const char * path = TestCaseFilePath("OV_CHAR_XP_CASES");
    if (!path)
        GTEST_SKIP() << "run through tools/char_xp_cases.py";
    std::vector<uint64_t> starts;
    for (const TestCase & c : TestReadCases(path, {"level"}))
        starts.push_back(std::stoull(c[2]));
    ASSERT_GT(starts.size(), 22u);
    // The last start must not fit in 32 bits. The sweep below can then read starts[level + 1], and
    // UINT32_MAX belongs to the level before the last entry, size() - 2.
    ASSERT_GE(starts.back(), uint64_t(1) << 32);
    for (uint32_t n = 0; n < starts.size(); ++n) {
        ASSERT_EQ(CharDataXpForLevel(n), starts[n]) << n;
        for (int64_t d : {-1, 0, 1}) {
            // Signed 64-bit arithmetic lets the value below level 0 become -1 and be skipped
            // instead of wrapping. For level 1, 1999 must still give 0, while 2000 and 2001 give
            // 1.
            const int64_t x = int64_t(starts[n]) + d;
            if (x < 0 || x > int64_t(UINT32_MAX))
                continue;
            const uint32_t want = d < 0 ? n - 1 : n;
            ASSERT_EQ(CharDataLevelFromXp(uint32_t(x)), want) << x;
        }
    }
    uint32_t level = 0;
    for (uint32_t x = 0; x <= 10'000'000; ++x) {
        // x grows by one and the starts rise, so one step up per value is enough.
        if (x == starts[level + 1])
            ++level;
        ASSERT_EQ(CharDataLevelFromXp(x), level) << x;
    }
    EXPECT_EQ(CharDataLevelFromXp(UINT32_MAX), starts.size() - 2);
}

TEST(CharData, CurveTablesAndRanges) {
    const uint32_t starts[] = {0, 2000, 4600, 7800, 11600, 16000};
    for (uint32_t n = 0; n < 6; ++n)
        EXPECT_EQ(CharDataXpForLevel(n), starts[n]);
    EXPECT_EQ(CharDataXpForLevel(20), 154000u);
    EXPECT_EQ(CharDataXpForLevel(21), 168000u);
    EXPECT_EQ(CharDataXpForLevel(22), 182600u);
    const uint32_t cases[][2] = {{0, 0}, {1999, 0}, {2000, 1}, {182599, 21}, {182600, 22}};
    for (const auto & c : cases)
        EXPECT_EQ(CharDataLevelFromXp(c[0]), c[1]) << c[0];
    uint64_t start = 0;
    // 5000 lies in level 2: its start, 4600, comes back through the pointer and the next level's
    // start, 7800, as the result.
    EXPECT_EQ(CharDataGetLevelXpRange(5000, &start), 7800u);
    EXPECT_EQ(start, 4600u);

    const uint32_t costs[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20};
    for (uint32_t r = 0; r <= CHAR_RANK_MAX; ++r) {
        EXPECT_EQ(CharDataGetRankCost(r), costs[r]);
        // Rank 12 is the last and has no next cost; the condition also keeps costs[r + 1] inside
        // the table.
        EXPECT_EQ(CharDataGetRankCostNext(r), r < 12 ? costs[r + 1] : CHAR_RANK_COST_NONE);
    }
    EXPECT_ASSERTS(CharDataGetRankCost(13));
    EXPECT_ASSERTS(CharDataGetRankCostNext(13));
    const uint32_t prices[] = {50,  60,  70,  80,  90,  100, 125, 150, 175, 200, 250,
                               300, 350, 400, 475, 550, 625, 700, 800, 900, 1000};
    for (uint32_t step = 0; step < 21; ++step)
        EXPECT_EQ(CharDataGetSkillPrice(step), prices[step]);
    // Steps past the table keep its last price.
    EXPECT_EQ(CharDataGetSkillPrice(25), 1000u);
    EXPECT_EQ(CharDataGetSkillPrice(UINT32_MAX), 1000u);
}

TEST(CharData, AppearanceFields) {
    struct Field {
        uint32_t shift, width;
    };
    const Field fields[CHAR_APPEARANCE_FIELDS] = {{15, 5}, {10, 5}, {24, 6}, {20, 4}, {30, 2}, {1, 4}, {0, 1}, {5, 5}};
    uint32_t covered = 0;
    for (uint32_t f = 0; f < CHAR_APPEARANCE_FIELDS; ++f) {
        SCOPED_TRACE(f);
        // Width 5 at shift 15 gives 0x1F << 15 = 0xF8000. The masks may not overlap and together
        // must fill all 32 bits.
        const uint32_t mask = ((1u << fields[f].width) - 1) << fields[f].shift;
        EXPECT_EQ(covered & mask, 0u);
        covered |= mask;
        EXPECT_EQ(CharDataPackAppearanceField(f, 0xFFFFFFFF), mask);
        EXPECT_EQ(CharDataGetAppearanceField(f, mask), (1u << fields[f].width) - 1);
        EXPECT_EQ(CharDataGetAppearanceField(f, ~mask), 0u);
        // Every value a server may send stays inside the field.
        for (uint32_t v = 0; v < 64; ++v)
            EXPECT_EQ(CharDataGetAppearanceField(f, CharDataPackAppearanceField(f, v)), v & ((1u << fields[f].width) - 1));
    }
    EXPECT_EQ(covered, 0xFFFFFFFFu);
    EXPECT_EQ(CharDataGetAppearanceField(CHAR_APPEARANCE_SEX, 0x12345679), 1u);
    // 64 has only bit 6 set, and the widest field holds bits 0 to 5, so nothing is left after
    // masking.
    EXPECT_EQ(CharDataPackAppearanceField(CHAR_APPEARANCE_HAIRSTYLE, 64), 0u);
    EXPECT_ASSERTS(CharDataGetAppearanceField(8, 0));
    EXPECT_ASSERTS(CharDataPackAppearanceField(8, 0));

    // Height -8 and 7 reach the ends of the profession's range.
    EXPECT_FLOAT_EQ(CharDataGetHeightScale(1, 0, 8), 1.05f - 0.08f);
    EXPECT_FLOAT_EQ(CharDataGetHeightScale(1, 0, 7), 1.05f + 0.08f);
    // Here the second argument, 1 instead of 0, takes a further 0.06 off.
    EXPECT_FLOAT_EQ(CharDataGetHeightScale(3, 1, 8), 0.95f - 0.08f - 0.06f);
}

// Notes the agent clock's reading at each firing in a vector that the test owns and that must
// outlive the timer.
class CRecorder : public CAgTimerObject {
public:
    explicit CRecorder(std::vector<uint32_t> * fired, uint32_t key = 0) : CAgTimerObject(key), m_fired(fired) {}
    void OnTimer() override { m_fired->push_back(AgGetTime()); }

private:
    std::vector<uint32_t> * m_fired;
};

TEST(CharData, ScheduleEarliestAcrossTheWrap) {
    CTestPropContext context;   // a fresh agent model and its clocks
    std::vector<uint32_t> fired;
    CRecorder timer(&fired);
    // The clock starts 0x100 ms before the wrap, so a run of 0x100 ends exactly at 0.
    AgClockSet(AG_CLOCK_AUTH, 0xFFFFFF00);
    // 0x10 lies after the wrap, so 0xFFFFFFF0 is the earliest.
    const uint32_t times[] = {0x10, 0xFFFFFFF0, 0x7FFFFF00, 0xFFFFFF80};
    CharDataScheduleEarliest(&timer, 0b0011, 4, times);
    EXPECT_TRUE(timer.IsQueued());
    EXPECT_EQ(timer.Due(), 0xFFFFFFF0u);
    // Bit n of the mask admits times[n]. Bits 0 and 3 admit 0x10 and 0xFFFFFF80, and the timer
    // already queued moves to the nearer one.
    CharDataScheduleEarliest(&timer, 0b1001, 4, times);
    EXPECT_EQ(timer.Due(), 0xFFFFFF80u);
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 0x100), -1);
    EXPECT_EQ(fired, std::vector<uint32_t>{0xFFFFFF80u});
    EXPECT_EQ(AgGetTime(), 0u);

    CharDataScheduleEarliest(&timer, 0b0101, 4, times);
    EXPECT_EQ(timer.Due(), 0x10u);
    // An empty mask takes the queued timer out.
    CharDataScheduleEarliest(&timer, 0, 4, times);
    EXPECT_FALSE(timer.IsQueued());
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 0x20), -1);
    EXPECT_EQ(fired.size(), 1u);
    CharDataScheduleEarliest(&timer, 0, 4, times);   // not queued: nothing to take out
    EXPECT_FALSE(timer.IsQueued());
}

TEST(CharData, ScheduleEarliestLeavesOtherTimersInOrder) {
    CTestPropContext context;
    std::vector<uint32_t> fired;
    CRecorder a(&fired, 1), b(&fired, 2), c(&fired, 3);
    const uint32_t now = AgGetTime();
    const uint32_t timesA[] = {now + 30}, timesB[] = {now + 10}, timesC[] = {now + 20};
    CharDataScheduleEarliest(&a, 1, 1, timesA);
    CharDataScheduleEarliest(&b, 1, 1, timesB);
    CharDataScheduleEarliest(&c, 1, 1, timesC);
    CharDataScheduleEarliest(&b, 0, 1, timesB);   // removing the head re-sorts the rest
    // At 25 ms only the timer due at 20 has fired; the result is the 5 ms left until the one due
    // at 30. With nothing queued the result is -1.
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 25), 5);
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 5), -1);
    EXPECT_EQ(fired, (std::vector<uint32_t>{now + 20, now + 30}));
}

} // namespace
