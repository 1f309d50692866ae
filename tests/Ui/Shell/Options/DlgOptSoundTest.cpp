// The Sound options page over the sound system: on its null device, and on a recording device
// scripted with channels and environment effects. Sliders, boxes and the defaults button are
// driven the way the player drives them; the sound system and the preferences are read back.
#include "Ui/Shell/UiShellSupport.h"
#include "App/PrApi.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndMusicAddOn.h"
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Os/OsReg.h"
#include "Ui/Shell/Options/DlgOptSound.h"

#include <string>

namespace {

// The parent of the add-on key below. It is opened only to delete the MusicAddOn subkey, so the
// two paths must stay in step.
constexpr wchar_t PRODUCT_KEY[] = L"Software\\Tallomer\\Orvalis";
constexpr wchar_t ADD_ON_KEY[] = L"Software\\Tallomer\\Orvalis\\MusicAddOn";

// Handed to the sound system as its clock by SetUp. Time stands still except where
// MasterAttenuation steps it, and the value is not set back between tests, so it only grows.
uint32_t g_clockMs = 1000;

// Holds one options page and one recording device per test. Without UseDevice a test runs on
// whatever device the default kind gives. With it, the order is: script the device, start the
// sound system, open the page, close the page, shut the sound system down. A test that tries
// several devices repeats that cycle for each.
class DlgOptSoundTest : public CUiShellTest {
protected:
    void SetUp() override {
        CUiShellTest::SetUp();
        SndDevSetClock([] { return g_clockMs; });
        ResetSound();
    }
    void TearDown() override {
        // The page goes first, while the sound system it works on is still running. The device is
        // unregistered after the shutdown because m_sound is a member of the fixture and the
        // pointer must not outlive it.
        Close();
        ResetSound();
        SndShutdown();
        SndSetDeviceKind(SND_DEVICE_DEFAULT);
        SndDevSetKindDevice(SND_DEVICE_DSOUND, nullptr);
        SndDevSetClock(nullptr);
        CUiShellTest::TearDown();
    }
    static void ResetSound() {
        SndResetOptions();
        SndSetMasterVolume(1.0f);
    }
    // The recording device in place of the null one.
    void UseDevice(uint32_t channels, uint32_t eax) {
        // Set before SndInitialize, so the sound system starts on a device that already has these
        // channels and effects.
        m_sound.channels2d = m_sound.channels3d = channels;
        m_sound.eaxLevel = eax;
        SndDevSetKindDevice(SND_DEVICE_DSOUND, &m_sound);
        SndSetDeviceKind(SND_DEVICE_DSOUND);
        SndInitialize(1);
    }
    void Open() {
        m_page = FrCreate(m_root, 0, 40, DlgOptSoundProc, 0, L"Sound");
        FrSetPosition(m_page, {0, 0}, {600, 1200});
        Frames(2);
    }
    void Close() {
        // Tests close the page themselves and TearDown closes again. Zeroing m_page makes the
        // second call destroy nothing.
        if (m_page)
            FrDestroy(m_page);
        m_page = 0;
        Frames(1);
    }
    FrameId Child(uint32_t id) const { return FrGetChild(m_page, id); }
    // The slider moved by the player: the position changes and is reported.
    void Slide(uint32_t id, uint32_t position) {
        // The first message only moves the slider; the second tells the page, which applies and
        // stores the position. The read-back loop over 0 to 100 depends on the first having no
        // effect on the sound system.
        FrSendMessage(Child(id), CTL_SLIDER_SET_VALUE, position, 0);
        FrNotifyParent(Child(id), CTL_SLIDER_NOTIFY_CHANGED, position, 0);
    }
    int32_t Position(uint32_t id) const {
        // No slider here has a position of -1, so a message left unanswered cannot pass for a real
        // reading.
        int32_t position = -1;
        FrSendMessage(Child(id), CTL_SLIDER_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&position));
        return position;
    }
    void ClickBox(uint32_t id) {
        FrSendMessage(Child(id), CTL_BTN_CLICK, 0, 0);
        Frames(1);
    }
    bool Checked(uint32_t id) const {
        uint32_t checked = 0;
        FrSendMessage(Child(id), CTL_BTN_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
        return checked != 0;
    }
    // What a category's sounds lose to the master volume once the sound system has updated (to
    // within the 1 mB the category's own volume loses read back as a volume).
    static int32_t MasterAttenuation(uint32_t category) {
        // Time must pass before the update for it to have an interval to work with. Attenuations
        // in millibels add up, so taking away the category's own loss leaves the master's: with
        // the master at 0.3 and a category at 0.12, what remains is the loss for 0.3.
        g_clockMs += 1000;
        SndUpdate();
        return SndGetCategoryAttenuation(category) - SndMilliBelFromVolume(SndGetCategoryVolume(category));
    }

    CSndRecDevice m_sound;
    FrameId       m_page = 0;
};

} // namespace

