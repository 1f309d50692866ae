// Tests of the Development folder: development windows, demos and views.
// The developer windows: the text styles' descriptions, the text window's list, and the sound
// window's sliders reaching the recording sound device.
#include "Ui/Shell/UiShellSupport.h"
#include "Const/ConstFont.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Ui/Shell/Development/DlgDevSound.h"
#include "Ui/Shell/Development/DlgDevText.h"

#include <string>
#include <vector>

namespace {

// One press moves a slider by one step: right raises the value, left lowers it.
constexpr uint32_t KEY_LEFT = 29, KEY_RIGHT = 30;

// The text shown once it is the expected one (decoding is asynchronous: an earlier text may
// still show), or the last one shown after a few seconds.
std::wstring Shown(FrameId frame, const std::wstring & expected) {
    // Each tick overwrites this string, so when the wait runs out the caller's comparison prints
    // the text that was really there.
    std::wstring text;
    CCtlTextStrings::TickUntil([&] {
        CtlTextGetString(frame, &text);
        return text == expected;
    });
    return text;
}

} // namespace

TEST(DlgDevTextDescribe, EffectsColoursAndNames) {
    // The colour's hex digits are joined without padding: 10, 200, 5 gives A, C8, 5 and so 0xAC85,
    // while 255, 0, 16 gives 0xFF010. An index without a name or an effect bit without one shows
    // as "?", and zero effects as a bare 0. The height keeps one decimal, with the exact tie 20.25
    // expected as 20.2.
    struct Case {
        ConstTextStyle style;
        float          height;
        std::wstring   text;
    } const cases[] = {
        {{4, 2, 0x11, 10, 200, 5, nullptr}, 14,
         L"    * Style: CONTROL_DISABLED (4)\n    * Font: TITLEBAR (2)\n    * Effects: 0x11 (Bold, Shadow)\n"
         L"    * Color (RGB): 0xAC85 (10, 200, 5)\n    * Height: 14.0\n\n"},
        {{12, 9, 0x1001, 255, 0, 16, nullptr}, 20.25f,
         L"    * Style: ? (12)\n    * Font: ? (9)\n    * Effects: 0x1001 (Bold, ?)\n"
         L"    * Color (RGB): 0xFF010 (255, 0, 16)\n    * Height: 20.2\n\n"},
        {{0, 0, 0, 0, 0, 0, nullptr}, 12,
         L"    * Style: BODY (0)\n    * Font: BODY (0)\n    * Effects: 0\n"
         L"    * Color (RGB): 0x000 (0, 0, 0)\n    * Height: 12.0\n\n"},
        {{11, 7, 0x180, 1, 2, 3, nullptr}, 30,
         L"    * Style: CINECAPTION (11)\n    * Font: BANNER (7)\n    * Effects: 0x180 (Strikeout, Underline)\n"
         L"    * Color (RGB): 0x123 (1, 2, 3)\n    * Height: 30.0\n\n"},
        {{6, 5, 0x8000, 1, 2, 3, nullptr}, 30,
         L"    * Style: TITLEBAR (6)\n    * Font: CINECAPTION (5)\n    * Effects: 0x8000 (?)\n"
         L"    * Color (RGB): 0x123 (1, 2, 3)\n    * Height: 30.0\n\n"},
    };
    for (const Case & c : cases)
        EXPECT_EQ(DlgDevTextDescribe(c.style, c.height), c.text);
}

class DlgDevTest : public CUiShellTest {};

