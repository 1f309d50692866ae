/*
 * Shows the detailed graphics settings as drop lists, check boxes and a gamma slider, and writes
 * them back as soon as one of them changes. Creation builds the children from constant tables and
 * then reads the current values out of the device, the map, the agent view and the preferences. A
 * change notification ends in one apply routine, which reads the controls again and stores nearly
 * the whole panel, not just the control that changed. Shader, texture, vertical sync and gamma are
 * the exception: they're written only when their dirty bit is set. The parent is notified after
 * the stores.
 */
#include "Ui/Shell/Options/DlgOptGrAdvanced.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Lists/UiCtlList.h"
#include "Ui/Controls/UiCtlSmall.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Ui.h"
#include "Ui/Shell/Options/UiOptionsPage.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "Ui/Shell/Options/UiSlider.h"
#include "AgentView/Av.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Map/Map.h"
#include "Text/Text.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#endif

#include <algorithm>

namespace IDlgOptGrAdvanced {
namespace {

constexpr const char TRACE[] = "DlgOptGrAdvanced";
constexpr uint32_t RELAYOUT_BOUND = 15;
constexpr TextId   TEXT_CAPTION = 1349, TEXT_HEADER = 1366, TEXT_AUTO_DETECT = 1367;
constexpr TextId   TEXT_INTERFACE = 1370, TEXT_INTERFACE_NAME = 1372;
constexpr uint32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t LABEL_STYLE = CTL_TEXT_MIDDLE;
constexpr uint32_t BUTTON_STYLE = CTL_BTN_SKINNED | 0x200000;
constexpr int32_t  BACK_END_DX9 = 1;
constexpr float    LABEL_EXTRA = 25, LABEL_MOST = 300, SPACE = 3, MARGIN = 5;

// Dirty bits: the settings applied only when their control changed.
enum : uint32_t { DIRTY_GAMMA = 1, DIRTY_SHADER = 2, DIRTY_TEXTURE = 4, DIRTY_VSYNC = 8, DIRTY_ALL = 15 };

// The display modes that setting changes go to, in the order they are written.
constexpr uint32_t MODES_FULL_FIRST[] = {GR_DISPLAY_FULLSCREEN, GR_DISPLAY_WINDOWED};
constexpr uint32_t MODES_WINDOWED_FIRST[] = {GR_DISPLAY_WINDOWED, GR_DISPLAY_FULLSCREEN};

// Gamma 0.5 to 3.5 over the slider's 0-1000, in 16.16 fixed point on the device.
constexpr int32_t SLIDER_MOST = 1000;
// The ends of the slider come out as 0.5 * 65536 = 32768 at position 0 and 3.5 * 65536 = 229376 at
// position 1000.
constexpr double  GAMMA_LEAST = 0.5, GAMMA_SPAN = 3.0, FIXED_ONE = 65536.0;

// A line of a drop list. The value, not the position in the list, is what gets stored and
// compared, so items can be reordered without changing the meaning of saved settings.
struct CItem {
    TextId  text;
    int32_t value;
};
// A drop list and its label. The items are held by plain pointer, so the compiler can't check
// count against the array: change both together when an item is added or removed.
struct CListDesc {
    uint32_t        label;
    uint32_t        list;
    TextId          labelText;
    const wchar_t * labelName;
    const wchar_t * listName;
    const CItem *   items;
    uint32_t        count;
};
constexpr CItem TERRAIN[] = {{1389, 1}, {1390, 2}, {1391, 3}};
constexpr CItem REFLECTIONS[] = {{1384, 0}, {1385, 1}, {1386, 2}, {1387, 3}};
// The values run downward here, so position 0 holds value 2. Code that took the position for the
// value would swap the first and last choices.
constexpr CItem TEXTURE[] = {{1407, 2}, {1408, 1}, {1409, 0}};
constexpr CItem SHADOWS[] = {{1401, 0}, {1402, 1}, {1403, 2}, {1404, 3}, {100274, 4}};
constexpr CItem SHADER[] = {{44169, 1}, {44170, 2}, {44171, 3}};
constexpr CItem FPS[] = {{1360, 0}, {78866, 1}, {78867, 2}, {78868, 3}};
// The order is tied to the child ids: labels count up from 1 and lists from DLG_GR_ADV_TERRAIN,
// and BuildLayout pairs them by adding the row number to both. A new list has to keep both
// sequences unbroken, with gamma following as the last row.
constexpr CListDesc LISTS[] = {
    {1, DLG_GR_ADV_TERRAIN, 1388, L"TxtTerrainQlty", L"CboTerrainQlty", TERRAIN, 3},
    {2, DLG_GR_ADV_REFLECTIONS, 1383, L"TxtReflectQlty", L"CboReflectQlty", REFLECTIONS, 4},
    {3, DLG_GR_ADV_TEXTURE, 1406, L"TxtTextureQlty", L"CboTextureQlty", TEXTURE, 3},
    {4, DLG_GR_ADV_SHADOWS, 1400, L"TxtShadowQlty", L"CboShadowQlty", SHADOWS, 5},
    {5, DLG_GR_ADV_SHADER, 44168, L"TxtShaderQlty", L"CboShaderQlty", SHADER, 3},
    {6, DLG_GR_ADV_FPS, 78865, L"TxtFps", L"CboFpsLimit", FPS, 4},
};
// Also serves as the number of rows in BuildLayout and the upper end of its label loop, so it has
// to stay the highest label id.
constexpr uint32_t LABEL_GAMMA = 7;
constexpr TextId   TEXT_GAMMA = 1368;

struct CCheck {
    uint32_t        id;
    TextId          text;
    const wchar_t * name;
};
constexpr CCheck CHECKS[] = {
    {DLG_GR_ADV_CHK_FILTERING, 73189, L"ChkForceFiltering"}, {DLG_GR_ADV_CHK_POST_PROCESS, 1365, L"ChkPostProcess"},
    {DLG_GR_ADV_CHK_VSYNC, 1369, L"ChkVsync"}, {DLG_GR_ADV_CHK_PLAYER_RESOLUTION, 94122, L"ChkPlayerResolution"},
    {DLG_GR_ADV_CHK_NO_LOD, 78869, L"ChkNoLod"},
};
// The layout's order of the check boxes and the button below the rows.
constexpr uint32_t BELOW_ROWS[] = {DLG_GR_ADV_CHK_VSYNC, DLG_GR_ADV_CHK_POST_PROCESS, DLG_GR_ADV_CHK_FILTERING,
                                   DLG_GR_ADV_CHK_NO_LOD, DLG_GR_ADV_CHK_PLAYER_RESOLUTION, DLG_GR_ADV_AUTO_DETECT};

// Reinterprets 16-bit text units as wchar_t for the control calls, which holds only where wchar_t
// is two bytes wide, as on Windows.
const wchar_t * Encoded(TextId id) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(id));
}

