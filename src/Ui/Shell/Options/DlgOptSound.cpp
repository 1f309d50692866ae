/*
 * Shows the sound settings and passes each change straight to the sound system and to its
 * preference, with no separate apply step. The controls are built from constant tables, then
 * filled from the sound system's own state, which is read again whenever the page is laid out.
 * Master volume is the exception: it can't be read back, so its preference supplies the slider.
 * Restoring defaults runs the other way round: the sound system resets itself, and the preferences
 * are then filled from what it reports.
 */
#include "Ui/Shell/Options/DlgOptSound.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/Options/UiMusicAddOnStatus.h"
#include "Ui/Shell/Options/UiOptionsPage.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "Ui/Shell/Options/UiSlider.h"
#include "App/PrApi.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Sound/Snd.h"
#include "Text/Text.h"

#include <iterator>
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#endif

namespace IDlgOptSound {
namespace {

constexpr const char TRACE[] = "DlgOptSound";
constexpr uint32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t STYLE = FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT;
// The sliders take the focus when pressed, so that the arrow keys step them.
constexpr uint32_t SLIDER_STYLE = STYLE | CTL_STYLE_FOCUSABLE;
constexpr uint32_t CHECK_STYLE = CTL_BTN_CHECK_BOX | STYLE;
constexpr uint32_t BUTTON_STYLE = 0x200000 | CTL_BTN_SKINNED | STYLE;
constexpr TextId   TEXT_HEADER = 1410, TEXT_SPEAKERS = 83470, TEXT_DEFAULTS = 22;
// Speaker modes 1-4; any other is the first text.
constexpr TextId   SPEAKER_TEXTS[] = {83471, 83472, 83473, 83474, 83475};
// Volume sliders work in whole hundredths, and the same 0-100 number is what the preferences hold;
// the sound system takes a fraction from 0 to 1.
constexpr int32_t  VOLUME_MOST = 100, QUALITY_MOST = 4;
constexpr float    PERCENT = 0.01f;
constexpr float    EAX_INDENT = 20;
constexpr int32_t  ADD_ON_ORDER_KEY = 1;

// The volume sliders: label, slider, label text, category (none: the master volume), preference.
constexpr uint32_t MASTER = ~0u;
// A volume slider with its label and the places its value goes. Category 0 is a real category, so
// the master volume is marked with MASTER, a number no category in the table uses.
struct CVolume {
    uint32_t        label, slider;
    TextId          text;
    uint32_t        category;
    PrefValueId     pref;
    const wchar_t * name;
};
// The order here is the order on the page, since creation and layout both walk the table. It is
// unrelated to the category numbers, so rows can be moved freely as long as each keeps its own
// category and preference.
constexpr CVolume VOLUMES[] = {
    {1, DLG_SOUND_MASTER, 78870, MASTER, PREF_VALUE_VOL_MASTER, L"SliderMaster"},
    {3, DLG_SOUND_MUSIC, 1413, 3, PREF_VALUE_VOL_MUSIC, L"SliderMusic"},
    {5, DLG_SOUND_BACKGROUND, 1411, 0, PREF_VALUE_VOL_BACKGROUND, L"SliderBackground"},
    {7, DLG_SOUND_EFFECT, 1412, 1, PREF_VALUE_VOL_EFFECT, L"SliderEffect"},
    {9, DLG_SOUND_DIALOG, 38705, 4, PREF_VALUE_VOL_DIALOG, L"SliderDialog"},
    {11, DLG_SOUND_UI, 38706, 2, PREF_VALUE_VOL_UI, L"SliderUi"},
};

struct CText {
    uint32_t        id;
    TextId          text;
    uint32_t        style;
    const wchar_t * name;
};
// BuildLayout places these three by the literal ids 14, 15 and 16, so a changed id has to be
// changed there too.
constexpr CText QUALITY_TEXTS[] = {
    {14, 1414, 0, L"TxtQualityLabel"}, {15, 50541, 0, L"TxtQualityLow"}, {16, 50542, 0, L"TxtQualityHigh"}};

struct CCheck {
    uint32_t        id;
    TextId          text;
    const wchar_t * name;
};
// The table only drives creation. A box added here also needs its place in BuildLayout, its state
// in Refresh and a case in OnChildNotify.
constexpr CCheck CHECKS[] = {
    {DLG_SOUND_MUTE_INACTIVE, 50543, L"CheckMuteInactive"},
    {DLG_SOUND_HARDWARE, 38707, L"CheckHardware"},
    {DLG_SOUND_EAX, 38708, L"CheckEax"},
    {DLG_SOUND_STEREO, 83476, L"CheckStereo"},
};

// Hands 16-bit text units on as wchar_t, which relies on a two-byte wchar_t as on Windows.
const wchar_t * Encoded(TextId id) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(id));
}

