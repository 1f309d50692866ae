// What the kit device hands the kit, read from the kit's call trace.
#include "Base/rtl/EdReport.h"
#include "KitDevFixture.h"

#include <cstdlib>

namespace {

// What follows the channel number of a channel call's line.
std::vector<std::string> Tails(const std::vector<std::string> & lines) {
    // "SetVolume 3 0.1" gives "0.1", and a tail with spaces of its own, such as a position, is
    // kept whole. A line without a second space gives an empty string, so the result has one entry
    // per line.
    std::vector<std::string> tails;
    for (const std::string & line : lines) {
        const size_t first = line.find(' ');
        const size_t second = line.find(' ', first + 1);
        tails.push_back(second == std::string::npos ? "" : line.substr(second + 1));
    }
    return tails;
}

using Lines = std::vector<std::string>;

TEST_F(KitDevTest, ModeWordsOfTheSounds) {
    ASSERT_TRUE(Start());
    const SndWaveFormat format = KitFormat(1, 44100);
    const std::vector<int16_t> data(4);
    // Looping, timed looping and streamed sounds share one mode word, 6218. In 2D and in 3D alike
    // the looping word is one above the plain one.
    const struct {
        uint32_t    flags;
        const char * mode;
    } cases[] = {{0, "6217"},          {SND_FLAG_LOOP, "6218"},         {SND_FLAG_TIMED_LOOP, "6218"},
                 {SND_FLAG_STREAMED, "6218"}, {SND_FLAG_3D, "530513"}, {SND_FLAG_3D | SND_FLAG_LOOP, "530514"}};
    CSndDevice * device = SndGetDevice();
    for (const auto & c : cases) {
        ClearTrace();
        // 8 bytes are the four mono 16-bit samples of data, and the trace repeats that length.
        SndSound * sound = device->CreateSound(c.flags, &format, 8, data.data());
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(Trace("CreateSound"), Lines{std::string("CreateSound mode=") + c.mode +
                                              " length=8 channels=1 rate=44100 data=1"});
        device->Release(sound);
    }
    // Without data the sound starts silent.
    SndSound * empty = device->CreateSound(0, &format, 1000, nullptr);
    ASSERT_NE(empty, nullptr);
    // Only creation and release are checked here, not the samples.
    device->Release(empty);
    // Data the kit cannot take gives no sound.
    EXPECT_EQ(device->CreateSound(0, &format, 3, data.data()), nullptr);
}

TEST_F(KitDevTest, PlayHandsTheKitItsUnits) {
    ASSERT_TRUE(Start());
    // Each row holds the parameters of one play and the tails of the calls it must cause. An empty
    // list means that the call must not be made at all, so a setting without its flag has to stay
    // out of the trace.
    const struct {
        uint32_t flags;
        // In hundredths of a decibel: -2000 gives 10^(-2000/2000) = 0.1. Values above 0 are held
        // at 1, and -12000 is held at the floor of -10000, which gives 1e-05.
        int32_t  attenuation;
        // Pitch multiplies the format's rate: 1.5 * 22050 = 33075. The range sets the 3D
        // distances, 2 giving a maximum of 200; without its flag the maximum is 108000. In both
        // cases the minimum is 0.003 of the maximum.
        float    pan, pitch, range;
        // A loop count of -1 goes with looping and streamed sounds. A timed loop gets no
        // SetLoopCount call, although its sound is made with the looping mode word.
        Lines    volume, loop, pan_, frequency, minMax, attributes;
    } cases[] = {
        {0, 100, 0, 0, 0, {"1"}, {}, {}, {}, {}, {}},
        {SND_FLAG_LOOP, -12000, 0, 0, 0, {"1e-05"}, {"-1"}, {}, {}, {}, {}},
        {SND_FLAG_STREAMED, -2000, 0, 0, 0, {"0.1"}, {"-1"}, {}, {}, {}, {}},
        {SND_FLAG_TIMED_LOOP, 0, 0, 0, 0, {"1"}, {}, {}, {}, {}, {}},
        {SND_FLAG_PAN, 0, -0.5f, 0, 0, {"1"}, {}, {"-0.5"}, {}, {}, {}},
        {SND_FLAG_PITCH, 0, 0, 1.5f, 0, {"1"}, {}, {}, {"33075"}, {}, {}},
        {SND_FLAG_3D, 0, 0, 0, 0, {"1"}, {}, {}, {}, {"324 108000"}, {"pos=(1 2 3) vel=(0 0 0)"}},
        {SND_FLAG_3D | SND_FLAG_RANGE, 0, 0, 0, 2.0f, {"1"}, {}, {}, {}, {"0.6 200"}, {"pos=(1 2 3) vel=(0 0 0)"}},
    };
    const SndWaveFormat format = KitFormat(1, 22050);
    for (const auto & c : cases) {
        SndVoice * voice = MakeVoice(c.flags, format, std::vector<int16_t>(64, 1));
        ASSERT_NE(voice, nullptr);
        SndPlayParams params;
        params.flags = c.flags;
        params.attenuation = c.attenuation;
        params.pan = c.pan;
        params.pitch = c.pitch;
        params.range = c.range;
        // Every row gets the position, but only the 3D rows may pass it on.
        params.position = {1, 2, 3};
        // Cleared after the voice is made, so that the trace holds the calls of PlaySound alone.
        ClearTrace();
        SndGetDevice()->PlaySound(&params, &format, voice);
        const std::string what = "flags " + std::to_string(c.flags);
        EXPECT_EQ(Trace("PlaySound").size(), 1u) << what;
        EXPECT_EQ(Tails(Trace("SetVolume ")), c.volume) << what;
        EXPECT_EQ(Tails(Trace("SetLoopCount ")), c.loop) << what;
        EXPECT_EQ(Tails(Trace("SetPan ")), c.pan_) << what;
        EXPECT_EQ(Tails(Trace("SetFrequency ")), c.frequency) << what;
        EXPECT_EQ(Tails(Trace("Set3DMinMax ")), c.minMax) << what;
        EXPECT_EQ(Tails(Trace("Set3DAttributes ")), c.attributes) << what;
        // The channel is started paused, and this single call lets it go once it has its settings.
        EXPECT_EQ(Tails(Trace("SetPaused ")), Lines{"0"}) << what;
        EXPECT_TRUE(SndGetDevice()->IsPlaying(voice)) << what;
        SndGetDevice()->Release(voice);
    }
}

TEST_F(KitDevTest, VolumesListenerAnd3DSettings) {
    ASSERT_TRUE(Start());
    // These are the settings the device makes while opening, before a test has set any.
    EXPECT_EQ(Trace("Set3DSettings"), Lines{"Set3DSettings doppler=1 distance=0.0254 rolloff=1"});
    const SndWaveFormat format = KitFormat(2, 44100);
    SndVoice * voice = MakeVoice(SND_FLAG_LOOP, format, std::vector<int16_t>(64, 1));
    SndPlayParams params;
    params.flags = SND_FLAG_LOOP;
    CSndDevice * device = SndGetDevice();
    device->PlaySound(&params, &format, voice);
    ClearTrace();
    // The values lie on both sides of the range: 100 and 0 both give full volume, -10000 and
    // -12000 both give the floor, and -2000 gives 0.1 in between.
    for (const int32_t level : {100, 0, -2000, -10000, -12000})
        device->SetVolume(voice, level);
    EXPECT_EQ(Tails(Trace("SetVolume ")), (Lines{"1", "1", "0.1", "1e-05", "1e-05"}));
    // The frequency is an absolute rate here, passed on unscaled, unlike the pitch factor of a
    // play.
    device->SetFrequency(voice, 11025);
    device->SetPan(voice, 0.25f);
    // Sets the loop count to 0, where starting a looping voice set it to -1.
    device->StopLooping(voice);
    EXPECT_EQ(Tails(Trace("SetFrequency ")), Lines{"11025"});
    EXPECT_EQ(Tails(Trace("SetPan ")), Lines{"0.25"});
    EXPECT_EQ(Tails(Trace("SetLoopCount ")), Lines{"0"});
    device->SetListener({1, 2, 3}, {0, 1, 0});
    // The caller gives only a position and a forward vector; the zero velocity and the up vector
    // come from the device.
    EXPECT_EQ(Trace("SetListener"), Lines{"SetListener 0 pos=(1 2 3) vel=(0 0 0) forward=(0 1 0) up=(0 0 -1)"});
    // Of the four values only the first reaches the kit, as the rolloff. Doppler and distance stay
    // as they were at the start.
    SndSet3DParams(2.5f, 0.5f, 50.0f, 100.0f);
    EXPECT_EQ(Trace("Set3DSettings"), Lines{"Set3DSettings doppler=1 distance=0.0254 rolloff=2.5"});
    device->Release(voice);
}

TEST_F(KitDevTest, MixingBufferAndOutputType) {
    // The number of 1024-sample buffers follows the first rule that fits: emulated drivers get 10
    // even when small buffers are asked for, small buffers get 4, and otherwise quality 0 and 1
    // get 8, quality 2 gets 6, and quality 3 and 4 get 4. With winmm set, the trace shows a second
    // size of 10 and a second output after the first.
    const struct {
        bool     emulated;
        bool     small;
        bool     winmm;
        int32_t  quality;
        Lines    sizes;
        Lines    outputs;
    } cases[] = {
        {true, true, false, 0, {"SetBufferSize 1024 x 10"}, {"SetOutput 21"}},
        {false, true, false, 0, {"SetBufferSize 1024 x 4"}, {"SetOutput 21"}},
        {false, false, false, 0, {"SetBufferSize 1024 x 8"}, {"SetOutput 21"}},
        {false, false, false, 1, {"SetBufferSize 1024 x 8"}, {"SetOutput 21"}},
        {false, false, false, 2, {"SetBufferSize 1024 x 6"}, {"SetOutput 21"}},
        {false, false, false, 3, {"SetBufferSize 1024 x 4"}, {"SetOutput 21"}},
        {false, false, false, 4, {"SetBufferSize 1024 x 4"}, {"SetOutput 21"}},
        {false, false, true, 2, {"SetBufferSize 1024 x 6", "SetBufferSize 1024 x 10"}, {"SetOutput 7", "SetOutput 21"}},
    };
    for (const auto & c : cases) {
        // All drivers get the same flags, so the result does not depend on which one is asked.
        for (KitScriptedDriver & driver : m_platform.drivers)
            driver.caps.flags = c.emulated ? uint32_t(SND_KIT_CAPS_EMULATED) : 0u;
        SndSetQuality(c.quality);
        SndVarSet(SND_VAR_SMALL_BUFFERS, c.small);
        SndVarSet(SND_VAR_WINMM_OUTPUT, c.winmm);
        ClearTrace();
        ASSERT_TRUE(Start());
        EXPECT_EQ(Trace("SetBufferSize"), c.sizes) << c.quality;
        EXPECT_EQ(Trace("SetOutput"), c.outputs) << c.quality;
        EXPECT_EQ(Trace("SetSoftwareChannels"), Lines{"SetSoftwareChannels 128"});
        // Output 21 is in force at Init in every row, also where output 7 was set before it.
        EXPECT_EQ(Trace("Init "), Lines{"Init 128 flags=0x0 output=21"});
        // The next row needs a closed device, or its Start would not go through the whole opening
        // again.
        SndShutdown();
    }
}

TEST_F(KitDevTest, TheLowLatencyOutputIsNotOffered) {
    SndVarSet(SND_VAR_ASIO_OUTPUT, 1);
    EXPECT_FALSE(Start());
    EXPECT_TRUE(SndIsNullDevice());
    // A single SetOutput line shows that no other output is tried after this one is refused.
    EXPECT_EQ(Trace("SetOutput"), Lines{"SetOutput 10"});
    EXPECT_EQ(LogLines(), (Lines{"2 Unable to initialize the audio kit.", "2 Sound failed to init"}));
}

TEST_F(KitDevTest, DriverListNamesTheDeviceAndItsReverbLevel) {
    const SndKitDriverCaps plain{0, 100, 100000, SND_KIT_SPEAKER_STEREO};
    // Takes the caps by value, so that plain itself stays unchanged from row to row.
    auto with = [](SndKitDriverCaps caps, uint32_t flags, int32_t speakers = SND_KIT_SPEAKER_STEREO) {
        caps.flags = flags;
        caps.speakerMode = speakers;
        return caps;
    };
    // The reverb level comes from the flags and is limited by maxEax: 0x400 gives 4 under a limit
    // of 5 but 3 under a limit of 3, 0x300 gives 3, 0x100 gives 2, and no flags give 0. If no
    // driver matches the primary one, the device still opens and is called "Unknown Device".
    const struct {
        std::vector<KitScriptedDriver> drivers;
        uint32_t    maxEax;
        std::string name;
        uint32_t    eax;
        // Kit modes 4, 5 and 6 are reported as 2, 3 and 4, while stereo and mode 3 are reported as
        // 0. Forced stereo changes only what the kit is told: the row with mode 6 still reports 4.
        uint32_t    speaker;
        bool        forceStereo;
        Lines       speakerMode;
    } cases[] = {
        // The first driver equal to the primary one is the device.
        {{{"Primary Sound Driver", plain}, {"Other Card", with(plain, 0x100)}, {"Real Card", plain}, {"Late", plain}},
         3, "Real Card", 0, 0, false, {"SetSpeakerMode 2"}},
        {{{"Primary Sound Driver", with(plain, 0x400)}, {"Card", with(plain, 0x400)}}, 5, "Card", 4, 0, false,
         {"SetSpeakerMode 2"}},
        {{{"Primary Sound Driver", with(plain, 0x400)}, {"Card", with(plain, 0x400)}}, 3, "Card", 3, 0, false,
         {"SetSpeakerMode 2"}},
        {{{"Primary Sound Driver", with(plain, 0x300)}, {"Card", with(plain, 0x300)}}, 5, "Card", 3, 0, false,
         {"SetSpeakerMode 2"}},
        {{{"Primary Sound Driver", with(plain, 0x100)}, {"Card", with(plain, 0x100)}}, 5, "Card", 2, 0, false,
         {"SetSpeakerMode 2"}},
        // Before the primary driver is seen the reference is 0, 0, 0, stereo.
        {{{"First", {0, 0, 0, SND_KIT_SPEAKER_STEREO}}, {"Primary Sound Driver", plain}}, 3, "First", 0, 0, false,
         {"SetSpeakerMode 2"}},
        {{{"Primary Sound Driver", plain}, {"Card", with(plain, 0x2)}}, 3, "Unknown Device", 0, 0, false,
         {"SetSpeakerMode 2"}},
        // Speaker modes of driver 0, and forced stereo.
        {{{"Primary Sound Driver", with(plain, 0, 4)}, {"Card", with(plain, 0, 4)}}, 3, "Card", 0, 2, false,
         {"SetSpeakerMode 4"}},
        {{{"Primary Sound Driver", with(plain, 0, 5)}, {"Card", with(plain, 0, 5)}}, 3, "Card", 0, 3, false,
         {"SetSpeakerMode 5"}},
        {{{"Primary Sound Driver", with(plain, 0, 6)}, {"Card", with(plain, 0, 6)}}, 3, "Card", 0, 4, true,
         {"SetSpeakerMode 2"}},
        {{{"Primary Sound Driver", with(plain, 0, 3)}, {"Card", with(plain, 0, 3)}}, 3, "Card", 0, 0, false,
         {"SetSpeakerMode 3"}},
    };
    for (const auto & c : cases) {
        // The list, the limit and the stereo setting must be in place before Start, which reads
        // them while opening.
        m_platform.drivers = c.drivers;
        SndKitDevice()->SetMaxEaxLevel(c.maxEax);
        SndSetForceStereo(c.forceStereo);
        ClearTrace();
        ASSERT_TRUE(Start()) << c.name;
        EXPECT_STREQ(SndGetDevice()->GetDeviceName(), c.name.c_str());
        EXPECT_EQ(SndGetDevice()->GetEaxLevel(), c.eax) << c.name;
        EXPECT_EQ(SndGetSpeakerMode(), c.speaker) << c.name;
        EXPECT_EQ(Trace("SetSpeakerMode"), c.speakerMode) << c.name;
        SndShutdown();
    }
    // Leaves the limit at 3 for later tests, whichever row of the table comes last.
    SndKitDevice()->SetMaxEaxLevel(3);
}

TEST_F(KitDevTest, NoDriversFailsToInit) {
    // A run that plays to the sound card needs a driver to ask.
    SndKitDevSetNoOutput(false);
    // With the silent output off, the empty driver list is enough to make the opening fail.
    m_platform.drivers.clear();
    EXPECT_FALSE(Start());
    EXPECT_EQ(LogLines(), (Lines{"2 Unable to initialize the audio kit.", "2 Sound failed to init"}));
}

TEST_F(KitDevTest, NoDriversStillOpenTheSilentOutput) {
    // The fixture's silent output, like the WAV file, needs no sound card.
    m_platform.drivers.clear();
    EXPECT_TRUE(Start());
    // No message either: the missing drivers are not reported as a problem here.
    EXPECT_EQ(LogLines(), Lines{});
}

TEST_F(KitDevTest, DeviceReportIsWrittenOncePerRun) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(SndKitDevReportCount(), 1u);
    // Taken after the first Start, so an equal size later proves that the second Start added no
    // section.
    const size_t sections = EdExtraSectionsSize();
    SndShutdown();
    ASSERT_TRUE(Start());
    EXPECT_EQ(SndKitDevReportCount(), 1u);
    EXPECT_EQ(EdExtraSectionsSize(), sections);
    EXPECT_STREQ(SndGetDevice()->GetVendorName(), "Unknown Vendor");
    EXPECT_EQ(SndGetDevice()->GetHardwareVoicesInUse(), 0u);
    EXPECT_EQ(SndGetDevice()->Get2DChannelCount(), 0u);
    EXPECT_EQ(SndGetDevice()->Get3DChannelCount(), 0u);
}

