// The district dialog: region, language and district-number lists with OK and Cancel on the
// product's dialog window. The parent hears the choice on OK, Cancel, and each change.
#include "Ui/Controls/District/UiCtlDistrictInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Text/TextDecode.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Shell/Services/UiDistrictCounts.h"

#include <algorithm>
#include <set>

namespace IUiCtlDistrictDlg {
namespace {

using namespace IUiCtlDistrict;

// Runs three dependent lists: the region decides which languages are offered, and region and
// language together give the territory whose district numbers are listed. A change rebuilds the
// lists that depend on it and is reported to the parent as a complete target, built from the
// selected values. The parent fills the dialog by message after creating it. Opening the number
// list may first wait for counts, with all three lists disabled until the answer comes. OK or
// Cancel notifies the parent, after which the dialog destroys itself.
constexpr uint32_t STYLE_ADDED = 0x20;
constexpr uint32_t OK_STYLE = 0x24300, CANCEL_STYLE = 0x22300;
constexpr TextId   TEXT_TRAVEL = 687, TEXT_OK = 35, TEXT_CANCEL = 24, TEXT_INTERNATIONAL_LANGUAGE = 3;
constexpr uint32_t REGION_ORDER[] = {0, 4, 3, 1, 2, 5};
constexpr uint32_t PLACE_BUTTON = FR_DOCK_BOTTOM | FR_DOCK_RIGHT | FR_DOCK_CUT_WIDTH;
constexpr uint32_t PLACE_LIST = FR_DOCK_TOP | FR_DOCK_RIGHT | FR_DOCK_CUT_WIDTH;
constexpr uint32_t PLACE_REGION = FR_DOCK_TOP | FR_DOCK_FILL_WIDTH;
constexpr uint32_t LIMIT_WIDTH = 0x1;
// Cannot clash with an entry, because regions, languages and numbers in these lists are zero or
// more.
constexpr int32_t  NONE = -1;

const wchar_t * Encoded(TextId id) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(id));
}

int32_t SelectedValue(FrameId list) {
    const int32_t index = CtlDropListGetSelection(list);
    return index < 0 ? NONE : CtlDropListGetItemValue(list, index);
}

// Selects the entry of the value; false when there is none.
bool SelectValue(FrameId list, int32_t value) {
    for (int32_t i = 0; i < int32_t(EntryCount(list)); ++i) {
        if (CtlDropListGetItemValue(list, i) == value) {
            CtlDropListSelect(list, i);
            return true;
        }
    }
    return false;
}

// Empties the list; the value selected before.
int32_t Empty(FrameId list) {
    // Read before the clear, so that Reselect can find the same value among the new entries.
    const int32_t previous = SelectedValue(list);
    FrSendMessage(list, CTL_DROP_LIST_CLEAR, 0, 0);
    return previous;
}

// The previous value when it is still there, else `fallback`, else the first entry.
void Reselect(FrameId list, int32_t previous, int32_t fallback) {
    // A previous value of NONE is skipped, and a fallback of NONE matches no entry, so both lead
    // on to the next choice. An empty list stays without a selection.
    if ((previous != NONE && SelectValue(list, previous)) || SelectValue(list, fallback))
        return;
    if (EntryCount(list))
        CtlDropListSelect(list, 0);
}

bool RegionVisible(uint32_t region) {
    if (region == REGION_INTERNATIONAL)
        return Visible(UI_DISTRICT_TERRITORY_INTERNATIONAL);
    // One visible territory is enough: region 3 is offered if any of 1, 3 and 4 is visible.
    for (int32_t territory = 0; territory <= 6; ++territory) {
        if (RegionOf(territory) == region && Visible(territory))
            return true;
    }
    return false;
}

