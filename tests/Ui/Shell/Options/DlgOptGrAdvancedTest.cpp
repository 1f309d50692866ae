// The advanced graphics panel over the recording device: what one apply writes, in its order,
// into the preferences, the map, the agent view, post-processing and the device; the dirty
// settings, the "fps" option, the gamma mapping and automatic detection.
#include "Ui/Shell/UiShellSupport.h"
#include "AgentView/Av.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Map/Map.h"
#include "Support/TestLog.h"
#include "Ui/Shell/Options/DlgOptGrAdvanced.h"
#include "Ui/Shell/Services/UiPrefs.h"

#include <algorithm>

namespace {

constexpr uint32_t PANEL = 40;

// Logs each preference change, so that they fall in order among the map's and agent view's lines.
void PrefListenerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // A message other than these three leaves kind null, so it logs nothing and just goes on to
    // the default procedure.
    const char * kind = msg->message == UI_MSG_PREF_ENUM_CHANGED     ? "enum"
                        : msg->message == UI_MSG_PREF_NUMBER_CHANGED ? "number"
                        : msg->message == UI_MSG_PREF_VALUE_CHANGED  ? "value"
                                                                     : nullptr;
    if (kind) {
        // The message data points to an array of words whose first is the preference's number.
        // That number is what the expected lines such as "pref enum 7" compare.
        const auto * record = reinterpret_cast<const uintptr_t *>(data);
        LogPrintA(0, "pref %s %u", kind, uint32_t(record[0]));
    }
    FrDefaultProc(msg, data, result);
}

