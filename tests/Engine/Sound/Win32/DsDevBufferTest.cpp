// Sounds and voices on the DirectSound device: buffer flags per play flags, hardware copies and
// duplicates by voice mode, locks, playing, and the no-driver answer turning sound off.
#include "DsDevFixture.h"

#include <cstring>

namespace {

// The expected flag sets below start from BASE and add exactly one of SW and HW.
constexpr DWORD BASE = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
constexpr DWORD SW = DSBCAPS_LOCSOFTWARE;
constexpr DWORD HW = DSBCAPS_LOCHARDWARE;
constexpr DWORD POS2 = DSBCAPS_GETCURRENTPOSITION2;
// DirectSound does not allow pan control on a 3-D buffer, so no row expects F3D together with
// DSBCAPS_CTRLPAN.
constexpr DWORD F3D = DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE;

} // namespace

TEST_F(DsDevTest, BufferFlagsFollowThePlayFlags) {
    const GUID none = GUID_NULL;
    const struct {
        uint32_t flags;
        bool hardware;   // the option; with 40 2-D channels: voice mode 0, else mode 2
        bool listener;
        int32_t quality;
        DWORD expected;
        const GUID * algorithm;
        uint16_t channels = 1;
    } cases[] = {
        {0, false, true, 2, BASE | SW, &none},
        {SND_FLAG_STREAMED, false, true, 2, BASE | SW | POS2, &none},
        {SND_FLAG_STREAMED, true, true, 2, BASE | HW | POS2, &none},
        {SND_FLAG_PITCH, false, true, 2, BASE | SW | DSBCAPS_CTRLFREQUENCY, &none},
        {SND_FLAG_PAN, false, true, 2, BASE | SW | DSBCAPS_CTRLPAN, &none},
        {SND_FLAG_3D, false, true, 2, BASE | SW | F3D, &DS3DALG_NO_VIRTUALIZATION},
        {SND_FLAG_3D, false, true, 0, BASE | SW | F3D, &DS3DALG_NO_VIRTUALIZATION},
        {SND_FLAG_3D, false, true, 3, BASE | SW | F3D, &none},
        {SND_FLAG_3D, false, true, 4, BASE | SW | F3D, &none},
        {SND_FLAG_3D | SND_FLAG_PAN, false, true, 2, BASE | SW | F3D, &DS3DALG_NO_VIRTUALIZATION},
        {SND_FLAG_3D | SND_FLAG_PAN, false, false, 2, BASE | SW | DSBCAPS_CTRLPAN, &none},
        {SND_FLAG_3D, false, false, 2, BASE | SW, &none},
        // A hardware stream keeps the default algorithm whatever the quality.
        {SND_FLAG_STREAMED | SND_FLAG_3D, true, true, 1, BASE | HW | POS2 | F3D, &none},
        {SND_FLAG_STREAMED | SND_FLAG_3D | SND_FLAG_PITCH, false, true, 1,
         BASE | SW | POS2 | F3D | DSBCAPS_CTRLFREQUENCY, &DS3DALG_NO_VIRTUALIZATION},
        // 3-D buffers are mono only: a stereo sound at a position gets a flat buffer.
        {SND_FLAG_3D, false, true, 2, BASE | SW, &none, 2},
        {SND_FLAG_3D | SND_FLAG_PAN, false, true, 2, BASE | SW | DSBCAPS_CTRLPAN, &none, 2},
        {SND_FLAG_STREAMED | SND_FLAG_3D, true, true, 1, BASE | HW | POS2, &none, 2},
    };
    int row = 0;
    for (const auto & c : cases) {
        SCOPED_TRACE(row++);
        // The script is reset and the device started anew for each row, because voice mode and
        // listener are settled at start and must not carry over from the row before.
        m_fake.script = {};
        m_fake.script.hardware2d = 40;
        m_fake.script.hardware3d = 40;
        // Refusing the 3-D primary buffer leaves the device without a listener. A sound flagged
        // 3-D and pan then falls back to a flat buffer with pan control, where with a listener it
        // would get F3D and no pan.
        m_fake.script.refuse3dPrimary = !c.listener;
        SndSetQuality(c.quality);
        ASSERT_TRUE(Start(c.hardware));
        ASSERT_EQ(SndGetVoiceMode(), c.hardware ? 0u : 2u);
        SndSound * sound = MakeSound(c.flags, false, c.channels);
        ASSERT_TRUE(sound);
        EXPECT_EQ(m_fake.Last()->flags, c.expected);
        EXPECT_TRUE(IsEqualGUID(m_fake.Last()->algorithm, *c.algorithm));
        // The rows that expect HW are all streams, which play from their own buffer and so take a
        // hardware voice as soon as they are made. Release must give it back.
        EXPECT_EQ(Device()->GetHardwareVoicesInUse(), (c.expected & HW) ? 1u : 0u);
        Device()->Release(sound);
        EXPECT_EQ(Device()->GetHardwareVoicesInUse(), 0u);
        SndShutdown();
    }
}

