// The UI's default device takes the screen and window preferences: the saved full-screen size
// when the adapter offers it at 24 bits, the safe size otherwise or in safe mode.
#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "App/Prefs/PrefsTestSupport.h"
#include "Engine/Gr/PostProc.h"
#include "Ui/Ui.h"
#include "Ui/Shell/Services/UiDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Creates the UI's device against a recorder that answers the display-mode queries, then reads the
// resulting options back from the device. The preferences and the scripted mode list have to be in
// place before Create, since the expectations compare the new device with them. Some tests also
// check which preferences creation rewrote. The frame-rate table needs no device and calls the cap
// calculation directly, and the last test looks at what post-processing still holds once the
// device is closed.
struct Mode {
    uint32_t width, height, bits, refresh;
};

// Value preferences by their place in the table.
constexpr PrefValueId REFRESH = 13, SCREEN_X = 14, SCREEN_Y = 15, WINDOW_POS_X = 30, WINDOW_SIZE_Y = 33,
                      BORDERLESS = 38, GAMMA = 8;
// Number preferences are counted separately from the value preferences above: these two go to
// PrefSetNumber and PrefGetNumber, the others to PrefSetValue and PrefGetValue.
constexpr PrefNumberId WINDOWED = 46, WINDOWED_FULLSCREEN = 83;

class UiDevice : public CPrefsTest {
protected:
    // The device is closed before the preference fixture is torn down. Tests that closed it
    // themselves come through here too, so UiCloseDevice must accept being called with no device
    // open.
    void TearDown() override {
        UiCloseDevice();
        CPrefsTest::TearDown();
    }
    // A failed creation is recorded but does not stop the test, because EXPECT_TRUE goes on; the
    // handle returned may then still be null.
    HGrDevice Create(bool safeMode) {
        HGrDevice device = nullptr;
        EXPECT_TRUE(UiCreateDevice(&device, safeMode));
        return device;
    }
    // Options are kept per display mode, so a test can read the full-screen set and the windowed
    // set of the same device, whichever mode is showing.
    uint32_t Option(HGrDevice device, uint32_t mode, uint32_t option) {
        return GrDeviceGetModeOption(device, mode, option);
    }

    CGrRecorder       m_recorder{DDI_BACKEND_DX9};
    std::vector<Mode> m_modes;
};