TEST_F(KitDevTest, ARefusedPlayLeavesTheVoiceWithoutAChannel) {
    ASSERT_TRUE(Start());
    const SndWaveFormat format = KitFormat(1, 44100);
    CSndDevice * device = SndGetDevice();
    SndPlayParams params;
    params.flags = SND_FLAG_LOOP;
    std::vector<SndVoice *> voices;
    // One voice more than there are channels. They all loop, so none ends and frees its channel
    // while the others are being started.
    for (int i = 0; i <= SND_KIT_MAX_CHANNELS; ++i) {
        voices.push_back(MakeVoice(SND_FLAG_LOOP, format, std::vector<int16_t>(32, 1)));
        device->PlaySound(&params, &format, voices.back());
    }
    // Exactly one play is refused, the last one.
    EXPECT_EQ(Trace("PlaySound paused=1 -> no channel").size(), 1u);
    SndVoice * refused = voices.back();
    uint32_t position = 5;
    EXPECT_FALSE(device->IsPlaying(refused));
    EXPECT_FALSE(device->GetPlayPosition(refused, &position));
    device->SetVolume(refused, -100);  // no channel: nothing to do
    device->StopLooping(refused);
    // The first voice still has its channel, so the refused play did not take one from a voice
    // already playing.
    EXPECT_TRUE(device->IsPlaying(voices.front()));
    EXPECT_TRUE(device->GetPlayPosition(voices.front(), &position));
    for (SndVoice * voice : voices)
        device->Release(voice);
    // Releasing the refused voice along with the others must not upset the count.
    EXPECT_EQ(SndKitChannelsInUse(SndKitDevSystem()), 0);
}

