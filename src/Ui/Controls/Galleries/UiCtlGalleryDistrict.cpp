// Development builds: the district selector gallery. A district control in travel mode over
// made-up territories: territory 2 with languages 0, 2 and 3, three districts of language 0, the
// international district and the dialog entry. Counts are asked of a stand-in that answers after
// a moment; a travel broadcast is traced and answered with an abort, so the list comes back.
// The trace names the control, its list, the pop-up with the centre of each row and its value,
// the confirmation box, the dialog with its lists and buttons, and the dialog's reports.
#include "Ui/Controls/Galleries/UiCtlGalleryDistrict.h"
#ifdef OV_DEV
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/District/UiCtlDistrict.h"
#include "Ui/Shell/Services/UiDistrictCounts.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <map>
#include <vector>

namespace IUiCtlGalleryDistrict {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF203040;
constexpr uint32_t MAP = 10;
constexpr int32_t  TERRITORY = 2;
// Wide enough for a row of the pop-up on one line.
constexpr float    CONTROL_X = 120, CONTROL_Y = 420, CONTROL_WIDTH = 720, CONTROL_HEIGHT = 40;
constexpr uint32_t ANSWER_TIMER = 1, ABORT_TIMER = 2, ROWS_TIMER = 3, DIALOG_TIMER = 4;
// The pop-up's rows are looked at while it lives and traced whenever they changed (its rows and
// their places come as its texts arrive, later on a busy machine), the dialog sized once its texts
// arrived.
constexpr float    ANSWER_SECONDS = 0.5f, ABORT_SECONDS = 0.5f, ROWS_SECONDS = 0.3f, DIALOG_SECONDS = 0.5f;
const uint32_t     LANGUAGES_2[] = {0, 2, 3};
const uint32_t     LANGUAGES_OTHER[] = {0};
const uint32_t     COUNTS[UI_DISTRICT_LANGUAGES] = {3, 0, 2, 1};

FrameId g_service = 0;
FrameId g_popup = 0;
FrameId g_dialog = 0;
std::map<std::pair<uint32_t, int32_t>, uint32_t> g_answered;  // (map, territory) -> 0 asked, 1 answered
std::pair<uint32_t, int32_t> g_asked;
struct TracedRow {
    int32_t  row;
    uint32_t value;
    float    x, y;
    bool     operator==(const TracedRow &) const = default;
};
std::vector<TracedRow> g_tracedRows;  // the pop-up's rows as last traced

int32_t Territory() { return TERRITORY; }
bool Compatible(int32_t account, int32_t territory) {
    return account == TERRITORY && territory >= -2 && territory <= 4 && territory != -1;
}
const uint32_t * Languages(int32_t territory, uint32_t * count) {
    *count = territory == TERRITORY ? 3 : 1;
    return territory == TERRITORY ? LANGUAGES_2 : LANGUAGES_OTHER;
}
uint32_t DistrictLanguage(int32_t territory, uint32_t language) {
    return territory == TERRITORY && std::count(std::begin(LANGUAGES_2), std::end(LANGUAGES_2), language) ? language : 0;
}
uint32_t Query(uint32_t map, int32_t territory) {
    const auto found = g_answered.find({map, territory});
    return found == g_answered.end() ? UI_DISTRICT_COUNTS_NONE : UI_DISTRICT_COUNTS_FRESH;
}
uint32_t Count(uint32_t map, int32_t territory, uint32_t language) {
    return g_answered[{map, territory}] && language < UI_DISTRICT_LANGUAGES ? COUNTS[language] : 0;
}
void Request(uint32_t map, int32_t territory) {
    LogPrintA(0, "%s: district counts of map %u, territory %d asked", TRACE, map, territory);
    g_answered[{map, territory}] = 0;
    g_asked = {map, territory};
    FrSetTimer(g_service, ANSWER_TIMER, ANSWER_SECONDS);
}
uint32_t PlayerMap() { return MAP; }
int32_t PlayerDistrict() { return 1; }
uint32_t PlayerLanguage() { return 0; }
uint32_t MapType(uint32_t) { return 0; }
int32_t TextLanguage() { return 0; }
uint32_t Pref(uint32_t) { return 0; }

const UiDistrictWorld WORLD{Territory, Territory, Compatible, Languages, DistrictLanguage, Query, Count, Request,
                            PlayerMap, PlayerDistrict, PlayerLanguage, MapType, TextLanguage, Pref};

void TraceRows(FrameId popup);
void SizeDialog(FrameId dialog);

// Answers count requests and travels, and traces the travels and the pop-up's rows.
void ServiceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_TIMER) {
        const uint32_t timer = reinterpret_cast<const FrTimerRecord *>(data)->id;
        if (timer == DIALOG_TIMER) {
            if (g_dialog && FrIsValid(g_dialog) && !FrIsDestroying(g_dialog))
                SizeDialog(g_dialog);
        } else if (timer == ROWS_TIMER) {
            if (g_popup && FrIsValid(g_popup) && !FrIsDestroying(g_popup)) {
                TraceRows(g_popup);
                FrSetTimer(g_service, ROWS_TIMER, ROWS_SECONDS);
            }
        } else if (timer == ANSWER_TIMER) {
            g_answered[g_asked] = 1;
            LogPrintA(0, "%s: district counts answered", TRACE);
            const UiDistrictCountsArrived arrived{g_asked.first, g_asked.second};
            FrBroadcastMessage(UI_MSG_DISTRICT_COUNTS_ARRIVED, &arrived, 0);
        } else {
            LogPrintA(0, "%s: travel aborted", TRACE);
            FrBroadcastMessage(UI_MSG_TRAVEL_ABORTED, nullptr, 0);
        }
    } else if (msg->message == UI_MSG_TRAVEL_TO_DISTRICT) {
        const auto & t = *reinterpret_cast<const DistrictTarget *>(data);
        LogPrintA(0, "%s: travel to district map %u territory %d language %d number %u", TRACE, t.mapId, t.territory,
                  t.language, t.number);
        FrSetTimer(g_service, ABORT_TIMER, ABORT_SECONDS);
    }
    FrDefaultProc(msg, data, result);
}

