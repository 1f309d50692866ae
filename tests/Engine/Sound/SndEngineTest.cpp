#include "SndTestFixture.h"
#include "Base/rtl/Handle.h"
#include "Os/OsSysInfoProbe.h"
#include "Support/TestAssert.h"

#include <cstring>

TEST(SndConversion, VolumesAndMilliBels) {
    // The level is 2000 * log10(volume), cut toward zero: 0.8 gives -193.8 and so -193. For 0.0099
    // the formula would give about -4008, but so small a volume goes straight to the floor of
    // -10000.
    const struct {
        float   volume;
        int32_t level;
    } cases[] = {{1.0f, 0}, {0.5f, -602}, {0.0099f, -10000}, {0.0f, -10000}, {0.8f, -193}};
    for (const auto & c : cases)
        EXPECT_EQ(SndMilliBelFromVolume(c.volume), c.level) << c.volume;
    EXPECT_NEAR(SndVolumeFromMilliBel(-2000), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(SndVolumeFromMilliBel(0), 1.0f);
    // Volumes outside 0 to 1 assert and are not clamped, unlike the quality below.
    EXPECT_ASSERTS(SndMilliBelFromVolume(1.5f));
    EXPECT_ASSERTS(SndMilliBelFromVolume(-0.1f));
}

TEST_F(SndTest, QualityClampsAndAnUnchangedQualityChangesNothing) {
    SndSetQuality(7);
    EXPECT_EQ(SndGetQuality(), 4);
    EXPECT_EQ(SndGetQualityPreset().updateIntervalMs, 20);
    SndSetQuality(-1);
    EXPECT_EQ(SndGetQuality(), 0);
    EXPECT_EQ(SndGetQualityPreset().softwareReselectMs, 200);
    EXPECT_FLOAT_EQ(SndGetQualityPreset().moveThreshold, 1296.0f);

    // The voice limit is only recomputed when the quality changes.
    m_dsound.channels2d = 32;
    m_dsound.channels3d = 24;
    SndSetHardwareSound(1);
    SndSetQuality(4);
    Start(SND_DEVICE_DSOUND);
    EXPECT_EQ(SndGetVoiceLimit(), 24u);
    // Fewer channels alone change nothing. Setting quality 4 again keeps 24, and the step to 3
    // picks up the new count of 10.
    m_dsound.channels3d = 10;
    SndSetQuality(4);
    EXPECT_EQ(SndGetVoiceLimit(), 24u);
    SndSetQuality(3);
    EXPECT_EQ(SndGetVoiceLimit(), 10u);
}

TEST_F(SndTest, DefaultKindPicksTheKitInSoftwareModeAndDirectSoundWithHardware) {
    Start(SND_DEVICE_DEFAULT);
    EXPECT_EQ(SndGetDevice(), &m_kit);
    // Shutting down first means that the option is changed with no device running, and the next
    // Start picks the device anew.
    SndShutdown();
    SndSetHardwareSound(1);
    Start(SND_DEVICE_DEFAULT);
    EXPECT_EQ(SndGetDevice(), &m_dsound);
    // The kit's record still holds the one call from the first Start, which shows that the second
    // did not try it.
    EXPECT_EQ(m_kit.Lines("Initialize"), std::vector<std::string>{"Initialize() = 1"});
}

// Asking for the null device is a valid choice and logs nothing. Kind 9 ends on the same device
// but counts as a failure and logs it.
TEST_F(SndTest, NullKindStaysNullSilentlyAndAnUnknownKindFailsToInit) {
    Start(SND_DEVICE_NULL);
    EXPECT_TRUE(SndIsNullDevice());
    EXPECT_TRUE(LogLines().empty());
    EXPECT_TRUE(m_kit.lines.empty());
    EXPECT_TRUE(m_dsound.lines.empty());
    Start(9);
    EXPECT_TRUE(SndIsNullDevice());
    EXPECT_EQ(LogLines(), std::vector<std::string>{"2 Sound failed to init"});
}

TEST_F(SndTest, AFailingDeviceLeavesTheNullDevice) {
    m_kit.initializeResult = false;
    SndVarSet(SND_VAR_SMALL_BUFFERS, 1);
    Start(SND_DEVICE_AUDIO_KIT);
    EXPECT_TRUE(SndIsNullDevice());
    EXPECT_EQ(LogLines(), std::vector<std::string>{"2 Sound failed to init"});
    // The second argument comes back when the variable has no value, so 7 shows that the 1 set
    // before the failed start is gone.
    EXPECT_EQ(SndVarGet(SND_VAR_SMALL_BUFFERS, 7), 7u);
    // The engine accepts calls and plays nothing.
    HSound sound = SndPlay(L"a", 0);
    ASSERT_TRUE(sound);
    EXPECT_FALSE(SndIsPlaying(sound));
    HandleClose(sound);
}

TEST_F(SndTest, VoiceLimitFollowsTheHardwareModeAndQuality) {
    // With hardware off the mode is 2 and the quality alone sets the limit, from 28 to 92. With
    // hardware on and 32 2D channels the mode is 0 and the limit is the smaller of the 3D channels
    // and the quality's number, so 24 at quality 4 but 36 at quality 1 with 64 channels. With 20
    // 2D channels the mode is 1 and the limit stays 28.
    const struct {
        int32_t  hardware;
        uint32_t channels2d, channels3d;
        int32_t  quality;
        uint32_t mode, limit;
    } cases[] = {
        {1, 20, 64, 0, 1, 28}, {1, 20, 64, 2, 1, 28}, {1, 20, 64, 4, 1, 28},
        {1, 32, 24, 4, 0, 24}, {1, 32, 64, 1, 0, 36},
        {0, 32, 24, 0, 2, 28}, {0, 32, 24, 1, 2, 36}, {0, 32, 24, 2, 2, 44}, {0, 32, 24, 3, 2, 60},
        {0, 32, 24, 4, 2, 92},
    };
    for (const auto & c : cases) {
        m_dsound.channels2d = c.channels2d;
        m_dsound.channels3d = c.channels3d;
        SndSetHardwareSound(c.hardware);
        SndSetQuality(c.quality);
        Start(SND_DEVICE_DSOUND);
        EXPECT_EQ(SndGetVoiceMode(), c.mode) << c.hardware << " " << c.channels2d << " q" << c.quality;
        EXPECT_EQ(SndGetVoiceLimit(), c.limit) << c.hardware << " " << c.channels2d << " q" << c.quality;
        // Shut down before the next case sets its options, so that they do not initialise a
        // running device again.
        SndShutdown();
    }
}

TEST_F(SndTest, StartTellsTheSystemReportAndTheDevice) {
    m_dsound.channels2d = 40;
    m_dsound.channels3d = 30;
    m_dsound.eaxLevel = 3;
    m_dsound.deviceName = "A device with a rather long name";
    m_dsound.vendorName = "Vendor";
    SndSetForceStereo(1);
    Start(SND_DEVICE_DSOUND);
    const OsSoundInfo * info = OsGetSoundInfo();
    // The report keeps 23 characters of the device name.
    EXPECT_STREQ(info->device, "A device with a rather ");
    EXPECT_STREQ(info->vendor, "Vendor");
    // The 3D count sits from bit 16 up, the 2D count from bit 4 and the EAX level at the bottom:
    // 30, 40 and 3 make 0x1E0283.
    EXPECT_EQ(info->caps, (30u << 16) | (40u << 4) | 3u);
    // Order matters here: the stereo option reaches the device before Initialize, and the rolloff
    // after it.
    EXPECT_EQ(m_dsound.lines, (std::vector<std::string>{"SetForceStereo(1)", "Initialize() = 1",
                                                         "SetRolloffFactor(1, 0.3, 100, 1080)"}));
    // The fallback is 5, so a 0 means that the start really set these variables.
    EXPECT_EQ(SndVarGet(SND_VAR_MUSIC_STATE, 5), 0u);
    EXPECT_EQ(SndVarGet(SND_VAR_MUSIC_MODE, 5), 0u);
    EXPECT_EQ(SndVarGet(SND_VAR_ENGINE_RESET, 5), 0u);
    EXPECT_TRUE(SndHasManyChannels());
    EXPECT_TRUE(SndHasEax());
}

TEST_F(SndTest, AnOptionChangeReinitialisesAndAFailingOneLeavesTheNullDevice) {
    Start(SND_DEVICE_DSOUND);
    // Clears the calls made by Start, so that only those of the option change are compared.
    m_dsound.lines.clear();
    SndSetForceStereo(1);
    EXPECT_EQ(m_dsound.lines, (std::vector<std::string>{"ClearDeviceLost()", "Shutdown()", "SetForceStereo(1)",
                                                         "Initialize() = 1", "SetRolloffFactor(1, 0.3, 100, 1080)"}));
    m_dsound.lines.clear();
    // The same value again makes no device call at all.
    SndSetForceStereo(1);
    EXPECT_TRUE(m_dsound.lines.empty());
    m_dsound.initializeResult = false;
    SndSetForceStereo(0);
    EXPECT_TRUE(SndIsNullDevice());
    EXPECT_EQ(LogLines(), std::vector<std::string>{"2 Sound failed to re-initialize"});
    // On the null device an option change does not start anything.
    m_dsound.lines.clear();
    SndSetHardwareSound(1);
    EXPECT_TRUE(m_dsound.lines.empty());
}

// The kit is used in software mode, so turning hardware on swaps the device even though the kit
// was asked for by name. The old device is shut down.
TEST_F(SndTest, HardwareOnMovesTheKitToDirectSound) {
    Start(SND_DEVICE_AUDIO_KIT);
    SndSetHardwareSound(1);
    EXPECT_EQ(SndGetDevice(), &m_dsound);
    EXPECT_EQ(m_kit.Lines("Shutdown"), std::vector<std::string>{"Shutdown()"});
    EXPECT_EQ(SndGetVoiceMode(), 1u);
}

TEST_F(SndTest, HandlesWithoutSoundsAndMisuse) {
    Start(SND_DEVICE_NULL);
    HSound sound = SndPlay(L"a", 1);
    EXPECT_FALSE(SndIsPlaying(sound));
    EXPECT_EQ(SndSetPosition(sound, Vec3{1, 2, 3}), 0);
    EXPECT_EQ(SndGetLevel(sound), 0.0f);
    SndStop(sound, 100);
    HSound at = SndPlayAt(L"b", 0, Vec3{1, 2, 3}, 0.0f);
    EXPECT_FALSE(SndIsPlaying(at));
    // With this flag the caller gets null even for a valid call. Adding the loop flag asserts, as
    // there would be no handle to stop the sound with.
    EXPECT_EQ(SndPlay(L"c", SND_FLAG_NO_HANDLE), nullptr);
    EXPECT_ASSERTS(SndPlay(L"d", SND_FLAG_NO_HANDLE | SND_FLAG_LOOP));
    // A 3D sound needs a position and so belongs to SndPlayAt, which in turn refuses the pan flag.
    EXPECT_ASSERTS(SndPlay(L"e", SND_FLAG_3D));
    EXPECT_ASSERTS(SndPlayAt(L"f", SND_FLAG_PAN, Vec3{}, 1.0f));
    EXPECT_ASSERTS(SndPlay(nullptr, 0));
    EXPECT_ASSERTS(SndSetVolume(sound, 1.5f));
    EXPECT_ASSERTS(SndFadeCategory(5, 0, 1.0f));
    EXPECT_ASSERTS(SndSet3DParams(11.0f, 0.3f, 100.0f, 1080.0f));
    HandleClose(sound);
    HandleClose(at);
    // The handle was closed just above, so using it again asserts, where the open handle simply
    // answered false.
    EXPECT_ASSERTS(SndIsPlaying(sound));
}

TEST_F(SndTest, AMutedRunStaysMutedThroughAnOptionChange) {
    Start(SND_DEVICE_MUTE);
    SndSetHardwareSound(1);
    SndSetForceStereo(1);
    EXPECT_EQ(SndGetDevice(), SndMuteDevice());
    EXPECT_TRUE(m_kit.lines.empty());
    EXPECT_TRUE(m_dsound.lines.empty());
}
