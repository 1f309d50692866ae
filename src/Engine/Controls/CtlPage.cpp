// The tab-page control: adding pages with their tabs, switching the current page, relaying the
// pages' notifications, the tab rows' layout and the measured size.
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlState.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ICtlPage {
namespace {

// Runs a tab control whose pages and tab buttons are all direct children of one frame, told apart
// by the sign of the child id: a page keeps its own id and its tab gets the complement.
// CtlPageProc hands child notifications, layout, measuring and the commands to the helpers above
// it. What they share is the current page id, which changes only in MakeCurrent. Skins and sizes
// are fetched by a message to the control's own frame, so a procedure attached above it can answer
// in place of the defaults.
constexpr uint32_t PAGE_FRAME_STYLE = FR_STYLE_SIZE_PARENT;
constexpr uint32_t TAB_STYLE = 0x10100;
constexpr uint32_t FIRST_IN_CHILD_ORDER = 1, NEXT_IN_CHILD_ORDER = 5;
constexpr CtlPageMetrics DEFAULT_METRICS{nullptr, nullptr, 0, 1, 0, 20, 0};

struct CState {
    FrameId frame = 0;
    // -1 means no page yet. It equals no valid page id, so the first MakeCurrent passes its
    // equality test and finds nothing to hide.
    int32_t current = -1;
};

// Page 0 gives 0xFFFFFFFF and page 3 gives 0xFFFFFFFC. Ids of 0 or more therefore land on values
// with the top bit set, and a second complement gives the page id back.
uint32_t TabId(int32_t pageId) {
    return ~uint32_t(pageId);
}

bool IsTab(FrameId child) {
    return int32_t(FrGetChildId(child)) < 0;
}

// The list is complete before the caller's loop starts, so showing or reskinning a child cannot
// disturb the walk.
std::vector<FrameId> Children(FrameId frame) {
    std::vector<FrameId> children;
    for (FrameId child = FrGetRelative(frame, FIRST_IN_CHILD_ORDER, 0); child;
         child = FrGetRelative(frame, NEXT_IN_CHILD_ORDER, child))
        children.push_back(child);
    return children;
}

uint32_t TabCount(FrameId frame) {
    uint32_t count = 0;
    for (const FrameId child : Children(frame))
        count += IsTab(child) ? 1 : 0;
    return count;
}

// Counts hidden tabs too. The sole tab hidden by this style still counts as one, and a control
// without tabs is single as well.
bool SingleTab(FrameId frame, uint32_t style) {
    return (style & CTL_PAGE_SINGLE_TAB) && TabCount(frame) <= 1;
}

CtlPageMetrics Metrics(FrameId frame, uint32_t style) {
    CtlPageMetrics metrics{};
    // The data word tells the skin whether single-tab mode holds at this moment, so its answer may
    // differ between one tab and several.
    FrSendMessage(frame, CTL_PAGE_GET_METRICS, SingleTab(frame, style) ? 1 : 0, reinterpret_cast<uintptr_t>(&metrics));
    return metrics;
}

// The skin procedure goes into the handler whose index the frame's user-data word keeps.
void Reskin(FrameId child, FrameProc skin) {
    // The index was stored by AddPage, so this is only valid for children created there.
    FrSetProc(child, uint32_t(FrGetUserData(child)), skin, 0);
}

// Hides the old page, shows the new one, and only then stores the id. A tab click passes notify as
// true; the show command and the first added page pass false. Choosing the page that is already
// current changes nothing and notifies nobody.
void MakeCurrent(const FrameMsg * msg, CState & state, int32_t page, bool notify) {
    if (page == state.current)
        return;
    const FrameId frame = msg->frame;
    if (state.current >= 0) {
        FrShow(FrGetChild(frame, uint32_t(state.current)), 0);
        if (const FrameId tab = FrGetChild(frame, TabId(state.current))) {
            CtlBtnSetCheck(tab, 0);
            FrSetOrderKey(tab, -1);
        }
    }
    const FrameId shown = FrGetChild(frame, uint32_t(page));
    ASSERT(shown);
    FrShow(shown, 1);
    if (const FrameId tab = FrGetChild(frame, TabId(page))) {
        CtlBtnSetCheck(tab, 1);
        // The current tab lies above the others.
        FrSetOrderKey(tab, 1);
    }
    FrInvalidate(frame);
    FrInvalidateLayout(frame);
    // Only with a fit style does the measured size depend on which page is current; otherwise it
    // is the maximum over the pages and a switch leaves it alone.
    if (msg->style & (CTL_PAGE_FIT_HEIGHT | CTL_PAGE_FIT_WIDTH))
        FrContentSizeChanged(frame);
    // Stored before the notification, so a parent that asks for the current page while handling it
    // gets the new id.
    state.current = page;
    FrBringToFront(shown);
    if (notify)
        FrNotifyParent(frame, CTL_PAGE_NOTIFY_SWITCHED, uint32_t(page), 0);
}

FrameId AddPage(const FrameMsg * msg, CState & state, const CtlPageNew & added) {
    const FrameId frame = msg->frame;
    ASSERT(added.pageId >= 0);
    // Must be read before the page is created, because afterwards the frame has a child in any
    // case.
    const bool first = FrGetRelative(frame, FIRST_IN_CHILD_ORDER, 0) == 0;
    const FrameId page = FrCreate(frame, added.pageStyle | PAGE_FRAME_STYLE, uint32_t(added.pageId), added.pageProc,
                                  added.pageParam, nullptr);
    // A new page starts hidden; MakeCurrent is what shows it.
    FrShow(page, 0);
    const FrameId tab =
        FrCreate(frame, TAB_STYLE, TabId(added.pageId), CtlBtnProc, reinterpret_cast<uintptr_t>(added.tabText), nullptr);
    FrSetOrderKey(tab, -1);
    // Asked for after the tab exists, so that the single-tab count includes it: the second page of
    // a single-tab control gets the metrics for several tabs.
    const CtlPageMetrics metrics = Metrics(frame, msg->style);
    // The returned index is kept in the user data so that Reskin can later replace the procedure
    // in the same place.
    FrSetUserData(tab, FrAttachProc(tab, metrics.tabSkin, 0));
    FrSetUserData(page, FrAttachProc(page, metrics.pageSkin, 0));
    if (first) {
        MakeCurrent(msg, state, added.pageId, false);
        if (msg->style & CTL_PAGE_SINGLE_TAB)
            FrShow(tab, 0);
    } else if (msg->style & CTL_PAGE_SINGLE_TAB) {
        // The first page and tab may still carry the skins given for single-tab mode, and that tab
        // is hidden. Once a second page arrives the older children take the current skins and
        // their tabs appear. The new pair already has them.
        for (const FrameId child : Children(frame)) {
            if (child == tab || child == page)
                continue;
            Reskin(child, IsTab(child) ? metrics.tabSkin : metrics.pageSkin);
            if (IsTab(child))
                FrShow(child, 1);
        }
    }
    FrInvalidate(frame);
    FrInvalidateLayout(frame);
    return page;
}

FrameId TabOf(FrameId frame, int32_t pageId) {
    ASSERT(pageId >= 0);
    return FrGetChild(frame, TabId(pageId));
}

// Hidden tabs are left out, so they take no room in the row and do not count towards its width.
std::vector<FrameId> VisibleTabs(FrameId frame) {
    std::vector<FrameId> tabs;
    for (const FrameId child : Children(frame)) {
        if (IsTab(child) && FrIsVisible(child))
            tabs.push_back(child);
    }
    return tabs;
}

// The widest tabs are cut down to a common width until the row fits.
float WidthLimit(const std::vector<FrameId> & tabs, const CtlPageMetrics & m, float width) {
    const float room = std::max(width - m.rowLeft, 0.0f);
    float limit = std::numeric_limits<float>::infinity();
    std::vector<float> widths;
    for (const FrameId tab : tabs)
        widths.push_back(FrMeasure(tab, {0, 0}).x);
    // With room for 100, no gap and widths 80, 50 and 10, the limit goes to 80, then 50, where the
    // sum is still 110. The next width, 10, is below the even share of 33.3, so the share becomes
    // the limit. If the tabs fit at once, the limit stays infinite and nothing is cut.
    while (!tabs.empty()) {
        float sum = 0, largest = 0;
        for (const float w : widths) {
            const float capped = std::min(w, limit);
            sum += capped + m.tabGap;
            // The strict comparison skips tabs already at the limit, so each pass finds the next
            // narrower width.
            if (capped < limit)
                largest = std::max(largest, capped);
        }
        if (sum <= room)
            break;
        const float share = room / float(tabs.size());
        // Cutting down to the next narrower width would take away more than an even split
        // requires.
        if (largest < share) {
            limit = share;
            break;
        }
        limit = largest;
    }
    return limit;
}

void Layout(const FrameMsg * msg, const FrLayoutRecord & record) {
    const FrameId frame = msg->frame;
    const CtlPageMetrics m = Metrics(frame, msg->style);
    const float width = record.clientWidth, height = record.clientHeight;
    const bool single = SingleTab(frame, msg->style);
    const std::vector<FrameId> tabs = VisibleTabs(frame);
    const bool wrap = (msg->style & CTL_PAGE_WRAP) != 0;
    const float limit = wrap ? std::numeric_limits<float>::infinity() : WidthLimit(tabs, m, width);
    // Rows are placed from the top edge downwards, with y growing upwards and the pages starting
    // at 0.
    float x = m.rowLeft, y = height - m.tabHeight;
    for (const FrameId tab : tabs) {
        // The minimum is applied after the limit and wins over it, so a row of minimum-width tabs
        // can be wider than the control.
        const float w = std::max(std::min(FrMeasure(tab, {0, 0}).x, limit), m.minTabWidth);
        // A tab wider than a whole row keeps a row of its own rather than leaving one empty.
        if (wrap && x > m.rowLeft && x + w + m.tabGap > width) {
            x = m.rowLeft;
            y -= m.tabHeight;
        }
        FrSetPosition(tab, {x, y}, {w, m.tabHeight});
        x += w + m.tabGap;
    }
    // After the loop y is the bottom of the lowest row. With height 200, tabs 20 high and two
    // rows, y is 160 and, without a gap, the pages are 160 high.
    const float pageHeight = single ? height : std::max(y - m.pageGap, 0.0f);
    for (const FrameId child : Children(frame)) {
        if (IsTab(child))
            continue;
        FrSetPosition(child, {0, 0}, {width, pageHeight});
        if (wrap)
            FrContentSizeChanged(child);
    }
}

// Width and height are decided separately: a fit style takes that axis from the current page,
// otherwise the largest page sets it. A current page of 300 by 100 beside one of 200 by 400 gives
// 300 by 100 with the fit-height style alone.
void Measure(const FrameMsg * msg, const CState & state, const FrMeasureRecord & record) {
    const FrameId frame = msg->frame;
    Vec2 size{0, 0};
    for (const FrameId child : Children(frame)) {
        if (IsTab(child))
            continue;
        const Vec2 page = FrMeasure(child, {record.width, record.height});
        if (int32_t(FrGetChildId(child)) == state.current) {
            if (msg->style & CTL_PAGE_FIT_WIDTH)
                size.x = page.x;
            if (msg->style & CTL_PAGE_FIT_HEIGHT)
                size.y = page.y;
        }
        if (!(msg->style & CTL_PAGE_FIT_WIDTH))
            size.x = std::max(size.x, page.x);
        if (!(msg->style & CTL_PAGE_FIT_HEIGHT))
            size.y = std::max(size.y, page.y);
    }
    const CtlPageMetrics m = Metrics(frame, msg->style);
    // The number of extra rows is read from where the tabs stand now, so it reflects the last
    // layout. Tabs at y 180 and 160 with height 20 give one extra row; the first row is added
    // further down.
    if (msg->style & CTL_PAGE_WRAP) {
        float low = std::numeric_limits<float>::infinity(), high = -low, tabHeight = 0;
        for (const FrameId tab : VisibleTabs(frame)) {
            Vec2 position, tabSize;
            FrGetRect(tab, &position, &tabSize, nullptr, nullptr);
            low = std::min(low, std::trunc(position.y));
            high = std::max(high, std::trunc(position.y));
            tabHeight = std::max(tabHeight, std::trunc(tabSize.y));
        }
        // Without visible tabs low and high are still infinite, and this test keeps them out of
        // the size.
        if (tabHeight > 0)
            size.y += std::trunc((high - low) / tabHeight) * m.tabHeight;
    }
    if (!SingleTab(frame, msg->style))
        size.y += m.tabHeight;
    *record.result = size;
}

void ChildNotify(const FrameMsg * msg, CState & state, const FrNotify & notify) {
    if (notify.code <= FR_NOTIFY_MOUSE)
        return;
    const int32_t childId = int32_t(notify.childId);
    if (childId >= 0) {
        // The record is a local, so the parent must copy what it wants to keep after the call.
        const CtlPageNotify relayed{childId, notify.code, notify.value};
        FrNotifyParent(msg->frame, CTL_PAGE_NOTIFY_RELAYED, 0, reinterpret_cast<uintptr_t>(&relayed));
    } else if (notify.code == CTL_BTN_CLICKED) {
        // A tab id of 0xFFFFFFFD gives page 2.
        MakeCurrent(msg, state, int32_t(~notify.childId), true);
    }
}

template <class T> T & Out(uintptr_t result) {
    ASSERT(result);
    return *reinterpret_cast<T *>(result);
}

void Command(const FrameMsg * msg, CState & state, uintptr_t data, uintptr_t result) {
    const FrameId frame = msg->frame;
    // For the add command data is a pointer, and this value is not used.
    const auto page = int32_t(data);
    switch (msg->message) {
    case CTL_PAGE_ADD: {
        ASSERT(data);
        const FrameId added = AddPage(msg, state, *reinterpret_cast<const CtlPageNew *>(data));
        if (result)
            *reinterpret_cast<FrameId *>(result) = added;
        break;
    }
    case CTL_PAGE_DISABLE_TAB:
    case CTL_PAGE_ENABLE_TAB:
        // A page without a tab is passed over here, while asking whether its tab is enabled
        // asserts that the tab exists.
        if (const FrameId tab = TabOf(frame, page))
            FrEnable(tab, msg->message == CTL_PAGE_ENABLE_TAB ? 1 : 0);
        break;
    case CTL_PAGE_GET_CURRENT: Out<int32_t>(result) = state.current; break;
    case CTL_PAGE_GET_PAGE:
        ASSERT(page >= 0);
        Out<FrameId>(result) = FrGetChild(frame, uint32_t(page));
        break;
    case CTL_PAGE_TAB_TO_PAGE:
        ASSERT(page < 0);
        Out<int32_t>(result) = ~page;
        break;
    case CTL_PAGE_IS_TAB_ENABLED: {
        uint32_t & out = Out<uint32_t>(result);
        const FrameId tab = TabOf(frame, page);
        ASSERT(tab);
        out = FrIsEnabled(tab) ? 1 : 0;
        break;
    }
    case CTL_PAGE_SHOW:
        ASSERT(page >= 0);
        MakeCurrent(msg, state, page, false);
        break;
    default: break;
    }
}

} // namespace
} // namespace ICtlPage

void CtlPageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlPage;
    switch (msg->message) {
    case FR_MSG_PRECREATE: CtlSetBaseDefProc(data); return;
    case FR_MSG_CREATE: CtlStateCreate<CState>(msg).frame = msg->frame; break;
    case FR_MSG_DESTROY: CtlStateDestroy<CState>(msg); break;
    case FR_MSG_CHILD_NOTIFY: ChildNotify(msg, CtlStateOf<CState>(msg), *reinterpret_cast<const FrNotify *>(data)); break;
    case FR_MSG_LAYOUT: Layout(msg, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_MEASURE:
        // The default procedure goes first so that Measure has the last word on the result. Most
        // other cases do their own work first and then fall through to the default.
        FrDefaultProc(msg, data, result);
        Measure(msg, CtlStateOf<CState>(msg), *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    case CTL_PAGE_GET_METRICS: Out<CtlPageMetrics>(result) = DEFAULT_METRICS; return;
    default:
        if (msg->message >= CTL_PAGE_ADD && msg->message < CTL_PAGE_GET_METRICS)
            Command(msg, CtlStateOf<CState>(msg), data, result);
        break;
    }
    FrDefaultProc(msg, data, result);
}

FrameId CtlPageAddPage(FrameId frame, const wchar_t tabText[], uint32_t pageStyle, int32_t pageId, FrameProc pageProc,
                       uintptr_t pageParam) {
    const CtlPageNew added{tabText, pageStyle, pageId, pageProc, pageParam};
    FrameId page = 0;
    FrSendMessage(frame, CTL_PAGE_ADD, reinterpret_cast<uintptr_t>(&added), reinterpret_cast<uintptr_t>(&page));
    return page;
}

FrameId CtlPageGetPageFrame(FrameId frame, int32_t pageId) {
    FrameId page = 0;
    FrSendMessage(frame, CTL_PAGE_GET_PAGE, uintptr_t(pageId), reinterpret_cast<uintptr_t>(&page));
    return page;
}

FrameId CtlPageGetTab(FrameId frame, int32_t pageId) {
    // Looks the tab up directly instead of sending a command, so procedures attached to the
    // control do not see this query.
    return ICtlPage::TabOf(frame, pageId);
}

int32_t CtlPageTabToPage(FrameId frame, uint32_t tabChildId) {
    int32_t page = -1;
    // The answer is pure arithmetic on the id; it does not show that such a page exists.
    FrSendMessage(frame, CTL_PAGE_TAB_TO_PAGE, uintptr_t(int32_t(tabChildId)), reinterpret_cast<uintptr_t>(&page));
    return page;
}

int CtlPageIsTabEnabled(FrameId frame, int32_t pageId) {
    uint32_t enabled = 0;
    FrSendMessage(frame, CTL_PAGE_IS_TAB_ENABLED, uintptr_t(pageId), reinterpret_cast<uintptr_t>(&enabled));
    return int(enabled);
}