void Named(const char name[], FrameId frame, uint32_t argb);

// The rows of the pop-up: the centre of each on the screen and its value, when they changed.
void TraceRows(FrameId popup) {
    Vec2 size;
    FrGetRect(popup, nullptr, &size, nullptr, nullptr);
    std::map<int32_t, std::pair<float, float>> spans;
    for (float y = size.y - 0.5f; y > 0; y -= 1) {
        CtlListHit hit{size.x / 2, y, -2, -2};
        FrSendMessage(popup, CTL_LIST_HIT_TEST, reinterpret_cast<uintptr_t>(&hit), 0);
        if (hit.row < 0)
            continue;
        auto [it, added] = spans.try_emplace(hit.row, y, y);
        it->second.first = std::min(it->second.first, y);
        it->second.second = std::max(it->second.second, y);
    }
    const FrameId list = FrGetParent(popup);
    std::vector<TracedRow> rows;
    for (const auto & [row, span] : spans) {
        const Vec2 centre = FrMapPoint(popup, {size.x / 2, (span.first + span.second) / 2}, 0);
        rows.push_back({row, uint32_t(CtlDropListGetItemValue(list, row)), centre.x, centre.y});
    }
    if (rows == g_tracedRows)
        return;
    g_tracedRows = rows;
    for (const TracedRow & r : rows)
        LogPrintA(0, "%s: district row %d value %08X at %.1f %.1f", TRACE, r.row, r.value, double(r.x), double(r.y));
}

void TraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
}


// The dialog's reports to the control.
void DialogTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_NOTIFY_SELF) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code > FR_NOTIFY_MOUSE && notify.data) {
            const auto & t = *reinterpret_cast<const DistrictTarget *>(notify.data);
            LogPrintA(0, "%s: dialog reports %u map %u territory %d language %d number %u", TRACE, notify.code, t.mapId,
                      t.territory, t.language, t.number);
        } else if (notify.code > FR_NOTIFY_MOUSE) {
            LogPrintA(0, "%s: dialog reports %u", TRACE, notify.code);
        }
    }
    TraceProc(msg, data, result);
}

