/*
 * Runs the graphics options page, which turns list and slider choices into device settings and
 * stored preferences. The device's display modes become a table of entries in the same order as
 * the resolution list, so a list selection is also an index into that table. A change of size,
 * rate, mode or multisampling goes to the device at once and is then validated: a refusal rolls
 * back, a riskier change waits under a countdown, and other changes are accepted. Accepting saves
 * the selected entry and rate as user data on their lists, where the rollback finds them. The
 * quality slider and the interface size skip this path.
 */
#include "Ui/Shell/Options/DlgOptGr.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Lists/UiCtlList.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Ui/Shell/Options/DlgOptGrAdvanced.h"
#include "Ui/Shell/Dialogs/DlgTimeout.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/Options/UiOptionsPage.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "Ui/Shell/Options/UiSlider.h"
#include "AgentView/Av.h"
#include "App/Alert.h"
#include "Base/rtl/Hash.h"
#include "Const/Const.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Map/Map.h"
#include "Text/Text.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#endif

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace IDlgOptGr {
namespace {

constexpr const char TRACE[] = "DlgOptGr";
constexpr uint32_t RELAYOUT_BOUND = 8;
constexpr uint32_t HEADER_TEXT_STYLE = 8;
constexpr TextId   TEXT_HEADER = 1349, TEXT_WINDOWED = 1351, TEXT_SIZE = 1352, TEXT_RATE = 1354,
                   TEXT_DEFAULT_RATE = 1355, TEXT_REFUSED = 1356, TEXT_CONFIRM = 1373, TEXT_REVERT = 30,
                   TEXT_KEEP = 1374, TEXT_OK = 23;
// The position in this table is the window variant itself: it is used as the list index, the item
// value and the number given to the device. Reordering the texts would change what each choice
// does.
constexpr TextId   WINDOWED_VARIANT_TEXTS[] = {TEXT_WINDOWED, 78864, 100267};
// Must equal the number of texts above. It is also the index of the first full-screen entry, so
// entries 0 to 2 are windowed and full-screen sizes start at 3.
constexpr uint32_t WINDOWED_VARIANTS = 3;
constexpr uint32_t REFUSED_BOX_STYLE = 0x88020;
constexpr uint32_t COUNTDOWN_STYLE = CTL_STYLE_POPUP;
constexpr uint32_t CONFIRM_SECONDS = 15;
// The countdown box's button 6 keeps the change.
constexpr uint32_t KEEP_BUTTON = 6;
constexpr uint32_t EMBEDDED_REFUSED_TWICE = 60;
constexpr uint32_t ALERT_PAGE = 1;
constexpr float    SPACE = 3, LABEL_LEAST = 300, QUALITY_SPACE = 1;
// Modes counted for full screen: more than 23 bits, at least 800 x 600.
constexpr uint32_t LEAST_BITS = 24, LEAST_WIDTH = 800, LEAST_HEIGHT = 600;
// The interface size follows the screen only above 800 x 600.
constexpr uint32_t SCALE_WIDTH_ABOVE = 800, SCALE_HEIGHT_ABOVE = 600;

// DlgOptGrApply's bits.
enum : uint32_t { APPLY_REFUSED = 1, APPLY_CONFIRM = 2 };

struct CText {
    uint32_t        id;
    TextId          text;
    uint32_t        style;
    const wchar_t * name;
};
// BuildLayout places these texts by their bare ids 1 to 7, so an id changed here must be changed
// there too.
constexpr CText TEXTS[] = {
    {1, 1350, 0, L"TxtResolution"},   {2, 1353, 0, L"TxtRefresh"},   {3, 1364, 0, L"TxtMultiSample"},
    {7, 1395, 0, L"TxtScale"},        {4, 1357, 0, L"TxtQualityLabel"}, {5, 1358, 0, L"TxtQualityLow"},
    {6, 1359, CTL_TEXT_RIGHT, L"TxtQualityHigh"},
};

// Multisample values 0-4: the capability bit of option 19 each needs (0: none) and its text.
struct CSample {
    uint32_t cap;
    TextId   text;
};
// The index is the multisample value handed to the device and stored as the preference. Value 0
// needs no capability, so the list has at least that item.
constexpr CSample SAMPLES[] = {{0, 1360}, {0x400, 1361}, {0x800, 1362}, {0x1000, 1363}, {0x2000, 100268}};
constexpr uint32_t SAMPLE_VALUES = 5;

struct CScale {
    TextId  text;
    int32_t size;
};
// Items are added in this order. The entry with size -1 has to stay first, because SelectUiScale
// selects item 0 when the size is locked.
constexpr CScale SCALES[] = {{1397, -1}, {1396, 0}, {1398, 1}, {1399, 2}};

// The quality slider's presets.
struct CPreset {
    // One column per setting that ApplyPreset writes. The rows are filled by position, so a new
    // field must go into each row at the same place.
    int32_t  terrain, reflections;
    uint32_t shader, filtering;
    int32_t  shadows;
    uint32_t textureDetail, postProcess, playerResolution;
};
// Indexed by slider position, 0 to 3. QualityPosition works back from some of these columns, so
// changed terrain, reflections, shadows or post-processing values must be checked against it.
constexpr CPreset PRESETS[] = {
    {1, 0, 1, 0, 1, 1, 0, 0},
    {2, 1, 2, 0, 2, 0, 0, 0},
    {3, 2, 3, 0, 3, 0, 1, 0},
    {3, 3, 3, 1, 4, 0, 1, 1},
};
// Serves as the slider's upper end and as the bound in ApplyPreset's assertion, so it must remain
// the last index of PRESETS.
constexpr int32_t QUALITY_MOST = 3;

constexpr uint32_t MODES_WINDOWED_FIRST[] = {GR_DISPLAY_WINDOWED, GR_DISPLAY_FULLSCREEN};

// The text functions return 16-bit units while the controls take wide strings. The cast changes
// the type alone and so relies on a two-byte wchar_t, as on Windows.
const wchar_t * Encoded(TextId id) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(id));
}

