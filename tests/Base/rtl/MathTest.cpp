#include "Base/rtl/RtlMath.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

// Inputs of a rounding range: uniform over the range, small values with fine fractions, and
// halves with their neighbours.
class RoundingInputs {
public:
    RoundingInputs(float low, float high) : m_low(low), m_high(high) {}

    float Next() {
        switch (m_rng() % 3) {
        case 0:
            return std::uniform_real_distribution<float>(m_low, m_high)(m_rng);
        case 1:
            return std::clamp(std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(m_rng), m_low, m_high);
        default: {
            float half = std::floor(std::uniform_real_distribution<float>(m_low, m_high)(m_rng)) + 0.5f;
            float x = (m_rng() & 1) ? half : std::nextafter(half, (m_rng() & 1) ? m_high : m_low);
            return std::clamp(x, m_low, m_high);
        }
        }
    }

private:
    float        m_low, m_high;
    std::mt19937 m_rng{20240611};
};

constexpr int kSamples = 1000000;

} // namespace

TEST(Math, SignedRoundingMatchesTheRuntimeOnAMillionInputs) {
    RoundingInputs inputs(-2097151.0f, 2097151.0f);
    int failures = 0;
    for (int i = 0; i < kSamples && failures < 5; ++i) {
        float x = inputs.Next();
        bool same = MathRoundToInt(x) == int32_t(std::rint(x)) && MathFloorToInt(x) == int32_t(std::floor(x)) &&
                    MathCeilToInt(x) == int32_t(std::ceil(x)) && MathRoundF(x) == std::rint(x) &&
                    MathFloorF(x) == std::floor(x) && MathCeilF(x) == std::ceil(x);
        if (!same) {
            ++failures;
            ADD_FAILURE() << "input " << x;
        }
    }
}

TEST(Math, UnsignedRoundingMatchesTheRuntimeOnAMillionInputs) {
    RoundingInputs inputs(-0.5f, 4194303.0f);
    int failures = 0;
    for (int i = 0; i < kSamples && failures < 5; ++i) {
        float x = inputs.Next();
        bool same = MathRoundToUnsigned(x) == uint32_t(std::rint(x)) && MathCeilToUnsigned(x) == uint32_t(std::ceil(x));
        if (x >= 0.0f)
            same = same && MathFloorToUnsigned(x) == uint32_t(std::floor(x));
        if (!same) {
            ++failures;
            ADD_FAILURE() << "input " << x;
        }
    }
}

TEST(Math, RoundingEdgesAndRanges) {
    EXPECT_EQ(MathRoundToInt(2.5f), 2);
    EXPECT_EQ(MathRoundToInt(3.5f), 4);
    EXPECT_EQ(MathRoundToInt(-2.5f), -2);
    EXPECT_EQ(MathFloorToInt(-0.5f), -1);
    EXPECT_EQ(MathCeilToInt(-0.5f), 0);
    EXPECT_EQ(MathRoundToInt(2097151.0f), 2097151);
    EXPECT_EQ(MathRoundToInt(-2097151.0f), -2097151);
    EXPECT_EQ(MathRoundToUnsigned(-0.25f), 0u);
    EXPECT_EQ(MathRoundToUnsigned(-0.5f), 0u);
    EXPECT_EQ(MathCeilToUnsigned(-0.5f), 0u);
    EXPECT_EQ(MathRoundToUnsigned(4194303.0f), 4194303u);
    EXPECT_EQ(MathFloorToUnsigned(0.0f), 0u);

    EXPECT_EQ(TestCatchAssert([] { MathRoundToInt(2097152.0f); }).file, "Math.cpp");
    EXPECT_ASSERTS(MathFloorToInt(-2097152.0f));
    EXPECT_ASSERTS(MathCeilF(3e9f));
    EXPECT_ASSERTS(MathRoundToInt(NAN));
    EXPECT_ASSERTS(MathFloorToUnsigned(-0.25f));
    EXPECT_ASSERTS(MathRoundToUnsigned(-0.51f));
    EXPECT_ASSERTS(MathCeilToUnsigned(4194304.0f));
}

TEST(Math, ClampedCellCoordinates) {
    EXPECT_EQ(MathFloorClamped(2.7f, 10), 2);
    EXPECT_EQ(MathCeilClamped(2.2f, 10), 3);
    EXPECT_EQ(MathFloorClamped(-0.5f, 10), 0);
    EXPECT_EQ(MathCeilClamped(-1e30f, 10), 0);
    EXPECT_EQ(MathFloorClamped(1e30f, 10), 10);
    EXPECT_EQ(MathCeilClamped(9.5f, 10), 10);
    EXPECT_EQ(MathFloorClamped(NAN, 10), 0);
    EXPECT_EQ(MathCeilClamped(INFINITY, 10), 10);
}