// Centred at its measured size with room for the window's dressing.
void SizeDialog(FrameId dialog) {
    constexpr float DRESSING = 40;
    const Vec2 size = FrMeasure(dialog, {0, 0});
    const float halfWidth = size.x / 2 + DRESSING, halfHeight = size.y / 2 + DRESSING;
    FrSetPlacementRecord(dialog, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    LogPrintA(0, "%s: dialog sized %.1f %.1f", TRACE, double(size.x), double(size.y));
}

void Named(const char name[], FrameId frame, uint32_t argb) {
    LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, name, frame, argb);
}

// Names the pop-up, the box and the dialog as they are created.
void ChildWatchProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
    if (msg->message != FR_MSG_CHILD_NOTIFY)
        return;
    const auto & notify = *reinterpret_cast<const FrNotify *>(data);
    if (notify.code != FR_NOTIFY_CREATED)
        return;
    if (FrHasProc(msg->frame, CtlDropListProc)) {
        Named("popup", notify.frame, 0);
        FrAttachProc(notify.frame, TraceProc, 0);
        g_popup = notify.frame;
        g_tracedRows.clear();
        FrKillTimer(g_service, ROWS_TIMER);
        FrSetTimer(g_service, ROWS_TIMER, ROWS_SECONDS);
    } else if (notify.childId == UI_DISTRICT_CHILD_BOX) {
        Named("box", notify.frame, 0);
        FrAttachProc(notify.frame, TraceProc, 0);
    } else if (notify.childId == UI_DISTRICT_CHILD_DIALOG) {
        const FrameId dialog = notify.frame;
        Named("dialog", dialog, 0);
        FrAttachProc(dialog, DialogTraceProc, 0);
        const char * names[] = {"dialog-ok", "dialog-cancel", "dialog-number", "dialog-language", "dialog-region"};
        for (uint32_t id = 0; id < 5; ++id) {
            const FrameId child = FrGetChild(dialog, id);
            Named(names[id], child, 0);
            FrAttachProc(child, TraceProc, 0);
        }
        SizeDialog(dialog);
        g_dialog = dialog;
        FrSetTimer(g_service, DIALOG_TIMER, DIALOG_SECONDS);
    }
}

void BackdropProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DESTROY) {
        UiDistrictSetWorld(nullptr);
        g_service = 0;
    }
    if (UiDevBackdrop(TRACE, msg, data, BACKDROP_ARGB, false))
        return;
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiCtlGalleryDistrict

void UiCtlGalleryDistrictCreate() {
    using namespace IUiCtlGalleryDistrict;
    g_answered.clear();
    UiDistrictSetWorld(&WORLD);
    const FrameId backdrop = FrCreate(0, CTL_STYLE_POPUP, 0, BackdropProc, 0, nullptr);
    FrSetPlacementRecord(backdrop, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    FrSetTextStyle(backdrop, UiDevTextStyle());
    Named("backdrop", backdrop, BACKDROP_ARGB);
    g_service = FrCreate(backdrop, FR_STYLE_HIDDEN, 9, ServiceProc, 0, nullptr);
    FrSubscribeMessage(g_service, UI_MSG_TRAVEL_TO_DISTRICT);

    const FrameId control = FrCreate(backdrop, UI_DISTRICT_TRAVEL | UI_DISTRICT_FULL_WIDTH, 1, UiCtlDistrictProc, 0,
                                     nullptr);
    FrAttachProc(control, ChildWatchProc, 0);
    FrAttachProc(control, TraceProc, 0);
    FrSetPosition(control, {CONTROL_X, CONTROL_Y}, {CONTROL_WIDTH, CONTROL_HEIGHT});
    const FrameId list = FrGetChild(control, UI_DISTRICT_CHILD_LIST);
    FrAttachProc(list, ChildWatchProc, 0);
    FrAttachProc(list, TraceProc, 0);
    Named("district", control, 0);
    Named("district-list", list, 0);
    const DistrictTarget current{MAP, TERRITORY, 0, 1};
    FrSendMessage(control, UI_DISTRICT_SET_CURRENT, reinterpret_cast<uintptr_t>(&current), 0);
    FrBringToFront(backdrop);
}
#endif