uint32_t Option(uint32_t mode, uint32_t option) {
    return GrDeviceGetModeOption(nullptr, mode, option);
}

// Display modes keep separate option sets. Writing both makes a quality setting hold when the
// player later switches between window and full screen.
void SetBoth(uint32_t option, uint32_t value) {
    for (const uint32_t mode : MODES_WINDOWED_FIRST)
        GrDeviceSetModeOption(nullptr, mode, option, value);
}

// Hashes the eight bytes of a packed size, with the height in the upper half and the width in the
// lower. 800 x 600 gives the key 0x0000025800000320.
struct SizeHasher {
    size_t operator()(uint64_t key) const { return HashBytes(&key, sizeof(key)); }
};

class CDlgOptGr : public CUiOptionPage {
public:
    // The order matters: the children must exist before they are filled, and SelectCurrent needs
    // both the entry table and the multisample index map. Accept comes last so that the settings
    // found on opening are the first ones Revert can return to.
    void OnCreate(uintptr_t) {
        Start(RELAYOUT_BOUND);
        FrSubscribeMessage(m_frame, FR_MSG_INPUT_MODE);
        FrSubscribeMessage(m_frame, FR_MSG_SCALE_CHANGED);
        FrSetTextStyle(Create(0, DLG_GR_HEADER, CtlTextProc, uintptr_t(Encoded(TEXT_HEADER)), L"TxtHeader"),
                       HEADER_TEXT_STYLE);
        for (const CText & t : TEXTS)
            Create(t.style, t.id, CtlTextProc, uintptr_t(Encoded(t.text)), t.name);
        Create(0, DLG_GR_RESOLUTION, UiCtlDropListProc, 0, L"DropResolution");
        Create(0, DLG_GR_REFRESH, UiCtlDropListProc, 0, L"DropRefresh");
        Create(0, DLG_GR_MULTI_SAMPLE, UiCtlDropListProc, 0, L"DropMultiSample");
        Create(0, DLG_GR_SCALE, UiCtlDropListProc, 0, L"DropScale");
        const FrameId slider = Create(0, DLG_GR_QUALITY, UiSliderProc, 0, L"SliderQuality");
        Create(0, DLG_GR_ADVANCED, DlgOptGrAdvancedProc, 0, L"Advanced");
        const CtlSliderRange range{0, QUALITY_MOST};
        // The range is set before SelectCurrent moves the slider, so positions up to 3 are already
        // valid by then.
        FrSendMessage(slider, CTL_SLIDER_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
        FillMultiSample();
        FillUiScale();
        FillEntries();
        SelectCurrent();
        Accept();
    }

    void BuildLayout(Ui::CLayout & layout) override {
        layout.BeginColumn(0, 0, true);
        layout.AddChild(DLG_GR_HEADER, 0, 0, true);
        layout.AddSpace(SPACE, 0, 0);
        const uint32_t rows[][2] = {{1, 2}, {DLG_GR_RESOLUTION, DLG_GR_REFRESH}, {7, 3}, {DLG_GR_SCALE, DLG_GR_MULTI_SAMPLE}};
        for (uint32_t r = 0; r < 4; ++r) {
            // Rows alternate between labels and lists, so the odd rows 1 and 3 hold the lists. The
            // same least width for the first child keeps each label above its list.
            const bool lists = r % 2 == 1;
            layout.BeginRow(Ui::LAYOUT_ALIGN_FILL, 0, true);
            // The first child keeps its least width; a list row's second takes the rest beside it.
            layout.AddChild(rows[r][0], Ui::LAYOUT_ALIGN_START, 0, true).SetSize({LABEL_LEAST, 0}, Ui::LAYOUT_SIZE_MIN);
            layout.AddChild(rows[r][1], lists ? uint32_t(Ui::LAYOUT_ALIGN_FILL) : uint32_t(Ui::LAYOUT_ALIGN_START), 0, true);
            layout.End();
            layout.AddSpace(SPACE, 0, 0);
        }
        layout.AddChild(4, 0, 0, true);
        layout.AddSpace(QUALITY_SPACE, 0, 0);
        layout.BeginRow(Ui::LAYOUT_ALIGN_FILL, 0, true);
        layout.AddChild(5, Ui::LAYOUT_ALIGN_START, 0, true);
        layout.AddChild(6, Ui::LAYOUT_ALIGN_END, 0, true);
        layout.End();
        layout.AddChild(DLG_GR_QUALITY, Ui::LAYOUT_ALIGN_FILL, 0, true);
        layout.AddChild(DLG_GR_ADVANCED, Ui::LAYOUT_ALIGN_FILL, 0, true);
        // Closes the column opened at the top; the rows have closed themselves by now.
        layout.End();
    }

    void OnChildNotify(uintptr_t data) {
        CUiOptionPage::OnChildNotify(data);
        const FrNotify & n = *reinterpret_cast<const FrNotify *>(data);
        switch (n.childId) {
        case DLG_GR_ADVANCED:
            // The advanced child has applied settings of its own, so the selections and the slider
            // are read back from the device and the map.
            if (n.code == DLG_GR_ADV_APPLIED)
                SelectCurrent();
            break;
        case DLG_GR_COUNTDOWN:
            if (n.code == DLG_MSG_PRESSED_6) {
                // The new settings are already active when the countdown shows. Keeping them means
                // closing the box and saving the selections; expiry closes it and applies the
                // saved ones again.
                CloseChild(DLG_GR_COUNTDOWN);
                Accept();
            } else if (n.code == DLG_TIMEOUT_EXPIRED) {
                CloseChild(DLG_GR_COUNTDOWN);
                Revert();
            }
            break;
        case DLG_GR_REFUSED_BOX:
            if (n.code == DLG_MSG_PRESSED_5)
                CloseChild(DLG_GR_REFUSED_BOX);
            break;
        case DLG_GR_RESOLUTION:
            TraceOpened(TRACE, n);
            if (n.code == CTL_DROP_LIST_NOTIFY_CHANGED) {
                // The rate list must be rebuilt before Changed, because Apply reads its selection
                // as an index into the new entry's rates. With item 3 left over from the old size
                // and two rates in the new one, the index would be out of range. The rebuild also
                // puts the choice back to the default rate.
                FillRefresh(Selection(DLG_GR_RESOLUTION));
                Changed();
            }
            break;
        case DLG_GR_REFRESH:
        case DLG_GR_MULTI_SAMPLE:
            if (n.code == CTL_DROP_LIST_NOTIFY_CHANGED)
                Changed();
            break;
        case DLG_GR_QUALITY:
            if (n.code == CTL_SLIDER_NOTIFY_CHANGED)
                ApplyPreset(int32_t(n.value));
            break;
        case DLG_GR_SCALE:
            if (n.code == CTL_DROP_LIST_NOTIFY_CHANGED) {
                // The notification carries the item's index, not the size, so the item value is
                // looked up. Index 0 yields -1, for instance, and index 3 yields 2.
                const int32_t size = CtlDropListGetItemValue(Child(DLG_GR_SCALE), int32_t(n.value));
                FrSetUiSize(size);
                UiPrefSetEnum(PREF_UI_SCALE, size);
            }
            break;
        default: break;
        }
    }

    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t) {
        // The record is read only after the message is known to be the input mode one, since data
        // has another meaning for other messages.
        if (msg->message == FR_MSG_INPUT_MODE && reinterpret_cast<const FrInputModeRecord *>(data)->newMode == 3)
            SelectMultiSample();
        else if (msg->message == FR_MSG_SCALE_CHANGED)
            SelectUiScale();
    }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }

    FrameId Create(uint32_t style, uint32_t id, FrameProc proc, uintptr_t param, const wchar_t name[]) {
        return ActLoginDevCreate(TRACE, m_frame, style, id, proc, param, name);
    }

    void CloseChild(uint32_t id) {
        const FrameId child = Child(id);
        // A box may already be on its way out when a second event asks to close it; the check
        // keeps it from being destroyed twice.
        if (child && !FrIsDestroying(child))
            FrDestroy(child);
    }

    int32_t Selection(uint32_t list) const { return CtlDropListGetSelection(Child(list)); }

    void Clear(uint32_t list) { FrSendMessage(Child(list), CTL_DROP_LIST_CLEAR, 0, 0); }

    static uint32_t Mode() { return GrDeviceGetDisplayMode(nullptr); }

    // Adds the values the device supports and records where each one landed, since gaps shift the
    // items. With caps 0x1400, values 0, 1 and 3 are listed and m_sampleIndex becomes 0, 1, 0, 2,
    // 0: an unsupported value points at item 0.
    void FillMultiSample() {
        const FrameId list = Child(DLG_GR_MULTI_SAMPLE);
        const uint32_t caps = GrDeviceGetOption(nullptr, GR_OPT_CAPS);
        int32_t index = 0;
        for (uint32_t value = 0; value < SAMPLE_VALUES; ++value) {
            m_sampleIndex[value] = 0;
            if (SAMPLES[value].cap && !(caps & SAMPLES[value].cap))
                continue;
            CtlDropListAddItem(list, Encoded(SAMPLES[value].text), int32_t(value));
            m_sampleIndex[value] = index++;
        }
    }

    // Windowed entries first, then one full-screen entry per size of the modes that count, each
    // with the default rate and the size's rates in ascending order.
    void FillEntries() {
        m_rates.clear();
        m_entries.clear();
        // Slot 0 holds the default rate, written as 0. The windowed entries share it, with first 0
        // and count 1.
        m_rates.push_back(0);
        for (uint32_t variant = 0; variant < WINDOWED_VARIANTS; ++variant)
            m_entries.push_back({GR_DISPLAY_WINDOWED, int32_t(variant), 0, 0, 0, 1});
        struct Group {
            uint32_t              width, height;
            std::vector<uint32_t> rates;
        };
        std::vector<Group> groups;
        // Maps a size to an index in groups instead of a pointer, because groups moves its
        // elements when it grows.
        std::unordered_map<uint64_t, size_t, SizeHasher> bySize;
        const int32_t backEnd = GrDeviceGetBackEnd(nullptr);
        uint32_t width = 0, height = 0, bits = 0, refresh = 0;
        for (uint32_t index = 0; GrDeviceEnumDisplayMode(backEnd, 0, index, &width, &height, &bits, &refresh); ++index) {
            if (bits < LEAST_BITS || width < LEAST_WIDTH || height < LEAST_HEIGHT)
                continue;
            const uint64_t key = uint64_t(height) << 32 | width;
            const auto found = bySize.find(key);
            if (found == bySize.end()) {
                bySize.emplace(key, groups.size());
                // A new size starts with rate 0 beside the first real one. After the ascending
                // sort 0 comes first, so item 0 of a rate list is the default rate.
                groups.push_back({width, height, {0, refresh}});
            } else {
                groups[found->second].rates.push_back(refresh);
            }
        }
        for (Group & g : groups) {
            // The slice start must be taken before the rates are appended. For 800 x 600 at 60 and
            // 75 and 1024 x 768 at 60, m_rates becomes 0, 0, 60, 75, 0, 60, and the entries get
            // first 1 with count 3 and first 4 with count 2.
            m_entries.push_back({GR_DISPLAY_FULLSCREEN, 0, int32_t(g.width), int32_t(g.height), int32_t(m_rates.size()),
                                 int32_t(g.rates.size())});
            std::sort(g.rates.begin(), g.rates.end());
            m_rates.insert(m_rates.end(), g.rates.begin(), g.rates.end());
        }
        // Sorting the entries leaves m_rates alone, which works because each entry carries its own
        // slice. The windowed entries stay outside the sorted range and so keep their indices.
        if (m_entries.size() - WINDOWED_VARIANTS >= 2)
            std::stable_sort(m_entries.begin() + WINDOWED_VARIANTS, m_entries.end(),
                             [](const DlgOptGrEntry & a, const DlgOptGrEntry & b) {
                                 return a.width != b.width ? a.width < b.width : a.height < b.height;
                             });
#ifdef OV_DEV
        for (const DlgOptGrEntry & e : m_entries)
            LogPrintA(0, "%s: entry mode %d variant %d size %d x %d rates %d", TRACE, e.mode, e.variant, e.width,
                      e.height, e.count);
#endif
        const FrameId list = Child(DLG_GR_RESOLUTION);
        for (uint32_t variant = 0; variant < WINDOWED_VARIANTS; ++variant)
            CtlDropListAddItem(list, Encoded(WINDOWED_VARIANT_TEXTS[variant]), int32_t(variant));
        for (size_t e = WINDOWED_VARIANTS; e < m_entries.size(); ++e) {
            wchar_t size[32];
            // Two 32-bit numbers take at most 20 digits, so with the separator and the terminator
            // 24 characters are enough and 32 suffice.
            std::swprintf(size, 32, L"%u x %u", uint32_t(m_entries[e].width), uint32_t(m_entries[e].height));
            CtlDropListAddItem(list,
                               reinterpret_cast<const wchar_t *>(TextEncodeIdParams(TEXT_SIZE, TEXT_PARAM_STR1, size, TEXT_PARAM_END)),
                               int32_t(e));
        }
    }

    // Rebuilds the rate list from the entry's slice of m_rates and selects item 0. A caller that
    // wants another rate must select it after this call. Windowed entries show the single default
    // rate in a disabled list.
    void FillRefresh(int32_t entry) {
        ASSERT(entry >= 0 && size_t(entry) < m_entries.size());
        const DlgOptGrEntry & e = m_entries[size_t(entry)];
        ASSERT(e.count > 0);
        const FrameId list = Child(DLG_GR_REFRESH);
        Clear(DLG_GR_REFRESH);
        for (int32_t i = 0; i < e.count; ++i) {
            const uint32_t rate = m_rates[size_t(e.first + i)];
            const uint16_t * text =
                rate ? TextEncodeIdParams(TEXT_RATE, TEXT_PARAM_NUM1, rate, TEXT_PARAM_END) : TextEncodeId(TEXT_DEFAULT_RATE);
            CtlDropListAddItem(list, reinterpret_cast<const wchar_t *>(text), int32_t(i));
        }
        CtlDropListSelect(list, 0);
        FrEnable(list, e.mode == GR_DISPLAY_FULLSCREEN ? 1 : 0);
    }

    void SelectCurrent() {
        const uint32_t mode = Mode();
        const int32_t width = int32_t(GrDeviceGetOption(nullptr, GR_OPT_WIDTH));
        const int32_t height = int32_t(GrDeviceGetOption(nullptr, GR_OPT_HEIGHT));
        const int32_t variant = int32_t(GrDeviceGetOption(nullptr, GR_OPT_WINDOW_STATE));
        // Entry 0, the first windowed variant, stands in when the device's state matches no entry.
        // A windowed match ignores the size, since those entries store 0 x 0.
        int32_t entry = 0;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const DlgOptGrEntry & e = m_entries[i];
            if (uint32_t(e.mode) == mode && e.variant == variant &&
                (mode == GR_DISPLAY_WINDOWED || (e.width == width && e.height == height))) {
                entry = int32_t(i);
                break;
            }
        }
        CtlDropListSelect(Child(DLG_GR_RESOLUTION), entry);
        FillRefresh(entry);
        const DlgOptGrEntry & e = m_entries[size_t(entry)];
        const uint32_t rate = mode < GR_DISPLAY_MODE_COUNT ? Option(mode, GR_OPT_REFRESH) : 0;
        // The index counts within the entry's slice, not within m_rates. A rate the entry lacks
        // leaves 0, the default rate.
        int32_t rateIndex = 0;
        for (int32_t i = 0; i < e.count; ++i)
            if (m_rates[size_t(e.first + i)] == rate) {
                rateIndex = i;
                break;
            }
        CtlDropListSelect(Child(DLG_GR_REFRESH), rateIndex);
        SelectMultiSample();
        FrSendMessage(Child(DLG_GR_QUALITY), CTL_SLIDER_SET_VALUE, uintptr_t(QualityPosition()), 0);
    }

    // Estimates the slider position from the settings in force, as they may match no preset.
    // Terrain 2 gives position 1, enabled post-processing raises that to 2, and reflections 3 with
    // shadows 4 give 3 whatever the terrain is.
    static int32_t QualityPosition() {
        // Terrain quality 1-3 gives 0-2; the map's value comes from a file, so others are clamped.
        int32_t position = std::clamp(MapGetGraphicsPref(MAP_PREF_TERRAIN_QUALITY), 1, 3) - 1;
        if (PostProcIsEnabled() && position < 2)
            position = 2;
        if (MapGetGraphicsPref(MAP_PREF_REFLECTIONS) == 3 && AvShadowGetQuality() == 4)
            position = 3;
        return position;
    }

    void SelectMultiSample() {
        const uint32_t mode = Mode();
        // The mode is used as an index into the per-mode options, so a value outside the known
        // modes leaves the list as it is.
        if (mode >= GR_DISPLAY_MODE_COUNT)
            return;
        const uint32_t value = Option(mode, GR_OPT_ANTIALIAS);
        CtlDropListSelect(Child(DLG_GR_MULTI_SAMPLE), value < SAMPLE_VALUES ? m_sampleIndex[value] : 0);
        // Matches the test in Apply, which does not write full-screen multisampling while the back
        // buffer is lockable; the list is disabled in that case.
        const bool locked = mode == GR_DISPLAY_FULLSCREEN && Option(GR_DISPLAY_FULLSCREEN, GR_OPT_LOCKABLE_BACK_BUFFER);
        FrEnable(Child(DLG_GR_MULTI_SAMPLE), locked ? 0 : 1);
    }

    // Both dimensions must exceed their limits for the size to be a free choice. At 1024 x 600 it
    // is locked, because the height is not above 600.
    static bool ScaleLocked() {
        return GrDeviceGetOption(nullptr, GR_OPT_WIDTH) <= SCALE_WIDTH_ABOVE ||
               GrDeviceGetOption(nullptr, GR_OPT_HEIGHT) <= SCALE_HEIGHT_ABOVE || FrIsUiSizeAuto();
    }

    // Looks the size up by value, since item indices and sizes differ: size 0 is item 1. A size
    // outside the table leaves the selection untouched.
    void SelectScaleItem() {
        const int32_t size = FrGetUiSize();
        for (int32_t i = 0; i < int32_t(std::size(SCALES)); ++i)
            if (SCALES[i].size == size)
                CtlDropListSelect(Child(DLG_GR_SCALE), i);
    }

    void FillUiScale() {
        Clear(DLG_GR_SCALE);
        for (const CScale & s : SCALES)
            CtlDropListAddItem(Child(DLG_GR_SCALE), Encoded(s.text), s.size);
        SelectScaleItem();
        FrEnable(Child(DLG_GR_SCALE), ScaleLocked() ? 0 : 1);
    }

    void SelectUiScale() {
        if (ScaleLocked()) {
            CtlDropListSelect(Child(DLG_GR_SCALE), 0);
            FrEnable(Child(DLG_GR_SCALE), 0);
            return;
        }
        SelectScaleItem();
        FrEnable(Child(DLG_GR_SCALE), 1);
    }

    // Pushes the differences between the lists and the device, then validates once. The result can
    // hold both bits: a new size that is refused gives 3. Windowed variant and multisample changes
    // alone set no confirm bit.
    uint32_t Apply() {
        uint32_t bits = 0;
        const int32_t index = Selection(DLG_GR_RESOLUTION);
        ASSERT(index >= 0 && size_t(index) < m_entries.size());
        const DlgOptGrEntry & e = m_entries[size_t(index)];
        const int32_t sampleIndex = Selection(DLG_GR_MULTI_SAMPLE);
        ASSERT(sampleIndex >= 0);
        const uint32_t samples = uint32_t(CtlDropListGetItemValue(Child(DLG_GR_MULTI_SAMPLE), sampleIndex));
        // Everything is read before anything is set: a read hands the device the changes so far,
        // and the validation below must be the one that does.
        const uint32_t mode = Mode();
        const uint32_t width = Option(GR_DISPLAY_FULLSCREEN, GR_OPT_WIDTH);
        const uint32_t height = Option(GR_DISPLAY_FULLSCREEN, GR_OPT_HEIGHT);
        const uint32_t refresh = Option(GR_DISPLAY_FULLSCREEN, GR_OPT_REFRESH);
        const uint32_t variantNow = Option(GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_STATE);
        // Read for the mode being switched to, which may not be the current one, so the comparison
        // is with what that mode would use.
        const uint32_t samplesNow = Option(uint32_t(e.mode), GR_OPT_ANTIALIAS);
        const bool fullLocked = Option(GR_DISPLAY_FULLSCREEN, GR_OPT_LOCKABLE_BACK_BUFFER) != 0;
        if (e.mode == GR_DISPLAY_FULLSCREEN) {
            if (width != uint32_t(e.width)) {
                GrDeviceSetModeOption(nullptr, GR_DISPLAY_FULLSCREEN, GR_OPT_WIDTH, uint32_t(e.width));
                bits |= APPLY_CONFIRM;
            }
            if (height != uint32_t(e.height)) {
                GrDeviceSetModeOption(nullptr, GR_DISPLAY_FULLSCREEN, GR_OPT_HEIGHT, uint32_t(e.height));
                bits |= APPLY_CONFIRM;
            }
            const int32_t rateIndex = Selection(DLG_GR_REFRESH);
            ASSERT(rateIndex >= 0 && rateIndex < e.count);
            // The selection is relative to the entry. With first 4 and rate item 1 this reads
            // m_rates[5].
            const uint32_t rate = m_rates[size_t(e.first + rateIndex)];
            if (refresh != rate) {
                GrDeviceSetModeOption(nullptr, GR_DISPLAY_FULLSCREEN, GR_OPT_REFRESH, rate);
                UiPrefSetValue(PREF_REFRESH, rate);
                bits |= APPLY_CONFIRM;
            }
        } else {
            // The windowed entries come first, so the list index doubles as the variant number.
            const uint32_t variant = uint32_t(index) < WINDOWED_VARIANTS ? uint32_t(index) : 0;
            if (variantNow != variant) {
                GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_STATE, variant);
                UiPrefSetValue(PREF_SCREEN_BORDERLESS, variant);
            }
        }
        if (mode != uint32_t(e.mode)) {
            GrDeviceSetDisplayMode(nullptr, uint32_t(e.mode));
            if (e.mode == GR_DISPLAY_WINDOWED)
                UiPrefSetNumber(PREF_WINDOWED, 1);
            else
                bits |= APPLY_CONFIRM;
        }
        if (samplesNow != samples) {
            // Written for both modes so that a later switch keeps the choice, except for full
            // screen when its back buffer is lockable.
            GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_ANTIALIAS, samples);
            if (!fullLocked)
                GrDeviceSetModeOption(nullptr, GR_DISPLAY_FULLSCREEN, GR_OPT_ANTIALIAS, samples);
            UiPrefSetEnum(PREF_MULTI_SAMPLE, int32_t(samples));
        }
        if (!GrDeviceValidate(nullptr))
            bits |= APPLY_REFUSED;