TEST_F(DsDevTest, DataIsCopiedAndLockFailuresAreReported) {
    ASSERT_TRUE(Start());
    SndSound * sound = MakeSound(0);
    ASSERT_TRUE(sound);
    // The test data follows i * 7 + 1 cut to a byte: 99 * 7 + 1 = 694, which is stored as 182.
    EXPECT_EQ(m_fake.Last()->data.at(99), uint8_t(99 * 7 + 1));
    Device()->Release(sound);

    // A scripted result is used up by one call, so the next MakeSound locks normally again. A
    // failed lock loses the sound, and its buffer must be released rather than leaked.
    m_fake.script.results["Lock"] = {DSERR_INVALIDPARAM};
    EXPECT_FALSE(MakeSound(0));
    EXPECT_TRUE(Logged("2 DsDev::CreateSound() lock failed 0x80070057"));
    EXPECT_FALSE(m_fake.Last()->alive);

    // By the time of the unlock the data has been written, so a failure here is only logged, at
    // level 0, and the sound is kept.
    m_fake.script.results["Unlock"] = {DSERR_INVALIDPARAM};
    sound = MakeSound(0);
    EXPECT_TRUE(sound);
    EXPECT_TRUE(Logged("0 DsDev::CreateSound() unlock failed 0x80070057"));
    Device()->Release(sound);

    // Two failures are queued so that a second attempt at creation would fail too.
    m_fake.script.results["CreateSoundBuffer"] = {DSERR_OUTOFMEMORY, DSERR_OUTOFMEMORY};
    EXPECT_FALSE(MakeSound(0));
    EXPECT_TRUE(Logged("2 DsDevice::CreateSound() failed 0x8007000e"));
}

// Mode 0 copies every sound into hardware while voices last; mode 1 only 3-D sounds; the
// others are duplicates.
TEST_F(DsDevTest, VoicesByVoiceMode) {
    // With the hardware option on, 40 2-D channels give mode 0 and 20 give mode 1; with it off the
    // mode is 2 whatever the channels.
    const struct {
        uint32_t channels2d;
        bool hardware;
        uint32_t flags;
        bool copy;
    } cases[] = {
        {40, true, 0, true},          {40, true, SND_FLAG_3D, true}, {20, true, 0, false},
        {20, true, SND_FLAG_3D, true}, {40, false, 0, false},         {40, false, SND_FLAG_3D, false},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels2d << " " << c.hardware << " " << c.flags);
        m_fake.script = {};
        m_fake.script.hardware2d = c.channels2d;
        m_fake.script.hardware3d = 40;
        ASSERT_TRUE(Start(c.hardware));
        SndSound * sound = MakeSound(c.flags);
        SndVoice * voice = Device()->CreateVoice(sound);
        ASSERT_TRUE(voice);
        CFakeDsBuffer * made = m_fake.Last();
        EXPECT_EQ(made->hardware, c.copy);
        EXPECT_EQ(made->duplicate, !c.copy);
        // Copy or duplicate, the voice must carry the sound's samples: 50 * 7 + 1 = 351, which is
        // stored as 95.
        EXPECT_EQ(made->data.at(50), uint8_t(50 * 7 + 1));
        if (c.copy) {
            // Masking with both location flags proves that HW is set and SW is not.
            EXPECT_EQ(made->flags & (HW | SW), HW);
        }
        // The sound itself takes no hardware voice here, and neither does a duplicate, so only a
        // copy raises the count.
        EXPECT_EQ(Device()->GetHardwareVoicesInUse(), c.copy ? 1u : 0u);
        Device()->Release(voice);
        EXPECT_EQ(Device()->GetHardwareVoicesInUse(), 0u);
        Device()->Release(sound);
        SndShutdown();
    }
}

// With every hardware voice in use in voice mode 0, no voice is made and nothing plays.
TEST_F(DsDevTest, ModeZeroWithoutFreeHardwareVoicesHasNoVoice) {
    m_fake.script.hardware2d = 40;
    m_fake.script.hardware3d = 40;
    ASSERT_TRUE(Start(true));
    Device()->SetMaxHardwareVoices(1);
    SndSound * sound = MakeSound(0);
    SndVoice * first = Device()->CreateVoice(sound);
    ASSERT_TRUE(first);
    // An unchanged number of buffers shows that the refusal came before DirectSound was asked for
    // one.
    const size_t buffers = m_fake.buffers.size();
    EXPECT_FALSE(Device()->CreateVoice(sound));
    EXPECT_EQ(m_fake.buffers.size(), buffers);
    // A copy whose locks fail is dropped, logged at level 0.
    Device()->Release(first);
    // Releasing the first voice freed the one allowed slot, so this attempt gets as far as
    // locking. The copy takes two locks, of which the second fails, and the slot must be free
    // again afterwards.
    m_fake.script.results["Lock"] = {DS_OK, DSERR_INVALIDPARAM};
    EXPECT_FALSE(Device()->CreateVoice(sound));
    EXPECT_TRUE(Logged("0 DsDev::DsLock() failed 0x80070057"));
    EXPECT_EQ(Device()->GetHardwareVoicesInUse(), 0u);
    Device()->Release(sound);
}

