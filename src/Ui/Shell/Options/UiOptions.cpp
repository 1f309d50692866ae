// The options window's procedure: its title and tab pages, the last page, the customise
// broadcast and the layout of its two children.
#include "Ui/Shell/Options/UiOptions.h"
#include "Ui/Shell/Options/DlgCustomize.h"
#include "Ui/Shell/KeyBindings/DlgKey.h"
#include "Ui/Shell/Options/DlgOptGeneral.h"
#include "Ui/Shell/Options/DlgOptGr.h"
#include "Ui/Shell/Options/DlgOptSound.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/Options/UiOptionsPage.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Controls/UiCtlPlace.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/EdReport.h"
#include "Base/rtl/Path.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Text/Text.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#endif

// Starts at 0, the general page. The tab control writes it through a pointer in
// UiOptionsPageChanged, and Build reads it at the next opening.
int32_t UiOptionsLastPage = 0;

namespace IUiOptions {
namespace {

constexpr TextId   TEXT_TITLE = 1346;
constexpr uint32_t TITLE_TEXT_FLAGS = 16;
constexpr uint32_t PAGES_STYLE = CTL_PAGE_WRAP;
constexpr uint32_t VIEW_STYLE = CTL_VIEW_VBAR_RIGHT;
// Docked from the top, at the left, taking their height from the rest.
constexpr uint32_t PLACE_CHILD = FR_DOCK_TOP | FR_DOCK_LEFT | FR_DOCK_FILL_WIDTH | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t LIMIT_HEIGHT_FIXED = 0x8;

// How one tab is built: AddPage reads inView to choose between a scrolling view and a bare page,
// and Build reads gameOnly to decide whether the tab is enabled.
struct CPage {
    TextId    tabText;
    bool      inView;
    bool      gameOnly;  // without its procedure outside the game
    FrameProc proc;
};
// Indexed by the UI_OPTIONS_PAGE_ values. The index is also the page id given to the tab control,
// so a new row must stand at the position of its enum value.
constexpr CPage PAGES[UI_OPTIONS_PAGE_COUNT] = {
    {38697, true, false, DlgOptGeneralProc},
    {38700, true, false, DlgOptGrProc},
    {38701, true, false, DlgOptSoundProc},
    {38699, false, true, DlgKeyProc},
    {38698, false, true, DlgCustomizeProc},
};

#ifdef OV_DEV
// The tabs' names in the trace, with their placements.
constexpr const wchar_t * TAB_NAMES[UI_OPTIONS_PAGE_COUNT] = {L"TabGeneral", L"TabGraphics", L"TabSound", L"TabKeys",
                                                              L"TabCustomize"};
#endif

// Restoring and saving both choose the slot here from the window's style, so a rectangle goes back
// to the slot it came from.
PrefWindowId Slot(uint32_t style) {
    return style & UI_OPTIONS_OUTSIDE_GAME ? UI_OPTIONS_SLOT_OUTSIDE : UI_OPTIONS_SLOT_GAME;
}

const wchar_t * Encoded(TextId id) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(id));
}

// Adds one tab in one of three forms: disabled with an empty page, the page's procedure directly,
// or the procedure inside a scrolling view.
void AddPage(FrameId pages, int32_t index, bool withProc) {
    const CPage & page = PAGES[index];
    if (!withProc) {
        // A disabled page still gets its tab, so the ids of the pages after it stay equal to their
        // PAGES indices.
        CtlPageAddPage(pages, Encoded(page.tabText), 0, index, FrDefaultProc, 0);
        FrSendMessage(pages, CTL_PAGE_DISABLE_TAB, uintptr_t(index), 0);
        return;
    }
    if (!page.inView) {
        CtlPageAddPage(pages, Encoded(page.tabText), 0, index, page.proc, 0);
        return;
    }
    // The nesting is view, then frame list, then the page as the list's item 0. The list must be
    // set as the content before CtlViewGetContent can return it for the item.
    const FrameId view = CtlPageAddPage(pages, Encoded(page.tabText), VIEW_STYLE, index, UiCtlViewProc, 0);
    CtlViewSetContent(view, 0, CtlFrameListProc, 0);
    CtlFrameListAddItem(CtlViewGetContent(view), 0, 0, page.proc, 0);
}

