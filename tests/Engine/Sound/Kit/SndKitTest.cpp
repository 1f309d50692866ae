// The audio kit's channels and sounds: numbers that go stale, busy channels, loop counts,
// locks that wrap and arguments it refuses; mixed through the caller-rendered output.
#include "Engine/Sound/Kit/SndKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Says nothing about looping: each test adds the loop or no-loop flag it wants, since asking for
// both is refused.
constexpr uint32_t MODE_2D = SND_KIT_MODE_SOFTWARE | SND_KIT_MODE_MEMORY | SND_KIT_MODE_RAW | SND_KIT_MODE_2D;

// Every test gets its own system, already initialised with the caller-rendered output, so time
// advances only when the test calls Mix.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SndKitSystemCreate(&m_system), SND_KIT_OK);
        // The output has to be chosen before SndKitInit, which is the call that opens it.
        ASSERT_EQ(SndKitSetOutput(m_system, SND_KIT_OUTPUT_NONE), SND_KIT_OK);
        ASSERT_EQ(SndKitInit(m_system, SND_KIT_MAX_CHANNELS, 0), SND_KIT_OK);
    }
    void TearDown() override { SndKitSystemRelease(m_system); }

    // A mono sound of `frames` frames of one value.
    SndKitSound * Constant(int16_t value, uint32_t frames, uint32_t mode = MODE_2D | SND_KIT_MODE_NO_LOOP) {
        // The vector is destroyed when this returns, so the tests count on the sound not needing
        // it once it is created.
        const std::vector<int16_t> data(frames, value);
        // The length is in bytes: a mono frame is one 16-bit sample, hence two bytes.
        const SndKitSoundInfo info{frames * 2, 1, int32_t(SND_KIT_RATE)};
        SndKitSound * sound = nullptr;
        EXPECT_EQ(SndKitCreateSound(m_system, data.data(), mode, &info, &sound), SND_KIT_OK);
        return sound;
    }

    // Starts unpaused, so the sound is heard from the first frame of the next Mix.
    SndKitChannel Play(SndKitSound * sound) {
        SndKitChannel channel = 0;
        EXPECT_EQ(SndKitPlaySound(m_system, sound, false, &channel), SND_KIT_OK);
        return channel;
    }

    // The output is interleaved stereo: frame f has its left sample at 2 * f and its right one at
    // 2 * f + 1.
    std::vector<int16_t> Mix(uint32_t frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        EXPECT_EQ(SndKitMix(m_system, out.data(), frames), SND_KIT_OK);
        return out;
    }

    bool Playing(SndKitChannel channel) {
        // Starts as true and the result is not looked at, so a stale channel reads as ended only
        // if the call itself writes false.
        bool playing = true;
        SndKitChannelIsPlaying(m_system, channel, &playing);
        return playing;
    }

    SndKitSystem * m_system = nullptr;
};

TEST_F(KitTest, ChannelEndsAndItsNumberGoesStale) {
    SndKitSound * sound = Constant(1000, 100);
    const SndKitChannel channel = Play(sound);
    EXPECT_TRUE(Playing(channel));
    // Hard left leaves the value unscaled on the left and silent on the right, which gives exact
    // numbers to compare.
    ASSERT_EQ(SndKitChannelSetPan(m_system, channel, -1.0f), SND_KIT_OK);
    // Runs 50 frames past the end of the 100-frame sound: frame 99 is the last with data and frame
    // 100 the first silent one.
    const std::vector<int16_t> out = Mix(150);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2 * 99], 1000);
    EXPECT_EQ(out[2 * 100], 0);  // ended
    EXPECT_FALSE(Playing(channel));
    uint32_t position = 1;
    EXPECT_EQ(SndKitChannelGetPosition(m_system, channel, &position), SND_KIT_ERR_STALE_CHANNEL);
    EXPECT_EQ(SndKitChannelSetVolume(m_system, channel, 1.0f), SND_KIT_ERR_STALE_CHANNEL);
    // The slot plays another sound under a new number; the old one stays stale.
    const SndKitChannel next = Play(sound);
    EXPECT_NE(next, channel);
    EXPECT_FALSE(Playing(channel));
    EXPECT_TRUE(Playing(next));
    // The ended play no longer counts; only the new one does.
    EXPECT_EQ(SndKitChannelsInUse(m_system), 1);
}