// Writes one option to both display modes, so full screen and windowed hold the same value
// afterwards. The array fixes which mode is written first.
void SetModes(const uint32_t (&modes)[2], uint32_t option, uint32_t value) {
    for (const uint32_t mode : modes)
        GrDeviceSetModeOption(nullptr, mode, option, value);
}

class CDlgOptGrAdvanced : public CUiOptionPage {
public:
    // Children come first and Refresh last, because Refresh looks the controls up by id and needs
    // the lists filled and the gamma range set before it can place the values.
    void OnCreate(uintptr_t) {
        m_dirty = 0;
        Start(RELAYOUT_BOUND);
        FrSetCaption(m_frame, TextEncodeId(TEXT_CAPTION));
        FrSetTextStyle(Create(0, DLG_GR_ADV_HEADER, CtlTextProc, uintptr_t(Encoded(TEXT_HEADER)), L"TxtHeader"),
                       HEADER_TEXT_STYLE);
        for (const CListDesc & d : LISTS) {
            Label(d.label, d.labelText, d.labelName);
            const FrameId list = Create(0, d.list, UiCtlDropListProc, 0, d.listName);
            for (uint32_t i = 0; i < d.count; ++i)
                CtlDropListAddItem(list, Encoded(d.items[i].text), d.items[i].value);
            // A setting no item stands for (read from a file) is applied as the first item.
            CtlDropListSelect(list, 0);
        }
        Label(LABEL_GAMMA, TEXT_GAMMA, L"TxtGamma");
        const CtlSliderRange range{0, SLIDER_MOST};
        FrSendMessage(Create(0, DLG_GR_ADV_GAMMA, UiSliderProc, 0, L"SliderGamma"), CTL_SLIDER_SET_RANGE,
                      reinterpret_cast<uintptr_t>(&range), 0);
        for (const CCheck & c : CHECKS)
            CtlBtnSetText(Create(CTL_BTN_CHECK_BOX, c.id, UiCtlBtnProc, 0, c.name), Encoded(c.text));
        CtlBtnSetText(Create(BUTTON_STYLE, DLG_GR_ADV_AUTO_DETECT, UiCtlBtnProc, 0, L"BtnAutoDetect"),
                      Encoded(TEXT_AUTO_DETECT));
        // The interface line exists only on this back end. BuildLayout tests for the child instead
        // of asking the device again.
        if (GrDeviceGetBackEnd(nullptr) == BACK_END_DX9) {
            const uint16_t * text = TextEncodeIdParams(TEXT_INTERFACE, TEXT_PARAM_TEXT1, TextEncodeId(TEXT_INTERFACE_NAME),
                                                       TEXT_PARAM_END);
            Create(0, DLG_GR_ADV_INTERFACE, UiCtlTextValue3Proc, reinterpret_cast<uintptr_t>(text), L"TxtInterface");
        }
        // With a frame rate given as a program parameter, the list is disabled and the player
        // can't pick another limit here.
        if (ParamGetNumber(PARAM_FPS))
            FrEnable(Child(DLG_GR_ADV_FPS), 0);
        Refresh();
    }