// Fixture for the panel. The panel reads the settings when it opens, so SetUp stops short of
// creating it: a test first stores the settings it needs, then calls Open. The listener exists
// from the start and turns preference changes into log lines beside those of the map and the agent
// view.
class DlgOptGrAdvancedTest : public CUiShellTest {
protected:
    // The base set-up must come first, as the device used on the next lines belongs to it.
    // Windowed mode is validated here, so the tests start from a known display mode.
    void SetUp() override {
        CUiShellTest::SetUp();
        GrDeviceSetDisplayMode(m_device.Get(), GR_DISPLAY_WINDOWED);
        ASSERT_TRUE(GrDeviceValidate(m_device.Get()));
        // The listener has no parent, so it is independent of the panel's life and TearDown has to
        // destroy it itself.
        m_listener = FrCreate(0, 0, 0, PrefListenerProc, 0, nullptr);
        for (const uint32_t message : {UI_MSG_PREF_ENUM_CHANGED, UI_MSG_PREF_NUMBER_CHANGED, UI_MSG_PREF_VALUE_CHANGED})
            FrSubscribeMessage(m_listener, message);
        // These levels are the starting point for tests that set none of their own.
        // ReadsTheCurrentSettings relies on them: terrain 2, reflections 1, shadows 1 and
        // post-processing off.
        MapSetGraphicsPref(MAP_PREF_TERRAIN_QUALITY, 2);
        MapSetGraphicsPref(MAP_PREF_REFLECTIONS, 1);
        AvShadowSetLevel(1);
        PostProcShutdown();
    }
    void TearDown() override {
        // The panel goes before the listener and the base fixture. It is 0 when a test ended
        // before calling Open.
        if (m_panel)
            FrDestroy(m_panel);
        FrDestroy(m_listener);
        PostProcShutdown();
        // One test sets this option to 45. Putting it back to 0 keeps that from reaching the tests
        // that expect the frame rate list to be enabled.
        ParamTestSetNumber(PARAM_FPS, 0);
        CUiShellTest::TearDown();
    }
    void Open() {
        m_panel = FrCreate(m_root, 0, PANEL, DlgOptGrAdvancedProc, 0, L"Advanced");
        FrSetPosition(m_panel, {0, 0}, {700, 700});
        Frames(2);
    }
    FrameId Child(uint32_t id) const { return FrGetChild(m_panel, id); }
    // The player's choice of the item of that value, as the list reports it.
    void Choose(uint32_t list, int32_t value) {
        // The list is searched by item value because index and value can differ: in the shader
        // list, index 2 carries the value 3.
        const FrameId frame = Child(list);
        uint32_t count = 0;
        FrSendMessage(frame, CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&count));
        for (int32_t i = 0; i < int32_t(count); ++i)
            if (CtlDropListGetItemValue(frame, i) == value) {
                // Selecting alone does not make the panel apply. The report to the parent does,
                // and it carries the index, not the value. Tests that want a changed but
                // unreported control call CtlDropListSelect by itself.
                CtlDropListSelect(frame, i);
                FrNotifyParent(frame, CTL_DROP_LIST_NOTIFY_CHANGED, uint32_t(i), 0);
                return;
            }
        // FAIL leaves this helper but not the calling test, which runs on with its later checks.
        FAIL() << "no item of value " << value;
    }
    // Gives the value of the selected item, not its index, so it compares directly with the stored
    // settings.
    int32_t Selected(uint32_t list) const {
        return CtlDropListGetItemValue(Child(list), CtlDropListGetSelection(Child(list)));
    }
    uint32_t Checked(uint32_t box) const {
        uint32_t checked = 0;
        FrSendMessage(Child(box), CTL_BTN_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
        return checked;
    }
    // Changes the box without a report, so no apply follows. Tests that want the apply use Click
    // instead.
    void SetCheck(uint32_t box, uint32_t checked) { CtlBtnSetCheck(Child(box), checked); }
    // Works like Choose: the first message moves the slider and the second reports the move, which
    // is what starts the apply.
    void SlideGamma(int32_t position) {
        FrSendMessage(Child(DLG_GR_ADV_GAMMA), CTL_SLIDER_SET_VALUE, uintptr_t(position), 0);
        FrNotifyParent(Child(DLG_GR_ADV_GAMMA), CTL_SLIDER_NOTIFY_CHANGED, uint32_t(position), 0);
    }
    // Options are kept per display mode, so a test can check the full-screen value while the
    // device runs in a window.
    static uint32_t Option(uint32_t mode, uint32_t option) { return GrDeviceGetModeOption(nullptr, mode, option); }
    // The log lines of the apply: preferences, map, agent view; in order.
    static std::vector<std::string> Applied(const CTestLogLines & log) {
        // Matching is by substring because two characters stand before the text of a log line.
        // Dropping them with substr(2) lets the results compare equal to plain texts such as "pref
        // enum 7".
        std::vector<std::string> kept;
        for (const std::string & line : log.Lines())
            if (line.find("pref ") != std::string::npos || line.find("Map") != std::string::npos ||
                line.find("AvShadow") != std::string::npos)
                kept.push_back(line.substr(2));
        return kept;
    }

    FrameId m_listener = 0;
    // Stays 0 until Open, which is how TearDown knows whether there is a panel to destroy.
    FrameId m_panel = 0;
};

} // namespace