TEST_F(KitTest, BusyChannelsRefuseAPlay) {
    SndKitSound * sound = Constant(1, 1000);
    std::vector<SndKitChannel> channels;
    for (int i = 0; i < SND_KIT_MAX_CHANNELS; ++i)
        channels.push_back(Play(sound));
    // Seeded with a nonzero number to show that a refused play resets it to 0.
    SndKitChannel refused = 7;
    EXPECT_EQ(SndKitPlaySound(m_system, sound, false, &refused), SND_KIT_ERR_NO_CHANNEL);
    EXPECT_EQ(refused, 0u);
    // Stopping one channel frees its slot at once, so the next play gets a valid, nonzero number
    // without any mixing in between.
    EXPECT_EQ(SndKitChannelStop(m_system, channels[5]), SND_KIT_OK);
    EXPECT_NE(Play(sound), 0u);
    // Releasing the sound stops every channel that plays it.
    EXPECT_EQ(SndKitSoundRelease(sound), SND_KIT_OK);
    EXPECT_EQ(SndKitChannelsInUse(m_system), 0);
}

TEST_F(KitTest, LoopCountsAndPosition) {
    SndKitSound * sound = Constant(100, 10, MODE_2D | SND_KIT_MODE_LOOP);
    const SndKitChannel endless = Play(sound);
    const SndKitChannel twice = Play(sound);
    // The count is the number of repeats after the first pass, so 1 plays the 10 frames twice.
    ASSERT_EQ(SndKitChannelSetLoopCount(m_system, twice, 1), SND_KIT_OK);
    // 15 frames into a 10-frame loop is frame 5 of the second pass.
    Mix(15);
    uint32_t position = 0;
    ASSERT_EQ(SndKitChannelGetPosition(m_system, endless, &position), SND_KIT_OK);
    EXPECT_EQ(position, 5u * 2);  // bytes
    // 25 frames are mixed by now: the counted channel ended at 20, and the endless one is at frame
    // 5 of its third pass.
    Mix(10);
    EXPECT_TRUE(Playing(endless));
    EXPECT_FALSE(Playing(twice));  // 20 frames: its data twice
    // A count of 0 lets the current pass finish instead of cutting it. From frame 5, four frames
    // reach frame 9, still playing, and one more reaches the end.
    ASSERT_EQ(SndKitChannelSetLoopCount(m_system, endless, 0), SND_KIT_OK);
    Mix(4);
    EXPECT_TRUE(Playing(endless));
    Mix(1);
    EXPECT_FALSE(Playing(endless));  // at its data's end
    // The channel has ended, so the stale number is what gets reported, whatever the count.
    EXPECT_EQ(SndKitChannelSetLoopCount(m_system, endless, -2), SND_KIT_ERR_STALE_CHANNEL);
}

TEST_F(KitTest, LockWrapsAndWritesTheData) {
    SndKitSound * sound = Constant(0, 100, MODE_2D | SND_KIT_MODE_LOOP);
    void * p1 = nullptr;
    void * p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // The data is 200 bytes long. From offset 160 only 40 bytes are left, so the other 40 come
    // from the start and p2 points at frame 0.
    ASSERT_EQ(SndKitSoundLock(sound, 160, 80, &p1, &p2, &n1, &n2), SND_KIT_OK);
    EXPECT_EQ(n1, 40u);
    EXPECT_EQ(n2, 40u);
    ASSERT_NE(p2, nullptr);
    static_cast<int16_t *>(p2)[0] = 1234;
    EXPECT_EQ(SndKitSoundUnlock(sound, p1, p2, n1, n2), SND_KIT_OK);
    // A range that fits before the end needs no second part: its pointer is null and its length 0.
    ASSERT_EQ(SndKitSoundLock(sound, 0, 10, &p1, &p2, &n1, &n2), SND_KIT_OK);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    const SndKitChannel channel = Play(sound);
    // Hard right moves the whole sample into out[1], where the value written through p2 must
    // appear as the first frame.
    ASSERT_EQ(SndKitChannelSetPan(m_system, channel, 1.0f), SND_KIT_OK);
    EXPECT_EQ(Mix(1)[1], 1234);
    // Offset 200 is already one past the last byte, and 202 bytes would be more than the sound
    // holds; wrapping does not excuse either.
    EXPECT_EQ(SndKitSoundLock(sound, 200, 2, &p1, &p2, &n1, &n2), SND_KIT_ERR_ARGUMENT);
    EXPECT_EQ(SndKitSoundLock(sound, 0, 202, &p1, &p2, &n1, &n2), SND_KIT_ERR_ARGUMENT);
}

