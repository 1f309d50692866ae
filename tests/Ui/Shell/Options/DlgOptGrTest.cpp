// The Graphics options page over the recording device with scripted display modes and
// validations: the display entries, the selection of the current settings, changes that apply
// at once, ask to confirm or are refused, the presets and a refused revert.
#include "Ui/Shell/UiShellSupport.h"
#include "AgentView/Av.h"
#include "App/Alert.h"
#include "App/PrApi.h"
#include "Const/Const.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Map/Map.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"
#include "Text/TextDecode.h"
#include "Ui/Shell/Options/DlgOptGr.h"
#include "Ui/Shell/Options/DlgOptGrAdvanced.h"
#include "Ui/Shell/Services/UiPrefs.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Mode = CGrRecorder::DisplayMode;

// Global because the answer function receives no context pointer through which it could reach the
// fixture.
std::vector<std::string> g_alerts;

// Stands in for the real alert: it keeps the first text for the test to compare, ignores the other
// arguments and answers 1.
int Alert(const char first[], const char *, uint32_t) {
    g_alerts.push_back(first);
    return 1;
}

// Fixture for the page. Each test opens the page itself, since the display entries depend on the
// modes scripted just before. Choose plays the player, and RefuseValidations decides whether the
// device accepts what the page then applies.
class DlgOptGrTest : public CUiShellTest {
protected:
    void SetUp() override {
        CUiShellTest::SetUp();
        // The list outlives a single test, so alerts left by an earlier one must go before the
        // counts are checked.
        g_alerts.clear();
        AlertTestSetAnswer(Alert);
        GrDeviceSetDisplayMode(m_device.Get(), GR_DISPLAY_WINDOWED);
        ASSERT_TRUE(GrDeviceValidate(m_device.Get()));
        // The tests start from low levels with post-processing off.
        MapSetGraphicsPref(MAP_PREF_TERRAIN_QUALITY, 1);
        MapSetGraphicsPref(MAP_PREF_REFLECTIONS, 0);
        AvShadowSetLevel(1);
        PostProcShutdown();
    }
    void TearDown() override {
        // Tests that destroy the page themselves set m_page to 0, which keeps it from being
        // destroyed a second time here.
        if (m_page)
            FrDestroy(m_page);
        PostProcShutdown();
        // Takes the recording answer out again, so alerts raised after this fixture no longer land
        // in its list.
        AlertTestSetAnswer(nullptr);
        CUiShellTest::TearDown();
    }
    void Open(std::vector<Mode> modes) {
        // The modes must be scripted before the page is created, because the page builds its
        // display entries from them. The fields are width, height, bits per pixel and refresh
        // rate.
        m_device.Recorder().ScriptDisplayModes(std::move(modes));
        m_page = FrCreate(m_root, 0, 40, DlgOptGrProc, 0, L"Graphics");
        FrSetPosition(m_page, {0, 0}, {900, 1200});
        Frames(2);
    }
    FrameId Child(uint32_t id) const { return FrGetChild(m_page, id); }
    uint32_t Count(uint32_t list) const {
        uint32_t count = 0;
        FrSendMessage(Child(list), CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&count));
        return count;
    }
    // This is the item's index, not its value. In the resolution list, indices 0 to 2 are the
    // windowed entries and full-screen sizes start at 3.
    int32_t Selected(uint32_t list) const { return CtlDropListGetSelection(Child(list)); }
    // The player's choice of an item, as the list reports it.
    void Choose(uint32_t list, int32_t index) {
        // Selecting does not tell the page anything; the report to the parent does. The frame that
        // follows runs before the test looks for the countdown or the refused box.
        CtlDropListSelect(Child(list), index);
        FrNotifyParent(Child(list), CTL_DROP_LIST_NOTIFY_CHANGED, uint32_t(index), 0);
        Frames(1);
    }
    // The refresh list's texts once decoded.
    std::vector<std::wstring> Texts(uint32_t list) const {
        // Texts are decoded over time and can read as empty at first, so all of them are fetched
        // again on each tick until none is empty. An item whose real text is empty would never
        // meet that condition; an empty list meets it at once.
        std::vector<std::wstring> texts(Count(list));
        CCtlTextStrings::TickUntil([&] {
            for (uint32_t i = 0; i < texts.size(); ++i) {
                wchar_t text[64];
                CtlDropListGetItemText(Child(list), int32_t(i), 64, text);
                texts[i] = text;
            }
            for (const std::wstring & t : texts)
                if (t.empty())
                    return false;
            return true;
        });
        return texts;
    }
    // Decodes a text the same way the lists do, so that expected strings follow the loaded text
    // instead of being written out here.
    static std::wstring Decoded(const uint16_t * encoded) {
        struct Result {
            // A separate flag, because a decoded text may itself be empty and could not then show
            // that the answer has come.
            bool         done = false;
            std::wstring text;
        } result;
        TextDecodeRequest(encoded, [](uintptr_t param, const wchar_t * text) {
            auto & r = *reinterpret_cast<Result *>(param);
            r.done = true;
            r.text = text ? text : L"";
        }, reinterpret_cast<uintptr_t>(&result));
        // The callback writes into a local variable through a raw pointer, so the function must
        // not return before the answer has arrived.
        CCtlTextStrings::TickUntil([&] { return result.done; });
        return result.text;
    }
    // The first `refused` validations fail.
    void RefuseValidations(uint32_t refused) {
        // Counting starts again with each call. With refused = 1 the first validation sees 0 < 1
        // and fails, and the second sees 1 < 1 and succeeds; with 0 all of them succeed.
        m_validations = 0;
        // The hook sets the answer while the command is being recorded, so the decision is made
        // anew for each validation.
        m_device.Recorder().OnRecord(DDI_CMD_APPLY_CHANGES, [this, refused](uint32_t, const DdiCommand &) {
            m_device.Recorder().Answer(DDI_CMD_APPLY_CHANGES, m_validations++ < refused ? DDI_FAILED : DDI_OK);
        });
    }
    static uint32_t Option(uint32_t mode, uint32_t option) { return GrDeviceGetModeOption(nullptr, mode, option); }

    FrameId  m_page = 0;
    uint32_t m_validations = 0;
};

} // namespace