// What the page shows of a category volume: hundredths, cut toward zero.
uint32_t CategoryPercent(uint32_t category) {
    // A level of 0.755 gives 75.5 and shows as 75. RestoreDefaults stores this same number, so
    // slider and preference agree after a reset.
    return uint32_t(SndGetCategoryVolume(category) * float(VOLUME_MOST));
}

class CDlgOptSound : public CUiOptionPage {
public:
    // Creates the children and ends with Refresh, which finds the controls by id and sends
    // positions that need the slider ranges already in place.
    void OnCreate(uintptr_t) {
        Start(0);
        FrSetTextStyle(Create(STYLE, DLG_SOUND_HEADER, CtlTextProc, uintptr_t(Encoded(TEXT_HEADER)), L"TxtHeader"),
                       HEADER_TEXT_STYLE);
        const CtlSliderRange volumes{0, VOLUME_MOST};
        for (const CVolume & v : VOLUMES) {
            // Volume labels have no name, which sends them through the plain FrCreate branch of
            // Create.
            Create(STYLE, v.label, CtlTextProc, uintptr_t(Encoded(v.text)), nullptr);
            const FrameId slider = Create(SLIDER_STYLE, v.slider, UiSliderProc, 0, v.name);
            FrSendMessage(slider, CTL_SLIDER_SET_RANGE, reinterpret_cast<uintptr_t>(&volumes), 0);
        }
        for (const CText & t : QUALITY_TEXTS)
            Create(STYLE | t.style, t.id, CtlTextProc, uintptr_t(Encoded(t.text)), t.name);
        const FrameId quality = Create(SLIDER_STYLE, DLG_SOUND_QUALITY, UiSliderProc, 0, L"SliderQuality");
        const CtlSliderRange qualities{0, QUALITY_MOST};
        FrSendMessage(quality, CTL_SLIDER_SET_RANGE, reinterpret_cast<uintptr_t>(&qualities), 0);
        for (const CCheck & c : CHECKS)
            Create(CHECK_STYLE, c.id, UiCtlBtnProc, uintptr_t(Encoded(c.text)), c.name);
        const uint32_t mode = SndGetSpeakerMode();
        // The mode indexes the table directly. A number past its end, such as 7, falls back to
        // entry 0 instead of reading beyond the array. The line is composed once here; Refresh
        // doesn't update it.
        const TextId speakers = SPEAKER_TEXTS[mode < std::size(SPEAKER_TEXTS) ? mode : 0];
        const uint16_t * line = TextEncodeIdParams(TEXT_SPEAKERS, TEXT_PARAM_TEXT1, TextEncodeId(speakers), TEXT_PARAM_END);
        Create(STYLE, DLG_SOUND_SPEAKERS, CtlTextProc, reinterpret_cast<uintptr_t>(line), L"TxtSpeakers");
        Create(BUTTON_STYLE, DLG_SOUND_DEFAULTS, UiCtlBtnProc, uintptr_t(Encoded(TEXT_DEFAULTS)), L"BtnDefaults");
        const FrameId addOn = Create(STYLE, DLG_SOUND_MUSIC_ADD_ON, UiMusicAddOnStatusProc, 0, L"MusicAddOnStatus");
        FrSetOrderKey(addOn, ADD_ON_ORDER_KEY);
        Refresh();
    }