TEST_F(UiDevice, FullScreenModeFromThePreferencesAndTheOfferedModes) {
    struct Case {
        const char * what;
        uint32_t     width, height, refresh;
        bool         safeMode;
        Mode         expected;  // width, height, 24, refresh
    };
    // The refresh rate survives only if the exact size, 24 bits and that rate are offered
    // together: 1280x1024 at 75 is in the list, at 85 it is not and the rate becomes 0 while the
    // size stays. 1600x1200 is listed at 32 bits only, so the size itself falls back to 800x600
    // with rate 0. Safe mode gives the same fallback even for an offered mode.
    const Case cases[] = {
        {"offered with its refresh", 1280, 1024, 75, false, {1280, 1024, 24, 75}},
        {"refresh not offered", 1280, 1024, 85, false, {1280, 1024, 24, 0}},
        {"size offered only at 32 bits", 1600, 1200, 60, false, {800, 600, 24, 0}},
        {"size not offered", 1920, 1080, 60, false, {800, 600, 24, 0}},
        {"safe mode", 1280, 1024, 75, true, {800, 600, 24, 0}},
    };
    PrefSetNumber(WINDOWED, 0);  // full screen first
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        // Reported twice and out of order: each rate counts once.
        m_recorder.Answer(DDI_CMD_ENUM_DISPLAY_MODE, DDI_OK);
        m_modes = {{1280, 1024, 24, 75}, {1600, 1200, 32, 60}, {1280, 1024, 24, 60}, {1280, 1024, 24, 75},
                   {800, 600, 24, 60}};
        size_t asked = 0;
        // Plays the adapter: each query carries an index and pointers to fill, and the index picks
        // an entry of m_modes.
        m_recorder.OnRecord(DDI_CMD_ENUM_DISPLAY_MODE, [&](uint32_t, const DdiCommand & command) {
            const auto & ask = reinterpret_cast<const DdiCmdEnumDisplayMode &>(command);
            ++asked;
            if (ask.index >= m_modes.size()) {
                // An index past the list is answered with DDI_RANGE, which ends the enumeration.
                // That answer stays set, which is why each case starts by setting DDI_OK again.
                m_recorder.Answer(DDI_CMD_ENUM_DISPLAY_MODE, DDI_RANGE);
                return;
            }
            const Mode & mode = m_modes[ask.index];
            *ask.width = mode.width;
            *ask.height = mode.height;
            *ask.bitsPerPixel = mode.bits;
            *ask.refresh = mode.refresh;
        });
        PrefSetValue(SCREEN_X, c.width);
        PrefSetValue(SCREEN_Y, c.height);
        PrefSetValue(REFRESH, c.refresh);
        HGrDevice device = Create(c.safeMode);
        EXPECT_EQ(Option(device, GR_DISPLAY_FULLSCREEN, GR_OPT_WIDTH), c.expected.width);
        EXPECT_EQ(Option(device, GR_DISPLAY_FULLSCREEN, GR_OPT_HEIGHT), c.expected.height);
        EXPECT_EQ(Option(device, GR_DISPLAY_FULLSCREEN, GR_OPT_COLOR_DEPTH), 24u);
        EXPECT_EQ(Option(device, GR_DISPLAY_FULLSCREEN, GR_OPT_REFRESH), c.expected.refresh);
        EXPECT_EQ(GrDeviceGetDisplayMode(device), uint32_t(GR_DISPLAY_FULLSCREEN));
        // Five modes plus the one query that ran past the end make 6. The count holds for the
        // safe-mode case as well, so the modes are enumerated there too.
        EXPECT_EQ(asked, m_modes.size() + 1);
        UiCloseDevice();
    }
}

TEST_F(UiDevice, WindowAndSharedOptionsFromThePreferences) {
    PrefSetNumber(WINDOWED, 1);
    PrefSetNumber(WINDOWED_FULLSCREEN, 1);
    PrefSetValue(BORDERLESS, 0);
    PrefSetValue(WINDOW_POS_X, 40);
    PrefSetValue(WINDOW_SIZE_Y, 700);
    PrefSetValue(GAMMA, 1234);
    // The very first query is out of range, so no mode is offered at all; the window's options
    // must come from the preferences alone.
    m_recorder.Answer(DDI_CMD_ENUM_DISPLAY_MODE, DDI_RANGE);
    HGrDevice device = Create(false);
    EXPECT_EQ(GrDeviceGetDisplayMode(device), uint32_t(GR_DISPLAY_WINDOWED));
    EXPECT_EQ(Option(device, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_X), 40u);
    EXPECT_EQ(Option(device, GR_DISPLAY_WINDOWED, GR_OPT_HEIGHT), 700u);
    EXPECT_EQ(Option(device, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH), 1024u);  // the default
    // Gamma is shared: one preference reaches both modes, although only the windowed one is
    // showing.
    for (uint32_t mode : {GR_DISPLAY_WINDOWED, GR_DISPLAY_FULLSCREEN})
        EXPECT_EQ(Option(device, mode, GR_OPT_GAMMA), 1234u);
    // The one-time request for a borderless window becomes the lasting borderless setting.
    EXPECT_EQ(PrefGetNumber(WINDOWED_FULLSCREEN), 0u);
    // Creation wrote this preference: it was 0 above and turns to 2 while the request flag is
    // cleared, so the next start finds the borderless setting without the request.
    EXPECT_EQ(PrefGetValue(BORDERLESS), 2u);
    EXPECT_EQ(Option(device, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_STATE), 2u);
}