TEST_F(DlgOptSoundTest, SlidersSetTheirCategoryAndPreference) {
    struct Case {
        uint32_t    slider;
        int32_t     category;  // -1: the master volume
        PrefValueId pref;
    };
    const Case cases[] = {
        {DLG_SOUND_MASTER, -1, PREF_VALUE_VOL_MASTER}, {DLG_SOUND_MUSIC, 3, PREF_VALUE_VOL_MUSIC},
        {DLG_SOUND_BACKGROUND, 0, PREF_VALUE_VOL_BACKGROUND}, {DLG_SOUND_EFFECT, 1, PREF_VALUE_VOL_EFFECT},
        {DLG_SOUND_DIALOG, 4, PREF_VALUE_VOL_DIALOG}, {DLG_SOUND_UI, 2, PREF_VALUE_VOL_UI},
    };
    Open();
    for (const Case & c : cases) {
        SCOPED_TRACE(c.slider);
        // One position inside the range, then both ends. Full comes last, so no slider is left
        // silent for the cases after it.
        for (const uint32_t p : {37u, 0u, 100u}) {
            Slide(c.slider, p);
            EXPECT_EQ(PrefGetValue(c.pref), p);
            const float volume = float(p) * 0.01f;
            if (c.category < 0) {
                // The master volume is judged by its effect, which has to show equally in every
                // category.
                for (uint32_t category = 0; category < SND_VOLUME_CATEGORIES; ++category)
                    EXPECT_NEAR(MasterAttenuation(category), SndMilliBelFromVolume(volume), 1) << category;
            } else {
                EXPECT_NEAR(SndGetCategoryVolume(uint32_t(c.category)), volume, 0.001f);
            }
        }
    }
    // Every position reads back as itself: what the sound system keeps is cut toward zero.
    for (uint32_t p = 0; p <= 100; ++p) {
        Slide(DLG_SOUND_MUSIC, p);
        // Moves the slider away without notifying the page. The display change then makes the page
        // fill its controls again, so a 37 that returns over this 50 came from the sound system
        // and not from the slider.
        FrSendMessage(Child(DLG_SOUND_MUSIC), CTL_SLIDER_SET_VALUE, 50, 0);
        FrSetDisplayMode(0, 1);
        ASSERT_EQ(Position(DLG_SOUND_MUSIC), int32_t(p));
    }
    // Quality is stored as the position itself, not as a hundredth of it.
    Slide(DLG_SOUND_QUALITY, 4);
    EXPECT_EQ(SndGetQuality(), 4);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_SOUND_QUALITY), 4u);
}

TEST_F(DlgOptSoundTest, BoxesAreTheSoundOptions) {
    Open();
    // Checked: silent in the background.
    EXPECT_TRUE(Checked(DLG_SOUND_MUTE_INACTIVE));
    // The box is the inverse of the flag: unchecking it gives 1, checking it again gives 0. The
    // stereo box below is not inverted.
    ClickBox(DLG_SOUND_MUTE_INACTIVE);
    EXPECT_EQ(SndGetOptionFlag(), 1);
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_SOUND_GLOBAL_FOCUS), 1u);
    ClickBox(DLG_SOUND_MUTE_INACTIVE);
    EXPECT_EQ(SndGetOptionFlag(), 0);
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_SOUND_GLOBAL_FOCUS), 0u);
    ClickBox(DLG_SOUND_STEREO);
    EXPECT_EQ(SndGetForceStereo(), 1);
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_SOUND_OPTIMIZE_STEREO), 1u);
    // The null device has no channels: no hardware mixing to offer.
    EXPECT_FALSE(FrIsEnabled(Child(DLG_SOUND_HARDWARE)));
    EXPECT_FALSE(FrIsEnabled(Child(DLG_SOUND_EAX)));
}