TEST(Math, BitScans) {
    EXPECT_EQ(MathBitScanHigh(0x80000000u), 31u);
    EXPECT_EQ(MathBitScanLow(0x80000000u), 31u);
    EXPECT_EQ(MathBitScanLow(1), 0u);
    EXPECT_EQ(MathBitScanHigh(1), 0u);
    EXPECT_EQ(MathBitScanHigh(0x00F00F00u), 23u);
    EXPECT_EQ(MathBitScanLow(0x00F00F00u), 8u);
    EXPECT_ASSERTS(MathBitScanHigh(0));
}

namespace {

// The largest relative error of fn against the exact function over the mantissas of one
// exponent (every one, or every stride-th).
template <class Fast>
double MaxRelativeError(Fast fast, double (*exact)(double), uint32_t exponent, uint32_t stride) {
    double worst = 0.0;
    for (uint32_t m = 0; m < 0x800000; m += stride) {
        float x = std::bit_cast<float>(exponent << 23 | m);
        float y = x;
        fast(y);
        worst = std::max(worst, std::fabs(double(y) / exact(double(x)) - 1.0));
    }
    return worst;
}

double ExactRecip(double x) { return 1.0 / x; }
double ExactInvSqrt(double x) { return 1.0 / std::sqrt(x); }
double ExactSqrt(double x) { return std::sqrt(x); }

} // namespace

TEST(Math, FastApproximationsStayWithinTheirBoundsOverAllExponents) {
    struct Case {
        const char * name;
        float (*fast)(float &);
        double (*exact)(double);
        uint32_t lastExponent;  // results stay normal numbers
        double   bound;
        double   reached;       // the tables sit at interval middles or ends: the error gets this large
    };
    const Case cases[] = {
        {"recip", MathFastRecip, ExactRecip, 252, 0.0020, 0.0019},
        {"invsqrt", MathFastInvSqrt, ExactInvSqrt, 254, 0.0040, 0.0038},
        {"sqrt", MathFastSqrt, ExactSqrt, 254, 0.0040, 0.0038},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Every mantissa of an even and an odd exponent (the root tables use both halves).
        double exhaustive = std::max(MaxRelativeError(c.fast, c.exact, 127, 1), MaxRelativeError(c.fast, c.exact, 128, 1));
        EXPECT_LE(exhaustive, c.bound);
        EXPECT_GE(exhaustive, c.reached);
        for (uint32_t e = 1; e <= c.lastExponent; ++e)
            EXPECT_LE(MaxRelativeError(c.fast, c.exact, e, 4093), c.bound) << "exponent " << e;
    }
    // Negative numbers keep their sign through the reciprocal.
    float negative = -4.0f;
    EXPECT_NEAR(MathFastRecip(negative), -0.25f, 0.25f * 0.002f);
}

TEST(Math, FastReciprocalOfTwoIsSlightlyBelowHalf) {
    float x = 2.0f;
    MathFastRecip(x);
    EXPECT_NEAR(x, 0.499f, 0.0005f);
    EXPECT_LT(x, 0.5f);
}

TEST(Math, Vectors) {
    Vec2 a = {1, 2};
    Vec2 copy = Vec2AddAssign(a, {3, 4});
    EXPECT_EQ(a.x, 4);
    EXPECT_EQ(copy.y, 6);
    Vec2MulAssign(a, {2, 0.5f});
    EXPECT_EQ(a.x, 8);
    EXPECT_EQ(a.y, 3);
    EXPECT_EQ(Vec2ScalarMul(2, {1, -1}).y, -2);

    Vec3 v = {1, 2, 3};
    Vec3ScaleAssign(v, 2);
    EXPECT_EQ(v.z, 6);
    // The cross product may write over an operand.
    Vec3 x = {1, 0, 0};
    Vec3Cross(&x, x, {0, 1, 0});
    EXPECT_EQ(x.x, 0);
    EXPECT_EQ(x.y, 0);
    EXPECT_EQ(x.z, 1);
    EXPECT_EQ(Vec3Dot({1, 2, 3}, {4, 5, 6}), 32);
}