TEST_F(DlgDevTest, TheTextWindowListsEveryStyleAndColourName) {
    const FrameId dialog = FrCreate(m_root, 0, 17, DlgDevTextProc, 0, nullptr);
    FrSetPosition(dialog, {0, 0}, {800, 700});
    Frames(2);
    EXPECT_TRUE(FrTestStyle(dialog, 0x20));
    // The caption is still empty until its text is decoded, so it is waited for before being
    // compared.
    CCtlTextStrings::TickUntil([&] { return FrGetCaption(dialog)[0] != 0; });
    EXPECT_EQ(std::wstring(FrGetCaption(dialog)), L"DlgDevText");
    const FrameId list = FrGetChild(dialog, 0);
    auto item = [&](uint32_t childId) {
        // Stays 0 when the list has no such item, which is what the check past the end relies on.
        FrameId frame = 0;
        FrSendMessage(list, CTL_FRAME_LIST_GET_ITEM, childId, reinterpret_cast<uintptr_t>(&frame));
        return frame;
    };
    // A sample and a description for each style, then the fifteen colour names.
    EXPECT_NE(item(44), 0u);
    // Fifteen styles take two items each, 0 to 29, and the fifteen colour names take 30 to 44, so
    // 45 is the first id past the end.
    EXPECT_EQ(item(45), 0u);
    // The first style, one from the middle and the last. The sample is item 2 * style and the
    // description follows it: items 1, 19 and 29 here.
    for (const uint32_t style : {0u, 9u, 14u}) {
        SCOPED_TRACE(style);
        // Built by the same function the window's text is compared with, so this checks which
        // style lands in which item; the wording itself is covered by the DlgDevTextDescribe
        // cases.
        const std::wstring description = DlgDevTextDescribe(*ConstGetTextStyle(style), FrGetStyleHeight(style));
        EXPECT_EQ(Shown(item(2 * style + 1), description), description);
    }
    uint32_t colour = 0;
    FrSendMessage(item(1), CTL_TEXT_GET_COLOR, 0, reinterpret_cast<uintptr_t>(&colour));
    EXPECT_EQ(colour, 0xFFFEF0C7u);
    FrDestroy(dialog);
}

class DlgDevSoundTest : public CUiShellTest {
protected:
    // The device is registered and selected before SndInitialize, so the sound system starts on
    // the recorder and its calls end up in m_device.lines.
    void SetUp() override {
        CUiShellTest::SetUp();
        SndDevSetKindDevice(SND_DEVICE_DSOUND, &m_device);
        SndSetDeviceKind(SND_DEVICE_DSOUND);
        SndInitialize(1);
    }
    // The base fixture is torn down while the sound system still runs. The device is unregistered
    // after the shutdown, before the member it points to is destroyed.
    void TearDown() override {
        CUiShellTest::TearDown();
        SndShutdown();
        SndSetDeviceKind(SND_DEVICE_DEFAULT);
        SndDevSetKindDevice(SND_DEVICE_DSOUND, nullptr);
    }
    FrameId Dialog() const { return FrGetChild(m_root, DLG_DEV_SOUND_CHILD); }
    void ExpectText(uint32_t childId, const std::wstring & expected) const {
        EXPECT_EQ(Shown(FrGetChild(Dialog(), childId), expected), expected) << "child " << childId;
    }
    // Focused by a click, stepped by an arrow key, as a user would.
    void Step(uint32_t slider, uint32_t key) {
        // The focus is set directly on the slider's frame; the key press then goes to it.
        FrSetFocus(FrGetChild(Dialog(), slider));
        Press(key);
    }

    CSndRecDevice m_device;
};

TEST_F(DlgDevSoundTest, OneWindowAtATime) {
    DlgDevSoundOpen(m_root);
    const FrameId first = Dialog();
    // The second call must neither add a window nor replace the first: the child is still the same
    // frame and the count stays 1.
    DlgDevSoundOpen(m_root);
    Frames(1);
    EXPECT_EQ(Dialog(), first);
    EXPECT_EQ(DlgDevSoundCount(), 1u);
    CCtlTextStrings::TickUntil([&] { return FrGetCaption(first)[0] != 0; });
    EXPECT_EQ(std::wstring(FrGetCaption(first)), L"DlgDevSound");
    // The form's size: 404 wide, 12 below the last of 29 rows 24 apart from 24; margins around.
    const Vec2 size = FrMeasureDefault(first);
    const FrMargins margins = FrGetMargins(first);
    // The measured size includes the margins, so they are taken off first. 29 rows have 28 gaps
    // between them, which makes 24 + 672 + 12 = 708 high.
    EXPECT_EQ(std::make_pair(size.x - margins.left - margins.right, size.y - margins.lower - margins.upper),
              std::make_pair(404.0f, 24.0f + 28 * 24 + 12));
    FrDestroy(first);
    Frames(1);
    EXPECT_EQ(DlgDevSoundCount(), 0u);
    // Opening works again once the earlier window is gone, so the limit is on windows open at the
    // same time.
    DlgDevSoundOpen(m_root);
    EXPECT_EQ(DlgDevSoundCount(), 1u);
    FrDestroy(Dialog());
}

