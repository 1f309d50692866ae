// Development builds: the pages gallery. A keyboard drop list of Apple, Banana and Blueberry near
// the bottom of the screen, so its pop-up opens above it, and a tab control of three pages in
// three colours. The trace names the drop list, its pop-up, the tabs and the pages with their
// colours and placements, says when the items' texts arrived, and holds the notifications with
// the drop list's chosen item.
#include "Ui/Controls/Galleries/UiCtlGalleryPages.h"
#ifdef OV_DEV
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Engine/Controls/CtlPage.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Base/rtl/Log.h"
#include "Text/Text.h"

#include <iterator>
#include <string>

namespace IUiCtlGalleryPages {
namespace {

// Builds a drop list and a tab control under one backdrop, then lets messages drive the rest. Each
// control has a procedure of the gallery above it, which changes a few answers, traces, and passes
// the remaining messages down with FrDefaultProc. The drop list is told to use PopupProc for its
// pop-up, and the tab control is given TraceProc for its tabs and PageProc for its pages.
// Notifications travel up to BackdropProc, which reads the chosen item's text back from the drop
// list that sent them.
constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF102040, FIELD_ARGB = 0xFF202020, POPUP_ARGB = 0xFF30A040;
// Colours a 4-bit glyph page keeps exactly; the pages are drawn in them.
constexpr uint32_t PAGE_ARGB[] = {0xFFFF4444, 0xFF44FF44, 0xFF4488FF};
constexpr const wchar_t * ITEMS[] = {L"Apple", L"Banana", L"Blueberry"};
constexpr const wchar_t * TABS[] = {L"Red", L"Green", L"Blue"};
// Heights count upwards from the backdrop's lower edge: the field covers 8 to 32, and 20 to 220
// across, which leaves 80 units before the pages start at 300.
constexpr float    BORDER = 20, FIELD_Y = 8, FIELD_WIDTH = 200, FIELD_HEIGHT = 24;
constexpr float    PAGES_X = 300, PAGES_Y = 120, PAGES_WIDTH = 420, PAGES_HEIGHT = 320;
constexpr float    TAB_WIDTH = 80;
constexpr TextId   LITERAL_CARRIER = 8;

// Text-changed messages the drop list has had since the gallery was created.
uint32_t g_decoded = 0;

// Copies the encoded text into a string the caller owns. Callers pass c_str() of the temporary,
// which lives until the call that uses it has returned.
std::wstring Literal(const std::wstring & text) {
    return reinterpret_cast<const wchar_t *>(
        TextEncodeIdParams(LITERAL_CARRIER, TEXT_PARAM_STR1, text.c_str(), TEXT_PARAM_END));
}

// Keeps only the low byte of each unit, so the result is right for plain ASCII such as the item
// names. The text must end in a zero.
std::string Narrow(const wchar_t text[]) {
    std::string narrow;
    for (const wchar_t * unit = text; *unit; ++unit)
        narrow.push_back(char(*unit));
    return narrow;
}

void PopupProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlListProc; return;
    case FR_MSG_CREATE:
        // Forwarded here so that the list handles its creation before the trace; the return keeps
        // the message from reaching it a second time.
        FrDefaultProc(msg, data, result);
        LogPrintA(0, "%s: popup is frame %u, colour %08X", TRACE, msg->frame, POPUP_ARGB);
        return;
    case FR_MSG_DESTROY: LogPrintA(0, "%s: popup frame %u closed", TRACE, msg->frame); break;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        // Only kind 0 is filled with the gallery's colour; other kinds are left to the list.
        if (record.kind == 0) {
            UiDevDrawSolid(msg->frame, record, POPUP_ARGB);
            return;
        }
        break;
    }
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// Above the drop list: the gallery's pop-up, and the trace.
void DropListSkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    // Writes the procedure alone and does not forward, so the other fields stay as the sender set
    // them.
    case CTL_DROP_LIST_GET_POPUP: reinterpret_cast<CtlDropListPopupSpec *>(result)->proc = PopupProc; return;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    case FR_MSG_TEXT_CHANGED:
        FrDefaultProc(msg, data, result);
        // Equality makes the trace appear once: messages one and two are silent, the third
        // reports, and later ones only raise the count.
        if (++g_decoded == std::size(ITEMS))
            LogPrintA(0, "%s: drop list texts %u decoded", TRACE, g_decoded);
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// Tabs and pages say where they are; pages fill themselves with their colour.
void TraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

// The colour follows the page's child id, and the remainder keeps the index inside the table: id 1
// gives 0xFF44FF44, and id 4 would give the same.
void PageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data),
                       PAGE_ARGB[FrGetChildId(msg->frame) % std::size(PAGE_ARGB)]);
        return;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void PagesSkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The control answers first; its own metrics would otherwise overwrite the two fields set
    // below.
    FrDefaultProc(msg, data, result);
    if (msg->message == CTL_PAGE_GET_METRICS) {
        auto & metrics = *reinterpret_cast<CtlPageMetrics *>(result);
        metrics.tabSkin = TraceProc;
        // The engine button's caption style has no font in a development archive: wide tabs.
        metrics.minTabWidth = TAB_WIDTH;
    }
}

void BackdropProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BACKDROP_ARGB);
        return;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Codes up to the mouse one are not traced but still go on to the default procedure.
        if (notify.code <= FR_NOTIFY_MOUSE)
            break;
        UiDevTraceNotify(TRACE, msg->frame, notify);
        // The sender is checked as well as the code, because the value is an item only when a drop
        // list sent it.
        if (notify.code == CTL_DROP_LIST_NOTIFY_CHANGED && FrHasProc(notify.frame, CtlDropListProc)) {
            wchar_t text[32];
            CtlDropListGetItemText(notify.frame, int32_t(notify.value), 32, text);
            LogPrintA(0, "%s: drop list selected %u \"%s\"", TRACE, notify.value, Narrow(text).c_str());
        }
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiCtlGalleryPages

void UiCtlGalleryPagesCreate() {
    using namespace IUiCtlGalleryPages;
    // A gallery created again counts its texts from zero.
    g_decoded = 0;
    const FrameId backdrop = FrCreate(0, CTL_STYLE_POPUP, 0, BackdropProc, 0, nullptr);
    // Held to all four edges at distance zero, the backdrop fills its parent at any size.
    FrSetPlacementRecord(backdrop, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    FrSetTextStyle(backdrop, UiDevTextStyle());

    const FrameId list = FrCreate(backdrop, CTL_DROP_LIST_KEYBOARD, 1, CtlDropListProc, 0, nullptr);
    // Attached before the items are added, so their text messages are counted.
    FrAttachProc(list, DropListSkinProc, 0);
    FrSetPosition(list, {BORDER, FIELD_Y}, {FIELD_WIDTH, FIELD_HEIGHT});
    LogPrintA(0, "%s: droplist is frame %u, colour %08X", TRACE, list, FIELD_ARGB);
    for (uint32_t i = 0; i < std::size(ITEMS); ++i)
        CtlDropListAddItem(list, Literal(ITEMS[i]).c_str(), int32_t(i));

    const FrameId pages = FrCreate(backdrop, 0, 2, CtlPageProc, 0, nullptr);
    // In place before the first page is added, so a metrics query made while adding one gets the
    // gallery's answer.
    FrAttachProc(pages, PagesSkinProc, 0);
    FrSetPosition(pages, {PAGES_X, PAGES_Y}, {PAGES_WIDTH, PAGES_HEIGHT});
    LogPrintA(0, "%s: pages is frame %u", TRACE, pages);
    for (int32_t p = 0; p < int32_t(std::size(TABS)); ++p) {
        const FrameId page = CtlPageAddPage(pages, Literal(TABS[p]).c_str(), 0, p, PageProc, 0);
        LogPrintA(0, "%s: page-%d is frame %u, colour %08X", TRACE, p, page, PAGE_ARGB[p]);
        // A tab's child id is the complement of its page's number, so both can share one parent:
        // page 0 has tab 0xFFFFFFFF, page 1 has 0xFFFFFFFE.
        LogPrintA(0, "%s: tab-%d is frame %u, colour %08X", TRACE, p, FrGetChild(pages, ~uint32_t(p)), PAGE_ARGB[p]);
    }
    FrBringToFront(backdrop);
}
#endif