    // Reads the settings again before placing anything, so a new layout also shows changes made to
    // the sound system elsewhere.
    void BuildLayout(Ui::CLayout & layout) override {
        Refresh();
        // Gaps are half a text line, so the spacing grows and shrinks with the font.
        const float s = FrGetTextHeight(m_frame) / 2;
        layout.BeginColumn(0, 0, true);
        layout.AddChild(DLG_SOUND_HEADER, Ui::LAYOUT_ALIGN_FILL, 0, true);
        layout.AddSpace(s, 0, 0);
        for (const CVolume & v : VOLUMES) {
            layout.AddChild(v.label, Ui::LAYOUT_ALIGN_FILL, 0, true);
            layout.AddChild(v.slider, Ui::LAYOUT_ALIGN_FILL, 0, true);
            layout.AddSpace(s, 0, 0);
        }
        layout.AddChild(DLG_SOUND_MUTE_INACTIVE, Ui::LAYOUT_ALIGN_FILL, 0, true);
        layout.AddSpace(s, 0, 0);
        layout.AddChild(14, Ui::LAYOUT_ALIGN_FILL, 0, true);
        // Low and high share a line.
        layout.AddChild(15, Ui::LAYOUT_ALIGN_START, 0, false);
        layout.AddChild(16, Ui::LAYOUT_ALIGN_END, 0, true);
        layout.AddChild(DLG_SOUND_QUALITY, Ui::LAYOUT_ALIGN_FILL, 0, true);
        layout.AddSpace(s, 0, 0);
        layout.AddChild(DLG_SOUND_HARDWARE, Ui::LAYOUT_ALIGN_FILL, 0, true);
        // A row of its own lets the space act as a left indent, setting this box under the
        // hardware box it depends on.
        layout.BeginRow(0, 0, true);
        layout.AddSpace(EAX_INDENT, 0, 0);
        layout.AddChild(DLG_SOUND_EAX, 0, 0, true);
        layout.End();
        layout.AddSpace(s, 0, 0);
        layout.AddChild(DLG_SOUND_STEREO, Ui::LAYOUT_ALIGN_FILL, 0, true);
        layout.AddSpace(s, 0, 0);
        layout.AddChild(DLG_SOUND_SPEAKERS, Ui::LAYOUT_ALIGN_FILL, 0, true);
        layout.AddChild(DLG_SOUND_DEFAULTS, Ui::LAYOUT_ALIGN_CENTRE, 0, true);
        layout.AddChild(DLG_SOUND_MUSIC_ADD_ON, Ui::LAYOUT_ALIGN_CENTRE, 0, true);
        layout.End();
    }