TEST_F(DlgOptGrAdvancedTest, ReadsTheCurrentSettings) {
    // The settings come from several owners: device options here, preferences below, and the map
    // and agent view levels from SetUp. All must be in place before Open.
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_SHADER_LEVEL, 2);
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_MIP_SKIP, 1);
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_FILTER, 1);
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_VSYNC, 0);
    // Gamma is read from the full-screen option even though the device is in windowed mode.
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_FULLSCREEN, GR_OPT_GAMMA, 0);
    PrefSetEnum(PREF_FPS_LIMIT, 2);
    PrefSetNumber(PREF_NO_LOD, 1);
    Open();
    EXPECT_EQ(Selected(DLG_GR_ADV_FPS), 2);
    EXPECT_EQ(Selected(DLG_GR_ADV_SHADER), 2);
    EXPECT_EQ(Selected(DLG_GR_ADV_SHADOWS), 1);
    EXPECT_EQ(Selected(DLG_GR_ADV_TERRAIN), 2);
    EXPECT_EQ(Selected(DLG_GR_ADV_REFLECTIONS), 1);
    EXPECT_EQ(Selected(DLG_GR_ADV_TEXTURE), 1);
    EXPECT_EQ(Checked(DLG_GR_ADV_CHK_FILTERING), 1u);
    EXPECT_EQ(Checked(DLG_GR_ADV_CHK_POST_PROCESS), 0u);
    EXPECT_EQ(Checked(DLG_GR_ADV_CHK_VSYNC), 0u);
    EXPECT_EQ(Checked(DLG_GR_ADV_CHK_NO_LOD), 1u);
    // Starting at -1, which is no slider position, keeps an unanswered message from passing as a
    // real reading.
    int32_t gamma = -1;
    FrSendMessage(Child(DLG_GR_ADV_GAMMA), CTL_SLIDER_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&gamma));
    EXPECT_EQ(gamma, 166);  // a stored 0 is gamma 1.0
    // The recording device is the Direct3D 9 back end: the interface line shows.
    EXPECT_NE(Child(DLG_GR_ADV_INTERFACE), 0u);
    EXPECT_TRUE(FrIsEnabled(Child(DLG_GR_ADV_FPS)));
    // After a preset the page has the controls read again.
    MapSetGraphicsPref(MAP_PREF_TERRAIN_QUALITY, 3);
    AvShadowSetLevel(4);
    // The new levels 3 and 4 differ from the 2 and 1 shown so far, so the checks below pass only
    // if this message reads the controls again.
    FrSendMessage(m_panel, DLG_GR_ADV_RELOAD, 0, 0);
    EXPECT_EQ(Selected(DLG_GR_ADV_TERRAIN), 3);
    EXPECT_EQ(Selected(DLG_GR_ADV_SHADOWS), 4);
}