TEST_F(DlgDevSoundTest, DistanceSlidersTellTheSoundSystemAndRefreshTheirTexts) {
    DlgDevSoundOpen(m_root);
    FrSetPosition(Dialog(), {100, 20}, FrMeasureDefault(Dialog()));
    Frames(1);
    // The derived distances are the default distance times the two percentages: 90' at 30% is 27
    // and at 1200% is 1080.
    ExpectText(DLG_DEV_SOUND_DEF_MIN_TEXT, L"DefMinDist: 27.00'");
    ExpectText(DLG_DEV_SOUND_DEF_MAX_TEXT, L"DefMaxDist: 1080.00'");
    // Forgets what was told while the window opened, so that each case below finds only its own
    // call.
    m_device.lines.clear();
    struct Case {
        uint32_t     row;
        uint32_t     key;
        std::wstring value, defMin, defMax;
        std::string  told;
    } const cases[] = {
        // The fall-off leaves the derived distances alone.
        {DLG_DEV_SOUND_FALL_OFF, KEY_RIGHT, L"1.01", L"DefMinDist: 27.00'", L"DefMaxDist: 1080.00'",
         "SetRolloffFactor(1.01, 0.3, 12, 1080)"},
        {DLG_DEV_SOUND_MIN, KEY_RIGHT, L"31%", L"DefMinDist: 27.90'", L"DefMaxDist: 1080.00'",
         "SetRolloffFactor(1.01, 0.31, 12, 1080)"},
        {DLG_DEV_SOUND_MAX, KEY_LEFT, L"1199%", L"DefMinDist: 27.90'", L"DefMaxDist: 1079.10'",
         "SetRolloffFactor(1.01, 0.31, 11.99, 1080)"},
        {DLG_DEV_SOUND_DEF, KEY_RIGHT, L"91'", L"DefMinDist: 28.21'", L"DefMaxDist: 1091.09'",
         "SetRolloffFactor(1.01, 0.31, 11.99, 1092)"},
    };
    // The steps add up from case to case, so the rows can't be reordered. By the last one the
    // default is 91', giving 0.31 * 91 = 28.21 and 11.99 * 91 = 1091.09. The device is told a
    // whole number as the last argument: 1080 while the text says 1079.10, and 1092 for 1091.09.
    for (const Case & c : cases) {
        SCOPED_TRACE(c.row);
        // A row takes three consecutive child ids: its label, then the slider, then the value's
        // text.
        Step(c.row + 1, c.key);
        ExpectText(c.row + 2, c.value);
        ExpectText(DLG_DEV_SOUND_DEF_MIN_TEXT, c.defMin);
        ExpectText(DLG_DEV_SOUND_DEF_MAX_TEXT, c.defMax);
        // Comparing the whole list also demands that one step makes exactly one call.
        EXPECT_EQ(m_device.Lines("SetRolloffFactor"), std::vector<std::string>{c.told});
        m_device.lines.clear();
    }
    // A category's value stays in the window.
    const uint32_t speech = DLG_DEV_SOUND_FIRST_CATEGORY + 3 * 22;
    ExpectText(speech, L"speech");
    Step(speech + 1, KEY_LEFT);
    ExpectText(speech + 2, L"-1");
    EXPECT_TRUE(m_device.Lines("SetRolloffFactor").empty());
    // Put back for the windows that follow: the values live as long as the program.
    for (const auto & [row, key] : {std::pair{DLG_DEV_SOUND_FALL_OFF, KEY_LEFT}, {DLG_DEV_SOUND_MIN, KEY_LEFT},
                                    {DLG_DEV_SOUND_MAX, KEY_RIGHT}, {DLG_DEV_SOUND_DEF, KEY_LEFT}})
        Step(row + 1, key);
    // Each key here is the opposite of the one pressed above, so a single step restores each
    // value. The checks before it are EXPECTs, which don't leave the test; an ASSERT failing there
    // would skip this and leave later tests with shifted distances.
    Step(speech + 1, KEY_RIGHT);
    FrDestroy(Dialog());
}
