/*
 * Builds the general options page: language lists, the chat filter and clock lists, three sliders
 * and a column of check boxes, each writing its preference when the user changes it. Constant
 * tables drive the labels, sliders and check boxes, and the same check box table serves creation,
 * layout and notices. The language lists start disabled while each language's own name is
 * requested, and are enabled and refilled once the last name arrives. A language change is checked
 * first, and a refused one puts the list's selection back and may explain itself in a box.
 */
#include "Ui/Shell/Options/DlgOptGeneral.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Lists/UiCtlList.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Services/UiLanguage.h"
#include "Ui/Shell/Options/UiOptionsPage.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Ui/Shell/Options/UiSlider.h"
#include "App/PrApi.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Text/TextDecode.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#endif

#include <algorithm>
#include <iterator>
#include <string>

namespace IDlgOptGeneral {
namespace {

constexpr const char TRACE[] = "DlgOptGeneral";
constexpr uint32_t RELAYOUT_BOUND = 29;
constexpr uint32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t LABEL_STYLE = CTL_TEXT_MIDDLE;
constexpr uint32_t CHECK_STYLE = CTL_BTN_CHECK_BOX;
constexpr float    SPACE = 3, LABEL_GAP = 10;
constexpr TextId   TEXT_HEADER = 38702, TEXT_FOLLOW = 56291, TEXT_OWN_NAME = 71289;
constexpr TextId   TEXT_REFUSED_TERRITORY = 1382, TEXT_REFUSED_STORE = 40930;
// Own-language names are asked for languages 0-10; language 7 is never listed.
constexpr uint32_t NAMED_LANGUAGES = 11;
constexpr int32_t  HIDDEN_LANGUAGE = 7;
// Territories that keep the chat filter, and the one that shows the ratings box.
constexpr int32_t  FILTER_TERRITORIES[] = {5, 6};
constexpr int32_t  RATINGS_TERRITORY = 1;
constexpr float    ROTATE_FACTOR = 0.01f;
// The own-language name, a literal beside the nested name.
constexpr uint32_t TEXT_PARAM_STR2 = TEXT_PARAM_STR1 + 1;

struct CLabel {
    uint32_t        id;
    TextId          text;
    const wchar_t * name;
};
// Paired by position with CONTROLS below, and the order is also the order of the rows. Reordering
// one table without the other would put a label beside the wrong control.
constexpr CLabel LABELS[] = {
    {0, 1377, L"LanguagesText"},     {1, 56290, L"LanguagesAudioText"}, {2, 1378, L"FilterText"},
    {3, 78873, L"ClockText"},        {26, 31686, L"FloaterScaleLabel"}, {27, 100272, L"CameraFovLabel"},
    {28, 100273, L"CameraRotateLabel"},
};
// Each label's control, in row order.
constexpr uint32_t CONTROLS[] = {DLG_GENERAL_LANGUAGES,     DLG_GENERAL_LANGUAGES_AUDIO, DLG_GENERAL_FILTER,
                                 DLG_GENERAL_CLOCK,         DLG_GENERAL_FLOATER_SCALE,   DLG_GENERAL_CAMERA_FOV,
                                 DLG_GENERAL_CAMERA_ROTATE};
// Catches a missing entry, but not two entries in a different order.
static_assert(std::size(LABELS) == std::size(CONTROLS));

// Positions 0 to 2 are the values stored when the item is chosen, so the order of the items
// matters here and in the clock list.
constexpr TextId FILTER_ITEMS[] = {1379, 1380, 1381};
constexpr TextId CLOCK_ITEMS[] = {78874, 78875, 78876};

// A slider and the preference it edits; the limits are whole numbers in the units the preference
// is stored in.
struct CSlider {
    uint32_t        id;
    int32_t         least, most;
    PrefValueId     pref;
    const wchar_t * name;
};
constexpr CSlider SLIDERS[] = {
    {DLG_GENERAL_FLOATER_SCALE, 0, 100, PREF_FLOATER_SCALE, L"FloaterScaleSlider"},
    {DLG_GENERAL_CAMERA_FOV, 50, 100, PREF_CAMERA_FOV, L"CameraFovSlider"},
    {DLG_GENERAL_CAMERA_ROTATE, 25, 175, PREF_CAMERA_ROTATION_SPEED, L"CameraRotateSlider"},
};

// The check boxes in layout order; an inverted box is checked while its preference is 0.
struct CCheck {
    uint32_t        id;
    TextId          text;
    PrefNumberId    pref;
    // Set when checked means 0. With a stored 0 the box is checked, and checking it writes 0
    // again, as the same comparison is used in both directions.
    bool            inverted;
    const wchar_t * name;
};
// The ids do not follow the row order, so the order here alone decides where a box appears. An
// entry whose box was not created is passed over by the layout.
constexpr CCheck CHECKS[] = {
    {5, 78871, 92, false, L"CheckCompassLock"},
    {7, 1393, 23, true, L"CheckMouseDisableWalk"},
    {8, 1394, 22, false, L"CheckMouseInvertVertical"},
    {23, 1415, 66, false, L"CheckWalkDoubleTap"},
    {6, 1392, 21, true, L"CheckMouseDisableAction"},
    {21, 1405, 59, false, L"CheckTargetHighlight"},
    {24, 55111, 69, false, L"CheckWindowDisableClose"},
    {14, 55110, 52, false, L"CheckSkillHotkeyDisableTip"},
    {13, 55297, 51, false, L"CheckSkillEffectDisableTip"},
    {25, 56289, 17, false, L"CheckFloaterSkillShowText"},
    {19, 73529, 57, false, L"CheckTargetEnableAutoForCombat"},
    {20, 73530, 58, false, L"CheckTargetEnableAutoForNonCombat"},
    {22, 78225, 60, true, L"CheckTargetTagDistanceFadeEnable"},
    {10, 76863, 50, false, L"CheckSkillDescriptionUseConciseText"},
    {11, 100269, 85, false, L"CheckIgnoreNonFriendWhispers"},
    {12, 100271, 86, false, L"CheckChatTimestamps"},
    {15, 100286, 87, false, L"CheckInventoryCollapseBags"},
    {16, 100287, 88, false, L"CheckInventoryShowRarity"},
    {17, 1476, 89, false, L"CheckNameplatesShowOther"},
    {18, 1478, 90, false, L"CheckNameplatesShowTargets"},
    {DLG_GENERAL_KOREAN_RATINGS, 73953, 18, false, L"CheckShowKoreanRatings"},
};

const wchar_t * Encoded(TextId id) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(id));
}

