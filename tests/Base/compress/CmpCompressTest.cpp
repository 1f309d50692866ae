// The coder's own edge cases: raw copies, the choice of mode and an exactly known stream.
#include "Base/compress/CmpApi.h"
#include "Os/OsMemGuard.h"
#include "CmpTestStreams.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

CmpBytes Compress(const CmpBytes & data, const CmpBytes * reference = nullptr) {
    CmpBytes out(data.size());
    uint32_t length = ~0u;
    CmpCompress(out.data(), &length, data.data(), uint32_t(data.size()), reference ? reference->data() : nullptr,
                reference ? uint32_t(reference->size()) : 0, 0);
    out.resize(std::min<size_t>(length, out.size()));
    EXPECT_LE(length, data.size());
    return out;
}

// The mode field: the top four bits of the first word.
unsigned Mode(const CmpBytes & stream) {
    return stream.size() >= 4 ? stream[3] >> 4 : 0xF;
}

TEST(CmpCompress, RawCopies) {
    uint32_t length = ~0u;
    uint8_t none = 0;
    CmpCompress(&none, &length, nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(length, 0u);
    // Nothing can save four bytes of a 3-byte source, nor of random data.
    for (const CmpBytes & data : {CmpBytes{7, 7, 7}, CmpRandomBytes(1000, 5)}) {
        CmpBytes stream = Compress(data);
        EXPECT_TRUE(stream == data);
    }
}

TEST(CmpCompress, HundredEqualBytes) {
    // One literal and a match of 99 at distance 1, in one block: length value 96 is code 22
    // (base 96, four extra bits), distance 1 is distance code 0, the only one used.
    CmpBytes data(100, 'a');
    const auto lit = CmpLengths(256 + 23, {{'a', 1}, {256 + 22, 1}});
    CCmpTestStream s;
    s.Bits(0, 4).Bits(2, 4).Table(lit).Table(CmpLengths(1, {})).Bits(0, 4);
    s.Symbol(lit, 'a').Symbol(lit, 256 + 22).Bits(0, 4);
    EXPECT_TRUE(Compress(data) == s.Bytes());
}

TEST(CmpCompress, ModeChoice) {
    CmpBytes text = CmpGeneratedText(25000, 1);
    CmpBytes big = CmpGeneratedText(10000, 2);
    // A reference less than half the source's size is ignored.
    CmpBytes stream = Compress(text, &big);
    EXPECT_EQ(Mode(stream), 0u);
    CmpBytes back(text.size());
    EXPECT_EQ(CmpDecompress(back.data(), uint32_t(back.size()), stream.data(), uint32_t(stream.size()), nullptr, 0), 1);
    EXPECT_TRUE(back == text);
    CmpBytes half = CmpGeneratedText(12500, 3);
    EXPECT_EQ(Mode(Compress(text, &half)), 1u);
    CmpBytes longer = CmpGeneratedText(50001, 4);
    EXPECT_EQ(Mode(Compress(text, &longer)), 0u);
}

TEST(CmpCompress, EarlierCallsLeaveNoTrace) {
    // The coder keeps its tables between calls: a stream must come out the same whatever came
    // before it, in both modes, small (slots emptied one by one) or large (emptied whole).
    const CmpBytes small = CmpGeneratedText(3000, 5), smallRef = CmpGeneratedText(2500, 6);
    const CmpBytes large = CmpGeneratedText(200000, 7), largeRef = CmpGeneratedText(150000, 8);
    const CmpBytes first[4] = {Compress(small), Compress(small, &smallRef), Compress(large), Compress(large, &largeRef)};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(Compress(large, &largeRef) == first[3]);
        EXPECT_TRUE(Compress(small) == first[0]);
        EXPECT_TRUE(Compress(large) == first[2]);
        EXPECT_TRUE(Compress(small, &smallRef) == first[1]);
    }
}

TEST(CmpCompress, NeverWritesPastTheSourceLength) {
    // The output ends at a no-access page: a word stored beyond the source length would fault.
    for (size_t size : {size_t(1), size_t(5), size_t(37), size_t(1001), size_t(4099)}) {
        for (const CmpBytes & data : {CmpRandomBytes(size, uint32_t(size)), CmpGeneratedText(size, 1)}) {
            auto * out = static_cast<uint8_t *>(OsGuardedAlloc(size));
            uint32_t length = 0;
            CmpCompress(out, &length, data.data(), uint32_t(size), nullptr, 0, 0);
            ASSERT_LE(length, size);
            EXPECT_TRUE(length == size ? std::memcmp(out, data.data(), size) == 0 : length + 4 <= size);
            OsGuardedFree(out);
        }
    }
}

// Random bytes with copies of earlier runs, some from beyond the window: runs of literals with
// matches between them.
CmpBytes RandomWithRepeats(size_t size, uint32_t seed) {
    CmpBytes out = CmpRandomBytes(size, seed);
    std::mt19937 rng(seed + 1);
    for (size_t at = 2000; at + 300 < size; at += 300 + rng() % 1500) {
        const size_t from = at - 1 - rng() % std::min<size_t>(at - 1, 40000);
        for (size_t k = 0, run = 3 + rng() % 200; k < run; ++k)
            out[at + k] = out[from + k];
    }
    return out;
}

uint64_t Fnv1a(const CmpBytes & bytes) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 0x100000001B3ull;
    return hash;
}

TEST(CmpCompress, KnownOutputs) {
    // Archives and server deltas hold the coder's output: a faster coder must code the same
    // bytes. Recorded from the coder before its search took runs of literals in one pass.
    const struct {
        const char * name;
        CmpBytes data;
        uint32_t length;
        uint64_t hash;
    } cases[] = {
        {"repeats", RandomWithRepeats(256 * 1024, 11), 243188, 0x35CC6BB355854D78ull},
        {"repeats-short", RandomWithRepeats(5000, 12), 4668, 0xF3D18EFCCE238443ull},
        {"structured", CmpStructured(24000, 3), 115640, 0xE494C381D468E916ull},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        const CmpBytes stream = Compress(c.data);
        EXPECT_EQ(stream.size(), c.length);
        EXPECT_EQ(Fnv1a(stream), c.hash);
    }
}

TEST(CmpCompress, NeverReadsPastTheSource) {
    // The source ends at a no-access page: a read beyond its last byte would fault.
    for (size_t size : {size_t(4), size_t(5), size_t(64), size_t(4099), size_t(70000)}) {
        for (const CmpBytes & data :
             {CmpRandomBytes(size, uint32_t(size)), RandomWithRepeats(size, 3), CmpBytes(size, 9)}) {
            auto * source = static_cast<uint8_t *>(OsGuardedAlloc(size));
            std::memcpy(source, data.data(), size);
            CmpBytes out(size);
            uint32_t length = 0;
            CmpCompress(out.data(), &length, source, uint32_t(size), nullptr, 0, 0);
            EXPECT_LE(length, size);
            OsGuardedFree(source);
        }
    }
}

TEST(CmpCompress, Preconditions) {
    uint8_t a[16] = {}, b[16] = {};
    uint32_t length;
    EXPECT_ASSERTS(CmpCompress(a, &length, b, 16, nullptr, 0, 1));
    EXPECT_ASSERTS(CmpCompress(a, &length, a + 4, 8, nullptr, 0, 0));
    EXPECT_ASSERTS(CmpCompress(a, &length, b, 16, nullptr, 4, 0));
    EXPECT_ASSERTS(CmpDecompress(a, 16, a + 8, 8, nullptr, 0));
    EXPECT_ASSERTS(CmpDecompress(a, 16, b, 8, nullptr, 4));
}

}  // namespace
