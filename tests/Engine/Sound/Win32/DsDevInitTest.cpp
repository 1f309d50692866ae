// Opening the DirectSound device: capabilities, cooperative levels, the primary buffer with and
// without 3-D, the description fallback, channel counts and the failures that leave the null device.
#include "DsDevFixture.h"

TEST_F(DsDevTest, OpensWithListenerPrimaryFormatAndChannelCounts) {
    m_fake.script.hardware3d = 30;
    m_fake.script.hardware2d = 300;
    ASSERT_TRUE(Start());
    EXPECT_EQ(Device(), SndDsDevice());
    EXPECT_EQ(Device()->Get3DChannelCount(), 30u);
    EXPECT_EQ(Device()->Get2DChannelCount(), 256u);  // counting stops at 256
    EXPECT_EQ(m_fake.live3d + m_fake.live2d, 0u);     // the probes are released (no EAX buffer: no sets)
    CFakeDsBuffer * primary = m_fake.buffers.at(0);
    EXPECT_EQ(primary->flags, DWORD(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D));
    EXPECT_EQ(primary->format.nSamplesPerSec, 44100u);
    EXPECT_EQ(primary->format.nChannels, 2u);
    EXPECT_EQ(primary->format.wBitsPerSample, 16u);
    EXPECT_EQ(primary->format.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(primary->format.nBlockAlign, 4u);
    EXPECT_EQ(primary->playFlags, DWORD(DSBPLAY_LOOPING));
    EXPECT_EQ(m_fake.Count("SetDistanceFactor"), 1u);
    EXPECT_EQ(m_fake.Count("SetCooperativeLevel(normal)"), 0u);
    EXPECT_STREQ(Device()->GetDeviceName(), "Unknown Device");
    SndShutdown();
    EXPECT_EQ(m_fake.references, 1);  // the device was released
    EXPECT_FALSE(primary->alive);
}

TEST_F(DsDevTest, SpeakerCodesAndForcedStereo) {
    const struct {
        DWORD config;
        uint32_t code;
    } cases[] = {{DSSPEAKER_QUAD, 1}, {DSSPEAKER_SURROUND, 2}, {DSSPEAKER_5POINT1, 3}, {DSSPEAKER_7POINT1, 4},
                 {DSSPEAKER_STEREO, 0}, {DSSPEAKER_HEADPHONE, 0}};
    for (const auto & c : cases) {
        m_fake.script.speakerConfig = DSSPEAKER_COMBINED(c.config, DSSPEAKER_GEOMETRY_WIDE);
        ASSERT_TRUE(Start());
        EXPECT_EQ(Device()->GetSpeakerMode(), c.code) << c.config;
        SndShutdown();
    }
    EXPECT_EQ(m_fake.Count("SetSpeakerConfig"), 0u);
    SndSetForceStereo(1);
    ASSERT_TRUE(Start());
    EXPECT_EQ(DSSPEAKER_CONFIG(m_fake.script.speakerConfig), DSSPEAKER_STEREO);
}

TEST_F(DsDevTest, NormalLevelLeavesThePrimaryFormatAlone) {
    m_fake.script.refusePriority = true;
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_fake.Count("SetCooperativeLevel(normal)"), 1u);
    EXPECT_EQ(m_fake.Count("SetFormat"), 0u);
}

TEST_F(DsDevTest, PrimaryWithout3dHasNoListener) {
    m_fake.script.refuse3dPrimary = true;
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_fake.buffers.back()->flags & DSBCAPS_PRIMARYBUFFER, DWORD(DSBCAPS_PRIMARYBUFFER));
    SndSound * sound = MakeSound(SND_FLAG_3D | SND_FLAG_PAN);
    ASSERT_TRUE(sound);
    // Without a listener a 3-D sound is made as a panned one, and no listener calls are made.
    EXPECT_EQ(m_fake.Last()->flags & (DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN), DWORD(DSBCAPS_CTRLPAN));
    Device()->SetListener({1, 2, 3}, {0, 1, 0});
    EXPECT_EQ(m_fake.Count("CommitDeferredSettings"), 0u);
    Device()->Release(sound);
}

// A device that refuses the full-size description works with the short one for all buffers.
TEST_F(DsDevTest, ShortDescriptionServesEveryBuffer) {
    m_fake.script.refuseFullDescription = true;
    m_fake.script.hardware3d = 4;
    ASSERT_TRUE(Start());
    EXPECT_EQ(Device()->Get3DChannelCount(), 4u);
    SndSound * sound = MakeSound(SND_FLAG_3D);
    ASSERT_TRUE(sound);
    for (const CFakeDsBuffer * buffer : m_fake.buffers)
        EXPECT_EQ(buffer->size, sizeof(DSBUFFERDESC1));
    const size_t refused = m_fake.Count("CreateSoundBuffer") - m_fake.buffers.size();
    // Once for the first primary buffer, once for each probe series' last buffer, once more at
    // the end of the channel counts: the short form is kept after its first success.
    EXPECT_LE(refused, 3u);
    Device()->Release(sound);
}

TEST_F(DsDevTest, FailuresEndInTheNullDevice) {
    const struct {
        const char * name;
        void (*script)(CFakeDSound &, bool & window);
        bool exception;
    } cases[] = {
        {"no window", [](CFakeDSound &, bool & window) { window = false; }, false},
        {"no device", [](CFakeDSound & f, bool &) { f.script.createResult = DSERR_NODRIVER; }, false},
        {"no primary buffer",
         [](CFakeDSound & f, bool &) { f.script.results["CreateSoundBuffer"] = {E_FAIL, E_FAIL, E_FAIL, E_FAIL}; },
         false},
        {"fault", [](CFakeDSound & f, bool &) { f.script.faultIn = "GetSpeakerConfig"; }, true},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        m_fake.script = {};
        bool window = true;
        c.script(m_fake, window);
        if (!window)
            SndSetWindow(nullptr);
        EXPECT_FALSE(Start());
        EXPECT_TRUE(Logged("2 Sound failed to init"));
        EXPECT_EQ(Logged("2 DirectSound initialization exception caught"), c.exception);
        SndSetWindow(reinterpret_cast<HWND__ *>(GetDesktopWindow()));
    }
}

// Kind 0 takes DirectSound when hardware sound is on, and kind 2 always.
TEST_F(DsDevTest, DeviceKindsThatOpenIt) {
    m_fake.script.hardware2d = 40;
    SndSetHardwareSound(1);
    SndSetDeviceKind(SND_DEVICE_DEFAULT);
    SndInitialize(1);
    EXPECT_EQ(SndGetDevice(), SndDsDevice());
    EXPECT_EQ(SndGetVoiceMode(), 0u);
}