    // Lays out seven rows of label and control, then the check boxes and the button in BELOW_ROWS
    // order, then the interface line if it was created.
    void BuildLayout(Ui::CLayout & layout) override {
        float labelWidth = 0;
        // The widest label sets the width for the whole column, so the controls line up. A widest
        // label of 180 gives 180 + 25 = 205; one of 290 would give 315 and is held at 300.
        for (uint32_t label = 1; label <= LABEL_GAMMA; ++label)
            labelWidth = std::max(labelWidth, FrMeasureDefault(Child(label)).x);
        labelWidth = std::min(labelWidth + LABEL_EXTRA, LABEL_MOST);
        layout.BeginColumn(0, 0, true);
        layout.AddSpace(SPACE, 0, 0);
        layout.AddChild(DLG_GR_ADV_HEADER, 0, 0, true);
        layout.BeginColumn(0, 0, true).SetMargins(MARGIN, MARGIN, MARGIN, MARGIN);
        // Row 0 pairs label 1 with the terrain list (id 15), and row 6 pairs label 7 with the
        // gamma slider (id 21).
        for (uint32_t row = 0; row < LABEL_GAMMA; ++row) {
            layout.BeginRow(Ui::LAYOUT_ALIGN_FILL, 0, true);
            layout.AddChild(row + 1, 0, 0, true).SetSize({labelWidth, 0}, Ui::LAYOUT_SIZE_MIN);
            layout.AddChild(DLG_GR_ADV_TERRAIN + row, Ui::LAYOUT_ALIGN_FILL, 0, true);
            layout.End();
        }
        layout.End();
        for (const uint32_t child : BELOW_ROWS) {
            layout.AddSpace(SPACE, 0, 0);
            layout.AddChild(child, 0, 0, true);
        }
        if (Child(DLG_GR_ADV_INTERFACE))
            layout.AddChild(DLG_GR_ADV_INTERFACE, 0, 0, true);
        layout.End();
    }

    // Sorts notifications by child and lets through only the code that means a changed value. The
    // four settings with a dirty bit pass it on to Apply; the others call it without one, since
    // Apply writes them regardless.
    void OnChildNotify(uintptr_t data) {
        CUiOptionPage::OnChildNotify(data);
        const FrNotify & n = *reinterpret_cast<const FrNotify *>(data);
        // A check box reports its two states with different codes. Either one counts as a change,
        // and Apply asks the box itself for its state.
        const bool checked = n.code == CTL_BTN_CHECKED || n.code == CTL_BTN_UNCHECKED;
        switch (n.childId) {
        case DLG_GR_ADV_CHK_FILTERING:
        case DLG_GR_ADV_CHK_POST_PROCESS:
        case DLG_GR_ADV_CHK_PLAYER_RESOLUTION:
        case DLG_GR_ADV_CHK_NO_LOD:
            if (checked)
                Apply();
            break;
        case DLG_GR_ADV_CHK_VSYNC:
            if (checked)
                Apply(DIRTY_VSYNC);
            break;
        case DLG_GR_ADV_AUTO_DETECT:
            if (n.code == CTL_BTN_CLICKED)
                AutoDetect();
            break;
        case DLG_GR_ADV_TERRAIN:
        case DLG_GR_ADV_REFLECTIONS:
        case DLG_GR_ADV_SHADOWS:
        case DLG_GR_ADV_FPS:
            TraceOpened(TRACE, n);
            if (n.code == CTL_DROP_LIST_NOTIFY_CHANGED)
                Apply();
            break;
        case DLG_GR_ADV_TEXTURE:
            if (n.code == CTL_DROP_LIST_NOTIFY_CHANGED)
                Apply(DIRTY_TEXTURE);
            break;
        case DLG_GR_ADV_SHADER:
            if (n.code == CTL_DROP_LIST_NOTIFY_CHANGED)
                Apply(DIRTY_SHADER);
            break;
        case DLG_GR_ADV_GAMMA:
            if (n.code == CTL_SLIDER_NOTIFY_CHANGED)
                Apply(DIRTY_GAMMA);
            break;
        default: break;
        }
    }

