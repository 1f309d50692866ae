#include "App/Main.h"
#include "Support/TestAssert.h"

TEST(TimerPeriodScope, RequestIsKeptWithinTheDeviceRange) {
    {
        TimerPeriodScope fine(1);
        EXPECT_GE(fine.Period(), 1u);
        // Nested periods are independent; a request of 0 is raised to the device minimum.
        TimerPeriodScope zero(0);
        EXPECT_GE(zero.Period(), 1u);
        EXPECT_LE(zero.Period(), fine.Period());
        TimerPeriodScope huge(0xFFFFFFFF);
        EXPECT_GE(huge.Period(), fine.Period());
        EXPECT_LT(huge.Period(), 0xFFFFFFFFu);
    }
}
