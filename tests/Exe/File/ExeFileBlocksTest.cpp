// Large blocks of data objects are reused, and given back once they stay unused.
#include "FileTestSupport.h"

namespace {

uint32_t g_now;
uint32_t Clock() {
    return g_now;
}

class KeptBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        IExeFile::TestSetBlockClock(Clock);
        Expire();
    }
    void TearDown() override {
        Expire();
        IExeFile::TestSetBlockClock(nullptr);
    }
    // Anything kept before now is older than the keeping time at the next object.
    static void Expire() {
        g_now += 100000;
        CExeFileData::Make(1, 0)->Release();
    }
};

} // namespace

TEST_F(KeptBlocks, ALargeBlockIsReusedBySimilarSizesOnly) {
    CExeFileData * first = CExeFileData::Make(1 << 20, 0);
    first->Release();
    EXPECT_GE(IExeFile::TestKeptBytes(), size_t(1) << 20);

    CExeFileData * small = CExeFileData::Make(100 << 10, 0);  // would waste most of it
    EXPECT_NE(small, first);
    CExeFileData * again = CExeFileData::Make((1 << 20) - 1000, 0);
    EXPECT_EQ(again, first);
    again->Bytes()[again->size - 1] = 1;
    EXPECT_EQ(again->Bytes()[again->size], 0);  // the two zeros follow the new size
    EXPECT_EQ(again->Bytes()[again->size + 1], 0);
    small->Release();
    again->Release();

    CExeFileData * tiny = CExeFileData::Make(100, 0);  // small objects are never kept
    const size_t kept = IExeFile::TestKeptBytes();
    tiny->Release();
    EXPECT_EQ(IExeFile::TestKeptBytes(), kept);
}

TEST_F(KeptBlocks, OfEqualBlocksTheLastKeptIsReusedFirst) {
    CExeFileData * older = CExeFileData::Make(1 << 20, 0);
    CExeFileData * newer = CExeFileData::Make(1 << 20, 0);
    CExeFileData * other = CExeFileData::Make(1 << 20, 0);
    older->Release();
    other->Release();
    newer->Release();
    // Made and dropped in turn, objects of one size keep to the block dropped last.
    for (int i = 0; i < 3; ++i) {
        CExeFileData * again = CExeFileData::Make(1 << 20, 0);
        EXPECT_EQ(again, newer);
        again->Release();
    }
    CExeFileData * second = CExeFileData::Make(1 << 20, 0);
    CExeFileData * third = CExeFileData::Make(1 << 20, 0);
    CExeFileData * fourth = CExeFileData::Make(1 << 20, 0);
    EXPECT_EQ(second, newer);
    EXPECT_EQ(third, other);
    EXPECT_EQ(fourth, older);
    for (CExeFileData * data : {second, third, fourth})
        data->Release();
}

TEST_F(KeptBlocks, BlocksUnusedForTwoSecondsAreGivenBack) {
    CExeFileData::Make(1 << 20, 0)->Release();
    g_now += 1500;
    CExeFileData::Make(2 << 20, 0)->Release();
    const size_t both = IExeFile::TestKeptBytes();
    EXPECT_GE(both, size_t(3) << 20);

    g_now += 600;  // the first was kept 2.1 s ago, the second 0.6 s ago
    CExeFileData::Make(1, 0)->Release();
    const size_t second = IExeFile::TestKeptBytes();
    EXPECT_LT(second, both);
    EXPECT_GE(second, size_t(2) << 20);

    g_now += 2001;
    CExeFileData::Make(1, 0)->Release();
    EXPECT_EQ(IExeFile::TestKeptBytes(), 0u);
}
