// The processor variants of the transforms and the windowing against the portable stages: the same
// bits for the same inputs, and the portable transforms against their definitions.
#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/Mp3/Mp3Tables.h"
#include "Mp3TestStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

// The flags go to Mp3SelectKernels to pick the variant; the name only labels failures.
struct Variant {
    const char * name;
    uint32_t flags;
};

class Mp3Variants : public testing::Test {
protected:
    void SetUp() override { Mp3Init(); }
    // The selected kernels are global, and the tests leave their last choice in place, so the
    // processor's own set is selected again here.
    void TearDown() override { Mp3SelectKernels(g_mp3CpuFlags); }

    // The variants this processor runs besides the portable one.
    static std::vector<Variant> Offered() {
        // Stays empty on a processor without SSE2. The comparison loops then run no rounds, and
        // only the portable code is exercised.
        std::vector<Variant> variants;
        if (g_mp3CpuFlags & MP3_CPU_SSE2)
            variants.push_back({"SSE2", MP3_CPU_SSE2});
        return variants;
    }

    // Returns a copy of the global table, so a caller can hold the portable set and still select
    // another one after it.
    static Mp3Kernels Kernels(uint32_t flags) {
        Mp3SelectKernels(flags);
        return g_mp3Kernels;
    }

    // The seed is fixed and each test gets a new fixture, so a failing round number comes up again
    // on the next run.
    std::mt19937 m_random{136};
};

