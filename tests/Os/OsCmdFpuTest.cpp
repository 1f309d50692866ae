/*
 * Checks the choice of the command line and the x87 precision control. A non-empty wide line wins,
 * otherwise the eight-bit one is converted, and having neither asserts. Setting the precision
 * returns the previous bits, which lets the test put the starting precision back at the end.
 */
#include "Os/OsCmd.h"
#include "Os/OsFpu.h"
#include "Support/TestAssert.h"

#include <cwchar>

TEST(OsCmd, WideLineElseTheEightBitOneConverted) {
    EXPECT_EQ(OsCmdChooseLineForTest(L"prog.exe -a", "ignored"), L"prog.exe -a");
    EXPECT_EQ(OsCmdChooseLineForTest(L"", "prog.exe caf\xe9"), L"prog.exe caf\u00e9");  // code page 1252
    EXPECT_EQ(OsCmdChooseLineForTest(nullptr, "p"), L"p");
    EXPECT_ASSERTS(OsCmdChooseLineForTest(L"", ""));
    EXPECT_ASSERTS(OsCmdChooseLineForTest(nullptr, nullptr));
    // The process's own line names this program.
    EXPECT_NE(std::wcsstr(OsCmdGetLine(), L"test_Os"), nullptr);
}

TEST(OsFpu, PrecisionBitsRoundTrip) {
    const uint32_t start = OsFpuGetPrecision();
    // The same bits change nothing and come back.
    EXPECT_EQ(OsFpuSetPrecision(start), start);
    EXPECT_EQ(OsFpuGetPrecision(), start);

    // Volatile keeps the compiler from working out the quotients itself; both divisions must run
    // under the precision set just before them.
    volatile long double third = 1.0L;
    EXPECT_EQ(OsFpuSetPrecision(OS_FPU_PRECISION_SINGLE), start);
    EXPECT_EQ(OsFpuGetPrecision(), OS_FPU_PRECISION_SINGLE);
    long double single = third / 3.0L;
    OsFpuSetPrecision(OS_FPU_PRECISION_FULL);
    long double full = third / 3.0L;
    // x87 arithmetic really rounds to the set precision.
    EXPECT_EQ(single, static_cast<long double>(1.0f / 3.0f));
    EXPECT_NE(single, full);
    EXPECT_EQ(OsFpuSetPrecision(0x1300), OS_FPU_PRECISION_FULL) << "only the precision bits are used";
    EXPECT_EQ(OsFpuGetPrecision(), OS_FPU_PRECISION_FULL);
    OsFpuSetPrecision(start);
    EXPECT_EQ(OsFpuGetPrecision(), start);
}
