#include "Base/rtl/Crc.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

uint32_t ZlibCrc(uint32_t previous, const uint8_t * p, size_t n) {
    return uint32_t(crc32(previous, p, uInt(n)));
}

// Runs the checks over every path the processor has.
class CrcPaths : public testing::TestWithParam<CrcPath> {
protected:
    void SetUp() override {
        if (!CrcTestUsePath(GetParam()))
            GTEST_SKIP() << "this processor (or build) lacks the path";
    }
    void TearDown() override { CrcTestUsePath(CrcPath::Wide); }
};

} // namespace

TEST(Crc, CheckValue) {
    const char digits[] = "123456789";
    EXPECT_EQ(CrcUpdate(0, digits, 9), 0xCBF43926u);
    EXPECT_EQ(CrcUpdate(CrcUpdate(0, digits, 4), digits + 4, 5), 0xCBF43926u);
    EXPECT_EQ(CrcUpdate(0, nullptr, 0), 0u);
    EXPECT_EQ(CrcUpdate(0x12345678, nullptr, 0), 0x12345678u);
    EXPECT_ASSERTS(CrcUpdate(0, nullptr, 1));
}

// Every length up to a few kilobytes crosses each boundary of the word and block rounds.
TEST_P(CrcPaths, EveryShortLengthMatchesZlib) {
    std::vector<uint8_t> data(4200);
    std::mt19937 rng(7);
    for (auto & b : data)
        b = uint8_t(rng());
    for (size_t length = 0; length <= 4096; ++length) {
        const uint8_t * p = data.data() + length % 8;
        ASSERT_EQ(CrcUpdate(0, p, length), ZlibCrc(0, p, length)) << "length " << length;
    }
}

// Random buffers of random lengths and start offsets, whole and in chained pieces, against zlib.
TEST_P(CrcPaths, MatchesZlib) {
    const uint32_t seed = 20240611;
    std::printf("CrcPaths.MatchesZlib seed %u\n", seed);
    std::mt19937 rng(seed);
    std::vector<uint8_t> data(70000);
    for (auto & b : data)
        b = uint8_t(rng());
    for (int round = 0; round < 2000; ++round) {
        size_t offset = rng() % 16;
        size_t length = (round % 10 == 0) ? rng() % 65536 : rng() % 300;
        const uint8_t * p = data.data() + offset;
        uint32_t whole = CrcUpdate(0, p, length);
        ASSERT_EQ(whole, ZlibCrc(0, p, length)) << "round " << round << " offset " << offset << " length " << length;

        uint32_t start = rng();
        ASSERT_EQ(CrcUpdate(start, p, length), ZlibCrc(start, p, length)) << "round " << round;

        uint32_t chained = 0;
        for (size_t at = 0; at < length;) {
            size_t piece = std::min<size_t>(length - at, rng() % 40);
            chained = CrcUpdate(chained, p + at, piece);
            at += piece;
        }
        ASSERT_EQ(chained, whole) << "round " << round;
    }
}

// Long buffers from every start alignment, with the register carried into the folded blocks.
TEST_P(CrcPaths, LongBuffersMatchZlib) {
    std::vector<uint8_t> data(1 << 20);
    std::mt19937 rng(11);
    for (auto & b : data)
        b = uint8_t(rng());
    for (size_t offset = 0; offset < 16; ++offset) {
        const size_t length = data.size() - 16 - offset * 97;
        const uint8_t * p = data.data() + offset;
        ASSERT_EQ(CrcUpdate(0x9E3779B9, p, length), ZlibCrc(0x9E3779B9, p, length)) << "offset " << offset;
    }
    // All ones folds the same words repeatedly: a constant bit wrong shows at once.
    std::vector<uint8_t> ones(70000, 0xFF);
    EXPECT_EQ(CrcUpdate(0, ones.data(), ones.size()), ZlibCrc(0, ones.data(), ones.size()));
}

std::string PathName(const testing::TestParamInfo<CrcPath> & info) {
    const char * names[] = {"Tables", "Fold", "Wide"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Crc, CrcPaths, testing::Values(CrcPath::Tables, CrcPath::Fold, CrcPath::Wide), PathName);
