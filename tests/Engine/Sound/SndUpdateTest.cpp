/*
 * Moves a test clock by hand, calls SndUpdate and checks what comes out: calls recorded by the
 * device, frame times, category attenuations and log lines. An update sees time pass only through
 * m_clock, so each expected value follows from the Advance calls before it. Attenuations are in
 * millibels, where adding two levels multiplies their linear volumes.
 */
#include "SndTestFixture.h"
#include "Base/rtl/Handle.h"

TEST_F(SndTest, ListenerReachesTheDeviceAtReselectionOnlyPastTheThresholds) {
    Start(SND_DEVICE_DSOUND);
    m_clock.Advance(10);
    SndUpdate();
    EXPECT_TRUE(m_dsound.Lines("SetListener").empty());
    // A turn in place by 180 degrees is no turn.
    SndSetListener(Vec3{0, 0, 0}, Vec3{0, -1, 0});
    m_clock.Advance(10);
    SndUpdate();
    EXPECT_EQ(m_dsound.Lines("SetListener"), std::vector<std::string>{"SetListener(0 0 0, 0 1 0)"});
    // A small move waits; a move past the threshold (24 units at quality 2) goes at the next
    // reselection, 100 ms after the last.
    m_dsound.lines.clear();
    SndSetListener(Vec3{20, 0, 0}, Vec3{0, 1, 0});
    // The last pass was 20 ms into the test. 50 and 30 ms more make 80 since then, so even the 25
    // units wait; the next 20 complete the 100 ms.
    m_clock.Advance(50);
    SndUpdate();
    SndSetListener(Vec3{25, 0, 0}, Vec3{0, 1, 0});
    m_clock.Advance(30);
    SndUpdate();
    EXPECT_TRUE(m_dsound.Lines("SetListener").empty());
    m_clock.Advance(20);
    SndUpdate();
    EXPECT_EQ(m_dsound.Lines("SetListener"), std::vector<std::string>{"SetListener(25 0 0, 0 1 0)"});
    // A turn of 90 degrees is passed on.
    m_dsound.lines.clear();
    SndSetListener(Vec3{25, 0, 0}, Vec3{1, 0, 0});
    m_clock.Advance(100);
    SndUpdate();
    EXPECT_EQ(m_dsound.Lines("SetListener"), std::vector<std::string>{"SetListener(25 0 0, 1 0 0)"});
}

TEST_F(SndTest, FrameTimeIsCappedAt200Ms) {
    Start(SND_DEVICE_MUTE);
    m_clock.Advance(150);
    SndUpdate();
    EXPECT_EQ(SndGetFrameMs(), 150u);
    m_clock.Advance(500);
    SndUpdate();
    EXPECT_EQ(SndGetFrameMs(), 200u);
    EXPECT_FLOAT_EQ(SndGetFrameSec(), 0.2f);
    // The cap shortens the frame, not the engine's time: the two frames add up to 350 ms while the
    // clock has moved 650.
    EXPECT_EQ(SndGetTimeMs(), m_clock.Now());
}