TEST(Math, Normalize) {
    Vec3 out;
    MathVec3Normalize(&out, {0, 0, 0});
    EXPECT_EQ(std::memcmp(&out, "\0\0\0\0\0\0\0\0\0\0\0\0", sizeof(out)), 0);
    MathVec3Normalize(&out, {3, 0, 4});
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    EXPECT_FLOAT_EQ(out.z, 0.8f);

    // A negative zero, or a vector too short to square, gives the zero vector, not a division by 0.
    Vec3 negativeZero = {-0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(Vec3NormalizeSelf(&negativeZero));
    EXPECT_EQ(negativeZero.x, 0.0f);
    EXPECT_FALSE(std::signbit(negativeZero.x));
    Vec2 tiny = {1e-30f, 0.0f};
    EXPECT_FALSE(Vec2NormalizeSelf(&tiny));
    EXPECT_EQ(tiny.x, 0.0f);

    Vec2 v2 = {0, -5};
    EXPECT_TRUE(Vec2NormalizeSelf(&v2));
    EXPECT_FLOAT_EQ(v2.y, -1.0f);

    Vec3 fast;
    Vec3NormalizeFast(&fast, {3, 0, 4});
    EXPECT_NEAR(fast.x, 0.6f, 0.6f * 0.004f);
    EXPECT_NEAR(fast.z, 0.8f, 0.8f * 0.004f);
    Vec3NormalizeFast(&fast, {0, 0, 0});
    EXPECT_EQ(fast.x, 0.0f);
    EXPECT_EQ(fast.y, 0.0f);
    EXPECT_EQ(fast.z, 0.0f);
}

TEST(Math, SmoothDampFollowsTheCriticallyDampedSpring) {
    MathSmoothDampRec still = {0.5f, 3.0f, 3.0f, 0.0f};
    MathSmoothDamp(&still, 0.016f);
    EXPECT_EQ(still.current, 3.0f);
    EXPECT_EQ(still.velocity, 0.0f);

    // From rest at distance c0 the spring is at target + c0 (1 + w t) e^(-w t), w = 2 / T, with
    // velocity -c0 w^2 t e^(-w t); small steps track it closely, and it never overshoots.
    const float smoothTime = 0.8f;
    MathSmoothDampRec rec = {smoothTime, 10.0f, 0.0f, 0.0f};
    double w = 2.0 / smoothTime;
    for (int step = 1; step <= 200; ++step) {
        MathSmoothDamp(&rec, 0.01f);
        double t = step * 0.01;
        EXPECT_NEAR(rec.current, 10.0 * (1 + w * t) * std::exp(-w * t), 1e-3) << "step " << step;
        EXPECT_NEAR(rec.velocity, -10.0 * w * w * t * std::exp(-w * t), 1e-2) << "step " << step;
        EXPECT_GT(rec.current, 0.0f);
    }
    MathSmoothDampRec zero = {0.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_ASSERTS(MathSmoothDamp(&zero, 0.1f));
}

namespace {

// A grid of tilesAcross x tilesDown tiles whose cell (x, y) holds y * 1000 + x.
struct TestGrid {
    MapIterGrid grid;
    std::vector<std::vector<float>> storage;

    TestGrid(uint32_t across, uint32_t down) {
        grid.tilesAcross = across;
        storage.resize(size_t(across) * down, std::vector<float>(MAP_TILE_SIZE * MAP_TILE_SIZE));
        for (uint32_t t = 0; t < storage.size(); ++t) {
            for (int i = 0; i < MAP_TILE_SIZE * MAP_TILE_SIZE; ++i) {
                int x = int(t % across) * MAP_TILE_SIZE + i % MAP_TILE_SIZE;
                int y = int(t / across) * MAP_TILE_SIZE + i / MAP_TILE_SIZE;
                storage[t][size_t(i)] = float(y * 1000 + x);
            }
            grid.tiles.Push(reinterpret_cast<uint8_t *>(storage[t].data()));
        }
    }
};

} // namespace

TEST(Math, MapIterWalksRowsInRunsThatEndAtTileEdges) {
    TestGrid g(3, 2);
    MapIter it;
    MapIterInit(&it, &g.grid, 20, 75, 10);
    std::vector<int> runs;
    for (int row = 10; row < 40; ++row) {
        int x = 20;
        runs.clear();
        while (x < 75) {
            ASSERT_EQ(it.y, row);
            ASSERT_EQ(it.x, x);
            ASSERT_EQ(it.runLast, it.cell + (it.runLength - 1) * sizeof(float));
            for (int i = 0; i < it.runLength; ++i)
                ASSERT_EQ(MapIterFloats(it)[i], float(row * 1000 + x + i)) << "row " << row << " x " << x + i;
            runs.push_back(it.runLength);
            x += it.runLength;
            MapIterNext(&it);
        }
        EXPECT_EQ(runs, (std::vector<int>{12, 32, 11}));
    }
    EXPECT_EQ(it.y, 40);
    EXPECT_EQ(it.x, 20);
    EXPECT_EQ(it.tileSlot, 3u);  // rows 32-63 lie in the second row of tiles

    // Outside the tiles the cursor starts over at (0, 0); so does a column past the row's last
    // tile, which would otherwise reach into the next row of tiles.
    for (auto [x, y] : {std::pair{5, 64}, std::pair{-1, 3}, std::pair{96, 0}}) {
        MapIterSeek(&it, x, y);
        EXPECT_EQ(it.x, 0);
        EXPECT_EQ(it.y, 0);
        EXPECT_EQ(MapIterFloats(it), g.storage[0].data());
        EXPECT_EQ(it.runLength, 32);
    }
    MapIterSeek(&it, 70, 63);
    EXPECT_EQ(it.runLength, 5);
    EXPECT_EQ(*MapIterFloats(it), 63070.0f);
    MapIterNext(&it);  // row 64 lies beyond the grid
    EXPECT_EQ(it.x, 0);
    EXPECT_EQ(it.y, 0);
}