TEST_F(DlgOptSoundTest, HardwareSoundOnlyWithChannels) {
    // The two sides of the limit: 15 channels leave the box disabled, 16 enable it.
    for (const uint32_t channels : {15u, 16u}) {
        SCOPED_TRACE(channels);
        UseDevice(channels, 0);
        Open();
        EXPECT_EQ(FrIsEnabled(Child(DLG_SOUND_HARDWARE)) != 0, channels > 15);
        Close();
        // The next round needs a fresh start to take up the new channel count.
        SndShutdown();
    }
}

TEST_F(DlgOptSoundTest, SpeakerLineNamesTheDevicesMode) {
    struct Case {
        uint32_t     mode;
        const wchar_t * shown;
    };
    // For 0, 1 and 4 the second text is 83471 plus the mode, so 4 gives 83475. Mode 9 shows the
    // same text as mode 0.
    const Case cases[] = {{0, L"#83470 #83471"}, {1, L"#83470 #83472"}, {4, L"#83470 #83475"}, {9, L"#83470 #83471"}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.mode);
        m_sound.speakerMode = c.mode;
        UseDevice(32, 0);
        Open();
        std::wstring shown;
        // The text may not be there right after opening, so it is read again on each tick until it
        // is no longer empty.
        CCtlTextStrings::TickUntil([&] {
            CtlTextGetString(Child(DLG_SOUND_SPEAKERS), &shown);
            return !shown.empty();
        });
        EXPECT_EQ(shown, c.shown);
        Close();
        SndShutdown();
    }
}

TEST_F(DlgOptSoundTest, UncheckingHardwareSoundClearsEffectsButKeepsTheirPreference) {
    UseDevice(32, 1);
    Open();
    ASSERT_TRUE(FrIsEnabled(Child(DLG_SOUND_HARDWARE)));
    // The device offers effects, but the box stays disabled until hardware sound is checked.
    EXPECT_FALSE(FrIsEnabled(Child(DLG_SOUND_EAX)));
    ClickBox(DLG_SOUND_HARDWARE);
    EXPECT_EQ(SndGetHardwareSound(), 1);
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_SOUND_HARDWARE_3D), 1u);
    ASSERT_TRUE(FrIsEnabled(Child(DLG_SOUND_EAX)));
    ClickBox(DLG_SOUND_EAX);
    EXPECT_EQ(SndGetEax(), 1);
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_SOUND_EAX), 1u);
    ClickBox(DLG_SOUND_HARDWARE);
    EXPECT_EQ(SndGetHardwareSound(), 0);
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_SOUND_HARDWARE_3D), 0u);
    EXPECT_FALSE(FrIsEnabled(Child(DLG_SOUND_EAX)));
    EXPECT_FALSE(Checked(DLG_SOUND_EAX));
    EXPECT_EQ(SndGetEax(), 0);
    // From here the two differ: the sound system has effects off while the preference still holds
    // 1.
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_SOUND_EAX), 1u);
    // A new page reads it all back from the sound system.
    Close();
    Open();
    EXPECT_FALSE(Checked(DLG_SOUND_HARDWARE));
    // A page filled from the preference would show this box checked, since that is still 1.
    EXPECT_FALSE(Checked(DLG_SOUND_EAX));
}