TEST_F(DlgOptGrAdvancedTest, OneFullApplyInOrder) {
    // Automatic detection applies everything; every preference is stored away from what it
    // writes, so that each step of the apply shows as a change.
    PrefGraphicsDefaults d{};
    // The same computation that detection is checked against runs here first, so the expected
    // lines follow its result instead of fixing levels in the test.
    PrefComputeGraphicsDefaults(true, &d);
    PrefSetEnum(PREF_FPS_LIMIT, 0);
    PrefSetEnum(PREF_SHADER_QUALITY, 3);
    // Picks a level that is sure to differ from the detected one: a detected 4 stores 0, and any
    // other stores 4. An equal value might bring no change message, and the step would be missing
    // from the log.
    PrefSetEnum(PREF_SHADOW_QUALITY, d.shadows == 4 ? 0 : 4);
    PrefSetEnum(PREF_TERRAIN_QUALITY, d.terrain == 4 ? 0 : 4);
    PrefSetEnum(PREF_REFLECTIONS, d.reflections == 3 ? 0 : 3);
    PrefSetNumber(PREF_NO_LOD, 1);
    PrefSetValue(PREF_TEXTURE_LOD, d.textureDetail == 2 ? 0 : 2);
    PrefSetValue(PREF_TEX_FILTER_MODE, d.word0 ? 0 : 1);
    PrefSetNumber(PREF_POST_PROCESS, d.postProcess ? 0 : 1);
    PrefSetNumber(PREF_VERTICAL_SYNC, 0);
    PrefSetValue(PREF_FULLSCREEN_GAMMA, 0);
    PrefSetNumber(PREF_PLAYER_RESOLUTION, 1);
    Open();
    // Detection leaves these two lists alone, so their selections are what gets applied. Index 1
    // is frame limit 1 and index 0 is shader level 1, both different from the 0 and 3 stored
    // above.
    CtlDropListSelect(Child(DLG_GR_ADV_FPS), 1);
    CtlDropListSelect(Child(DLG_GR_ADV_SHADER), 0);
    // Capture starts after the preparation, which changes preferences too; otherwise those lines
    // would mix with the ones from the click.
    CTestLogLines log(true);
    Click(Child(DLG_GR_ADV_AUTO_DETECT));
    std::vector<std::string> steps;
    // Drops enum preferences other than the five expected ones. Number and value preferences and
    // all map and agent view calls stay, so an extra one of those fails the comparison.
    for (const std::string & line : Applied(log))
        if (line.find("pref ") != 0 || line == "pref enum 7" || line == "pref enum 3" || line == "pref enum 4" ||
            line == "pref enum 5" || line == "pref enum 2" || line.find("pref number") == 0 ||
            line.find("pref value") == 0)
            steps.push_back(line);
    // The order matters as much as the content. Shadows, terrain and reflections reach the agent
    // view or the map before their preference is written, and MapApplyTerrainPrefs comes once,
    // after the map's levels are set.
    const std::vector<std::string> expected = {
        "pref enum 7",
        "pref enum 3",
        "AvShadowSetLevel(" + std::to_string(d.shadows) + ")",
        "pref enum 4",
        "MapSetGraphicsPref(2, " + std::to_string(d.terrain) + ")",
        "pref enum 5",
        "MapSetGraphicsPref(1, " + std::to_string(d.reflections) + ")",
        "pref enum 2",
        "MapSetGraphicsPref(3, 0)",
        "pref number 84",
        "pref value 22",
        "pref value 23",
        "pref number 44",
        "MapApplyTerrainPrefs()",
        "pref number 65",
        "pref value 8",
        "pref number 82",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(PrefGetEnum(PREF_FPS_LIMIT), 1);
    EXPECT_EQ(PrefGetEnum(PREF_SHADER_QUALITY), 1);
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_SHADER_LEVEL), 1u);
    EXPECT_EQ(Option(GR_DISPLAY_FULLSCREEN, GR_OPT_VSYNC), 1u);
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_VSYNC), 1u);
    // 65404 is what slider position 166 stores. It lies just under 65536, since whole slider
    // positions cannot hit gamma 1.0 exactly.
    EXPECT_EQ(Option(GR_DISPLAY_FULLSCREEN, GR_OPT_GAMMA), 65404u);
    EXPECT_EQ(PrefGetValue(PREF_FULLSCREEN_GAMMA), 65404u);
    EXPECT_EQ(PostProcIsEnabled(), d.postProcess != 0);
}

