// The level meter on PCM made here: blocks of a thousandth of a second, the attack and fall
// limits, the 0.4 ceiling, and the reading that lags 200 entries behind and follows the clock.
#include "Engine/Sound/SndFilter.h"
#include "Engine/Sound/Support/SndTestEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// `frames` sample frames of `value` (alternating in sign when `square`) on every channel.
std::vector<int16_t> Frames(uint32_t frames, uint16_t channels, int16_t value, bool square = false) {
    std::vector<int16_t> pcm;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            pcm.push_back(square && i % 2 ? int16_t(-value - 1) : value);
    return pcm;
}

void Feed(CSndFilter * filter, const std::vector<int16_t> & pcm) {
    SndFilterChainProcess(filter, pcm.data(), uint32_t(pcm.size() * 2));
}

// Entries handed out one a reading until the reading catches up (the signal keeps them above 0).
uint32_t Readable(CSndFilter * filter) {
    SndFilterChainSetElapsed(filter, 1);
    uint32_t count = 0;
    float level = 1.0f;
    for (filter->GetLevel(&level); level != 0.0f && count < 100000; filter->GetLevel(&level))
        ++count;
    return count;
}

float Current(CSndFilter * filter) {
    SndFilterChainSetElapsed(filter, 0);
    float level = -1.0f;
    filter->GetLevel(&level);
    return level;
}

} // namespace

TEST(SndFilter, BlocksAreAThousandthOfASecondOfFrames) {
    struct Case {
        const char * name;
        uint32_t     rate;
        uint16_t     channels;
        uint32_t     frames;    // fed, one more than whole blocks
        uint32_t     readable;  // blocks closed beyond the 200 the reading lags
    };
    const Case cases[] = {
        {"44.1 kHz stereo: 44 frames", 44100, 2, 44 * 210 + 1, 10},
        {"44.1 kHz mono: 44 frames", 44100, 1, 44 * 207 + 1, 7},
        {"8 kHz: 8 frames", 8000, 1, 8 * 205 + 1, 5},
        {"below 1 kHz every frame is a block", 800, 2, 215, 15},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        CSndFilter * filter = SndFilterCreate(nullptr);
        filter->Init(SndTestPcmFormat(c.rate, c.channels), 1000);
        // Split after an odd number of values (mid-frame in stereo): the frame goes on in the next call.
        std::vector<int16_t> pcm = Frames(c.frames, c.channels, 20000);
        const uint32_t half = uint32_t((pcm.size() / 2) | 1) * 2;
        SndFilterChainProcess(filter, pcm.data(), half);
        SndFilterChainProcess(filter, reinterpret_cast<const uint8_t *>(pcm.data()) + half,
                              uint32_t(pcm.size() * 2) - half);
        EXPECT_EQ(Readable(filter), c.readable);
        SndFilterRelease(filter);
    }
}

TEST(SndFilter, LevelsRiseAndFallWithinTheirLimitsUpTo0_4) {
    CSndFilter * filter = SndFilterCreate(nullptr);
    filter->Init(SndTestPcmFormat(44100, 2), 30000);
    EXPECT_EQ(Current(filter), 0.0f);
    Feed(filter, Frames(44100, 2, 0));
    EXPECT_EQ(Current(filter), 0.0f);
    EXPECT_EQ(Readable(filter), 0u);

    // Full scale: the rise grows by 0.00009 a block, first 0.00009, then 0.00027 in all.
    CSndFilter * fresh = SndFilterCreate(nullptr);
    fresh->Init(SndTestPcmFormat(1000, 1), 1000);
    Feed(fresh, Frames(2, 1, 32767, true));
    EXPECT_FLOAT_EQ(Current(fresh), 0.00009f);
    Feed(fresh, Frames(1, 1, 32767, true));
    EXPECT_FLOAT_EQ(Current(fresh), 0.00027f);
    SndFilterRelease(fresh);

    Feed(filter, Frames(44100 * 2, 2, 32767, true));
    EXPECT_EQ(Current(filter), 0.4f);
    Feed(filter, Frames(4400, 2, 32767, true));
    EXPECT_EQ(Current(filter), 0.4f);
    // Silence again: the fall speeds up by 0.00004 a block and stops at 0.
    Feed(filter, Frames(44 * 2, 2, 0));
    EXPECT_NEAR(Current(filter), 0.4f - 0.00004f, 1e-6f);
    Feed(filter, Frames(44 * 200, 2, 0));
    EXPECT_EQ(Current(filter), 0.0f);
    SndFilterRelease(filter);
}

TEST(SndFilter, TheReadingLagsFollowsTheClockAndStaysInASmallRing) {
    CSndFilter * filter = SndFilterCreate(nullptr);
    filter->Init(SndTestPcmFormat(1000, 1), 1000);
    float level = -1.0f;
    SndFilterChainSetElapsed(filter, 5);
    filter->GetLevel(&level);
    EXPECT_EQ(level, 0.0f);  // no data yet
    Feed(filter, Frames(220, 1, 30000));
    // 219 blocks closed (the last is open); entries 200.. come out, five a reading: four readings.
    uint32_t readings = 0;
    for (filter->GetLevel(&level); level != 0.0f; filter->GetLevel(&level))
        ++readings;
    EXPECT_EQ(readings, 4u);
    SndFilterChainReset(filter);
    EXPECT_EQ(Readable(filter), 19u);
    SndFilterRelease(filter);

    // A ring below the lag is read inside its bounds; a second start keeps the first ring.
    for (uint32_t size : {1u, 7u, 150u}) {
        CSndFilter * small = SndFilterCreate(nullptr);
        small->Init(SndTestPcmFormat(1000, 1), size);
        Feed(small, Frames(500, 1, 30000));
        EXPECT_LE(Readable(small), size);
        small->Init(SndTestPcmFormat(1000, 1), size * 4);
        Feed(small, Frames(500, 1, 30000));
        EXPECT_LE(Readable(small), size);
        SndFilterAddRef(small);
        SndFilterRelease(small);
        SndFilterRelease(small);
    }
}

// For tools/sound_check.py --meter: each line "RATE CHANNELS FILE" of meter.txt (in OV_SND_METER_DIR)
// names raw 16-bit PCM in that folder; its levels, one a closed block, go to meter_out.txt as a
// line of hexadecimal float bits.
TEST(SndFilterForCheck, DISABLED_Write) {
    const char * folder = std::getenv("OV_SND_METER_DIR");
    ASSERT_TRUE(folder);
    const std::string base = std::string(folder) + "\\";
    std::ifstream list(base + "meter.txt");
    std::ofstream results(base + "meter_out.txt");
    uint32_t rate = 0, channels = 0;
    std::string name;
    while (list >> rate >> channels >> name) {
        std::ifstream file(base + name, std::ios::binary);
        const std::vector<char> pcm{std::istreambuf_iterator<char>(file), {}};
        CSndFilter * filter = SndFilterCreate(nullptr);
        filter->Init(SndTestPcmFormat(rate, uint16_t(channels)), 1000);
        // A block at a time: the first frame of the next closes it.
        const size_t block = size_t(std::max(rate / 1000, 1u)) * channels * 2;
        for (size_t at = 0; at < pcm.size(); at += block) {
            SndFilterChainProcess(filter, pcm.data() + at, uint32_t(std::min(block, pcm.size() - at)));
            if (at)
                results << std::hex << std::bit_cast<uint32_t>(Current(filter)) << " ";
        }
        results << "\n";
        SndFilterRelease(filter);
    }
}
