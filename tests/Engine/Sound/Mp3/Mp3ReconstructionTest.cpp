// Reconstruction on hand-built frames: what carries from granule to granule, and the output's
// limits. Accuracy against reference decoders is tools/mp3_check.py's.
#include "Engine/Sound/Mp3/Mp3.h"
#include "Mp3TestStream.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class Mp3Reconstruction : public testing::Test {
protected:
    void SetUp() override { Mp3Init(); }

    // The PCM of each frame.
    std::vector<std::vector<int16_t>> DecodeFrames(const std::vector<uint8_t> & stream) {
        std::vector<std::vector<int16_t>> frames;
        EXPECT_EQ(Mp3Open(m_decoder.get(), stream.data(), stream.size(), nullptr), 1);
        for (;;) {
            std::vector<int16_t> pcm(MP3_OUTPUT_BYTES / 2);
            uint8_t * p = reinterpret_cast<uint8_t *>(pcm.data());
            uint32_t free = MP3_OUTPUT_BYTES;
            if (Mp3DecodeFrame(m_decoder.get(), &p, &free) != 1)
                break;
            pcm.resize((MP3_OUTPUT_BYTES - free) / 2);
            frames.push_back(pcm);
        }
        return frames;
    }

    std::unique_ptr<Mp3Decoder> m_decoder = std::make_unique<Mp3Decoder>();
};

// Count1 quadruples of table A read from zero bytes: 80 lines of 1, 0, 1, 1 per granule.
Mp3TestFrame SoundFrame(uint32_t gain) {
    Mp3TestFrame frame;
    frame.part23Length = 20 * 9;
    frame.globalGain = gain;
    return frame;
}

bool Silent(const std::vector<int16_t> & pcm, size_t from = 0) {
    return std::all_of(pcm.begin() + from, pcm.end(), [](int16_t v) { return v == 0; });
}

// A granule without lines gives what the previous one left in the overlap and the synthesis
// filter, then silence.
TEST_F(Mp3Reconstruction, ZeroGranuleGivesOverlapThenSilence) {
    std::vector<uint8_t> stream = Mp3TestStream(SoundFrame(190), 1);
    Mp3TestFrame zero;
    zero.globalGain = 190;
    for (int i = 0; i < 2; ++i)
        Mp3TestAppend(&stream, zero);
    const auto frames = DecodeFrames(stream);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_FALSE(Silent(frames[0]));
    // The first zero granule: the overlap of the last sounding one.
    const std::vector<int16_t> first(frames[1].begin(), frames[1].begin() + 1152);
    EXPECT_FALSE(Silent(first));
    EXPECT_TRUE(std::all_of(&m_decoder->overlap[0][0][0], &m_decoder->overlap[1][17][31] + 1,
                            [](float v) { return v == 0; }));
    // The synthesis filter holds 16 time slots of 32 samples: the rest of the granule is silent.
    EXPECT_TRUE(Silent(frames[1], 1152 + 16 * 32 * 2));
    EXPECT_TRUE(Silent(frames[2]));
}

// Far beyond full scale the samples saturate: each has the sign it has at a lower level, and the
// limits are reached.
TEST_F(Mp3Reconstruction, LoudFramesSaturateWithoutWrapping) {
    const auto quiet = DecodeFrames(Mp3TestStream(SoundFrame(190), 4));
    const auto loud = DecodeFrames(Mp3TestStream(SoundFrame(250), 4));
    ASSERT_EQ(quiet.size(), 4u);
    ASSERT_EQ(loud.size(), 4u);
    uint32_t high = 0;
    uint32_t low = 0;
    uint32_t compared = 0;
    for (size_t f = 0; f < 4; ++f)
        for (size_t i = 0; i < quiet[f].size(); ++i) {
            high += loud[f][i] == 32767;
            low += loud[f][i] == -32768;
            if (std::abs(quiet[f][i]) < 64)
                continue;
            ++compared;
            EXPECT_EQ(quiet[f][i] > 0, loud[f][i] > 0) << f << " " << i;
        }
    EXPECT_GT(compared, 1000u);
    EXPECT_GT(high, 100u);
    EXPECT_GT(low, 100u);
}

// Both channels of a stereo frame decode the same lines alike; a mono frame gives them once.
TEST_F(Mp3Reconstruction, ChannelsInterleave) {
    Mp3TestFrame mono = SoundFrame(190);
    mono.mono = true;
    const auto monoFrames = DecodeFrames(Mp3TestStream(mono, 2));
    // Joint stereo without middle/side or intensity coding.
    const auto stereoFrames = DecodeFrames(Mp3TestStream(SoundFrame(190), 2));
    ASSERT_EQ(monoFrames.size(), 2u);
    ASSERT_EQ(stereoFrames.size(), 2u);
    for (size_t f = 0; f < 2; ++f) {
        ASSERT_EQ(stereoFrames[f].size(), 2 * monoFrames[f].size());
        for (size_t i = 0; i < monoFrames[f].size(); ++i) {
            ASSERT_EQ(stereoFrames[f][2 * i], monoFrames[f][i]) << i;
            ASSERT_EQ(stereoFrames[f][2 * i + 1], monoFrames[f][i]) << i;
        }
    }
    EXPECT_FALSE(Silent(monoFrames[1]));
}

} // namespace
