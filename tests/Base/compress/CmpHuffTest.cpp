// Code lengths from frequencies, the descending canonical codes and the fixed run-byte code.
#include "Base/compress/CmpHuff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <queue>
#include <random>
#include <vector>

namespace {

using ICmp::HuffBuildLengths;

// Kraft sum in units of 2^-31.
uint64_t Kraft(const std::vector<uint8_t> & lengths) {
    uint64_t sum = 0;
    for (uint8_t length : lengths) {
        if (length)
            sum += uint64_t(1) << (31 - length);
    }
    return sum;
}

// The optimal total code length, by the textbook method with a priority queue.
uint64_t OptimalCost(const std::vector<uint32_t> & freq) {
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> queue;
    for (uint32_t f : freq) {
        if (f)
            queue.push(f);
    }
    uint64_t cost = 0;
    while (queue.size() > 1) {
        uint64_t a = queue.top();
        queue.pop();
        uint64_t b = queue.top();
        queue.pop();
        cost += a + b;
        queue.push(a + b);
    }
    return cost;
}

TEST(CmpHuff, FixedRunByteCodes) {
    struct {
        uint8_t byte;
        uint32_t code;
        unsigned length;
    } const cases[] = {
        {0x08, 0b111, 3},  {0x09, 0b110, 3},   {0x0A, 0b101, 3},     {0x00, 0b1001, 4}, {0x0C, 0b0110, 4},
        {0x06, 0b01011, 5}, {0xE0, 0b01000, 5}, {0x12, 0x009F, 16},  {0xFF, 0x0000, 16},
    };
    for (const auto & c : cases) {
        unsigned length;
        EXPECT_EQ(ICmp::HuffRunByteCode(c.byte, &length), c.code) << int(c.byte);
        EXPECT_EQ(length, c.length) << int(c.byte);
    }
}

TEST(CmpHuff, DescendingCanonicalCodes) {
    // Within a length the lowest symbol gets the largest code; longer codes take small values.
    std::vector<uint8_t> lengths = {2, 1, 3, 3};
    std::vector<uint32_t> codes(4);
    ICmp::HuffMakeCodes(lengths.data(), 4, codes.data());
    EXPECT_EQ(codes, (std::vector<uint32_t>{0b01, 0b1, 0b001, 0b000}));
    // One code of 18 bits and eight of 31 (symbol 0 is the first of them).
    lengths = {31, 31, 31, 31, 31, 31, 31, 31, 18};
    codes.resize(9);
    ICmp::HuffMakeCodes(lengths.data(), 9, codes.data());
    EXPECT_EQ(codes[8], 0x3FFFFu);
    EXPECT_EQ(codes[0], 0x7FFFDFFFu);
}

TEST(CmpHuff, LengthCases) {
    uint8_t lengths[ICmp::MAX_SYMBOLS];
    // Only symbol 65 used: N = 66 and every length 0 (the one symbol takes no bits).
    std::vector<uint32_t> freq(285, 0);
    freq[65] = 7;
    std::fill(std::begin(lengths), std::end(lengths), 9);
    EXPECT_EQ(HuffBuildLengths(freq.data(), 285, lengths), 66u);
    EXPECT_TRUE(std::all_of(lengths, lengths + 66, [](uint8_t l) { return l == 0; }));
    EXPECT_EQ(HuffBuildLengths(std::vector<uint32_t>(32, 0).data(), 32, lengths), 0u);

    struct {
        std::vector<uint32_t> freq;
        std::vector<uint8_t> lengths;
    } const cases[] = {
        {{3, 0, 3}, {1, 0, 1}},
        {{5, 2, 1, 1}, {1, 2, 3, 3}},
        {{1, 1, 1}, {1, 2, 2}},        // equal weights: the lowest symbol is shortest
        {{1, 1, 1, 1}, {2, 2, 2, 2}},
        {{1, 2, 4, 8, 16}, {4, 4, 3, 2, 1}},
    };
    for (const auto & c : cases) {
        unsigned n = HuffBuildLengths(c.freq.data(), unsigned(c.freq.size()), lengths);
        EXPECT_EQ(std::vector<uint8_t>(lengths, lengths + n), c.lengths);
    }
}

TEST(CmpHuff, LengthsAreOptimalAndOrdered) {
    std::mt19937 rng(42);
    uint8_t lengths[ICmp::MAX_SYMBOLS];
    for (int trial = 0; trial < 300; ++trial) {
        unsigned n = 2 + rng() % (ICmp::MAX_SYMBOLS - 1);
        std::vector<uint32_t> freq(n);
        for (uint32_t & f : freq)
            f = rng() % 4 == 0 ? 0 : (rng() % 3 == 0 ? rng() % 5000 : rng() % 20);
        freq[rng() % n] = 1 + rng() % 100;
        freq[rng() % n] += 1 + rng() % 100;
        unsigned used = HuffBuildLengths(freq.data(), n, lengths);
        std::vector<uint8_t> got(lengths, lengths + used);
        uint64_t cost = 0;
        for (unsigned s = 0; s < used; ++s) {
            cost += uint64_t(freq[s]) * got[s];
            EXPECT_EQ(got[s] == 0, freq[s] == 0);
        }
        EXPECT_EQ(cost, OptimalCost(freq));
        EXPECT_EQ(Kraft(got), uint64_t(1) << 31);
        // A heavier symbol never has a longer code; equal weights favour the lower symbol.
        for (unsigned a = 0; a < used; ++a) {
            for (unsigned b = a + 1; b < used; ++b) {
                if (freq[a] && freq[b] && freq[a] >= freq[b]) {
                    EXPECT_LE(got[a], got[b]);
                }
            }
        }
    }
}

TEST(CmpHuff, LongLengthsFoldTo31) {
    // Fibonacci weights give a tree 39 levels deep.
    std::vector<uint32_t> freq(40);
    freq[0] = freq[1] = 1;
    for (size_t k = 2; k < freq.size(); ++k)
        freq[k] = freq[k - 1] + freq[k - 2];
    uint8_t lengths[ICmp::MAX_SYMBOLS];
    ASSERT_EQ(HuffBuildLengths(freq.data(), 40, lengths), 40u);
    std::vector<uint8_t> got(lengths, lengths + 40);
    EXPECT_EQ(*std::max_element(got.begin(), got.end()), ICmp::MAX_CODE_LENGTH);
    EXPECT_EQ(Kraft(got), uint64_t(1) << 31);
    for (size_t k = 1; k < got.size(); ++k)
        EXPECT_GE(got[k - 1], got[k]);
    // The code still decodes.
    ICmp::CCmpDecodeTable table;
    EXPECT_TRUE(table.Build(got.data(), 40));
}

}  // namespace