// Levels and clock modes above 1 show as the last item.
int32_t ShownChoice(uint32_t value) {
    // 0 and 1 pass through, while 2 and 7 both give 2, the last position of the three-item lists.
    return value > 1 ? 2 : int32_t(value);
}

// The controls hold what is shown and the preferences hold the settings, so the only state kept
// here is the own-language names. They come in one at a time through OnTextChanged after OnCreate
// asked for them.
class CDlgOptGeneral : public CUiOptionPage {
public:
    void OnCreate(uintptr_t param) {
        Start(RELAYOUT_BOUND);
        FrSetTextStyle(Create(0, DLG_GENERAL_HEADER, CtlTextProc, uintptr_t(Encoded(TEXT_HEADER)), L"HeaderText"),
                       HEADER_TEXT_STYLE);
        for (const CLabel & l : LABELS)
            Create(LABEL_STYLE, l.id, CtlTextProc, uintptr_t(Encoded(l.text)), l.name);
        // Both language lists stay disabled until OnTextChanged has all the names.
        FrEnable(Create(0, DLG_GENERAL_LANGUAGES, UiCtlDropListProc, 0, L"LanguagesDropList"), 0);
        FrEnable(Create(0, DLG_GENERAL_LANGUAGES_AUDIO, UiCtlDropListProc, 0, L"LanguagesAudioDropList"), 0);
        const FrameId filter = Create(0, DLG_GENERAL_FILTER, UiCtlDropListProc, 0, L"FilterDropList");
        const int32_t territory = GcGetAccountTerritory();
        // The filter list stays usable only when the creation parameter is 0 and the territory is
        // 5 or 6. Territory 1, or territory 5 with a parameter of 1, leaves it disabled but still
        // filled.
        if (param || std::find(std::begin(FILTER_TERRITORIES), std::end(FILTER_TERRITORIES), territory) !=
                         std::end(FILTER_TERRITORIES))
            FrEnable(filter, 0);
        Create(0, DLG_GENERAL_CLOCK, UiCtlDropListProc, 0, L"ClockDropList");
        for (const CSlider & s : SLIDERS) {
            const FrameId slider = Create(0, s.id, UiSliderProc, 0, s.name);
            // The range goes in before the value, so the slider already has its limits when it is
            // given a position.
            const CtlSliderRange range{s.least, s.most};
            FrSendMessage(slider, CTL_SLIDER_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
            FrSendMessage(slider, CTL_SLIDER_SET_VALUE, UiPrefValue(s.pref), 0);
        }
        for (const CCheck & c : CHECKS) {
            // Outside this territory the box is not created at all, which BuildLayout notices by
            // its missing child.
            if (c.id == DLG_GENERAL_KOREAN_RATINGS && territory != RATINGS_TERRITORY)
                continue;
            const FrameId box = Create(CHECK_STYLE, c.id, UiCtlBtnProc, uintptr_t(Encoded(c.text)), c.name);
            // The comparison flips the state of inverted boxes: a stored 1 gives checked for a
            // plain box and unchecked for an inverted one.
            CtlBtnSetCheck(box, (UiPrefNumber(c.pref) != 0) != c.inverted ? 1 : 0);
        }
        RequestOwnNames();
        FillChoices(DLG_GENERAL_CLOCK, CLOCK_ITEMS, ShownChoice(UiPrefValue(PREF_CLOCK_MODE)));
        FillChoices(DLG_GENERAL_FILTER, FILTER_ITEMS, ShownChoice(PrefGetChatFilterLevel()));
        // Can run before the names are in, as ItemText falls back to the plain language name.
        FillLanguages();
    }

    // Measures all labels first, so that every row can reserve the same width and the controls
    // line up. If the widest label is 120, each label gets at least 130, the gap included.
    void BuildLayout(Ui::CLayout & layout) override {
        float labelWidth = 0;
        for (const CLabel & l : LABELS)
            labelWidth = std::max(labelWidth, FrMeasureDefault(Child(l.id)).x);
        labelWidth += LABEL_GAP;
        layout.BeginColumn(0, 0, true);
        layout.AddChild(DLG_GENERAL_HEADER, 0, 0, true);
        layout.AddSpace(SPACE, 0, 0);
        for (size_t row = 0; row < std::size(LABELS); ++row) {
            layout.BeginRow(Ui::LAYOUT_ALIGN_FILL, 0, true);
            layout.AddChild(LABELS[row].id, Ui::LAYOUT_ALIGN_START, 0, true).SetSize({labelWidth, 0}, Ui::LAYOUT_SIZE_MIN);
            layout.AddChild(CONTROLS[row], Ui::LAYOUT_ALIGN_FILL, 0, true);
            layout.End();
        }
        for (const CCheck & c : CHECKS) {
            // Tested before the spacing is added, so an absent box leaves no gap in the column.
            if (!Child(c.id))
                continue;
            layout.AddSpace(SPACE, 0, 0);
            layout.AddChild(c.id, 0, 0, true);
        }
        layout.End();
    }

    void Refill() override { FillLanguages(); }

    // Receives one decoded name; the key is the language number given to FrSetText in
    // RequestOwnNames. The name is copied into the page, so the text passed in need not outlive
    // the call.
    void OnTextChanged(uintptr_t key, uintptr_t text) {
        ASSERT(key < NAMED_LANGUAGES);
        m_names[key] = reinterpret_cast<const wchar_t *>(text);
        // An empty string stands for a name not yet in. After ten of the eleven names this still
        // returns, and the eleventh enables both lists and fills them again with the names beside.
        for (const std::wstring & name : m_names)
            if (name.empty())
                return;
        FrEnable(Child(DLG_GENERAL_LANGUAGES), 1);
        FrEnable(Child(DLG_GENERAL_LANGUAGES_AUDIO), 1);
        FillLanguages();
    }

    // Turns a control's notice into a preference change. The base class sees each notice first,
    // then the check boxes, lists and sliders are told apart by code and child id.
    void OnChildNotify(uintptr_t data) {
        CUiOptionPage::OnChildNotify(data);
        const FrNotify & n = *reinterpret_cast<const FrNotify *>(data);
        for (const CCheck & c : CHECKS)
            if (n.childId == c.id && (n.code == CTL_BTN_CHECKED || n.code == CTL_BTN_UNCHECKED))
                UiPrefSetNumber(c.pref, (n.code == CTL_BTN_CHECKED) != c.inverted ? 1 : 0);
        if (n.code == CTL_DROP_LIST_NOTIFY_CHANGED) {
            // A list reports the position chosen. For the clock and the filter that is the stored
            // value itself, but the language lists leave languages out, so their position is first
            // turned into the item's value.
            switch (n.childId) {
            case DLG_GENERAL_CLOCK: UiPrefSetValue(PREF_CLOCK_MODE, n.value); break;
            case DLG_GENERAL_LANGUAGES: ChangeText(ItemValue(DLG_GENERAL_LANGUAGES, n.value)); break;
            case DLG_GENERAL_LANGUAGES_AUDIO: ChangeAudio(ItemValue(DLG_GENERAL_LANGUAGES_AUDIO, n.value)); break;
            case DLG_GENERAL_FILTER: {
                const uint32_t level = n.value;
                // Stored before the broadcast, so a receiver that reads the preference back gets
                // the new level.
                PrefSetChatFilterLevel(level);
                FrBroadcastMessage(UI_MSG_CHAT_FILTER_CHANGED, &level, 0);
                break;
            }
            default: break;
            }
        }
        // Preferences are written when the slider is let go, not at each step of a drag.
        if (n.code == CTL_SLIDER_NOTIFY_RELEASED) {
            for (const CSlider & s : SLIDERS)
                if (n.childId == s.id)
                    UiPrefSetValue(s.pref, n.value);
            // The camera is told directly as well, so the change shows at once. A rotation setting
            // of 125 is passed on as 1.25.
            if (n.childId == DLG_GENERAL_CAMERA_FOV)
                UiCamSetFovDeg(float(n.value));
            else if (n.childId == DLG_GENERAL_CAMERA_ROTATE)
                UiCamSetRotateSpeed(float(n.value) * ROTATE_FACTOR);
        }
    }

private:
    // A child being destroyed counts as absent, so callers neither fill nor lay out nor destroy it
    // a second time.
    FrameId Child(uint32_t id) const {
        const FrameId child = FrGetChild(m_frame, id);
        return child && !FrIsDestroying(child) ? child : 0;
    }

    FrameId Create(uint32_t style, uint32_t id, FrameProc proc, uintptr_t param, const wchar_t name[]) {
        return ActLoginDevCreate(TRACE, m_frame, style, id, proc, param, name);
    }

    int32_t ItemValue(uint32_t list, uint32_t index) const { return CtlDropListGetItemValue(Child(list), int32_t(index)); }

    // Each language's name in the language itself: decoded with that language current.
    void RequestOwnNames() {
        // The current language is changed for the whole text system during the loop, so it is
        // remembered here and put back after the last request.
        const uint32_t current = TextGetLanguage();
        // Testing before the decrement lets the unsigned counter run from 10 down to 0 and stop
        // there.
        for (uint32_t n = NAMED_LANGUAGES; n-- > 0;) {
            TextSetLanguage(n);
            // The language number travels along as the key and comes back with the decoded name,
            // so the names may arrive in any order.
            FrSetText(m_frame, TextEncodeId(LangGetNameText(n)), n);
        }
        TextSetLanguage(current);
    }

    // Clears the list, then gives each item its own position as value, so for these lists position
    // and value are the same number.
    template <size_t N> void FillChoices(uint32_t id, const TextId (&items)[N], int32_t selected) {
        const FrameId list = Child(id);
        FrSendMessage(list, CTL_DROP_LIST_CLEAR, 0, 0);
        for (size_t i = 0; i < N; ++i)
            CtlDropListAddItem(list, Encoded(items[i]), int32_t(i));
        CtlDropListSelect(list, selected);
    }

    // Decides whether a language is offered in the text or the audio list. The hidden language is
    // out of both, audio also needs a supported language, and the service's check has the last
    // word.
    static bool Listed(int32_t language, uint32_t kind) {
        if (language == HIDDEN_LANGUAGE)
            return false;
        if (kind == UI_LANGUAGE_AUDIO && !LangIsSupported(uint32_t(language)))
            return false;
        return UiCheckLanguage(language, kind, nullptr) != 0;
    }

    // The language's name, with its own-language name beside it once that arrived (not for the
    // language shown now, whose name reads the same).
    const wchar_t * ItemText(int32_t language) const {
        const uint16_t * name = TextEncodeId(LangGetNameText(uint32_t(language)));
        // The range test comes before the array access and relies on the cast: a negative language
        // becomes a huge number and gets the plain name instead of reading outside m_names.
        if (language == UiGetLanguage(UI_LANGUAGE_TEXT) || uint32_t(language) >= NAMED_LANGUAGES ||
            m_names[language].empty())
            return reinterpret_cast<const wchar_t *>(name);
        return reinterpret_cast<const wchar_t *>(TextEncodeIdParams(TEXT_OWN_NAME, TEXT_PARAM_TEXT1, name, TEXT_PARAM_STR2,
                                                                    m_names[language].c_str(), TEXT_PARAM_END));
    }

    // Selects the item of the value; false when there is none.
    bool SelectValue(uint32_t id, int32_t value) {
        // Positions depend on which languages were listed, so the value has to be searched for. In
        // a list holding languages 0, 2 and 5, the value 5 is found at position 2.
        const FrameId list = Child(id);
        uint32_t count = 0;
        FrSendMessage(list, CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&count));
        for (uint32_t i = 0; i < count; ++i)
            if (CtlDropListGetItemValue(list, int32_t(i)) == value) {
                CtlDropListSelect(list, int32_t(i));
                return true;
            }
        return false;
    }

