// VisData: the run code's edge cases, the checks that drop damaged data, the bias and the
// developers' switch.
#include "Engine/Map/Visibility/VisData.h"
#include "Engine/Map/Map.h"
#include "Os/OsMemGuard.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using IMapVis::Bounds;
constexpr RectF RECT = {0.0f, 0.0f, 6144.0f, 5000.0f};  // 2 x 2 blocks
constexpr float BASE = -100.0f, STEP = -10.0f;

template <typename T> void Set(Bytes * out, size_t at, T value) {
    std::memcpy(out->data() + at, &value, sizeof(T));
}

// A section for RECT whose block (1, 0) has the record `runs`; the others have none.
Bytes Section(const Bytes & runs, float bias = 100.0f) {
    const size_t d = 16 + 8 + runs.size();
    Bytes b(16 + d);
    Set(&b, 0, uint32_t(0x44534956));
    Set(&b, 4, uint32_t(0));
    Set(&b, 8, bias);
    Set(&b, 12, uint32_t(d));
    for (uint32_t k = 0; k < 4; ++k)
        Set(&b, 16 + 4 * k, k == 1 ? uint32_t(16) : 0xFFFFFFFFu);
    Set(&b, 32, BASE);
    Set(&b, 36, STEP);
    std::copy(runs.begin(), runs.end(), b.begin() + 40);
    return b;
}

std::vector<Bounds> Applied(const VisData * v, uint32_t column = 1, uint32_t row = 0) {
    std::vector<Bounds> cells(VISDATA_BLOCK_CELLS, Bounds{-50.0f, 0.0f});
    VisDataApply(v, column, row, cells.data());
    return cells;
}

float Value(uint8_t v) {
    return float(v) * STEP + BASE;
}

class VisDataTest : public ::testing::Test {
protected:
    ~VisDataTest() override { MapVisReset(); }
};

// The run code's cases, each against the tops a plain reading of the code gives.
TEST_F(VisDataTest, RunCodeEdgeCases) {
    Bytes distinct;
    for (uint32_t k = 0; k < 256; ++k)
        distinct.push_back(uint8_t(k));
    struct Case {
        const char *         what;
        Bytes                runs;
        std::vector<uint8_t> cells;  // each cell's byte, 0 unchanged
    };
    std::vector<uint8_t> pair(256, 0), zeros(256, 0), tail(256, 0);
    std::fill_n(pair.begin(), 5, 5);
    pair[5] = 5;
    pair[6] = 2;
    zeros[0] = 9;
    tail[255] = 7;
    Bytes pairRuns = {5, 5, 3, 5, 2};
    // The rest of the block in runs of 250 unchanged cells.
    for (const uint8_t b : {0, 0, 247})
        pairRuns.push_back(b);
    std::vector<uint8_t> identity(distinct.begin(), distinct.end());
    const Case cases[] = {
        {"256 distinct bytes", distinct, identity},
        {"5 5 3 then a new 5", pairRuns, pair},
        {"zero byte inside a run", {9, 0, 0, 253}, zeros},
        {"one run to the last cell", {0, 0, 253, 7}, tail},
    };
    for (const Case & c : cases) {
        CTestLogLines log(true);
        const Bytes body = Section(c.runs);
        VisData * v = VisDataLoad(RECT, body.size(), body.data());
        ASSERT_NE(v, nullptr) << c.what << ": " << (log.Lines().empty() ? "" : log.Lines()[0]);
        EXPECT_EQ(v->columns, 2u);
        EXPECT_EQ(v->rows, 2u);
        const std::vector<Bounds> cells = Applied(v);
        for (uint32_t k = 0; k < 256; ++k) {
            const float want = c.cells[k] ? std::min(-50.0f, Value(c.cells[k])) : -50.0f;
            ASSERT_EQ(cells[k].top, want) << c.what << " cell " << k;
            ASSERT_EQ(cells[k].bottom, 0.0f);
        }
        // The blocks without a record and those past the table stay as they are.
        for (const auto & [column, row] : {std::pair{0u, 0u}, {1u, 1u}, {2u, 0u}, {0u, 2u}})
            EXPECT_EQ(Applied(v, column, row)[3].top, -50.0f) << c.what;
        VisDataDestroy(v);
    }
}