TEST_F(DsDevTest, PlaySetsVolumePanFrequencyDistancesAndLooping) {
    m_fake.script.hardware2d = 40;
    ASSERT_TRUE(Start());
    SndSound * panned = MakeSound(SND_FLAG_PAN | SND_FLAG_PITCH);
    SndVoice * voice = Device()->CreateVoice(panned);
    SndPlayParams params;
    params.flags = SND_FLAG_PAN | SND_FLAG_PITCH | SND_FLAG_TIMED_LOOP;
    params.attenuation = -12000;
    params.pan = -0.25f;
    params.pitch = 1.5f;
    const SndWaveFormat format = TestFormat();
    Device()->PlaySound(&params, &format, voice);
    CFakeDsBuffer * played = m_fake.Last();
    // Attenuation stops at DirectSound's floor of -10000. Pan is scaled by 10000, so -0.25 becomes
    // -2500, and pitch multiplies the sample rate: 22050 * 1.5 = 33075.
    EXPECT_EQ(played->volume, -10000);
    EXPECT_EQ(played->pan, -2500);
    EXPECT_EQ(played->frequency, 33075u);
    EXPECT_EQ(played->playFlags, DWORD(DSBPLAY_LOOPING));
    EXPECT_TRUE(Device()->IsPlaying(voice));
    // Looping is ended by dropping the loop flag, not by stopping the buffer, so the voice can
    // play on to its end.
    Device()->StopLooping(voice);
    EXPECT_EQ(played->playFlags, 0u);
    uint32_t position = 0;
    EXPECT_TRUE(Device()->GetPlayPosition(voice, &position));
    EXPECT_EQ(position, 50u);
    Device()->Release(voice);
    Device()->Release(panned);

    SndSound * placed = MakeSound(SND_FLAG_3D);
    voice = Device()->CreateVoice(placed);
    // Cleared so that the pan, pitch and attenuation of the first voice do not reach this one.
    params = {};
    params.flags = SND_FLAG_3D | SND_FLAG_RANGE;
    params.range = 10.0f;
    params.position = {1, 2, 3};
    Device()->PlaySound(&params, &format, voice);
    played = m_fake.Last();
    // The engine's distance model: minimum 0.3, maximum 100 times the scale.
    EXPECT_FLOAT_EQ(played->minDistance, 3.0f);
    // A range of 10 is the scale here: 0.3 * 10 = 3 and 100 * 10 = 1000.
    EXPECT_FLOAT_EQ(played->maxDistance, 1000.0f);
    EXPECT_EQ(played->position[2], 3.0f);
    EXPECT_EQ(played->playFlags, 0u);
    // params.range still holds 10, but without SND_FLAG_RANGE it is ignored and a scale of 1080
    // applies, which puts the maximum at 108000.
    params.flags = SND_FLAG_3D;
    Device()->PlaySound(&params, &format, voice);
    EXPECT_FLOAT_EQ(played->maxDistance, 100.0f * 1080.0f);
    Device()->SetPosition3D(voice, {4, 5, 6});
    EXPECT_EQ(played->position[0], 4.0f);
    Device()->Release(voice);
    Device()->Release(placed);

    // A voice made without 3-D control gets no 3-D calls.
    SndSound * flat = MakeSound(0);
    voice = Device()->CreateVoice(flat);
    // The voice above has already made such calls, so the test compares with the count so far
    // instead of with zero. What matters is how the buffer was made, not the 3-D flag in the play
    // parameters.
    const uint32_t before = m_fake.Count("SetPosition3D");
    params.flags = SND_FLAG_3D;
    Device()->PlaySound(&params, &format, voice);
    Device()->SetPosition3D(voice, {4, 5, 6});
    EXPECT_EQ(m_fake.Count("SetPosition3D"), before);
    Device()->Release(voice);
    Device()->Release(flat);
}