// Stricter than comparing with ==: 0.0 and -0.0 differ here, and a NaN matches only the same NaN
// pattern.
bool SameBits(const float * a, const float * b, size_t n) {
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

TEST_F(Mp3Variants, PortableTransformsMeetTheirDefinitions) {
    std::uniform_real_distribution<float> value(-20000.0f, 20000.0f);
    for (int round = 0; round < 50; ++round) {
        float x[32];
        for (float & v : x)
            v = value(m_random);
        float dct[32];
        std::memcpy(dct, x, sizeof(x));
        // The transform works in place, so x stays intact as input for the reference sum and for
        // the transform after it.
        Mp3Dct32Portable(dct);
        for (uint32_t m = 0; m < 32; ++m) {
            double want = 0;
            for (uint32_t k = 0; k < 32; ++k)
                want += x[k] * std::cos(m * (2.0 * k + 1) * std::numbers::pi / 64);
            // Inputs of up to 20000 can add up to 640000, where neighbouring floats are 0.0625
            // apart. The tolerance of 0.5 leaves room for several roundings.
            EXPECT_NEAR(dct[m], want, 0.5) << "output " << m;
        }
        float sums[18];
        Mp3ImdctSumsPortable(x, sums);
        for (uint32_t j = 0; j < 18; ++j) {
            // A long transform has 36 outputs but only 18 independent ones: output 17 - i is the
            // negative of output i, and output 53 - i equals output i. The sums are therefore
            // outputs 0 to 8 and 18 to 26; j = 9 stands for output 18 and j = 17 for output 26.
            const uint32_t i = j < 9 ? j : j + 9;
            double want = 0;
            for (uint32_t k = 0; k < 18; ++k)
                want += x[k] * std::cos(std::numbers::pi / 72 * (2.0 * i + 19) * (2.0 * k + 1));
            EXPECT_NEAR(sums[j], want, 0.5) << "sum " << j;
        }
    }
}

TEST_F(Mp3Variants, TransformsGiveThePortableBits) {
    const Mp3Kernels portable = Kernels(0);
    std::uniform_real_distribution<float> value(-20000.0f, 20000.0f);
    for (const Variant & variant : Offered()) {
        const Mp3Kernels kernels = Kernels(variant.flags);
        for (int round = 0; round < 200; ++round) {
            // Some inputs zero, as the lines above the last decoded one are.
            alignas(16) float x[32];
            for (float & v : x)
                v = m_random() % 4 ? value(m_random) : 0.0f;
            alignas(16) float want[32];
            alignas(16) float got[32];
            // dct32 overwrites its argument, so each variant needs its own copy of the input.
            // imdctSums below reads x and writes elsewhere, which lets both calls share it.
            std::memcpy(want, x, sizeof(x));
            std::memcpy(got, x, sizeof(x));
            portable.dct32(want);
            kernels.dct32(got);
            EXPECT_TRUE(SameBits(want, got, 32)) << variant.name << " dct32, round " << round;
            portable.imdctSums(x, want);
            kernels.imdctSums(x, got);
            // Only the 18 sums are compared; the arrays are reused from the 32-value transform
            // before.
            EXPECT_TRUE(SameBits(want, got, 18)) << variant.name << " imdct, round " << round;
        }
    }
}

// Four subbands at each place of the 32 with each long window: samples and the next overlap.
TEST_F(Mp3Variants, LongBlocksGiveThePortableBits) {
    const Mp3Kernels portable = Kernels(0);
    std::uniform_real_distribution<float> value(-20000.0f, 20000.0f);
    for (const Variant & variant : Offered()) {
        const Mp3Kernels kernels = Kernels(variant.flags);
        for (int round = 0; round < 96; ++round) {
            const uint32_t sb = 4 * (round % 8);
            // Type 2 means short blocks, which the long transform doesn't handle, so type 0 takes
            // its turn. Round 45 gives subband 4 * 5 = 20 and 45 / 8 = 5, 5 % 4 = 1, so type 1.
            // The 96 rounds meet every place with every long type at least three times.
            const uint32_t blockType = (round / 8) % 4 == 2 ? 0 : (round / 8) % 4;
            float lines[72];
            for (float & v : lines)
                v = m_random() % 4 ? value(m_random) : 0.0f;
            float overlap[2][18][32];
            float samples[2][18][32];
            for (uint32_t i = 0; i < 18; ++i)
                for (uint32_t b = 0; b < 32; ++b) {
                    // Both copies start equal in all 32 subbands, not just the four being
                    // transformed. Comparing the whole arrays afterwards also catches a variant
                    // that writes outside its group.
                    overlap[0][i][b] = overlap[1][i][b] = value(m_random);
                    samples[0][i][b] = samples[1][i][b] = value(m_random);
                }
            portable.imdctLong4(lines, blockType, overlap[0], samples[0], sb);
            kernels.imdctLong4(lines, blockType, overlap[1], samples[1], sb);
            EXPECT_TRUE(SameBits(&samples[0][0][0], &samples[1][0][0], 18 * 32)) << variant.name << ", round " << round;
            EXPECT_TRUE(SameBits(&overlap[0][0][0], &overlap[1][0][0], 18 * 32)) << variant.name << ", round " << round;
        }
    }
}

// Alias reduction over every count of boundaries a granule can have.
TEST_F(Mp3Variants, AliasReductionGivesThePortableBits) {
    const Mp3Kernels portable = Kernels(0);
    std::uniform_real_distribution<float> value(-20000.0f, 20000.0f);
    for (const Variant & variant : Offered()) {
        const Mp3Kernels kernels = Kernels(variant.flags);
        // 32 subbands of 18 lines have 31 boundaries between them, hence counts 0 to 31. All 576
        // lines are compared, so the ones past the last boundary count too.
        for (uint32_t boundaries = 0; boundaries < 32; ++boundaries) {
            float want[576];
            for (float & v : want)
                v = value(m_random);
            float got[576];
            std::memcpy(got, want, sizeof(want));
            portable.alias(want, boundaries);
            kernels.alias(got, boundaries);
            EXPECT_TRUE(SameBits(want, got, 576)) << variant.name << ", " << boundaries << " boundaries";
        }
    }
}

// The four-subband form is the single long transform with the overlap-add and the sign change.
TEST_F(Mp3Variants, PortableLongBlocksAreFourLongTransforms) {
    std::uniform_real_distribution<float> value(-20000.0f, 20000.0f);
    float lines[72];
    for (float & v : lines)
        v = value(m_random);
    float overlap[18][32];
    float samples[18][32] = {};
    for (auto & row : overlap)
        for (float & v : row)
            v = value(m_random);
    // The call replaces the overlap with the next granule's, while the expected samples need the
    // values from before it.
    float before[18][32];
    std::memcpy(before, overlap, sizeof(overlap));
    // Must be the window of the block type passed to the call below, here 1.
    const float * window = g_mp3Tables.window[1];
    Mp3ImdctLong4Portable(lines, 1, overlap, samples, 4);
    for (uint32_t b = 0; b < 4; ++b) {
        const uint32_t sb = 4 + b;
        for (uint32_t i = 0; i < 36; ++i) {
            double x = 0;
            for (uint32_t k = 0; k < 18; ++k)
                x += lines[18 * b + k] * std::cos(std::numbers::pi / 72 * (2.0 * i + 19) * (2.0 * k + 1));
            x *= window[i];
            // The first 18 windowed outputs are added to the old overlap and become samples; the
            // last 18 are stored as they are for the next granule.
            if (i < 18) {
                // The sign changes where sample and subband are both odd: 3 & 5 & 1 is 1, so
                // sample 3 of subband 5 is negated, while in subband 4 none is.
                const double want = (x + before[i][sb]) * (i & sb & 1 ? -1 : 1);
                EXPECT_NEAR(samples[i][sb], want, 0.5) << "subband " << sb << ", sample " << i;
            } else {
                EXPECT_NEAR(overlap[i - 18][sb], x, 0.5) << "subband " << sb << ", overlap " << i - 18;
            }
        }
    }
    // The call covers subbands 4 to 7. Their neighbours 3 and 8 must keep the zero and the overlap
    // they started with.
    EXPECT_EQ(samples[0][3], 0.0f);
    EXPECT_EQ(overlap[0][8], before[0][8]);
}

// Sums past full scale saturate and the ones in range round alike in every variant: rings of
// large, small and ordinary values.
TEST_F(Mp3Variants, WindowingGivesThePortableSamples) {
    const Mp3Kernels portable = Kernels(0);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    std::vector<float> ring(1024);
    for (const Variant & variant : Offered()) {
        const Mp3Kernels kernels = Kernels(variant.flags);
        for (int round = 0; round < 64; ++round) {
            const float scale = round % 3 == 0 ? 40000.0f : round % 3 == 1 ? 0.5f : 1000.0f;
            for (float & v : ring)
                v = value(m_random) * scale;
            // One of 16 positions, 64 floats apart, in the ring of 1024. The scale repeats every 3
            // rounds and the offset every 16, so the first 48 rounds already pair each scale with
            // each offset.
            const uint32_t offset = 64u * (round % 16);
            int16_t want[32] = {};
            int16_t got[32] = {};
            portable.window(ring.data(), offset, want);
            kernels.window(ring.data(), offset, got);
            EXPECT_EQ(std::memcmp(want, got, sizeof(want)), 0) << variant.name << ", round " << round;
        }
    }
}

// Whole frames through each variant: count1 quadruples from varied main data, quiet and loud.
TEST_F(Mp3Variants, StreamsDecodeToThePortablePcm) {
    std::vector<uint8_t> stream;
    for (uint32_t i = 0; i < 24; ++i) {
        Mp3TestFrame frame;
        // Lengths run from 180 to 212 bits and gains from 120 to 197. Their cycles of 5 and 8
        // don't line up within 24 frames, so no pair of the two repeats.
        frame.part23Length = 20 * 9 + 8 * (i % 5);
        frame.globalGain = 120 + 11 * (i % 8);
        // Wraps to a byte: i = 5 gives 0x109 + 0x11 = 0x11A, stored as 0x1A. The odd factor keeps
        // the 24 fill bytes distinct.
        frame.fill = uint8_t(0x35 * i + 0x11);
        Mp3TestAppend(&stream, frame);
    }
    // Each pass selects its kernels first and uses a new decoder, so no overlap or filter state
    // carries over from the variant before.
    const auto decode = [&](uint32_t flags) {
        Mp3SelectKernels(flags);
        auto decoder = std::make_unique<Mp3Decoder>();
        std::vector<uint8_t> pcm;
        EXPECT_EQ(Mp3Open(decoder.get(), stream.data(), stream.size(), nullptr), 1);
        uint8_t out[MP3_OUTPUT_BYTES];
        for (;;) {
            uint8_t * p = out;
            uint32_t free = MP3_OUTPUT_BYTES;
            if (Mp3DecodeFrame(decoder.get(), &p, &free) != 1)
                break;
            // The decoder moves p past what it wrote, so out to p is exactly this frame's PCM.
            pcm.insert(pcm.end(), out, p);
        }
        return pcm;
    };
    const std::vector<uint8_t> want = decode(0);
    // 24 frames of 2 granules, 576 samples, 2 channels and 2 bytes make 110592 bytes. With the
    // check for a nonzero byte, this keeps variants from agreeing on missing or silent output.
    ASSERT_EQ(want.size(), 24u * 2 * 576 * 2 * 2);
    EXPECT_TRUE(std::any_of(want.begin(), want.end(), [](uint8_t b) { return b != 0; }));
    for (const Variant & variant : Offered())
        EXPECT_EQ(decode(variant.flags), want) << variant.name;
}

} // namespace