    // Loads the controls from the live settings. It runs at creation and again on
    // DLG_GR_ADV_RELOAD, and leaves m_dirty alone.
    void Refresh() {
        // The last item has value 3, so a larger stored number shows as that item instead of
        // matching nothing.
        Select(DLG_GR_ADV_FPS, std::min(UiPrefEnum(PREF_FPS_LIMIT), 3));
        Select(DLG_GR_ADV_SHADER, int32_t(GrDeviceGetOption(nullptr, GR_OPT_SHADER_LEVEL)));
        Select(DLG_GR_ADV_SHADOWS, int32_t(AvShadowGetQuality()));
        Select(DLG_GR_ADV_TERRAIN, MapGetGraphicsPref(MAP_PREF_TERRAIN_QUALITY));
        Select(DLG_GR_ADV_REFLECTIONS, MapGetGraphicsPref(MAP_PREF_REFLECTIONS));
        Select(DLG_GR_ADV_TEXTURE, int32_t(GrDeviceGetOption(nullptr, GR_OPT_MIP_SKIP)));
        Check(DLG_GR_ADV_CHK_FILTERING, GrDeviceGetOption(nullptr, GR_OPT_FILTER));
        Check(DLG_GR_ADV_CHK_POST_PROCESS, PostProcIsEnabled());
        Check(DLG_GR_ADV_CHK_PLAYER_RESOLUTION, UiPrefNumber(PREF_PLAYER_RESOLUTION));
        // Gamma is read from the full-screen mode only; Apply writes the same value to both modes,
        // so one is enough to show it.
        FrSendMessage(Child(DLG_GR_ADV_GAMMA), CTL_SLIDER_SET_VALUE,
                      uintptr_t(DlgOptGrSliderFromGamma(GrDeviceGetModeOption(nullptr, GR_DISPLAY_FULLSCREEN, GR_OPT_GAMMA))), 0);
        Check(DLG_GR_ADV_CHK_VSYNC, GrDeviceGetOption(nullptr, GR_OPT_VSYNC));
        Check(DLG_GR_ADV_CHK_NO_LOD, UiPrefNumber(PREF_NO_LOD));
    }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }

    FrameId Create(uint32_t style, uint32_t id, FrameProc proc, uintptr_t param, const wchar_t name[]) {
        return ActLoginDevCreate(TRACE, m_frame, style, id, proc, param, name);
    }

    void Label(uint32_t id, TextId text, const wchar_t name[]) {
        const FrameId label = Create(LABEL_STYLE, id, CtlTextProc, uintptr_t(Encoded(text)), name);
        FrSendMessage(label, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&UI_OPTIONS_LABEL_ARGB), 0);
    }

    // The item of that value; no item of it leaves the selection as it is.
    void Select(uint32_t list, int32_t value) {
        const FrameId frame = Child(list);
        uint32_t count = 0;
        FrSendMessage(frame, CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&count));
        for (uint32_t i = 0; i < count; ++i)
            if (CtlDropListGetItemValue(frame, int32_t(i)) == value) {
                // CtlDropListSelect takes a position, so the loop index goes in here and not the
                // value that was searched for.
                CtlDropListSelect(frame, int32_t(i));
                return;
            }
    }

    // Turns the selected position into the item's value. OnCreate selects item 0 in each list, so
    // there is a selection to read even when Refresh found no match.
    int32_t Value(uint32_t list) const {
        const FrameId frame = Child(list);
        return CtlDropListGetItemValue(frame, CtlDropListGetSelection(frame));
    }

    void Check(uint32_t box, uint32_t checked) { CtlBtnSetCheck(Child(box), checked ? 1 : 0); }

    // The result starts at 0, so a box that gives no answer counts as unchecked, and a nonzero
    // answer is brought down to 1 before it is stored.
    uint32_t Checked(uint32_t box) const {
        uint32_t checked = 0;
        FrSendMessage(Child(box), CTL_BTN_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
        return checked ? 1 : 0;
    }

    // Stores the panel. Changing the terrain list, for instance, also rewrites the frame limit,
    // shadows, reflections, level of detail, filtering, post-processing and player resolution from
    // their controls, but leaves shader, texture, vertical sync and gamma untouched. Most settings
    // are written twice: to the part of the engine that uses them and to the preference that keeps
    // them.
    void Apply(uint32_t dirty = 0) {
        m_dirty |= dirty;
        const int32_t fps = Value(DLG_GR_ADV_FPS);
        // UiLimitFrameRate isn't passed the new limit, so keep the preference stored ahead of that
        // call.
        UiPrefSetEnum(PREF_FPS_LIMIT, fps);
        UiLimitFrameRate(0);
        // The bit protects a level the list has no item for. A device level of 0 would show as the
        // first item, value 1, and without this test a change to some other control would
        // overwrite it with 1.
        if (m_dirty & DIRTY_SHADER) {
            const int32_t shader = Value(DLG_GR_ADV_SHADER);
            SetModes(MODES_WINDOWED_FIRST, GR_OPT_SHADER_LEVEL, uint32_t(shader));
            UiPrefSetEnum(PREF_SHADER_QUALITY, shader);
        }
        const int32_t shadows = Value(DLG_GR_ADV_SHADOWS);
        AvShadowSetLevel(shadows);
        UiPrefSetEnum(PREF_SHADOW_QUALITY, shadows);
        const int32_t terrain = Value(DLG_GR_ADV_TERRAIN);
        MapSetGraphicsPref(MAP_PREF_TERRAIN_QUALITY, terrain);
        UiPrefSetEnum(PREF_TERRAIN_QUALITY, terrain);
        const int32_t reflections = Value(DLG_GR_ADV_REFLECTIONS);
        MapSetGraphicsPref(MAP_PREF_REFLECTIONS, reflections);
        UiPrefSetEnum(PREF_REFLECTIONS, reflections);
        const uint32_t noLod = Checked(DLG_GR_ADV_CHK_NO_LOD);
        MapSetGraphicsPref(MAP_PREF_NO_LOD, int32_t(noLod));
        UiPrefSetNumber(PREF_NO_LOD, noLod);
        // Same protection as for the shader: a texture value outside 0 to 2 stays in force until
        // the player picks an item or runs automatic detection.
        if (m_dirty & DIRTY_TEXTURE) {
            const uint32_t detail = uint32_t(Value(DLG_GR_ADV_TEXTURE));
            SetModes(MODES_WINDOWED_FIRST, GR_OPT_MIP_SKIP, detail);
            UiPrefSetValue(PREF_TEXTURE_LOD, detail);
        }
        const uint32_t filtering = Checked(DLG_GR_ADV_CHK_FILTERING);
        SetModes(MODES_WINDOWED_FIRST, GR_OPT_FILTER, filtering);
        UiPrefSetValue(PREF_TEX_FILTER_MODE, filtering);
        const uint32_t post = Checked(DLG_GR_ADV_CHK_POST_PROCESS);
        if (post)
            PostProcDetectSupport();
        else
            PostProcShutdown();
        UiPrefSetNumber(PREF_POST_PROCESS, post);
        // Has to follow the three MapSetGraphicsPref calls above, so that terrain quality,
        // reflections and level of detail are already in place when the map applies its
        // preferences.
        MapApplyTerrainPrefs();
        if (m_dirty & DIRTY_VSYNC) {
            const uint32_t vsync = Checked(DLG_GR_ADV_CHK_VSYNC);
            SetModes(MODES_FULL_FIRST, GR_OPT_VSYNC, vsync);
            UiPrefSetNumber(PREF_VERTICAL_SYNC, vsync);
        }
        // The slider is coarser than the stored number. Gamma 65536 (1.0) shows as position 166,
        // which converts back to 65404, so writing it on each apply would alter a gamma the player
        // hadn't touched.
        if (m_dirty & DIRTY_GAMMA) {
            int32_t position = 0;
            FrSendMessage(Child(DLG_GR_ADV_GAMMA), CTL_SLIDER_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&position));
            const uint32_t gamma = DlgOptGrGammaFromSlider(position);
            SetModes(MODES_FULL_FIRST, GR_OPT_GAMMA, gamma);
            UiPrefSetValue(PREF_FULLSCREEN_GAMMA, gamma);
        }
        UiPrefSetNumber(PREF_PLAYER_RESOLUTION, Checked(DLG_GR_ADV_CHK_PLAYER_RESOLUTION));
#ifdef OV_DEV
        LogPrintA(0, "%s: applied, ShadowQuality %d stored", TRACE, PrefGetEnum(PREF_SHADOW_QUALITY));
#endif
        // Sent after the stores, so a parent that re-reads the settings in response finds the new
        // values.
        FrNotifyParent(m_frame, DLG_GR_ADV_APPLIED, 0, 0);
        m_dirty = 0;
    }

    // Puts computed defaults into the controls and then applies them in a single pass, as if the
    // player had set them. The shader and frame limit lists aren't changed: their present
    // selections are stored again.
    void AutoDetect() {
        PrefGraphicsDefaults defaults{};
        PrefComputeGraphicsDefaults(true, &defaults);
        Select(DLG_GR_ADV_SHADOWS, int32_t(defaults.shadows));
        Select(DLG_GR_ADV_TERRAIN, int32_t(defaults.terrain));
        Select(DLG_GR_ADV_REFLECTIONS, int32_t(defaults.reflections));
        Select(DLG_GR_ADV_TEXTURE, int32_t(defaults.textureDetail));
        Check(DLG_GR_ADV_CHK_FILTERING, defaults.word0);
        Check(DLG_GR_ADV_CHK_POST_PROCESS, defaults.postProcess);
        Check(DLG_GR_ADV_CHK_VSYNC, 1);
        Check(DLG_GR_ADV_CHK_PLAYER_RESOLUTION, 0);
        Check(DLG_GR_ADV_CHK_NO_LOD, 0);
        // A stored gamma of 0 stands for 1.0, which puts the slider at 166.
        FrSendMessage(Child(DLG_GR_ADV_GAMMA), CTL_SLIDER_SET_VALUE, uintptr_t(DlgOptGrSliderFromGamma(0)), 0);
        // The controls were set from code, so the four guarded settings need their bits given
        // here, or the detected texture detail, vertical sync and gamma would be shown but not
        // stored.
        Apply(DIRTY_ALL);
    }

    // Apply adds the caller's bits at its start and clears them at its end, so none carry over to
    // a later change.
    uint32_t m_dirty = 0;
};

} // namespace
} // namespace IDlgOptGrAdvanced

