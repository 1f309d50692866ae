// Development builds: the skins gallery. A product view over a tall band with its product scroll
// bar, a product list of twelve rows with row 2 selected and row 3 disabled (and its own bar), a
// product drop list, a product tab control of two pages, two links and an expand button. The trace
// names each part and its bars with their placements, gives the list's line height, says when the
// texts arrived, and holds the notifications.
#include "Ui/Controls/Galleries/UiCtlGallerySkins.h"
#ifdef OV_DEV
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Ui/Controls/Buttons/UiCtlBtnExpand.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Lists/UiCtlList.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Ui/Controls/Text/UiCtlUrl.h"
#include "Base/rtl/Log.h"

#include <iterator>
#include <string>

namespace IUiCtlGallerySkins {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF102040, BAND_ARGB = 0xFF305070;
constexpr Vec2     BAND_SIZE{180, 1200};
constexpr int32_t  ROWS = 12, SELECTED_ROW = 2, DISABLED_ROW = 3;
constexpr uint32_t LINKS[] = {0, 13};

uint32_t g_decoded = 0;

void Name(const char name[], FrameId frame, uint32_t argb = 0) {
    LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, name, frame, argb);
}

void TraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

void TraceDecoded() {
    LogPrintA(0, "%s: skins texts %u decoded", TRACE, ++g_decoded);
}

// Above a control whose texts arrive later: the placement, and the count of texts so far as each arrives.
void TextTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_TEXT_CHANGED) {
        FrDefaultProc(msg, data, result);
        TraceDecoded();
        return;
    }
    TraceProc(msg, data, result);
}

void BandProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_MEASURE: *reinterpret_cast<const FrMeasureRecord *>(data)->result = BAND_SIZE; return;
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BAND_ARGB);
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// Above the view: its bar, once made, is named and traced.
void ViewTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code == FR_NOTIFY_CREATED && notify.childId == CTL_VIEW_CHILD_VBAR) {
            Name("view-bar", notify.frame);
            FrAttachProc(notify.frame, TraceProc, 0);
        }
    }
    TraceProc(msg, data, result);
}

FrameId Place(FrameId parent, FrameProc proc, uint32_t style, uint32_t childId, uintptr_t param, FrRect place,
              FrameProc trace = TraceProc) {
    const FrameId frame = FrCreate(parent, style, childId, proc, param, nullptr);
    FrAttachProc(frame, trace, 0);
    FrSetPosition(frame, {place.x0, place.y0}, {place.x1 - place.x0, place.y1 - place.y0});
    return frame;
}

void CreateList(FrameId backdrop) {
    const FrameId list = Place(backdrop, UiCtlListProc, 0, 2, 0, {260, 300, 480, 450}, TextTraceProc);
    Name("list", list);
    LogPrintA(0, "%s: skins list line %g selected %d disabled %d", TRACE, double(FrGetTextHeight(list)), SELECTED_ROW,
              DISABLED_ROW);
    for (int32_t row = 0; row < ROWS; ++row) {
        const std::wstring text = UiDevLiteral(L"Row " + std::to_wstring(row));
        CtlListCellDesc cell{};
        cell.mask = CTL_LIST_MASK_TEXT | CTL_LIST_MASK_FLAGS;
        cell.text = const_cast<wchar_t *>(text.c_str());
        cell.flags = row == DISABLED_ROW ? CTL_LIST_CELL_DISABLED : 0;
        FrSendMessage(list, CTL_LIST_INSERT, reinterpret_cast<uintptr_t>(&cell), 0);
    }
    FrSendMessage(list, CTL_LIST_SELECT, uintptr_t(SELECTED_ROW), 0);
    const FrameId bar = FrGetChild(list, 0);
    Name("list-bar", bar);
    FrAttachProc(bar, TraceProc, 0);
}

void CreatePages(FrameId backdrop) {
    const FrameId pages = Place(backdrop, UiCtlPageProc, 0, 4, 0, {520, 300, 900, 550});
    Name("pages", pages);
    const wchar_t * tabs[] = {L"First", L"Second"};
    for (int32_t p = 0; p < 2; ++p) {
        const FrameId page = CtlPageAddPage(pages, UiDevLiteral(tabs[p]).c_str(), 0, p, CtlDefProc, 0);
        FrAttachProc(page, TraceProc, 0);
        const FrameId tab = FrGetChild(pages, ~uint32_t(p));
        FrAttachProc(tab, TraceProc, 0);
        const std::string n = std::to_string(p);
        Name(("page-" + n).c_str(), page);
        Name(("tab-" + n).c_str(), tab);
    }
}

} // namespace
} // namespace IUiCtlGallerySkins

void UiCtlGallerySkinsCreate() {
    using namespace IUiCtlGallerySkins;
    g_decoded = 0;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    Name("backdrop", backdrop, BACKDROP_ARGB);

    const CtlViewChildDesc band{0, BandProc, 0};
    const FrameId view = Place(backdrop, UiCtlViewProc, CTL_VIEW_VBAR_RIGHT, 1, reinterpret_cast<uintptr_t>(&band),
                               {20, 300, 240, 600}, ViewTraceProc);
    Name("view", view, BAND_ARGB);
    CreateList(backdrop);

    const FrameId drop = Place(backdrop, UiCtlDropListProc, 0, 3, 0, {20, 200, 240, 232}, TextTraceProc);
    Name("droplist", drop);
    for (const wchar_t * item : {L"Apple", L"Banana"})
        CtlDropListAddItem(drop, UiDevLiteral(item).c_str(), 0);
    CtlDropListSelect(drop, 0);

    CreatePages(backdrop);
    for (uint32_t i = 0; i < std::size(LINKS); ++i) {
        const FrameId link = Place(backdrop, UiCtlUrlProc, 0, 5 + i, LINKS[i],
                                   {260, 200 - 40 * float(i), 480, 224 - 40 * float(i)}, TextTraceProc);
        // A caption whose strings were already in memory arrived while the link was made, before
        // the trace above it was attached.
        if (!FrTestPendingTexts(link))
            TraceDecoded();
        Name(("link-" + std::to_string(i)).c_str(), link, 0xFF64BEEB);
    }
    const FrameId expand = Place(backdrop, UiCtlBtnExpandProc, 0, 7, 0, {520, 200, 536, 216});
    Name("expand", expand);
    FrBringToFront(backdrop);
}
#endif