TEST_F(DlgOptGrTest, DisplayEntries) {
    struct Case {
        const char *      name;
        std::vector<Mode> modes;
        uint32_t          entries;
    };
    // The entry count is three windowed entries plus one for each usable size. The first case
    // fails on size, depth, height and width in turn, leaving 3. Two rates of one size share an
    // entry, giving 4. The last has four sizes, giving 7, and shows that 24 bits, exactly 800 x
    // 600 and a rate of 0 are accepted.
    const Case cases[] = {
        {"none of 24 bits at 800 x 600", {{640, 480, 32, 60}, {1024, 768, 16, 60}, {800, 599, 32, 60}, {799, 600, 32, 60}}, 3},
        {"one size, two rates", {{1024, 768, 32, 75}, {1024, 768, 32, 60}}, 4},
        {"sizes sorted", {{1280, 1024, 32, 60}, {800, 600, 24, 60}, {1024, 768, 32, 60}, {1024, 600, 32, 0}}, 7},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.modes);
        EXPECT_EQ(Count(DLG_GR_RESOLUTION), c.entries);
        if (c.entries == 7) {
            // Full-screen entries by width, then height: each one chosen sets that size.
            const uint32_t sizes[][2] = {{800, 600}, {1024, 600}, {1024, 768}, {1280, 1024}};
            // The full-screen entries follow the three windowed ones, hence the offset of 3.
            // Reading the size back from the options shows the order without comparing texts.
            for (int32_t i = 0; i < 4; ++i) {
                Choose(DLG_GR_RESOLUTION, 3 + i);
                EXPECT_EQ(Option(GR_DISPLAY_FULLSCREEN, GR_OPT_WIDTH), sizes[i][0]) << i;
                EXPECT_EQ(Option(GR_DISPLAY_FULLSCREEN, GR_OPT_HEIGHT), sizes[i][1]) << i;
            }
        }
        if (c.entries == 4) {
            Choose(DLG_GR_RESOLUTION, 3);
            const std::vector<std::wstring> rates = Texts(DLG_GR_REFRESH);
            // The default rate comes first, then the rates in rising order, although 75 was
            // scripted before 60.
            ASSERT_EQ(rates.size(), 3u);
            EXPECT_EQ(rates[0], Decoded(TextEncodeId(1355)));
            EXPECT_EQ(rates[1], Decoded(TextEncodeIdParams(1354, TEXT_PARAM_NUM1, 60, TEXT_PARAM_END)));
            EXPECT_EQ(rates[2], Decoded(TextEncodeIdParams(1354, TEXT_PARAM_NUM1, 75, TEXT_PARAM_END)));
            EXPECT_TRUE(FrIsEnabled(Child(DLG_GR_REFRESH)));
            // Full screen waits for the player; the countdown stands in its place.
            EXPECT_NE(Child(DLG_GR_COUNTDOWN), 0u);
        }
        // The next case opens its own page with other modes, so this one must be gone first.
        // Clearing m_page keeps TearDown from destroying it again.
        FrDestroy(m_page);
        m_page = 0;
        Frames(1);
        // Two of the cases leave the device in full screen. Going back to a window gives the next
        // page the same start.
        GrDeviceSetDisplayMode(nullptr, GR_DISPLAY_WINDOWED);
        ASSERT_TRUE(GrDeviceValidate(nullptr));
    }
}