#ifdef OV_DEV
        LogPrintA(0, "%s: applied entry %d, display mode %u, bits %u", TRACE, index, uint32_t(e.mode), bits);
#endif
        return bits;
    }

    void Changed() {
        const uint32_t bits = Apply();
        // Refusal is tested first because the confirm bit may be set as well, and settings the
        // device rejected must not be offered for keeping.
        if (bits & APPLY_REFUSED) {
            Revert();
            // Revert may end in an alert and a request to quit, so the page is checked before a
            // box is created on it.
            if (!FrIsValid(m_frame))
                return;
            // The box keeps its own copy of the text.
            const FrameId box = Create(REFUSED_BOX_STYLE, DLG_GR_REFUSED_BOX, UiCtlMsgBoxProc,
                                       reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_REFUSED)), L"RefusedBox");
            FrAttachProc(box, UiCtlDlgProc, 0);
            FrSendMessage(box, DLG_MSG_SET_CAPTION_5, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_OK)), 0);
        } else if (bits & APPLY_CONFIRM) {
            // A countdown still open from an earlier change is replaced, so the new change gets
            // its full 15 seconds. Accept is not called here; it waits for the keep button.
            CloseChild(DLG_GR_COUNTDOWN);
            const FrameId box = Create(COUNTDOWN_STYLE, DLG_GR_COUNTDOWN, DlgTimeoutProc,
                                       reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_CONFIRM)), L"Countdown");
            FrAttachProc(box, UiCtlDlgProc, 0);
            FrSendMessage(box, DLG_MSG_SET_CAPTION_4, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_REVERT)), 0);
            FrSendMessage(box, DLG_MSG_SET_CAPTION_6, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_KEEP)), 0);
            ActLoginDevName(TRACE, L"Keep", FrGetChild(box, KEEP_BUTTON));
            DlgTimeoutStart(box, CONFIRM_SECONDS);
        } else {
            Accept();
        }
    }

    // Saves list indices, not sizes or rates. They remain meaningful because the entry table is
    // filled once, in OnCreate, and not reordered afterwards.
    void Accept() {
        FrSetUserData(Child(DLG_GR_RESOLUTION), uintptr_t(Selection(DLG_GR_RESOLUTION)));
        FrSetUserData(Child(DLG_GR_REFRESH), uintptr_t(Selection(DLG_GR_REFRESH)));
#ifdef OV_DEV
        LogPrintA(0, "%s: accepted entry %d, display mode %u", TRACE, Selection(DLG_GR_RESOLUTION), Mode());
#endif
    }

    void Revert() {
        const int32_t entry = int32_t(FrGetUserData(Child(DLG_GR_RESOLUTION)));
        CtlDropListSelect(Child(DLG_GR_RESOLUTION), entry);
        // Has to come before the saved rate is selected, since it empties the list and selects
        // item 0.
        FillRefresh(entry);
        CtlDropListSelect(Child(DLG_GR_REFRESH), int32_t(FrGetUserData(Child(DLG_GR_REFRESH))));
        CtlDropListSelect(Child(DLG_GR_MULTI_SAMPLE), int32_t(FrGetUserData(Child(DLG_GR_MULTI_SAMPLE))));
        // Only refusal counts here. Going back often sets the confirm bit too, and ignoring it
        // keeps the rollback from opening another countdown.
        if (!(Apply() & APPLY_REFUSED))
            return;
        // Neither the new settings nor the old ones: nothing can be shown any more.
        AlertShow(ConstGetEmbeddedText(EMBEDDED_REFUSED_TWICE), ALERT_PAGE);
        EvtQuit();
    }

    // Sends one preset row to the engine and stores it as preferences. Position 3, for example,
    // sets terrain 3, reflections 3, shader 3 and shadows 4, with post-processing on. The player
    // resolution goes to its preference alone.
    void ApplyPreset(int32_t position) {
        ASSERT(position >= 0 && position <= QUALITY_MOST);
        const CPreset & p = PRESETS[position];
        MapSetGraphicsPref(MAP_PREF_TERRAIN_QUALITY, p.terrain);
        UiPrefSetEnum(PREF_TERRAIN_QUALITY, p.terrain);
        MapSetGraphicsPref(MAP_PREF_REFLECTIONS, p.reflections);
        UiPrefSetEnum(PREF_REFLECTIONS, p.reflections);
        SetBoth(GR_OPT_SHADER_LEVEL, p.shader);
        UiPrefSetEnum(PREF_SHADER_QUALITY, int32_t(p.shader));
        SetBoth(GR_OPT_FILTER, p.filtering);
        UiPrefSetValue(PREF_TEX_FILTER_MODE, p.filtering);
        AvShadowSetLevel(p.shadows);
        UiPrefSetEnum(PREF_SHADOW_QUALITY, p.shadows);
        SetBoth(GR_OPT_MIP_SKIP, p.textureDetail);
        UiPrefSetValue(PREF_TEXTURE_LOD, p.textureDetail);
        // Post-processing is switched on by running its detection and off by shutting it down;
        // QualityPosition later asks whether it is enabled.
        if (p.postProcess)
            PostProcDetectSupport();
        else
            PostProcShutdown();
        UiPrefSetNumber(PREF_POST_PROCESS, p.postProcess);
        UiPrefSetNumber(PREF_PLAYER_RESOLUTION, p.playerResolution);
        // Comes after the map's terrain and reflection values are set, so that they are in place
        // when applied. The advanced child is told last, once the whole row has been written.
        MapApplyTerrainPrefs();
        FrSendMessage(Child(DLG_GR_ADVANCED), DLG_GR_ADV_RELOAD, 0, 0);
    }

    // List position of each multisample value, needed because unsupported values are left out of
    // the list.
    int32_t                    m_sampleIndex[SAMPLE_VALUES] = {};
    // The rates of all entries end to end; an entry finds its own through first and count.
    std::vector<uint32_t>      m_rates;
    // Kept in the order of the resolution list. Adding an item to one without the other would make
    // selections name the wrong entry.
    std::vector<DlgOptGrEntry> m_entries;
};

} // namespace
} // namespace IDlgOptGr

void DlgOptGrProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CtlInstance<IDlgOptGr::CDlgOptGr>(msg, data, result);
}