TEST_F(KitTest, RefusesBadArguments) {
    // Four samples are 8 bytes, the largest length any case below claims.
    const int16_t data[4] = {};
    SndKitSound * sound = nullptr;
    struct Case {
        uint32_t        mode;
        SndKitSoundInfo info;
    } const cases[] = {
        {MODE_2D, {3, 1, 44100}},                     // half a frame
        {MODE_2D, {4, 2, 44100 * 0}},                 // no rate
        {MODE_2D, {8, 3, 44100}},                     // three channels
        {MODE_2D, {0, 1, 44100}},                     // empty
        {MODE_2D | SND_KIT_MODE_3D, {8, 1, 44100}},   // 2-D and 3-D
        {MODE_2D | SND_KIT_MODE_LOOP | SND_KIT_MODE_NO_LOOP, {8, 1, 44100}},
    };
    for (const Case & c : cases) {
        EXPECT_EQ(SndKitCreateSound(m_system, data, c.mode, &c.info, &sound), SND_KIT_ERR_ARGUMENT);
        // A refused create leaves no sound behind, so the pointer is null after each case.
        EXPECT_EQ(sound, nullptr);
    }
    SndKitSound * good = Constant(1, 4);
    // A live channel, so that the refusals below come from the arguments and not from a stale
    // number.
    const SndKitChannel channel = Play(good);
    EXPECT_EQ(SndKitChannelSetFrequency(m_system, channel, -1.0f), SND_KIT_ERR_ARGUMENT);
    EXPECT_EQ(SndKitChannelSet3DMinMax(m_system, channel, 0.0f, 1.0f), SND_KIT_ERR_ARGUMENT);
    const SndKitVector where{1, 2, 3};
    // The sound was created as 2-D, so a position is refused for the state of the channel, not for
    // the vector.
    EXPECT_EQ(SndKitChannelSet3DAttributes(m_system, channel, &where, nullptr), SND_KIT_ERR_STATE);
    EXPECT_EQ(SndKitSetListener(m_system, 1, &where, nullptr, nullptr, nullptr), SND_KIT_ERR_ARGUMENT);
    // SetUp has already initialised the system; a second init, or a new buffer size after it, is a
    // state error.
    EXPECT_EQ(SndKitInit(m_system, 128, 0), SND_KIT_ERR_STATE);
    EXPECT_EQ(SndKitSetBufferSize(m_system, 1024, 4), SND_KIT_ERR_STATE);
}

// Does without the fixture, whose SetUp has already chosen an output and initialised the system.
TEST(KitSystem, OutputsTheSystemDoesNotOffer) {
    for (const int32_t type : {SND_KIT_OUTPUT_DEFAULT, SND_KIT_OUTPUT_WAVE_OUT, SND_KIT_OUTPUT_LOW_LATENCY}) {
        SndKitSystem * system = nullptr;
        ASSERT_EQ(SndKitSystemCreate(&system), SND_KIT_OK);
        // Choosing the output succeeds; that it cannot be opened shows only at init.
        ASSERT_EQ(SndKitSetOutput(system, type), SND_KIT_OK);
        // Without a platform nothing but the caller-rendered output opens.
        EXPECT_EQ(SndKitInit(system, 128, 0), SND_KIT_ERR_OUTPUT) << type;
        int16_t out[2];
        // A failed init leaves the system unusable for mixing, and it still has to be released.
        EXPECT_EQ(SndKitMix(system, out, 1), SND_KIT_ERR_STATE);
        SndKitSystemRelease(system);
    }
}

} // namespace
