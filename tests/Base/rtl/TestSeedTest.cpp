// The mutation runs' seed: a printed seed given back through the environment is the seed again.
#include "Support/TestSeed.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(TestSeed, EnvironmentRepeatsAPrintedSeed) {
    ASSERT_EQ(_putenv("OV_TEST_SEED=3141592653"), 0);
    EXPECT_EQ(TestSeed("first"), 3141592653u);
    EXPECT_EQ(TestSeed("second"), 3141592653u);
    ASSERT_EQ(_putenv("OV_TEST_SEED=0x10"), 0);
    EXPECT_EQ(TestSeed("hex"), 16u);
    // Unset: fresh seeds, which two calls almost never share.
    ASSERT_EQ(_putenv("OV_TEST_SEED="), 0);
    const uint32_t a = TestSeed("fresh"), b = TestSeed("fresh");
    const uint32_t c = TestSeed("fresh");
    EXPECT_FALSE(a == b && b == c);
}