TEST_F(DlgOptGrTest, ListRowsSideBySide) {
    Open({{1024, 768, 32, 60}});
    // Each list row: the first list at least 300 wide, the second beside it taking the rest.
    for (const auto & [first, second] : {std::pair{DLG_GR_RESOLUTION, DLG_GR_REFRESH}, std::pair{DLG_GR_SCALE, DLG_GR_MULTI_SAMPLE}}) {
        SCOPED_TRACE(first);
        // The page size comes back from the first query and serves below as the right edge the
        // second list must reach.
        Vec2 at1, size1, at2, size2, page;
        FrGetRect(Child(first), &at1, &size1, &page, nullptr);
        FrGetRect(Child(second), &at2, &size2, nullptr, nullptr);
        EXPECT_GE(size1.x, 300.0f);
        // The first list ends no later than the second begins, and both share the same top edge.
        // The half unit allowed below absorbs rounding in the layout.
        EXPECT_LE(at1.x + size1.x, at2.x);
        EXPECT_EQ(at1.y, at2.y);
        EXPECT_NEAR(at2.x + size2.x, page.x, 0.5f);
    }
}

TEST_F(DlgOptGrTest, SelectsTheCurrentEntry) {
    // Window state 2 belongs to display entry 2. It is set before Open, so the page has to find it
    // by itself.
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_STATE, 2);
    Open({{1024, 768, 32, 60}});
    EXPECT_EQ(Selected(DLG_GR_RESOLUTION), 2);
    // A variant no entry stands for: entry 0.
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_STATE, 7);
    // Sent as if the advanced panel had just applied something, which makes the page select its
    // entries again from the current settings.
    FrNotifyParent(Child(DLG_GR_ADVANCED), DLG_GR_ADV_APPLIED, 0, 0);
    EXPECT_EQ(Selected(DLG_GR_RESOLUTION), 0);
    // A windowed entry: the refresh list holds the default rate alone, disabled.
    Choose(DLG_GR_RESOLUTION, 1);
    // Entry 1 writes its state to the windowed options and to the borderless preference as well.
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_STATE), 1u);
    EXPECT_EQ(PrefGetValue(PREF_SCREEN_BORDERLESS), 1u);
    EXPECT_EQ(Child(DLG_GR_COUNTDOWN), 0u);  // applied at once
    EXPECT_EQ(Texts(DLG_GR_REFRESH), std::vector<std::wstring>{Decoded(TextEncodeId(1355))});
    EXPECT_FALSE(FrIsEnabled(Child(DLG_GR_REFRESH)));
}

TEST_F(DlgOptGrTest, MultiSampleChangeNeverConfirmsAndRevertsWhenRefused) {
    // These capability bits must be in place before Open, as the length of the multi-sample list
    // depends on them.
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_CAPS, 0x400 | 0x1000);
    Open({{1024, 768, 32, 60}});
    EXPECT_EQ(Count(DLG_GR_MULTI_SAMPLE), 3u);
    Choose(DLG_GR_MULTI_SAMPLE, 2);
    EXPECT_EQ(Child(DLG_GR_COUNTDOWN), 0u);
    // Index and stored value differ: index 2 of this list stores 3 in both the device option and
    // the preference.
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_ANTIALIAS), 3u);
    EXPECT_EQ(PrefGetEnum(PREF_MULTI_SAMPLE), 3);
    // Exactly one refusal: the new setting fails and the validation that follows it succeeds. That
    // is why the refused box appears but no alert is raised.
    RefuseValidations(1);
    Choose(DLG_GR_MULTI_SAMPLE, 1);
    EXPECT_EQ(Child(DLG_GR_COUNTDOWN), 0u);
    // After the refusal the list stands at entry 0 with the option at 0, not at the index 2 chosen
    // before.
    EXPECT_EQ(Selected(DLG_GR_MULTI_SAMPLE), 0);
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_ANTIALIAS), 0u);
    EXPECT_NE(Child(DLG_GR_REFUSED_BOX), 0u);
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(DlgOptGrTest, RefusedRevertAlertsAndQuits) {
    Open({{1024, 768, 32, 60}});
    // The device takes neither the new settings nor the old ones.
    RefuseValidations(1000);
    // The change fails first and then the return to the old settings fails too. With no working
    // settings left, the page raises one alert and asks the program to quit.
    Choose(DLG_GR_RESOLUTION, 2);
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(g_alerts[0], ConstGetEmbeddedText(60));
    EXPECT_TRUE(EvtTestQuitRequested());
    // With a count of 0 the device accepts validations again, so it is valid once more before
    // TearDown runs.
    RefuseValidations(0);
    GrDeviceValidate(nullptr);
}