// Data that breaks the table or a record is dropped with one line; the bias stays 240.
TEST_F(VisDataTest, DamagedDataIsDroppedAndTheBiasStays) {
    Bytes good, shortRecord, runPastTheEnd = {3, 3, 255}, runOfOne = {0, 0, 253};
    for (uint32_t k = 0; k < 256; ++k)
        good.push_back(uint8_t(1 + k % 2));
    shortRecord.assign(good.begin(), good.end() - 1);
    Bytes badSignature = Section(good), badVersion = Section(good), shortBlock = Section(good);
    badSignature[0] ^= 1;
    badVersion[4] = 1;
    shortBlock.pop_back();
    Bytes offsetPast = Section(good);
    offsetPast[16 + 4] = 0xF0;
    Bytes tableTooBig = Section(good);
    tableTooBig[12] = 12;  // d shorter than the four entries
    struct Case {
        const char * what;
        Bytes        body;
    };
    const Case cases[] = {
        {"signature", badSignature},
        {"version", badVersion},
        {"short block", shortBlock},
        {"record short of 256 cells", Section(shortRecord)},
        {"run past the last cell", Section(runPastTheEnd)},
        {"record one run short", Section(runOfOne)},
        {"offset past the block", offsetPast},
        {"table past the block", tableTooBig},
        {"bias not finite", Section(good, std::numeric_limits<float>::quiet_NaN())},
        {"header only", Bytes(badVersion.begin(), badVersion.begin() + 12)},
    };
    for (const Case & c : cases) {
        MapVisReset();
        CTestLogLines log(true);
        EXPECT_EQ(VisDataLoad(RECT, c.body.size(), c.body.data()), nullptr) << c.what;
        EXPECT_EQ(log.Lines().size(), 1u) << c.what;
        EXPECT_EQ(IMapVis::Vis().heightBias, 240.0f) << c.what;
    }
    const Bytes body = Section(good, 30.0f);
    VisData * v = VisDataLoad(RECT, body.size(), body.data());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(IMapVis::Vis().heightBias, 30.0f);
    VisDataDestroy(v);
}

// The switch twice: the data is used again but the bias is back to the default.
TEST_F(VisDataTest, TheSwitchTwiceUsesTheDataWithTheDefaultBias) {
    const Bytes body = Section({1, 1, 254}, 30.0f);
    VisData * v = VisDataLoad(RECT, body.size(), body.data());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(IMapVis::Vis().useVisData);
    MapToggleVisDebug();
    EXPECT_FALSE(IMapVis::Vis().useVisData);
    MapToggleVisDebug();
    EXPECT_TRUE(IMapVis::Vis().useVisData);
    EXPECT_EQ(IMapVis::Vis().heightBias, 240.0f);
    VisDataDestroy(v);
}

// Damaged bodies ending at a no-access page: data or a clean drop, and applying kept data
// touches only the block's cells.
TEST_F(VisDataTest, DamagedBodiesAreDroppedCleanly) {
    // Single bytes, runs and zeros over the first cells, then one run of unchanged cells.
    Bytes runs;
    uint32_t cells = 0;
    for (uint32_t k = 0; k < 64; ++k) {
        runs.push_back(uint8_t(1 + k % 7));
        ++cells;
        if (k % 5 == 0) {
            runs.push_back(uint8_t(1 + k % 7));
            runs.push_back(2);
            cells += 3;
        }
    }
    runs.push_back(0);
    runs.push_back(0);
    runs.push_back(uint8_t(256 - cells - 2));
    const Bytes seed = Section(runs);
    VisData * check = VisDataLoad(RECT, seed.size(), seed.data());
    ASSERT_NE(check, nullptr);
    VisDataDestroy(check);
    std::mt19937 rng(0x715d);
    int kept = 0;
    for (int k = 0; k < 3000; ++k) {
        Bytes b = seed;
        for (int e = 1 + int(rng() % 3); e > 0; --e)
            b[rng() % b.size()] = uint8_t(rng());
        if (rng() % 4 == 0)
            b.resize(rng() % b.size());
        auto * placed = static_cast<uint8_t *>(OsGuardedAlloc(b.size()));
        if (!b.empty())
            std::memcpy(placed, b.data(), b.size());
        CTestLogLines log(true);
        VisData * v = VisDataLoad(RECT, b.size(), placed);
        OsGuardedFree(placed);
        if (v) {
            ++kept;
            std::vector<Bounds> cells(VISDATA_BLOCK_CELLS + 1, Bounds{-50.0f, 0.0f});
            for (uint32_t row = 0; row < 3; ++row)
                for (uint32_t column = 0; column < 3; ++column)
                    VisDataApply(v, column, row, cells.data());
            EXPECT_EQ(cells[VISDATA_BLOCK_CELLS].top, -50.0f);
        }
        VisDataDestroy(v);
    }
    EXPECT_GT(kept, 100);
}

} // namespace