// Position 500 gives 0.5 + 3.0 * 500 / 1000 = 2.0, stored as 131072. The position isn't clamped
// and is expected within 0-1000; far enough below zero the gamma turns negative, which an unsigned
// conversion can't represent.
uint32_t DlgOptGrGammaFromSlider(int32_t position) {
    using namespace IDlgOptGrAdvanced;
    const double gamma = GAMMA_LEAST + GAMMA_SPAN * position / SLIDER_MOST;
    return uint32_t(gamma * FIXED_ONE);
}

int32_t DlgOptGrSliderFromGamma(uint32_t stored) {
    using namespace IDlgOptGrAdvanced;
    // Dividing by a double keeps the fraction: 131072 becomes 2.0 and then position 500.
    const double gamma = stored ? stored / FIXED_ONE : 1.0;
    // The preference comes from a file: a value out of range puts the slider at its nearest end.
    const double position = (gamma - GAMMA_LEAST) / GAMMA_SPAN * SLIDER_MOST;
    // The limits are tested before the conversion to an integer, which cuts the fraction: 166.67
    // becomes 166.
    return position <= 0 ? 0 : position >= SLIDER_MOST ? SLIDER_MOST : int32_t(position);
}

// The reload command is answered here and goes no further. It uses the panel object directly, so
// it may be sent only once the panel has been created. Other messages take the usual route through
// CtlInstance.
void DlgOptGrAdvancedProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IDlgOptGrAdvanced;
    if (msg->message == DLG_GR_ADV_RELOAD) {
        static_cast<CDlgOptGrAdvanced *>(CtlInstanceGetObject(msg))->Refresh();
        return;
    }
    CtlInstance<CDlgOptGrAdvanced>(msg, data, result);
}