TEST_F(DsDevTest, LostBufferIsRestoredAndLockedOnceMore) {
    ASSERT_TRUE(Start());
    SndSound * sound = MakeSound(SND_FLAG_STREAMED, false);
    void * p1 = nullptr;
    void * p2 = nullptr;
    uint32_t b1 = 0, b2 = 0;
    // Only the first lock reports the loss, so one restore and one more lock are enough.
    m_fake.script.results["Lock"] = {DSERR_BUFFERLOST};
    EXPECT_TRUE(Device()->LockSound(sound, 80, 40, &p1, &b1, &p2, &b2));
    EXPECT_EQ(m_fake.Count("Restore"), 1u);
    // The buffer holds 100 bytes, so a lock of 40 at offset 80 gives 20 bytes up to the end and 20
    // from the start, which is why the second pointer is the start of the data.
    EXPECT_EQ(b1, 20u);
    EXPECT_EQ(b2, 20u);
    EXPECT_EQ(p2, m_fake.Last()->data.data());
    Device()->UnlockSound(sound, p1, b1, p2, b2);
    // With the loss reported twice the retry fails as well, and the lock gives up after one
    // restore instead of looping; the total count therefore goes from 1 to 2. A caller may pass
    // null for the second part.
    m_fake.script.results["Lock"] = {DSERR_BUFFERLOST, DSERR_BUFFERLOST};
    EXPECT_FALSE(Device()->LockSound(sound, 0, 40, &p1, &b1, nullptr, nullptr));
    EXPECT_EQ(m_fake.Count("Restore"), 2u);
    Device()->Release(sound);
}

// The no-driver answer from any call marks the device lost; the engine then turns sound off.
TEST_F(DsDevTest, NoDriverTurnsSoundOff) {
    const char * calls[] = {"GetStatus", "Play", "SetVolume", "SetFrequency", "Lock", "GetCurrentPosition",
                            "DuplicateSoundBuffer", "CreateSoundBuffer"};
    for (const char * call : calls) {
        SCOPED_TRACE(call);
        m_fake.script = {};
        ASSERT_TRUE(Start());
        SndSound * sound = MakeSound(SND_FLAG_PITCH);
        SndVoice * voice = Device()->CreateVoice(sound);
        ASSERT_TRUE(voice);
        // The answer is queued twice so that a retry inside the device cannot hide it.
        m_fake.script.results[call] = {DSERR_NODRIVER, DSERR_NODRIVER};
        const SndWaveFormat format = TestFormat();
        SndPlayParams params;
        // The pitch flag is needed both on the sound and in the play parameters, or PlaySound
        // would have no reason to reach SetFrequency.
        params.flags = SND_FLAG_PITCH;
        params.pitch = 1.0f;
        // Each DirectSound call is reached through a device method that uses it; Play, SetVolume
        // and SetFrequency all come from PlaySound. For the two creating calls it is enough that
        // either the voice or a new sound is refused, and a refused voice skips MakeSound.
        if (!strcmp(call, "GetStatus"))
            EXPECT_FALSE(Device()->IsPlaying(voice));
        else if (!strcmp(call, "Lock"))
            EXPECT_FALSE(MakeSound(0));
        else if (!strcmp(call, "GetCurrentPosition")) {
            uint32_t position = 0;
            EXPECT_FALSE(Device()->GetPlayPosition(voice, &position));
        } else if (!strcmp(call, "DuplicateSoundBuffer") || !strcmp(call, "CreateSoundBuffer"))
            EXPECT_FALSE(Device()->CreateVoice(sound) && MakeSound(0));
        else
            Device()->PlaySound(&params, &format, voice);
        EXPECT_TRUE(Device()->IsDeviceLost());
        // Both objects go back while the lost device is still the current one, because SndUpdate
        // replaces it with the null device.
        Device()->Release(voice);
        Device()->Release(sound);
        EXPECT_EQ(SndUpdate(), 1);
        EXPECT_TRUE(SndIsNullDevice());
        EXPECT_TRUE(Logged("2 A serious sound error occurred, turning off sound."));
    }
}

// A commit that faults once is logged; from the second on the device is lost.
TEST_F(DsDevTest, ListenerCommitExceptions) {
    ASSERT_TRUE(Start());
    Device()->SetListener({1, 2, 3}, {0, 1, 0});
    EXPECT_EQ(m_fake.Count("CommitDeferredSettings"), 1u);
    EXPECT_EQ(m_fake.Count("SetOrientation"), 1u);
    // The next two commits fault. The first is logged and leaves the device in use; the second
    // marks it lost and logs a different message, so the device must remember the earlier fault
    // between SetListener calls.
    m_fake.script.commitFaults = 2;
    Device()->SetListener({1, 2, 3}, {0, 1, 0});
    EXPECT_TRUE(Logged("2 DirectSound initialization exception caught"));
    EXPECT_FALSE(Device()->IsDeviceLost());
    Device()->SetListener({1, 2, 3}, {0, 1, 0});
    EXPECT_TRUE(Device()->IsDeviceLost());
    EXPECT_TRUE(Logged("2 DsDevice::UpdateListener(): Unhandled exception in CommitDeferredSettings()."));
}
