/*
 * Pins two random generators to fixed output sequences and checks the limits of their ranges. The
 * state lives in the struct the caller passes in, so seeding it again restarts the sequence, which
 * the tests do before they compare exact values.
 */
#include "Base/rtl/Rand.h"
#include "Support/TestAssert.h"

TEST(RandGen, ZeroSeedsUseTheDefaults) {
    RandGen zero, defaults;
    RandGenSeed(&zero, 0, 0);
    RandGenSeed(&defaults, 0x1F123BB5, 0x159A55E5);
    for (uint32_t expected : {0x30ed45a2u, 0x8af31f06u, 0xf0696900u}) {
        EXPECT_EQ(RandGenUnsigned(&zero), expected);
        EXPECT_EQ(RandGenUnsigned(&defaults), expected);
    }
}

TEST(RandGen, ResetRepeatsTheSequenceAndFloatsStayBelowOne) {
    RandGen gen;
    RandGenInit(&gen, 1, 2);
    EXPECT_EQ(RandGenUnsigned(&gen), 0x20d24650u);
    EXPECT_EQ(RandGenUnsigned(&gen), 0xa972d900u);
    RandGenReset(&gen);
    EXPECT_EQ(RandGenUnsigned(&gen), 0x20d24650u);
    for (int i = 0; i < 10000; ++i) {
        float f = RandGenFloat(&gen);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST(RandMinStd, SequenceFollowsTheProgramsRule) {
    // The fifth value from seed 1 is one above the textbook generator's: the rule
    // folds negative results back by 2^31.
    RandMinStd gen;
    RandMinStdSeed(&gen, 1);
    for (uint32_t expected : {48271u, 0xae257e2u, 0x4cf91f46u, 0x7220517du, 0x7be5f8f2u})
        EXPECT_EQ(RandMinStdUnsigned(&gen), expected);
    // This seed is 2^31 - 2, or -1 modulo 2^31 - 1, so the first step gives -48271; folding it
    // back by 2^31 yields 0x7fff4371.
    RandMinStdSeed(&gen, 0x7FFFFFFE);
    EXPECT_EQ(RandMinStdUnsigned(&gen), 0x7fff4371u);
    EXPECT_EQ(RandMinStdUnsigned(&gen), 0x751e64acu);
}

TEST(RandMinStd, ZeroSeedUsesAFixedDefault) {
    RandMinStd a, b;
    RandMinStdSeed(&a, 0);
    RandMinStdSeed(&b, 123459876);
    EXPECT_EQ(a.seed, 123459876u);
    EXPECT_EQ(RandMinStdUnsigned(&a), RandMinStdUnsigned(&b));
}

TEST(RandMinStd, RangeIsInclusive) {
    RandMinStd gen;
    RandMinStdSeed(&gen, 7);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(RandMinStdRange(&gen, 5, 5), 5u);
    bool seen[4] = {};
    for (int i = 0; i < 1000; ++i) {
        uint32_t v = RandMinStdRange(&gen, 10, 13);
        ASSERT_GE(v, 10u);
        ASSERT_LE(v, 13u);
        seen[v - 10] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
    // The whole 32-bit range must not divide by zero.
    RandMinStdSeed(&gen, 1);
    // The span here is 2^32, which wraps to 0 in 32 bits. The expected result is the plain first
    // value from seed 1.
    EXPECT_EQ(RandMinStdRange(&gen, 0, 0xFFFFFFFF), 48271u);
    EXPECT_ASSERTS(RandMinStdRange(&gen, 6, 5));
    // Seeded again so that the float is made from the first value, 48271, divided by 2^31.
    RandMinStdSeed(&gen, 1);
    float f = RandMinStdFloat(&gen);
    EXPECT_FLOAT_EQ(f, 48271.0f / 2147483648.0f);
}