TEST_F(SndTest, CategoryFadeIsLinearAndEndsAtItsLevelPlusTheCategoryVolume) {
    Start(SND_DEVICE_MUTE);
    SndUpdate();
    const int32_t volume = SndMilliBelFromVolume(0.8f);
    EXPECT_EQ(SndGetCategoryAttenuation(1), volume);
    SndFadeCategory(1, 1000, 0.5f);
    // The fade runs from 1 to 0.5 in 1000 ms: after 250 ms the level is 1 - 0.5 * 0.25 = 0.875,
    // after 500 ms 0.75. It ends at 0.5, which is 2000 * log10(0.5) = -602, and stays there.
    const struct {
        uint32_t advance;
        int32_t  level;
    } steps[] = {
        {250, SndMilliBelFromVolume(0.875f)},
        {250, SndMilliBelFromVolume(0.75f)},
        {20, SndMilliBelFromVolume(0.75f)},  // within the update interval: unchanged
        {230, SndMilliBelFromVolume(0.625f)},
        {250, -602},
        {500, -602},
    };
    for (const auto & step : steps) {
        m_clock.Advance(step.advance);
        SndUpdate();
        EXPECT_EQ(SndGetCategoryAttenuation(1), step.level + volume) << step.advance;
    }
    EXPECT_EQ(SndGetCategoryAttenuation(0), volume);
    // The master volume scales every category.
    SndSetMasterVolume(0.5f);
    m_clock.Advance(100);
    SndUpdate();
    // Category 0 never faded and gets the master's 0.5 alone. Category 1 rests at 0.5, so its
    // product is 0.25.
    EXPECT_EQ(SndGetCategoryAttenuation(0), -602 + volume);
    EXPECT_EQ(SndGetCategoryAttenuation(1), SndMilliBelFromVolume(0.25f) + volume);
    SndSetCategoryVolume(2, 2.0f);
    EXPECT_FLOAT_EQ(SndGetCategoryVolume(2), 1.0f);
}

// A volume change long after a category's fade ended (an empty fade, a finished one, none)
// takes its level as it stands: the clock may have moved half its range or more since.
TEST_F(SndTest, EndedFadesKeepTheirLevelHoweverFarTheClockMoves) {
    Start(SND_DEVICE_MUTE);
    SndUpdate();
    const int32_t volume = SndMilliBelFromVolume(0.8f);
    SndFadeCategory(1, 0, 0.5f);
    SndFadeCategory(2, 1000, 0.5f);
    m_clock.Advance(1000);
    SndUpdate();
    // Times since the end of category 2's fade, on both sides of the point where a 32-bit
    // difference turns negative as a signed number. Category 1's empty fade ended 1000 ms earlier,
    // so the last step takes its difference past the wrap.
    const uint32_t sinceEnd[] = {0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    uint32_t moved = 0;
    for (uint32_t since : sinceEnd) {
        SCOPED_TRACE(since);
        SndSetMasterVolume(0.5f);
        // The values count from the end of the fade, so only the part not yet moved is added: the
        // second step is 1 ms.
        m_clock.Advance(since - moved);
        moved = since;
        SndUpdate();
        EXPECT_EQ(SndGetCategoryAttenuation(0), -602 + volume);
        EXPECT_EQ(SndGetCategoryAttenuation(1), SndMilliBelFromVolume(0.25f) + volume);
        EXPECT_EQ(SndGetCategoryAttenuation(2), SndMilliBelFromVolume(0.25f) + volume);
    }
}

TEST_F(SndTest, ALostDeviceTurnsTheSoundOff) {
    Start(SND_DEVICE_DSOUND);
    m_clock.Advance(10);
    EXPECT_EQ(SndUpdate(), 0);
    m_dsound.lost = true;
    m_clock.Advance(10);
    // Only the update that meets the loss returns 1; the next one, on the null device, returns 0
    // again.
    EXPECT_EQ(SndUpdate(), 1);
    EXPECT_TRUE(SndIsNullDevice());
    EXPECT_EQ(LogLines(), std::vector<std::string>{"2 A serious sound error occurred, turning off sound."});
    EXPECT_EQ(m_dsound.lines.back(), "Shutdown()");
    m_clock.Advance(10);
    EXPECT_EQ(SndUpdate(), 0);
    HSound sound = SndPlay(L"a", 0);
    m_clock.Advance(10);
    SndUpdate();
    EXPECT_FALSE(SndIsPlaying(sound));
    // The sound has stopped by itself, but its handle is still the test's to close.
    HandleClose(sound);
}

TEST_F(SndTest, VoiceScaleStaysFullWithoutBusyVoices) {
    Start(SND_DEVICE_MUTE);
    for (int i = 0; i < 5; ++i) {
        m_clock.Advance(100);
        SndUpdate();
    }
    EXPECT_FLOAT_EQ(SndDevGetVoiceScale(), 1.0f);
}