TEST_F(DlgOptGrAdvancedTest, OnlyTheFrameRateLimitChanged) {
    Open();
    // Controls changed without their reports: the next apply takes the clean ones from them.
    CtlDropListSelect(Child(DLG_GR_ADV_SHADOWS), 3);   // shadows 3
    // Index and value differ here: index 2 of the terrain list carries the value 3, which the map
    // is checked for below.
    CtlDropListSelect(Child(DLG_GR_ADV_TERRAIN), 2);   // terrain 3
    CtlDropListSelect(Child(DLG_GR_ADV_REFLECTIONS), 2);
    SetCheck(DLG_GR_ADV_CHK_NO_LOD, 1);
    SetCheck(DLG_GR_ADV_CHK_FILTERING, 1);
    SetCheck(DLG_GR_ADV_CHK_POST_PROCESS, 1);
    SetCheck(DLG_GR_ADV_CHK_PLAYER_RESOLUTION, 1);
    // Remembers the four settings that must survive the next apply, before their controls are
    // moved away from them.
    const uint32_t shader = Option(GR_DISPLAY_WINDOWED, GR_OPT_SHADER_LEVEL);
    const uint32_t detail = Option(GR_DISPLAY_WINDOWED, GR_OPT_MIP_SKIP);
    const uint32_t vsync = Option(GR_DISPLAY_WINDOWED, GR_OPT_VSYNC);
    const uint32_t gamma = Option(GR_DISPLAY_FULLSCREEN, GR_OPT_GAMMA);
    // Makes sure the list shows something other than the current level: from level 1 it goes to
    // index 2, which is level 3, and from any other level to index 0, which is level 1.
    CtlDropListSelect(Child(DLG_GR_ADV_SHADER), Selected(DLG_GR_ADV_SHADER) == 1 ? 2 : 0);
    CtlDropListSelect(Child(DLG_GR_ADV_TEXTURE), Selected(DLG_GR_ADV_TEXTURE) == 0 ? 0 : 2);
    SetCheck(DLG_GR_ADV_CHK_VSYNC, vsync ? 0 : 1);
    FrSendMessage(Child(DLG_GR_ADV_GAMMA), CTL_SLIDER_SET_VALUE, 900, 0);
    // This is the single reported change. The apply it starts also takes shadows, terrain,
    // reflections and the boxes for detail, filtering, post-processing and player resolution from
    // the controls, but shader, texture, vertical sync and gamma need a report of their own.
    Choose(DLG_GR_ADV_FPS, 2);
    EXPECT_EQ(PrefGetEnum(PREF_FPS_LIMIT), 2);
    EXPECT_EQ(AvShadowGetQuality(), 3u);
    EXPECT_EQ(MapGetGraphicsPref(MAP_PREF_TERRAIN_QUALITY), 3);
    EXPECT_EQ(MapGetGraphicsPref(MAP_PREF_REFLECTIONS), 2);
    EXPECT_EQ(PrefGetNumber(PREF_NO_LOD), 1u);
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_FILTER), 1u);
    EXPECT_EQ(Option(GR_DISPLAY_FULLSCREEN, GR_OPT_FILTER), 1u);
    EXPECT_TRUE(PostProcIsEnabled());
    EXPECT_EQ(PrefGetNumber(PREF_PLAYER_RESOLUTION), 1u);
    // Not the dirty-only ones.
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_SHADER_LEVEL), shader);
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_MIP_SKIP), detail);
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_VSYNC), vsync);
    EXPECT_EQ(Option(GR_DISPLAY_FULLSCREEN, GR_OPT_GAMMA), gamma);
    // The changed control's own dirty bit applies it next time, and only once.
    Choose(DLG_GR_ADV_TEXTURE, 0);
    // The texture choice reaches the full-screen options too, although the device is in a window.
    EXPECT_EQ(Option(GR_DISPLAY_FULLSCREEN, GR_OPT_MIP_SKIP), 0u);
    // The shader list still shows its unreported choice, yet the texture's report does not carry
    // it along.
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_SHADER_LEVEL), shader);
}

TEST_F(DlgOptGrAdvancedTest, FpsOptionDisablesTheListWhichStillApplies) {
    // Set before Open, because the list is expected to be disabled from the moment the panel
    // appears.
    ParamTestSetNumber(PARAM_FPS, 45);
    PrefSetEnum(PREF_FPS_LIMIT, 0);
    Open();
    EXPECT_FALSE(FrIsEnabled(Child(DLG_GR_ADV_FPS)));
    CtlDropListSelect(Child(DLG_GR_ADV_FPS), 3);
    // A click on an unrelated box starts the apply. The frame limit of 3 is still read from the
    // list, although the list is disabled.
    Click(Child(DLG_GR_ADV_CHK_NO_LOD));
    EXPECT_EQ(PrefGetEnum(PREF_FPS_LIMIT), 3);
    EXPECT_EQ(PrefGetNumber(PREF_NO_LOD), 1u);
}