    // Rebuilds both lists from scratch and then restores their selections from the current
    // settings, so it can be called whenever names or languages change.
    void FillLanguages() {
        const FrameId text = Child(DLG_GENERAL_LANGUAGES);
        const FrameId audio = Child(DLG_GENERAL_LANGUAGES_AUDIO);
        FrSendMessage(text, CTL_DROP_LIST_CLEAR, 0, 0);
        FrSendMessage(audio, CTL_DROP_LIST_CLEAR, 0, 0);
        // Added before any language so that it sits at position 0, where the selections of
        // following the text language expect it.
        CtlDropListAddItem(audio, Encoded(TEXT_FOLLOW), DLG_GENERAL_FOLLOW_TEXT);
        for (uint32_t i = 0; i < LangGetCount(); ++i) {
            const auto language = int32_t(LangGetValue(i));
            if (Listed(language, UI_LANGUAGE_TEXT))
                CtlDropListAddItem(text, ItemText(language), language);
            if (Listed(language, UI_LANGUAGE_AUDIO))
                CtlDropListAddItem(audio, ItemText(language), language);
        }
        SelectValue(DLG_GENERAL_LANGUAGES, UiGetLanguage(UI_LANGUAGE_TEXT));
        // While speech follows the text, the follow item is shown even though the audio language
        // has an item of its own.
        if (UiPrefNumber(PREF_LANGUAGE_AUDIO_MATCH_TEXT))
            CtlDropListSelect(audio, 0);
        else
            SelectValue(DLG_GENERAL_LANGUAGES_AUDIO, UiGetLanguage(UI_LANGUAGE_AUDIO));
    }

