// The Options folder: the options window and its pages.
// The customise page: the windows the in-game view names, with their placements as they were
// when the page opened, and the place handles laid over them.
#include "Ui/Shell/Options/DlgCustomize.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/UiCtlPlace.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Text/Text.h"

#include <algorithm>
#include <vector>

namespace IDlgCustomize {
namespace {

constexpr char     TRACE[] = "DlgCustomize";
constexpr TextId   TEXT_RESET = 41930, TEXT_UNDO = 41982, TEXT_PLACE = 758, TEXT_SHOW = 760, TEXT_HEADER = 38704;
constexpr uint32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t STYLE_BUTTON = CTL_BTN_SKINNED | FR_STYLE_SIZE_LAYOUT;
constexpr uint32_t STYLE_TEXT = FR_STYLE_SIZE_LAYOUT;
constexpr uint32_t STYLE_VIEW = CTL_VIEW_VBAR_RIGHT;
constexpr uint32_t STYLE_HANDLE = FR_STYLE_HIDDEN;  // shown while the page is the current one

constexpr uint32_t PLACE_TOP = FR_DOCK_TOP | FR_DOCK_FILL_WIDTH | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t PLACE_TEXT = FR_DOCK_TOP | FR_DOCK_LEFT | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t PLACE_BUTTON = FR_DOCK_TOP | FR_DOCK_CENTER | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t PLACE_FILL = FR_DOCK_FILL_WIDTH | FR_DOCK_FILL_HEIGHT;
constexpr uint32_t LIMIT_WIDTH_LEAST = 0x4;
constexpr float    BUTTON_WIDTH = 140, RIGHT_COLUMN = 210;

// One movable window of the page. The opening placement is read once in Build and stays unchanged,
// as Undo and the Undo button's state are measured against it.
struct CEntry {
    int32_t             childId;
    PrefWindowId        slot;
    PrefWindowPlacement opening;
};

// The state behind one page frame. Build collects the windows and makes the children, and from
// then on the preferences hold the current placements; the page keeps only the opening ones and
// compares on demand.
class CDlgCustomize {
public:
    explicit CDlgCustomize(FrameId frame) : m_frame(frame) {}

    void Build() {
        // Zeroed first, so when nobody answers the broadcast the frame stays 0 and the page is
        // built with no windows.
        DlgCustomizeQuery query{};
        FrBroadcastMessage(UI_MSG_CUSTOMIZE_QUERY_WINDOWS, nullptr, reinterpret_cast<uintptr_t>(&query));
        // The windows kept, with slots the preferences have.
        std::vector<int32_t> ids, flags, slots;
        if (query.frame) {
            ASSERT(!query.count || (query.childIds && query.flags && query.windowSlots));
            for (uint32_t i = 0; i < query.count; ++i) {
                // The cast folds negative slots into the same test: -1 becomes 4294967295 and is
                // dropped like any slot past the end.
                if (uint32_t(query.windowSlots[i]) >= PREF_WINDOW_COUNT) {
                    LogPrintA(LOG_LEVEL_ERROR, "%s: window %d has no window slot %d", TRACE, query.childIds[i],
                              query.windowSlots[i]);
                    continue;
                }
                ids.push_back(query.childIds[i]);
                flags.push_back(query.flags[i]);
                slots.push_back(query.windowSlots[i]);
            }
        }
        // Borrows the vectors' storage, so it is good only until Build returns. The vectors must
        // not grow after this point either, as that could move their data.
        const DlgCustomizeQuery kept{query.frame, uint32_t(ids.size()), ids.data(), flags.data(), slots.data(),
                                     query.firstPlaceId};

        Button(DLG_CUSTOMIZE_RESET, TEXT_RESET, L"BtnReset");
        Button(DLG_CUSTOMIZE_UNDO, TEXT_UNDO, L"BtnUndo");
        // Nothing differs from the opening placements yet.
        FrEnable(Child(DLG_CUSTOMIZE_UNDO), 0);
        Text(DLG_CUSTOMIZE_TEXT_PLACE, TEXT_PLACE, L"TxtPlace");
        Text(DLG_CUSTOMIZE_TEXT_SHOW, TEXT_SHOW, L"TxtShow");
        FrSetTextStyle(Text(DLG_CUSTOMIZE_HEADER, TEXT_HEADER, L"TxtHeader"), HEADER_TEXT_STYLE);
        const FrameId view = Create(STYLE_VIEW, DLG_CUSTOMIZE_WINDOWS, UiCtlViewProc, 0, L"Windows");
        FrAttachProc(view, UiCtlBorderProc, 0);
        // The list reads the filtered answer while it is being created, so a local can be passed
        // here.
        CtlViewSetContent(view, 0, DlgCustomizeListProc, reinterpret_cast<uintptr_t>(&kept));

        m_firstPlaceId = kept.firstPlaceId;
        for (uint32_t i = 0; i < kept.count; ++i) {
            CEntry entry{kept.childIds[i], PrefWindowId(kept.windowSlots[i]), {}};
            PrefGetWindow(entry.slot, &entry.opening);
            m_entries.push_back(entry);
        }
        // The handles become children of the in-game view's frame, not of the page, and are
        // numbered upwards from the first id. If that id were 100, the third window's handle would
        // be 102.
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const UiPlaceTarget target{uint32_t(m_entries[i].childId), m_entries[i].slot};
            FrCreate(kept.frame, STYLE_HANDLE, uint32_t(m_firstPlaceId + int32_t(i)), UiCtlPlaceProc,
                     reinterpret_cast<uintptr_t>(&target), nullptr);
        }
        // Needs the filled entries. With no windows AllDefault is true, so the button is disabled
        // then too.
        if (AllDefault())
            FrEnable(Child(DLG_CUSTOMIZE_RESET), 0);
        // Subscribed last, when the entries and both buttons that OnWindowPref works on exist.
        FrSubscribeMessage(m_frame, UI_MSG_PREF_WINDOW_CHANGED);
    }