TEST_F(DlgOptSoundTest, DefaultsStoreAndApplyFullMasterVolume) {
    Open();
    // Every value set here differs from its default, so each check after the click sees a real
    // change.
    Slide(DLG_SOUND_MASTER, 30);
    Slide(DLG_SOUND_EFFECT, 12);
    Slide(DLG_SOUND_QUALITY, 0);
    ClickBox(DLG_SOUND_MUTE_INACTIVE);
    ClickBox(DLG_SOUND_STEREO);
    // Makes sure the lowered master volume took effect, or the return to zero loss below would
    // prove nothing.
    ASSERT_NEAR(MasterAttenuation(1), SndMilliBelFromVolume(0.3f), 1);
    FrSendMessage(Child(DLG_SOUND_DEFAULTS), CTL_BTN_CLICK, 0, 0);
    Frames(1);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MASTER), 100u);
    // The effect category is now at 80, but its own loss is taken out, leaving none from a full
    // master volume.
    EXPECT_NEAR(MasterAttenuation(1), 0, 1);
    EXPECT_EQ(Position(DLG_SOUND_MASTER), 100);
    for (const PrefValueId pref : {PREF_VALUE_VOL_MUSIC, PREF_VALUE_VOL_BACKGROUND, PREF_VALUE_VOL_EFFECT,
                                   PREF_VALUE_VOL_DIALOG, PREF_VALUE_VOL_UI})
        EXPECT_EQ(PrefGetValue(pref), 80u) << pref;
    EXPECT_EQ(Position(DLG_SOUND_EFFECT), 80);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_SOUND_QUALITY), 2u);
    EXPECT_EQ(Position(DLG_SOUND_QUALITY), 2);
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_SOUND_GLOBAL_FOCUS), 0u);
    EXPECT_EQ(PrefGetNumber(PREF_NUMBER_SOUND_OPTIMIZE_STEREO), 0u);
    EXPECT_TRUE(Checked(DLG_SOUND_MUTE_INACTIVE));
    EXPECT_FALSE(Checked(DLG_SOUND_STEREO));
}

TEST_F(DlgOptSoundTest, MusicAddOnStatus) {
    // Not installed: nothing, measuring nothing.
    SndMusicAddOnLoad();
    ASSERT_EQ(SndGetMusicAddOnStatus(), uint32_t(SND_MUSIC_ADDON_NONE));
    Open();
    const FrameId status = Child(DLG_SOUND_MUSIC_ADD_ON);
    ASSERT_NE(status, 0u);
    EXPECT_EQ(FrGetChild(status, 0), 0u);
    const Vec2 none = FrMeasure(status, {0, 0});
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    Close();
    // Installed where its library is missing: found but not usable, the first icon cell.
    OsRegKey key = OsRegCreateKey(OsRegLocalMachine(), ADD_ON_KEY, OS_REG_ALL);
    ASSERT_NE(key, nullptr);
    OsRegSetString(key, L"MusicPath", L"C:\\absent-music-add-on");
    OsRegCloseKey(key);
    // The status is the one found at this load, so the key can be deleted straight away. Doing so
    // before the next assertion keeps a failure from leaving the key behind for other tests.
    SndMusicAddOnLoad();
    if (OsRegKey product = OsRegOpenKey(OsRegLocalMachine(), PRODUCT_KEY, OS_REG_ALL)) {
        OsRegDeleteKey(product, L"MusicAddOn");
        OsRegCloseKey(product);
    }
    ASSERT_EQ(SndGetMusicAddOnStatus(), uint32_t(SND_MUSIC_ADDON_FOUND));
    Open();
    const FrameId icon = FrGetChild(Child(DLG_SOUND_MUSIC_ADD_ON), 0);
    ASSERT_NE(icon, 0u);
    EXPECT_EQ(CtlImageListGetIndex(icon), 1u);
    const Vec2 size = FrMeasure(Child(DLG_SOUND_MUSIC_ADD_ON), {0, 0});
    EXPECT_GT(size.x, 0.0f);
    EXPECT_GT(size.y, 0.0f);
    Close();
    // With the key gone, loading again puts the status back to none for the tests that follow.
    SndMusicAddOnLoad();
    EXPECT_EQ(SndGetMusicAddOnStatus(), uint32_t(SND_MUSIC_ADDON_NONE));
}