    // Shows why a language was refused, naming the language in the text. Reasons other than the
    // two known here have no text and bring up no box.
    void ExplainRefusal(int32_t language, uint32_t reason) {
        TextId text = 0;
        if (reason == UI_LANGUAGE_REFUSED_TERRITORY)
            text = TEXT_REFUSED_TERRITORY;
        else if (reason == UI_LANGUAGE_REFUSED_STORE)
            text = TEXT_REFUSED_STORE;
#ifdef OV_DEV
        LogPrintA(0, "%s: language %d refused, reason %u, box text %u", TRACE, language, reason, text);
#endif
        if (!text)
            return;
        // A new refusal replaces the box of the last one.
        if (const FrameId shown = Child(DLG_GENERAL_REFUSED_BOX))
            FrDestroy(shown);
        const uint16_t * name = TextEncodeId(LangGetNameText(uint32_t(language)));
        UiMessageBox(m_frame, DLG_GENERAL_REFUSED_BOX, TextEncodeIdParams(text, TEXT_PARAM_TEXT1, name, TEXT_PARAM_END),
                     false, false);
    }

    // The list has already moved to the new item when this runs, so a refusal has to move it back.
    // The check comes before the change, and the current language ends it early with nothing
    // written.
    void ChangeText(int32_t language) {
        if (language == UiGetLanguage(UI_LANGUAGE_TEXT))
            return;
        uint32_t reason = 0;
        if (!UiCheckLanguage(language, UI_LANGUAGE_TEXT, &reason)) {
            // The selection is restored first, so the list shows the language still in force while
            // the box is up.
            SelectValue(DLG_GENERAL_LANGUAGES, UiGetLanguage(UI_LANGUAGE_TEXT));
            ExplainRefusal(language, reason);
            return;
        }
        UiSetLanguage(language, UI_LANGUAGE_TEXT);
        // Speech follows only into a language it is offered in.
        if (UiPrefNumber(PREF_LANGUAGE_AUDIO_MATCH_TEXT))
            UiTrySetLanguage(language, UI_LANGUAGE_AUDIO, nullptr);
    }