    // Volume sliders are found through the table, the remaining controls through the switch. A
    // volume slider matches one table row and then falls to the default case.
    void OnChildNotify(uintptr_t data) {
        CUiOptionPage::OnChildNotify(data);
        const FrNotify & n = *reinterpret_cast<const FrNotify *>(data);
        for (const CVolume & v : VOLUMES)
            if (n.childId == v.slider && n.code == CTL_SLIDER_NOTIFY_CHANGED)
                SetVolume(v, n.value);
        const bool checked = n.code == CTL_BTN_CHECKED;
        // Tells a real toggle from other notifications of the same box. Without it, an unrelated
        // code would have checked false and be taken for unchecking.
        const bool box = checked || n.code == CTL_BTN_UNCHECKED;
        switch (n.childId) {
        case DLG_SOUND_MUTE_INACTIVE:
            if (box) {
                // Checked: silent while the window is in the background.
                SndSetOptionFlag(checked ? 0 : 1);
                // The preference holds the inverse of the box, like the flag in the sound system:
                // checked stores 0, unchecked stores 1. Refresh turns it round again for display.
                UiPrefSetNumber(PREF_NUMBER_SOUND_GLOBAL_FOCUS, checked ? 0 : 1);
            }
            break;
        case DLG_SOUND_QUALITY:
            if (n.code == CTL_SLIDER_NOTIFY_CHANGED) {
                SndSetQuality(int32_t(n.value));
                UiPrefSetValue(PREF_VALUE_SOUND_QUALITY, n.value);
            }
            break;
        case DLG_SOUND_STEREO:
            if (box) {
                SndSetForceStereo(checked ? 1 : 0);
                UiPrefSetNumber(PREF_NUMBER_SOUND_OPTIMIZE_STEREO, checked ? 1 : 0);
            }
            break;
        case DLG_SOUND_HARDWARE:
            if (box) {
                // Without hardware mixing there are no environment effects; their preference
                // stays for when it comes back.
                const FrameId eax = Child(DLG_SOUND_EAX);
                // The effects box can be used only while hardware sound is on and the sound system
                // reports support for it.
                FrEnable(eax, checked && SndHasEax() ? 1 : 0);
                if (!checked)
                    CtlBtnSetCheck(eax, 0);
                SndSetHardwareSound(checked ? 1 : 0);
                UiPrefSetNumber(PREF_NUMBER_SOUND_HARDWARE_3D, checked ? 1 : 0);
            }
            break;
        case DLG_SOUND_EAX:
            if (box) {
                SndSetEax(checked ? 1 : 0);
                UiPrefSetNumber(PREF_NUMBER_SOUND_EAX, checked ? 1 : 0);
            }
            break;
        case DLG_SOUND_DEFAULTS:
            if (n.code == CTL_BTN_CLICKED)
                RestoreDefaults();
            break;
        default: break;
        }
    }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }

    // Frames with a name go through ActLoginDevCreate, those without one directly to FrCreate.
    FrameId Create(uint32_t style, uint32_t id, FrameProc proc, uintptr_t param, const wchar_t name[]) {
        if (!name)
            return FrCreate(m_frame, style, id, proc, param, nullptr);
        return ActLoginDevCreate(TRACE, m_frame, style, id, proc, param, name);
    }

    // Position 75 is sent as 0.75, while the preference keeps the 75. Storing the position spares
    // the master slider, which is loaded from that preference, a conversion back.
    static void SetVolume(const CVolume & v, uint32_t position) {
        const float volume = float(position) * PERCENT;
        if (v.category == MASTER)
            SndSetMasterVolume(volume);
        else
            SndSetCategoryVolume(v.category, volume);
        UiPrefSetValue(v.pref, position);
#ifdef OV_DEV
        LogPrintA(0, "%s: volume %u at %u", TRACE, v.slider, position);
#endif
    }

    void SetSlider(uint32_t id, uint32_t position) { FrSendMessage(Child(id), CTL_SLIDER_SET_VALUE, position, 0); }

    // Sets both properties together, so a box that is being disabled also gets a definite check
    // state.
    void SetBox(uint32_t id, bool enabled, bool checked) {
        FrEnable(Child(id), enabled ? 1 : 0);
        CtlBtnSetCheck(Child(id), checked ? 1 : 0);
    }

    // Every control from the sound system (the master volume from its preference: the sound
    // system keeps no single master level to read).
    void Refresh() {
        for (const CVolume & v : VOLUMES)
            SetSlider(v.slider, v.category == MASTER ? UiPrefValue(v.pref) : CategoryPercent(v.category));
        SetBox(DLG_SOUND_MUTE_INACTIVE, true, !SndGetOptionFlag());
        SetSlider(DLG_SOUND_QUALITY, uint32_t(SndGetQuality()));
        // The hardware box needs enough channels to be offered. Without them it is disabled and
        // shown unchecked even if the setting is on; the setting itself isn't changed here.
        const bool channels = SndHasManyChannels();
        const bool hardware = SndGetHardwareSound() != 0;
        SetBox(DLG_SOUND_HARDWARE, channels, hardware && channels);
        SetBox(DLG_SOUND_EAX, hardware && SndHasEax(), hardware && SndGetEax());
        SetBox(DLG_SOUND_STEREO, true, SndGetForceStereo() != 0);
    }

    // The default values aren't listed here: the reset comes first, and the getters then supply
    // what goes into the preferences. Reading them before the reset would save the old settings.
    void RestoreDefaults() {
        SndResetOptions();
        // The master level has no getter, so it is set to full explicitly and stored as 100 below.
        // That store has to come before Refresh, which takes the master slider from the
        // preference.
        SndSetMasterVolume(1.0f);
        UiPrefSetNumber(PREF_NUMBER_SOUND_OPTIMIZE_STEREO, uint32_t(SndGetForceStereo()));
        UiPrefSetNumber(PREF_NUMBER_SOUND_HARDWARE_3D, uint32_t(SndGetHardwareSound()));
        UiPrefSetNumber(PREF_NUMBER_SOUND_EAX, uint32_t(SndGetEax()));
        UiPrefSetNumber(PREF_NUMBER_SOUND_GLOBAL_FOCUS, uint32_t(SndGetOptionFlag()));
        for (const CVolume & v : VOLUMES)
            UiPrefSetValue(v.pref, v.category == MASTER ? uint32_t(VOLUME_MOST) : CategoryPercent(v.category));
        UiPrefSetValue(PREF_VALUE_SOUND_QUALITY, uint32_t(SndGetQuality()));
        Refresh();
    }
};

} // namespace
} // namespace IDlgOptSound

// The page has no commands of its own, so each message goes directly to CtlInstance.
void DlgOptSoundProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CtlInstance<IDlgOptSound::CDlgOptSound>(msg, data, result);
}