    // From the last window to the first.
    void ResetAll() {
        for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry)
            PrefResetWindow(entry->slot);
        // Only this button is set directly; the Undo button follows through OnWindowPref as change
        // messages arrive.
        FrEnable(Child(DLG_CUSTOMIZE_RESET), 0);
    }

    // Writes back the whole opening record of each window. Its flags are part of it, so a window
    // hidden or shown since the page opened returns to its former visibility as well.
    void Undo() {
        for (const CEntry & entry : m_entries)
            PrefSetWindow(entry.slot, entry.opening);
        FrEnable(Child(DLG_CUSTOMIZE_UNDO), 0);
    }

    // The first word of the record is the slot that changed; slots the page does not list are
    // ignored. Both buttons are then worked out afresh from all entries, so a window moved away
    // and back to its opening placement disables Undo again, while Reset depends only on the
    // defaults.
    void OnWindowPref(const uintptr_t record[2]) {
        const auto owned = [slot = record[0]](const CEntry & entry) { return entry.slot == slot; };
        if (std::none_of(m_entries.begin(), m_entries.end(), owned))
            return;
        FrEnable(Child(DLG_CUSTOMIZE_RESET), AllDefault() ? 0 : 1);
        FrEnable(Child(DLG_CUSTOMIZE_UNDO), AllAsOpened() ? 0 : 1);
    }