TEST_F(KitDevTest, VoicesShareTheSoundsDataAndTheUnitsReachTheMix) {
    ASSERT_TRUE(Start());
    const SndWaveFormat format = KitFormat(1, 44100);
    CSndDevice * device = SndGetDevice();
    const std::vector<int16_t> data(100, 10000);
    // 200 bytes are the 100 mono samples. The pans below put the first voice wholly on the left
    // and the second wholly on the right, so that each output sample shows one voice alone.
    SndSound * sound = device->CreateSound(SND_FLAG_PAN, &format, 200, data.data());
    SndVoice * first = device->CreateVoice(sound);
    SndVoice * second = device->CreateVoice(sound);
    // Released before anything plays: from here on the two voices alone keep the samples alive.
    device->Release(sound);
    SndPlayParams params;
    params.flags = SND_FLAG_PAN;
    params.pan = -1.0f;
    params.attenuation = -2000;
    device->PlaySound(&params, &format, first);
    params.pan = 1.0f;
    params.attenuation = -4000;
    device->PlaySound(&params, &format, second);
    // Room for four stereo frames, left sample first.
    int16_t out[8];
    ASSERT_EQ(SndKitMix(SndKitDevSystem(), out, 4), SND_KIT_OK);
    // -2000 is a factor of 0.1 and -4000 a factor of 0.01, so samples of 10000 come out as 1000 on
    // the left and 100 on the right.
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 100);
    uint32_t position = 0;
    EXPECT_TRUE(device->GetPlayPosition(first, &position));
    // Four frames of one 16-bit sample each. The position is in bytes of the source, not in frames
    // or output bytes.
    EXPECT_EQ(position, 8u);
    // The data stays while a voice holds it; releasing a voice stops its channel.
    device->Release(first);
    EXPECT_EQ(SndKitChannelsInUse(SndKitDevSystem()), 1);
    ASSERT_EQ(SndKitMix(SndKitDevSystem(), out, 4), SND_KIT_OK);
    // The left side falls silent with the first voice, while the second plays on from the shared
    // data.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 100);
    device->Release(second);
    EXPECT_EQ(SndKitChannelsInUse(SndKitDevSystem()), 0);
}

TEST_F(KitDevTest, ShutdownLeavesLiveObjectsHarmless) {
    ASSERT_TRUE(Start());
    const SndWaveFormat format = KitFormat(1, 44100);
    CSndDevice * device = SndGetDevice();
    SndVoice * voice = MakeVoice(SND_FLAG_LOOP, format, std::vector<int16_t>(32, 1));
    SndPlayParams params;
    params.flags = SND_FLAG_LOOP;
    device->PlaySound(&params, &format, voice);
    // The voice is still playing at this point and is kept by the test across the restart.
    SndShutdown();
    ASSERT_TRUE(Start());
    // The channel the voice had belonged to the system that was shut down, so it must not be taken
    // for one of the new system.
    EXPECT_FALSE(device->IsPlaying(voice));
    void * p1 = nullptr;
    uint32_t n1 = 0;
    EXPECT_FALSE(device->LockSound(reinterpret_cast<SndSound *>(voice), 0, 4, &p1, &n1, nullptr, nullptr));
    // The voice still has to be released by its holder, even though its sound system is gone.
    device->Release(voice);
}

} // namespace