void Build(FrameId window, uint32_t style) {
    const uint16_t * title =
        TextEncodeIdParams(TEXT_TITLE, TEXT_PARAM_NUM1, ED_BUILD, TEXT_PARAM_STR1, AppGetShortName(), TEXT_PARAM_END);
    const FrameId text = FrCreate(window, 0, UI_OPTIONS_TITLE, CtlTextProc, reinterpret_cast<uintptr_t>(title), nullptr);
    FrSendMessage(text, CTL_TEXT_SET_FLAGS, TITLE_TEXT_FLAGS, 0);
    const FrameId pages = FrCreate(window, PAGES_STYLE, UI_OPTIONS_PAGES, UiCtlPageProc, 0, nullptr);
    for (int32_t index = 0; index < UI_OPTIONS_PAGE_COUNT; ++index) {
        // With style 0x1000 the key bindings and customise rows give false here and become
        // disabled tabs; without that bit all five get their procedures.
        AddPage(pages, index, !(PAGES[index].gameOnly && (style & UI_OPTIONS_OUTSIDE_GAME)));
#ifdef OV_DEV
        LogPrintA(0, "UiOptions: tab %d enabled %d", index, CtlPageIsTabEnabled(pages, index));
        ActLoginDevName("UiOptions", TAB_NAMES[index], CtlPageGetTab(pages, index));
#endif
    }

    // The style bit wins over the last page. Both branches pass the tab control with `remember`
    // false, because a page chosen by the code must not overwrite the player's last page.
    if (style & UI_OPTIONS_CUSTOMIZE) {
        FrSendMessage(pages, CTL_PAGE_SHOW, UI_OPTIONS_PAGE_CUSTOMIZE, 0);
        UiOptionsPageChanged(pages, UI_OPTIONS_PAGE_CUSTOMIZE, false);
    } else if (CtlPageIsTabEnabled(pages, UiOptionsLastPage)) {
        // The last page may be one that is disabled in this window, such as key bindings
        // remembered from the game and reopened outside it. In that case nothing is sent and the
        // tab control keeps its own choice.
        FrSendMessage(pages, CTL_PAGE_SHOW, uintptr_t(UiOptionsLastPage), 0);
        UiOptionsPageChanged(pages, UiOptionsLastPage, false);
    }
    UiOptionsRestorePlacement(window, Slot(style));
}

// Places the title first and gives the tab control what is left. In a client area 300 high, a
// title that takes 20 leaves a fixed height of 280 for the pages.
void Layout(FrameId window, const FrLayoutRecord & record) {
    const float w = record.clientWidth, h = record.clientHeight;
    if (w == 0 || h == 0)
        return;
    FrRect rect{0, 0, w, h};
    FrPlaceInRect(FrGetChild(window, UI_OPTIONS_TITLE), PLACE_CHILD, &rect, nullptr);
    // The limits must be computed after the title is placed, since that call cuts the title's
    // height out of `rect`.
    FrPlaceLimits limits{LIMIT_HEIGHT_FIXED, 0, rect.y1 - rect.y0, 0, 0, 0, 0};
    FrPlaceInRect(FrGetChild(window, UI_OPTIONS_PAGES), PLACE_CHILD, &rect, &limits);
}

} // namespace
} // namespace IUiOptions

// `page` decides only the broadcast; the remembered value is asked from the tab control, which is
// why `remember` needs the window as `frame` in order to find that child.
void UiOptionsPageChanged(FrameId frame, int32_t page, bool remember) {
    if (remember) {
        const FrameId pages = FrGetChild(frame, UI_OPTIONS_PAGES);
        ASSERT(pages);
        FrSendMessage(pages, CTL_PAGE_GET_CURRENT, 0, reinterpret_cast<uintptr_t>(&UiOptionsLastPage));
    }
    const uint32_t active = page == UI_OPTIONS_PAGE_CUSTOMIZE ? 1 : 0;
    FrBroadcastMessage(UI_MSG_OPTIONS_CUSTOMIZE_ACTIVE, &active, 0);
}

// Creation builds the pages, a page switch updates the last page and the broadcast, and the end of
// a move or resize stores the rectangle. Handled messages also go on to FrDefaultProc.
void UiOptionsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiOptions;
    switch (msg->message) {
    case FR_MSG_CREATE: Build(msg->frame, msg->style); break;
    case FR_MSG_CHILD_NOTIFY: {
        const FrNotify & notify = *reinterpret_cast<const FrNotify *>(data);
        // A window opened with UI_OPTIONS_CUSTOMIZE remembers none of its switches, even when the
        // player moves to another tab; the broadcast goes out in both cases.
        if (notify.childId == UI_OPTIONS_PAGES && notify.code == CTL_PAGE_NOTIFY_SWITCHED)
            UiOptionsPageChanged(msg->frame, int32_t(notify.value), !(msg->style & UI_OPTIONS_CUSTOMIZE));
        break;
    }
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_MOVE_END:
    case FR_MSG_SIZE_END: UiOptionsSavePlacement(msg->frame, Slot(msg->style)); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