TEST_F(DlgOptGrTest, QualitySliderAndPresets) {
    MapSetGraphicsPref(MAP_PREF_TERRAIN_QUALITY, 1);
    // SetUp shut post-processing down. It has to be on before Open, because the starting slider
    // position depends on it.
    PostProcDetectSupport();
    Open({});
    int32_t position = -1;
    FrSendMessage(Child(DLG_GR_QUALITY), CTL_SLIDER_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&position));
    EXPECT_EQ(position, 2);  // post-processing on lifts terrain quality 1 to position 2
    struct Preset {
        int32_t  position, terrain, reflections;
        uint32_t shader, filtering;
        uint32_t shadows, detail;
        bool     post;
        uint32_t player;
    };
    // One row per slider position, in the order of the fields above. From position 2 to 3, for
    // example, only reflections, filtering, shadows and player resolution change.
    const Preset presets[] = {
        {0, 1, 0, 1, 0, 1, 1, false, 0},
        {1, 2, 1, 2, 0, 2, 0, false, 0},
        {2, 3, 2, 3, 0, 3, 0, true, 0},
        {3, 3, 3, 3, 1, 4, 0, true, 1},
    };
    for (const Preset & p : presets) {
        SCOPED_TRACE(p.position);
        // A new capture for each preset, so the check for MapApplyTerrainPrefs at the end of the
        // loop cannot be met by an earlier preset's line.
        CTestLogLines log(true);
        FrSendMessage(Child(DLG_GR_QUALITY), CTL_SLIDER_SET_VALUE, uintptr_t(p.position), 0);
        FrNotifyParent(Child(DLG_GR_QUALITY), CTL_SLIDER_NOTIFY_CHANGED, uint32_t(p.position), 0);
        EXPECT_EQ(MapGetGraphicsPref(MAP_PREF_TERRAIN_QUALITY), p.terrain);
        EXPECT_EQ(PrefGetEnum(PREF_TERRAIN_QUALITY), p.terrain);
        EXPECT_EQ(MapGetGraphicsPref(MAP_PREF_REFLECTIONS), p.reflections);
        EXPECT_EQ(PrefGetEnum(PREF_REFLECTIONS), p.reflections);
        // A preset writes the device options of both modes, not just those of the mode in use.
        for (const uint32_t mode : {GR_DISPLAY_WINDOWED, GR_DISPLAY_FULLSCREEN}) {
            EXPECT_EQ(Option(mode, GR_OPT_SHADER_LEVEL), p.shader);
            EXPECT_EQ(Option(mode, GR_OPT_FILTER), p.filtering);
            EXPECT_EQ(Option(mode, GR_OPT_MIP_SKIP), p.detail);
        }
        EXPECT_EQ(PrefGetEnum(PREF_SHADER_QUALITY), int32_t(p.shader));
        EXPECT_EQ(PrefGetValue(PREF_TEX_FILTER_MODE), p.filtering);
        // Levels are checked both where they take effect and in the preference, since a preset has
        // to keep the two equal.
        EXPECT_EQ(AvShadowGetQuality(), p.shadows);
        EXPECT_EQ(PrefGetEnum(PREF_SHADOW_QUALITY), int32_t(p.shadows));
        EXPECT_EQ(PrefGetValue(PREF_TEXTURE_LOD), p.detail);
        EXPECT_EQ(PostProcIsEnabled(), p.post);
        EXPECT_EQ(PrefGetNumber(PREF_POST_PROCESS), p.post ? 1u : 0u);
        EXPECT_EQ(PrefGetNumber(PREF_PLAYER_RESOLUTION), p.player);
        EXPECT_TRUE(log.Has("MapApplyTerrainPrefs()"));
    }
    // The presets end at position 3, so a report of 4 must assert.
    EXPECT_ASSERTS(FrNotifyParent(Child(DLG_GR_QUALITY), CTL_SLIDER_NOTIFY_CHANGED, 4, 0));
}