TEST_F(UiDevice, WindowedOptionOpensAFramedWindowAndKeepsTheStoredVariant) {
    PrefSetValue(BORDERLESS, 2);
    ParamSetFlag(PARAM_WINDOWED, 1);
    m_recorder.Answer(DDI_CMD_ENUM_DISPLAY_MODE, DDI_RANGE);
    HGrDevice device = Create(false);
    // The option is only needed while the device is created; clearing it here keeps it from
    // reaching later tests.
    ParamSetFlag(PARAM_WINDOWED, 0);
    EXPECT_EQ(GrDeviceGetDisplayMode(device), uint32_t(GR_DISPLAY_WINDOWED));
    EXPECT_EQ(Option(device, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_STATE), 0u) << "framed";
    // The option affects this run's window only: the device reports state 0, yet the stored 2 is
    // not overwritten.
    EXPECT_EQ(PrefGetValue(BORDERLESS), 2u);
}

TEST(UiFrameRate, CapFromTheRequestTheOptionThePreferenceAndVerticalSync) {
    struct Case {
        uint32_t requested, fpsOption;
        int32_t  fpsLimit;
        uint32_t refresh;
        bool     vsync;
        uint32_t cap;
    };
    // A nonzero option replaces both request and preference and is clamped to 15..400, so 5 gives
    // 15 and 1000 gives 400. Otherwise the lower of request and preference counts, 0 meaning no
    // request: 60 with choice 1 gives 30, 20 with choice 2 stays 20. Under vertical sync a cap
    // that is not below the refresh rate becomes 0, as with 400 against 60, while 30 against 60
    // remains.
    const Case cases[] = {
        {0, 0, 0, 60, false, 400},    // the default
        {60, 0, 0, 60, false, 60},    // inactive
        {0, 5, 0, 60, false, 15},     // the option, clamped
        {0, 1000, 0, 60, false, 400},
        {60, 45, 2, 60, false, 45},   // the option wins over the preference
        {0, 0, 1, 60, false, 30},
        {60, 0, 1, 60, false, 30},
        {0, 0, 2, 60, false, 60},
        {20, 0, 2, 60, false, 20},    // a lower request stands
        {0, 0, 3, 75, false, 75},     // the refresh rate
        {0, 0, 3, 0, false, 60},      // unknown refresh: 60
        {0, 0, 3, 75, true, 0},       // vertical sync paces
        {0, 0, 0, 60, true, 0},
        {0, 30, 0, 60, true, 30},     // below the refresh: capped still
        {0, 0, 7, 60, false, 400},    // an unknown choice: clamp only
    };
    for (const Case & c : cases)
        EXPECT_EQ(UiFrameRateCap(c.requested, c.fpsOption, c.fpsLimit, c.refresh, c.vsync), c.cap)
            << c.requested << " " << c.fpsOption << " " << c.fpsLimit << " " << c.refresh << " " << c.vsync;
}

TEST_F(UiDevice, ClosingReleasesThePostProcessingTargetsAndPasses) {
    PrefSetNumber(WINDOWED, 1);
    m_recorder.Answer(DDI_CMD_ENUM_DISPLAY_MODE, DDI_RANGE);
    m_recorder.ScriptBackBuffer(32, 64, 64);
    Create(false);
    PostProcCreateQuad();
    ASSERT_TRUE(PostProcRequestTargets(POSTPROC_TARGET_1 | POSTPROC_TARGET_3));
    ASSERT_TRUE(PostProcGetTexture(3));
    UiCloseDevice();
    // Checks all five target indices, not just the two requested, so nothing may be left under
    // another index.
    for (uint32_t target = 0; target < 5; ++target)
        EXPECT_FALSE(PostProcGetTexture(target)) << target;
    // Starting at 1 makes the zeros below meaningful: they must have been written by the query.
    uint32_t vertices = 1, indices = 1;
    PostProcTestGeometry(false, &vertices, &indices);
    EXPECT_EQ(vertices, 0u);
    EXPECT_EQ(indices, 0u);
    // A second close finds nothing left to release.
    UiCloseDevice();
}

} // namespace