    // Handles both the follow item and a language picked by name. The follow setting is written
    // first, then the audio language is changed if the target differs from the present one.
    void ChangeAudio(int32_t value) {
        const bool follow = value == DLG_GENERAL_FOLLOW_TEXT;
        const bool followed = UiPrefNumber(PREF_LANGUAGE_AUDIO_MATCH_TEXT) != 0;
        if (follow && followed)
            return;
        UiPrefSetNumber(PREF_LANGUAGE_AUDIO_MATCH_TEXT, follow ? 1 : 0);
        const int32_t target = follow ? UiGetLanguage(UI_LANGUAGE_TEXT) : value;
        // Only the follow setting changed. Picking by name the language speech already has, for
        // example, stops it following the text but switches nothing.
        if (target == UiGetLanguage(UI_LANGUAGE_AUDIO))
            return;
        uint32_t reason = 0;
        if (UiTrySetLanguage(target, UI_LANGUAGE_AUDIO, &reason))
            return;
        // Following was on and a language picked by name was refused, so the setting written above
        // is taken back: it went from 1 to 0 and returns to 1, and the follow item at position 0
        // is selected again.
        if (followed) {
            UiPrefSetNumber(PREF_LANGUAGE_AUDIO_MATCH_TEXT, 1);
            CtlDropListSelect(Child(DLG_GENERAL_LANGUAGES_AUDIO), 0);
        } else {
            SelectValue(DLG_GENERAL_LANGUAGES_AUDIO, UiGetLanguage(UI_LANGUAGE_AUDIO));
        }
        ExplainRefusal(target, reason);
    }

    // Indexed by language number; an empty entry means the name has not arrived.
    std::wstring m_names[NAMED_LANGUAGES];
};

} // namespace
} // namespace IDlgOptGeneral

void DlgOptGeneralProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CtlInstance<IDlgOptGeneral::CDlgOptGeneral>(msg, data, result);
}