    // Puts the header on top, the two texts and the buttons in a column at the right, and the
    // window list in what is left. With a width of 600 and a text height of 16 the split is at
    // 390, so the list ends at 382 and the column begins at 398.
    void Layout(const FrLayoutRecord & record) {
        const float w = record.clientWidth, h = record.clientHeight;
        if (w == 0 || h == 0)
            return;
        const float t = FrGetTextHeight(m_frame);
        FrRect rect{0, 0, w, h};
        Place(DLG_CUSTOMIZE_HEADER, PLACE_TOP, &rect);
        FrInsetRect(FR_DOCK_TOP, &rect, t / 2);
        // Copied after the header and the gap were cut off and before the column narrows the
        // rectangle, so the list starts level with the column.
        FrRect left = rect;
        // On a page narrower than the column the split stops at the left edge, so the column gets
        // the whole width rather than starting outside the page.
        const float e = std::max(rect.x0, rect.x1 - RIGHT_COLUMN);
        rect.x0 = e;
        FrInsetRect(FR_DOCK_LEFT, &rect, t / 2);
        Place(DLG_CUSTOMIZE_TEXT_PLACE, PLACE_TEXT, &rect);
        FrInsetRect(FR_DOCK_TOP, &rect, t);
        Place(DLG_CUSTOMIZE_TEXT_SHOW, PLACE_TEXT, &rect);
        FrInsetRect(FR_DOCK_TOP, &rect, t);
        // Gives both buttons the same least width, so a short caption does not make one much
        // narrower than the other.
        FrPlaceLimits button{LIMIT_WIDTH_LEAST, BUTTON_WIDTH, 0, 0, 0, 0, 0};
        Place(DLG_CUSTOMIZE_RESET, PLACE_BUTTON, &rect, &button);
        Place(DLG_CUSTOMIZE_UNDO, PLACE_BUTTON, &rect, &button);
        left.x1 = e;
        FrInsetRect(FR_DOCK_RIGHT, &left, t / 2);
        Place(DLG_CUSTOMIZE_WINDOWS, PLACE_FILL, &left);
    }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }

    FrameId Create(uint32_t style, uint32_t id, FrameProc proc, uintptr_t param, const wchar_t name[]) const {
        return ActLoginDevCreate(TRACE, m_frame, style, id, proc, param, name);
    }

    FrameId Text(uint32_t id, TextId text, const wchar_t name[]) const {
        return Create(STYLE_TEXT, id, CtlTextProc, uintptr_t(TextEncodeId(text)), name);
    }

    void Button(uint32_t id, TextId text, const wchar_t name[]) const {
        CtlBtnSetText(Create(STYLE_BUTTON, id, UiCtlBtnProc, 0, name), reinterpret_cast<const wchar_t *>(TextEncodeId(text)));
    }

    void Place(uint32_t id, uint32_t flags, FrRect * rect, FrPlaceLimits * limits = nullptr) const {
        FrPlaceInRect(Child(id), flags, rect, limits);
    }

    // True for an empty list as well.
    bool AllDefault() const {
        return std::all_of(m_entries.begin(), m_entries.end(),
                           [](const CEntry & entry) { return PrefIsWindowDefault(entry.slot); });
    }

    bool AllAsOpened() const {
        return std::all_of(m_entries.begin(), m_entries.end(), [](const CEntry & entry) {
            PrefWindowPlacement now;
            PrefGetWindow(entry.slot, &now);
            return PrefWindowEqual(now, entry.opening);
        });
    }

    FrameId             m_frame;
    int32_t             m_firstPlaceId = -1;
    std::vector<CEntry> m_entries;
};

// Good only between creation and destruction, while the frame's parameter holds the page.
CDlgCustomize & Page(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CDlgCustomize *>(*msg->param);
}

} // namespace
} // namespace IDlgCustomize

void DlgCustomizeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IDlgCustomize;
    switch (msg->message) {
    case FR_MSG_CREATE: {
        ASSERT(msg->param && !*msg->param);
        auto * page = new CDlgCustomize(msg->frame);
        *msg->param = reinterpret_cast<uintptr_t>(page);
        // The pointer is stored before this call, so a message that reaches the frame while the
        // children are being made already finds its page.
        page->Build();
        break;
    }
    case FR_MSG_DESTROY:
        // Sent while the page object still exists, before it is deleted and the parameter cleared.
        FrBroadcastMessage(UI_MSG_CUSTOMIZE_CLOSED, nullptr, 0);
        delete &Page(msg);
        *msg->param = 0;
        break;
    case FR_MSG_CHILD_NOTIFY: {
        const FrNotify & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code == CTL_BTN_CLICKED && notify.childId == DLG_CUSTOMIZE_RESET)
            Page(msg).ResetAll();
        else if (notify.code == CTL_BTN_CLICKED && notify.childId == DLG_CUSTOMIZE_UNDO)
            Page(msg).Undo();
        break;
    }
    case FR_MSG_LAYOUT: Page(msg).Layout(*reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case UI_MSG_PREF_WINDOW_CHANGED: Page(msg).OnWindowPref(reinterpret_cast<const uintptr_t *>(data)); break;
    default: break;
    }
    // The default procedure runs after the page's own handling, for destruction too, when the page
    // is already gone.
    FrDefaultProc(msg, data, result);
}