TEST_F(DlgOptGrAdvancedTest, GammaMapping) {
    Open();
    struct Case {
        int32_t  slider;
        uint32_t stored;
    };
    // The three pairs lie on one line from 32768 to 229376, which is 196.608 per slider step.
    // Position 166 gives 32768 + 32636.9 = 65404.9, cut to 65404.
    for (const Case c : {Case{166, 65404}, Case{1000, 229376}, Case{0, 32768}}) {
        SCOPED_TRACE(c.slider);
        SlideGamma(c.slider);
        EXPECT_EQ(Option(GR_DISPLAY_FULLSCREEN, GR_OPT_GAMMA), c.stored);
        EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_GAMMA), c.stored);
        EXPECT_EQ(PrefGetValue(PREF_FULLSCREEN_GAMMA), c.stored);
    }
    // Read back: 1.0 for a stored 0, the ends for values past them (the preference is a file's).
    struct Back {
        uint32_t stored;
        int32_t  slider;
    };
    // The inverse cuts as well: (65536 - 32768) / 196.608 = 166.7 becomes 166. A stored 1000 lies
    // below the lower end and gives 0, while 0x7FFFFFFF lies above the upper end and gives 1000.
    for (const Back b : {Back{0, 166}, Back{65536, 166}, Back{32768, 0}, Back{229376, 1000}, Back{1000, 0},
                         Back{0x7FFFFFFF, 1000}})
        EXPECT_EQ(DlgOptGrSliderFromGamma(b.stored), b.slider) << b.stored;
}

TEST_F(DlgOptGrAdvancedTest, AutoDetectKeepsTheShaderChoiceAndAppliesIt) {
    // Both modes start at level 1, so the 3 expected in each below can come only from the apply.
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_SHADER_LEVEL, 1);
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_FULLSCREEN, GR_OPT_SHADER_LEVEL, 1);
    Open();
    // A shader choice made on the list without its report.
    CtlDropListSelect(Child(DLG_GR_ADV_SHADER), 2);
    // Both boxes are ticked because detection is expected to clear them; starting from 0, the
    // checks at the end would prove nothing.
    SetCheck(DLG_GR_ADV_CHK_PLAYER_RESOLUTION, 1);
    SetCheck(DLG_GR_ADV_CHK_NO_LOD, 1);
    PrefGraphicsDefaults defaults{};
    PrefComputeGraphicsDefaults(true, &defaults);
    Click(Child(DLG_GR_ADV_AUTO_DETECT));
    // Index 2 carries the level 3. Detection replaced other controls but left this selection, and
    // the apply then wrote it to both modes and the preference.
    EXPECT_EQ(Selected(DLG_GR_ADV_SHADER), 3);
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_SHADER_LEVEL), 3u);
    EXPECT_EQ(Option(GR_DISPLAY_FULLSCREEN, GR_OPT_SHADER_LEVEL), 3u);
    EXPECT_EQ(PrefGetEnum(PREF_SHADER_QUALITY), 3);
    EXPECT_EQ(AvShadowGetQuality(), defaults.shadows);
    EXPECT_EQ(MapGetGraphicsPref(MAP_PREF_TERRAIN_QUALITY), int32_t(defaults.terrain));
    EXPECT_EQ(MapGetGraphicsPref(MAP_PREF_REFLECTIONS), int32_t(defaults.reflections));
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_MIP_SKIP), defaults.textureDetail);
    EXPECT_EQ(Option(GR_DISPLAY_WINDOWED, GR_OPT_FILTER), defaults.word0);
    EXPECT_EQ(PostProcIsEnabled(), defaults.postProcess != 0);
    EXPECT_EQ(Option(GR_DISPLAY_FULLSCREEN, GR_OPT_VSYNC), 1u);
    EXPECT_EQ(Option(GR_DISPLAY_FULLSCREEN, GR_OPT_GAMMA), 65404u);
    EXPECT_EQ(Checked(DLG_GR_ADV_CHK_PLAYER_RESOLUTION), 0u);
    EXPECT_EQ(PrefGetNumber(PREF_NO_LOD), 0u);
}