class CDistrictDlg : public CUiCtl {
public:
    void OnCreate(uintptr_t) override {
        const bool travel = FrTestStyle(m_frame, UI_DISTRICT_DLG_TRAVEL);
        const FrameId ok = FrCreate(m_frame, OK_STYLE, UI_DISTRICT_DLG_CHILD_OK, UiCtlBtnProc,
                                    reinterpret_cast<uintptr_t>(Encoded(travel ? TEXT_TRAVEL : TEXT_OK)), nullptr);
        const FrameId cancel = FrCreate(m_frame, CANCEL_STYLE, UI_DISTRICT_DLG_CHILD_CANCEL, UiCtlBtnProc,
                                        reinterpret_cast<uintptr_t>(Encoded(TEXT_CANCEL)), nullptr);
        for (FrameId button : {ok, cancel})
            FrSetProcFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_100, 0);
        CreateList(m_frame, UI_DISTRICT_DLG_CHILD_NUMBER, true);
        CreateList(m_frame, UI_DISTRICT_DLG_CHILD_LANGUAGE, false);
        CreateList(m_frame, UI_DISTRICT_DLG_CHILD_REGION, false);
        UpdateEnabled();
        FrSubscribeMessage(m_frame, UI_MSG_DISTRICT_COUNTS_ARRIVED);
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        switch (notify.childId) {
        case UI_DISTRICT_DLG_CHILD_OK:
        case UI_DISTRICT_DLG_CHILD_CANCEL:
            // Close destroys the frame, so nothing may use the dialog after this call.
            if (notify.code == CTL_BTN_CLICKED)
                Close(notify.childId == UI_DISTRICT_DLG_CHILD_OK);
            break;
        case UI_DISTRICT_DLG_CHILD_NUMBER:
            if (notify.code == CTL_DROP_LIST_NOTIFY_OPENED)
                NumbersOpened();
            else if (notify.code == CTL_DROP_LIST_NOTIFY_CHANGED)
                ReportChange();
            break;
        case UI_DISTRICT_DLG_CHILD_LANGUAGE:
            if (notify.code == CTL_DROP_LIST_NOTIFY_CHANGED) {
                // The language can change the territory, as in region 3, so the numbers have to be
                // built anew.
                BuildNumbers();
                ReportChange();
            }
            break;
        case UI_DISTRICT_DLG_CHILD_REGION:
            if (notify.code == CTL_DROP_LIST_NOTIFY_CHANGED) {
                // The order matters: BuildNumbers finds the territory from the language selection
                // that BuildLanguages has just made.
                BuildLanguages();
                BuildNumbers();
                ShowLanguages();
                ReportChange();
            }
            break;
        default: break;
        }
    }

    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        // Same order as the child ids 2, 3 and 4, which the loop counts through. The widths only
        // grow, so the dialog does not shrink when a list gets shorter entries.
        float * widest[] = {&m_widestNumber, &m_widestLanguage, &m_widestRegion};
        float listsWidth = 0, listHeight = 0;
        for (uint32_t i = 0; i < 3; ++i) {
            const Vec2 size = FrMeasure(Child(UI_DISTRICT_DLG_CHILD_NUMBER + i), {0, 0});
            *widest[i] = std::max(*widest[i], size.x);
            listsWidth += *widest[i];
            listHeight = std::max(listHeight, size.y);
        }
        const Vec2 ok = FrMeasure(Child(UI_DISTRICT_DLG_CHILD_OK), {0, 0});
        const Vec2 cancel = FrMeasure(Child(UI_DISTRICT_DLG_CHILD_CANCEL), {0, 0});
        *record.result = {std::max(ok.x + cancel.x, listsWidth), listHeight + std::max(ok.y, cancel.y)};
    }

    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        FrRect rect{0, 0, record.clientWidth, record.clientHeight};
        FrRect row = rect;
        // The buttons are placed in a copy of the rectangle, and the lists' rectangle then loses
        // the height of the taller button.
        const float cancelHeight = FrMeasure(Child(UI_DISTRICT_DLG_CHILD_CANCEL), {0, 0}).y;
        const float okHeight = FrMeasure(Child(UI_DISTRICT_DLG_CHILD_OK), {0, 0}).y;
        // Placed from the right edge inward, so Cancel is outermost and OK stands to its left.
        FrPlaceInRect(Child(UI_DISTRICT_DLG_CHILD_CANCEL), PLACE_BUTTON, &row, nullptr);
        FrPlaceInRect(Child(UI_DISTRICT_DLG_CHILD_OK), PLACE_BUTTON, &row, nullptr);
        FrInsetRect(FR_DOCK_BOTTOM, &rect, std::max(cancelHeight, okHeight));
        // Uses the widths OnMeasure collected. Number and language are cut from the right and the
        // region takes what is left, including the language list's share when that is hidden.
        FrPlaceLimits number{LIMIT_WIDTH, m_widestNumber, 0, 0, 0, 0, 0};
        FrPlaceInRect(Child(UI_DISTRICT_DLG_CHILD_NUMBER), PLACE_LIST, &rect, &number);
        if (FrIsVisible(Child(UI_DISTRICT_DLG_CHILD_LANGUAGE))) {
            FrPlaceLimits language{LIMIT_WIDTH, m_widestLanguage, 0, 0, 0, 0, 0};
            FrPlaceInRect(Child(UI_DISTRICT_DLG_CHILD_LANGUAGE), PLACE_LIST, &rect, &language);
        }
        FrPlaceInRect(Child(UI_DISTRICT_DLG_CHILD_REGION), PLACE_REGION, &rect, nullptr);
    }

    void Fill(const DistrictTarget & t) {
        // Chosen asserts that a map is set, so this comes before any list is filled.
        m_mapId = t.mapId;
        // Kept so that BuildNumbers can list the asked number even when it is above the count.
        m_asked = t.number;
        const uint32_t region = RegionOf(t.territory);
        BuildRegions();
        // On failure the region picked by BuildRegions stays selected, and the dialog goes on with
        // that one.
        if (region == REGION_NONE || !SelectValue(Child(UI_DISTRICT_DLG_CHILD_REGION), int32_t(region)))
            LogPrintA(LOG_LEVEL_INFO, "District dialog: territory %d is not listed", t.territory);
        BuildLanguages();
        // The international region has a single language entry whose value may differ from the
        // target's language, so the entry already selected is taken.
        const int32_t shown = region == REGION_INTERNATIONAL ? SelectedValue(Child(UI_DISTRICT_DLG_CHILD_LANGUAGE))
                                                             : ShownLanguage(t.territory, t.language);
        if (!SelectValue(Child(UI_DISTRICT_DLG_CHILD_LANGUAGE), shown))
            LogPrintA(LOG_LEVEL_INFO, "District dialog: language %d is not listed", t.language);
        BuildNumbers();
        if (!SelectValue(Child(UI_DISTRICT_DLG_CHILD_NUMBER), int32_t(std::min(t.number, UI_DISTRICT_NUMBER_MAX))))
            LogPrintA(LOG_LEVEL_INFO, "District dialog: district %u is not listed", t.number);
        ShowLanguages();
    }

    void Heard(uint32_t message, uintptr_t data) {
        if (message != UI_MSG_DISTRICT_COUNTS_ARRIVED || !m_waiting)
            return;
        const auto & arrived = *reinterpret_cast<const UiDistrictCountsArrived *>(data);
        // An answer for another map or territory leaves the wait on.
        if (arrived.mapId != m_mapId || arrived.territory != ChosenTerritory())
            return;
        // Cleared first, because UpdateEnabled keeps all three lists disabled while it is set.
        m_waiting = false;
        UpdateEnabled();
        BuildNumbers();
        CtlDropListOpen(Child(UI_DISTRICT_DLG_CHILD_NUMBER));
    }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }

    void UpdateEnabled() {
        for (uint32_t id : {UI_DISTRICT_DLG_CHILD_NUMBER, UI_DISTRICT_DLG_CHILD_LANGUAGE, UI_DISTRICT_DLG_CHILD_REGION}) {
            const FrameId list = Child(id);
            // A list with fewer than two entries offers no choice. Disabling all three during a
            // wait also keeps the player from changing the territory the request was made for.
            FrEnable(list, EntryCount(list) >= 2 && !m_waiting);
        }
    }

    // Both selections are needed, since region 3 covers three territories told apart only by
    // language.
    int32_t ChosenTerritory() const {
        const int32_t region = SelectedValue(Child(UI_DISTRICT_DLG_CHILD_REGION));
        const int32_t language = SelectedValue(Child(UI_DISTRICT_DLG_CHILD_LANGUAGE));
        if (region == NONE || language == NONE)
            return UI_DISTRICT_TERRITORY_NONE;
        return TerritoryOf(uint32_t(region), language);
    }

    int32_t ChosenLanguage() const {
        // Turns the shown language back into the language the territory uses for its districts,
        // which is the one counts and targets are keyed by.
        return int32_t(DistrictLanguage(ChosenTerritory(), SelectedValue(Child(UI_DISTRICT_DLG_CHILD_LANGUAGE))));
    }

    // False when a list has no choice: its values came from outside the tables.
    bool Chosen(DistrictTarget * t) const {
        // Holds only after Fill has run.
        ASSERT(m_mapId != UI_DISTRICT_MAP_NONE);
        const int32_t number = SelectedValue(Child(UI_DISTRICT_DLG_CHILD_NUMBER));
        const int32_t territory = ChosenTerritory();
        if (number == NONE || territory == UI_DISTRICT_TERRITORY_NONE)
            return false;
        *t = {m_mapId, territory, ChosenLanguage(), uint32_t(number)};
        return true;
    }

    void BuildRegions() {
        const FrameId list = Child(UI_DISTRICT_DLG_CHILD_REGION);
        const int32_t previous = Empty(list);
        for (uint32_t region : REGION_ORDER) {
            if (RegionVisible(region))
                AddEntry(list, TextEncodeId(RegionName(region)), int32_t(region));
        }
        const int32_t territory = World().currentTerritory();
        // Asking IsTerritory first avoids the log line RegionOf writes for an unknown territory.
        const uint32_t home = IsTerritory(territory) ? RegionOf(territory) : REGION_NONE;
        Reselect(list, previous, home == REGION_NONE ? NONE : int32_t(home));
        UpdateEnabled();
    }

    void BuildLanguages() {
        const FrameId list = Child(UI_DISTRICT_DLG_CHILD_LANGUAGE);
        const int32_t previous = Empty(list);
        const int32_t region = SelectedValue(Child(UI_DISTRICT_DLG_CHILD_REGION));
        if (region == int32_t(REGION_INTERNATIONAL)) {
            // A single entry with a general name stands for the region; its value is the first
            // language listed for the international territory.
            const std::vector<int32_t> languages = LanguagesOf(UI_DISTRICT_TERRITORY_INTERNATIONAL);
            if (!languages.empty())
                AddEntry(list, TextEncodeId(TEXT_INTERNATIONAL_LANGUAGE), languages.front());
        } else if (region != NONE) {
            // The set removes doubles and sorts by id. Region 1 holds only territory 6, whose
            // languages are all shown as 7, so it gets one entry.
            std::set<int32_t> shown;
            for (int32_t territory = 0; territory <= 6; ++territory) {
                if (RegionOf(territory) != uint32_t(region) || !Visible(territory))
                    continue;
                for (int32_t language : LanguagesOf(territory))
                    shown.insert(ShownLanguage(territory, language));
            }
            for (int32_t language : shown)
                AddEntry(list, TextEncodeId(LangGetNameText(uint32_t(language))), language);
        }
        Reselect(list, previous, NONE);
        UpdateEnabled();
    }

    void BuildNumbers() {
        const FrameId list = Child(UI_DISTRICT_DLG_CHILD_NUMBER);
        const int32_t previous = Empty(list);
        // Value 0 is always present, so the fallback of Reselect below always finds an entry.
        AddEntry(list, TextEncodeId(TEXT_ANY), 0);
        const int32_t territory = ChosenTerritory();
        const uint32_t n = territory == UI_DISTRICT_TERRITORY_NONE ? 0 : ListedCount(m_mapId, territory, ChosenLanguage());
        auto add = [&](uint32_t number) {
            AddEntry(list, TextEncodeIdParams(TEXT_NUMBER, TEXT_PARAM_NUM1, number, TEXT_PARAM_END), int32_t(number));
        };
        for (uint32_t number = 1; number <= n; ++number)
            add(number);
        // With 3 districts counted and 7 asked for, the list holds any, 1, 2, 3 and 7.
        if (m_asked > n && m_asked <= UI_DISTRICT_NUMBER_MAX)
            add(m_asked);
        Reselect(list, previous, 0);
        UpdateEnabled();
    }

    void ShowLanguages() {
        const FrameId list = Child(UI_DISTRICT_DLG_CHILD_LANGUAGE);
        // The international region offers no choice of language, so its list is hidden. It keeps
        // its entry, which ChosenTerritory still reads.
        const int show = SelectedValue(Child(UI_DISTRICT_DLG_CHILD_REGION)) != int32_t(REGION_INTERNATIONAL);
        // The layout is redone only when the visibility really changes.
        if ((FrIsVisible(list) != 0) == (show != 0))
            return;
        FrShow(list, show);
        FrInvalidateLayout(m_frame);
    }

    void NumbersOpened() {
        const FrameId list = Child(UI_DISTRICT_DLG_CHILD_NUMBER);
        const int32_t territory = ChosenTerritory();
        // Closed until the counts are known to be fresh. Otherwise Heard rebuilds the numbers and
        // opens the list when the answer arrives.
        CtlDropListClose(list);
        if (territory == UI_DISTRICT_TERRITORY_NONE)
            return;
        if (World().countsQuery(m_mapId, territory) == UI_DISTRICT_COUNTS_FRESH) {
            BuildNumbers();
            CtlDropListOpen(list);
            return;
        }
        // The number list is disabled during a wait, so it should not be opened a second time.
        ASSERTMSG(!m_waiting, "a second count request of the district dialog");
        World().countsRequest(m_mapId, territory);
        m_waiting = true;
        UpdateEnabled();
    }

    void ReportChange() {
        DistrictTarget t{};
        // An incomplete choice is not reported. The target is a local, so the parent must copy
        // what it wants to keep.
        if (Chosen(&t))
            FrNotifyParent(m_frame, UI_DISTRICT_DLG_CHANGED, 0, reinterpret_cast<uintptr_t>(&t));
    }

    void Close(bool ok) {
        DistrictTarget t{};
        // OK without a complete choice goes out as a cancel, so the parent still hears that the
        // dialog closed and can clear its busy bit.
        if (ok && Chosen(&t)) {
            FrNotifyParent(m_frame, UI_DISTRICT_DLG_OK, 0, reinterpret_cast<uintptr_t>(&t));
        } else {
            if (ok)
                LogPrintA(LOG_LEVEL_INFO, "District dialog: nothing to choose, closed as cancelled");
            FrNotifyParent(m_frame, UI_DISTRICT_DLG_CANCEL, 0, 0);
        }
        // The parent may already have destroyed the dialog while handling the notification.
        if (FrIsValid(m_frame))
            FrDestroy(m_frame);
    }

    float    m_widestNumber = 0, m_widestLanguage = 0, m_widestRegion = 0;
    uint32_t m_mapId = UI_DISTRICT_MAP_NONE;
    uint32_t m_asked = 0;
    // True from the count request until the matching answer.
    bool     m_waiting = false;
};

} // namespace
} // namespace IUiCtlDistrictDlg

void UiCtlDistrictDlgProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlDistrictDlg;
    switch (msg->message) {
    // Handled before any object exists: it adds a style bit and names UiCtlDlgProc as the base, so
    // the dialog window's behaviour lies beneath this one.
    case FR_MSG_PRECREATE: {
        auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
        *precreate.style |= STYLE_ADDED;
        precreate.baseProc = UiCtlDlgProc;
        precreate.baseParam = 0;
        return;
    }
    case UI_DISTRICT_DLG_FILL:
        // The parent may send the fill only after creation, when the object is in place.
        ASSERT(msg->param && *msg->param && data);
        static_cast<CDistrictDlg *>(UiCtlInstanceGetObject(msg))->Fill(*reinterpret_cast<const DistrictTarget *>(data));
        return;
    case UI_MSG_DISTRICT_COUNTS_ARRIVED:
        ASSERT(msg->param && *msg->param);
        static_cast<CDistrictDlg *>(UiCtlInstanceGetObject(msg))->Heard(msg->message, data);
        // Unlike the fill command, the broadcast also goes on to the general handling below.
        break;
    default: break;
    }
    UiCtlInstance<CDistrictDlg>(msg, data, result);
}