TEST_F(DlgOptGrTest, InterfaceSize) {
    struct Case {
        uint32_t width, height;
        bool     enabled;
    };
    // Both dimensions count: 800 x 768 is too narrow and 1024 x 600 too low, and either one alone
    // disables the list.
    for (const Case c : {Case{1024, 768, true}, Case{800, 768, false}, Case{1024, 600, false}}) {
        SCOPED_TRACE(c.width);
        // The scripted back buffer and the windowed options get the same size, and the validation
        // makes the device take it before the page opens.
        m_device.Recorder().ScriptBackBuffer(32, c.width, c.height);
        GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, c.width);
        GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_HEIGHT, c.height);
        ASSERT_TRUE(GrDeviceValidate(nullptr));
        Open({});
        EXPECT_EQ(Count(DLG_GR_SCALE), 4u);
        EXPECT_EQ(FrIsEnabled(Child(DLG_GR_SCALE)) != 0, c.enabled);
        if (c.enabled) {
            // Index 3 of the list stands for interface size 2, so index and size differ here too.
            Choose(DLG_GR_SCALE, 3);
            EXPECT_EQ(FrGetUiSize(), 2);
            EXPECT_EQ(PrefGetEnum(PREF_UI_SCALE), 2);
            // The interface size does not belong to the page and would outlast it, so it is put
            // back before the following cases lay out their pages.
            FrSetUiSize(0);
        }
        FrDestroy(m_page);
        m_page = 0;
        Frames(1);
    }
}

TEST_F(DlgOptGrTest, FullScreenKeptOnlyWhenConfirmed) {
    Open({{1024, 768, 32, 60}});
    Choose(DLG_GR_RESOLUTION, 3);
    ASSERT_NE(Child(DLG_GR_COUNTDOWN), 0u);
    // The device is already in full screen while the countdown waits; the player's answer only
    // decides whether it stays there.
    EXPECT_EQ(GrDeviceGetDisplayMode(nullptr), uint32_t(GR_DISPLAY_FULLSCREEN));
    // Nobody answers: after its 15 seconds the countdown goes and the window comes back.
    int frames = 0;
    // The limit of 2000 frames keeps a countdown that never ends from hanging the test; the check
    // after the loop then fails instead.
    while (Child(DLG_GR_COUNTDOWN) && frames++ < 2000)
        Frames(1);
    EXPECT_EQ(Child(DLG_GR_COUNTDOWN), 0u);
    // At 16 milliseconds a frame, 14 seconds are 875 frames. Staying one second below the full
    // time leaves room for rounding, yet still catches a countdown that ends early.
    EXPECT_GT(frames, 14 * 1000 / 16);
    EXPECT_EQ(GrDeviceGetDisplayMode(nullptr), uint32_t(GR_DISPLAY_WINDOWED));
    EXPECT_EQ(Selected(DLG_GR_RESOLUTION), 0);
    // Kept: full screen stays and becomes the accepted choice.
    Choose(DLG_GR_RESOLUTION, 3);
    ASSERT_NE(Child(DLG_GR_COUNTDOWN), 0u);
    // Sent as if the countdown's own button had been pressed, which confirms the mode.
    FrNotifyParent(Child(DLG_GR_COUNTDOWN), DLG_MSG_PRESSED_6, 0, 0);
    Frames(1);
    EXPECT_EQ(Child(DLG_GR_COUNTDOWN), 0u);
    EXPECT_EQ(GrDeviceGetDisplayMode(nullptr), uint32_t(GR_DISPLAY_FULLSCREEN));
    // The page keeps the accepted entry's index in the list's user data, so 3 shows that the
    // choice was accepted and not just displayed.
    EXPECT_EQ(FrGetUserData(Child(DLG_GR_RESOLUTION)), 3u);
    // The test ends in full screen, so the device is put back into a window before TearDown.
    GrDeviceSetDisplayMode(nullptr, GR_DISPLAY_WINDOWED);
    ASSERT_TRUE(GrDeviceValidate(nullptr));
}
