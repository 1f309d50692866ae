/*
 * Checks the two devices that make no sound: the null device, which refuses requests and reports
 * zeros, and the mute device, which keeps time as if it played. The mute tests create a sound,
 * make voices from it, and then move the test clock and call SndUpdate before they look at the
 * play position. Voices are released before the sound they came from. The last test covers
 * locking, where the mute device lends out one scratch buffer that grows when needed.
 */
#include "SndTestFixture.h"
#include "Engine/Sound/SndMuteDev.h"
#include "Support/TestAssert.h"

#include <cstring>

namespace {

// 16-bit PCM with two channels takes 4 bytes a frame, and 44100 frames a second make 176400 bytes.
// The tests below turn clock time into byte positions with that rate.
constexpr SndWaveFormat STEREO_44K{1, 2, 44100, 176400, 4, 16, 0};

} // namespace

TEST(SndNullDevice, AnswersNothing) {
    CSndDevice * device = SndNullDevice();
    EXPECT_FALSE(device->Initialize());
    EXPECT_EQ(device->CreateSound(0, &STEREO_44K, 100, nullptr), nullptr);
    EXPECT_EQ(device->CreateVoice(nullptr), nullptr);
    EXPECT_FALSE(device->IsDeviceLost());
    EXPECT_STREQ(device->GetDeviceName(), "Unknown Device");
    EXPECT_STREQ(device->GetVendorName(), "Unknown Vendor");
    // The names are there for the failure message, since the loop compares bare numbers.
    const struct {
        const char * name;
        uint32_t     value;
    } counts[] = {
        {"hardware voices", device->GetHardwareVoicesInUse()}, {"eax", device->GetEaxLevel()},
        {"2d", device->Get2DChannelCount()}, {"3d", device->Get3DChannelCount()},
        {"speakers", device->GetSpeakerMode()},
    };
    for (const auto & c : counts)
        EXPECT_EQ(c.value, 0u) << c.name;
    uint32_t position = 5;
    EXPECT_FALSE(device->GetPlayPosition(nullptr, &position));
    void * p1 = nullptr;
    uint32_t n1 = 0;
    EXPECT_FALSE(device->LockSound(nullptr, 0, 10, &p1, &n1, nullptr, nullptr));
    EXPECT_FALSE(device->IsPlaying(nullptr));
}

TEST_F(SndTest, MuteVoiceEndsAfterItsLengthOnTheSoundClock) {
    Start(SND_DEVICE_MUTE);
    CSndDevice * device = SndGetDevice();
    EXPECT_STREQ(device->GetDeviceName(), "Unknown Device");
    // 176400 bytes last exactly one second, so the voice must still play at 999 ms and be over at
    // 1000 ms.
    SndSound * sound = device->CreateSound(0, &STEREO_44K, 176400, nullptr);
    SndVoice * voice = device->CreateVoice(sound);
    // Creating a voice does not start it; PlaySound does.
    EXPECT_FALSE(device->IsPlaying(voice));
    SndPlayParams params;
    device->PlaySound(&params, &STEREO_44K, voice);
    m_clock.Advance(999);
    SndUpdate();
    uint32_t position = 0;
    EXPECT_TRUE(device->IsPlaying(voice));
    EXPECT_TRUE(device->GetPlayPosition(voice, &position));
    // 176400 * 999 / 1000 is 176223.6, cut down to 176223. The position is not rounded to a whole
    // 4-byte frame.
    EXPECT_EQ(position, 176223u);  // 999 ms of 176,400 bytes a second
    // A second voice of the sound starts from the beginning and leaves the first where it is.
    SndVoice * second = device->CreateVoice(sound);
    device->PlaySound(&params, &STEREO_44K, second);
    EXPECT_TRUE(device->GetPlayPosition(second, &position));
    EXPECT_EQ(position, 0u);
    EXPECT_TRUE(device->GetPlayPosition(voice, &position));
    EXPECT_EQ(position, 176223u);
    device->Release(second);
    m_clock.Advance(1);
    SndUpdate();
    EXPECT_FALSE(device->IsPlaying(voice));
    device->GetPlayPosition(voice, &position);
    // A finished voice reports its last byte, the length minus one, and does not go back to 0.
    EXPECT_EQ(position, 176399u);
    device->Release(voice);
    device->Release(sound);
}

TEST_F(SndTest, MuteLoopingVoiceWrapsUntilItStopsLooping) {
    Start(SND_DEVICE_MUTE);
    CSndDevice * device = SndGetDevice();
    SndSound * sound = device->CreateSound(SND_FLAG_LOOP, &STEREO_44K, 176400, nullptr);
    SndVoice * voice = device->CreateVoice(sound);
    SndPlayParams params;
    device->PlaySound(&params, &STEREO_44K, voice);
    uint32_t position = 0;
    // Fifteen steps of 100 ms are one and a half passes: 264600 bytes less one length of 176400
    // leaves 88200.
    for (int i = 0; i < 15; ++i) {
        m_clock.Advance(100);
        SndUpdate();
    }
    EXPECT_TRUE(device->IsPlaying(voice));
    device->GetPlayPosition(voice, &position);
    EXPECT_EQ(position, 88200u);
    // Stopping the loop lets the current pass run out. Half a second is left, so the voice still
    // plays after 400 ms and ends after 100 more.
    device->StopLooping(voice);
    m_clock.Advance(400);
    SndUpdate();
    EXPECT_TRUE(device->IsPlaying(voice));
    m_clock.Advance(100);
    SndUpdate();
    EXPECT_FALSE(device->IsPlaying(voice));
    device->Release(voice);
    device->Release(sound);
    EXPECT_ASSERTS(device->Release(nullptr));
}

TEST_F(SndTest, MuteLockGrowsTheScratchAndOneLockAtATime) {
    Start(SND_DEVICE_MUTE);
    CSndDevice * device = SndGetDevice();
    EXPECT_EQ(SndMuteDevTestScratchSize(), 4410000u);
    SndSound * sound = device->CreateSound(SND_FLAG_STREAMED, &STEREO_44K, 8000000, nullptr);
    void * p1 = nullptr;
    // p2 and n2 start with values other than null and 0, so the checks below prove that the lock
    // wrote them.
    void * p2 = &p1;
    uint32_t n1 = 0;
    uint32_t n2 = 9;
    ASSERT_TRUE(device->LockSound(sound, 100, 1000, &p1, &n1, &p2, &n2));
    EXPECT_EQ(SndMuteDevTestScratchSize(), 4410000u);
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    // The first lock is still held, so a second one asserts, and so does unlocking twice.
    EXPECT_ASSERTS(device->LockSound(sound, 0, 10, &p1, &n1, nullptr, nullptr));
    device->UnlockSound(sound, p1, n1, nullptr, 0);
    EXPECT_ASSERTS(device->UnlockSound(sound, p1, n1, nullptr, 0));
    // The scratch grows to the end of the locked range plus 4096: 5000000 + 1000000 + 4096 =
    // 6004096. The earlier lock ended at byte 1100 and fitted the starting size.
    ASSERT_TRUE(device->LockSound(sound, 5000000, 1000000, &p1, &n1, nullptr, nullptr));
    EXPECT_EQ(SndMuteDevTestScratchSize(), 6004096u);
    // Writes the whole range to show that the grown buffer really holds it.
    std::memset(p1, 0x5A, n1);
    device->UnlockSound(sound, p1, n1, nullptr, 0);
    device->Release(sound);
}
