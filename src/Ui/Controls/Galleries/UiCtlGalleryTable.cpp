// Development builds: the table gallery. A list of three columns with a header row and 60 rows,
// the texts of each row in one colour of a cycle of six (the header white), margins and gaps as
// the product's list has them and a solid selection highlight. Page Down is registered for the
// list's scroll bar. The trace holds the list's placement, its metrics and line height, when every
// text arrived, the highlight's rectangle, the top row after each draw that changed it, and the
// notifications.
#include "Ui/Controls/Galleries/UiCtlGalleryTable.h"
#ifdef OV_DEV
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Base/rtl/Log.h"
#include "Text/Text.h"

#include <iterator>
#include <string>

namespace IUiCtlGalleryTable {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF102040, SELECTION_ARGB = 0xFF804020, HEADER_ARGB = 0xFFFFFFFF;
// Colours a 4-bit glyph page keeps exactly.
constexpr uint32_t ROW_ARGB[] = {0xFFFF4444, 0xFF44FF44, 0xFF4488FF, 0xFFFFFF44, 0xFFFF44FF, 0xFF44FFFF};
constexpr float    WIDTH = 420, HEIGHT = 360, BORDER = 20;
constexpr int32_t  ROWS = 60;
constexpr uint32_t KEY_PAGE_DOWN = 26;
constexpr TextId   LITERAL_CARRIER = 8;
constexpr CtlListMetrics METRICS{nullptr, 4, 2, 4, 2, 2, 2};
constexpr float    FRACTIONS[] = {0.4f, 0.3f};

int32_t  g_top = -1;
uint32_t g_decoded = 0;
bool     g_armed = false;  // the rows are in and the trace is still to come

std::wstring Literal(const std::wstring & text) {
    return reinterpret_cast<const wchar_t *>(
        TextEncodeIdParams(LITERAL_CARRIER, TEXT_PARAM_STR1, text.c_str(), TEXT_PARAM_END));
}

// The check plays once every text shows. Texts whose string is cached arrive inside the call that
// sets them, the header's before this procedure is attached: the list's pending requests tell.
void TraceDecoded(FrameId list) {
    if (!g_armed || FrTestPendingTexts(list))
        return;
    g_armed = false;
    LogPrintA(0, "%s: table texts %u decoded", TRACE, g_decoded);
}

// Answers the list's metrics, draws the highlight and traces what the screen check reads.
void SkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case CTL_LIST_GET_METRICS: *reinterpret_cast<CtlListMetrics *>(data) = METRICS; return;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind != CTL_LIST_KIND_SELECTION)
            break;
        const FrRect & r = record.rect;
        LogPrintA(0, "%s: table selection at %g %g size %g %g", TRACE, double(r.x0), double(r.y0),
                  double(r.x1 - r.x0), double(r.y1 - r.y0));
        UiDevDrawSolid(msg->frame, record, SELECTION_ARGB);
        return;
    }
    case FR_MSG_DRAW_CONTENT: {
        FrDefaultProc(msg, data, result);
        int32_t top = 0;
        FrSendMessage(msg->frame, CTL_LIST_GET_TOP, 0, reinterpret_cast<uintptr_t>(&top));
        if (top != g_top)
            LogPrintA(0, "%s: table top %d", TRACE, top);
        g_top = top;
        return;
    }
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    case FR_MSG_TEXT_CHANGED:
        ++g_decoded;
        TraceDecoded(msg->frame);
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void BackdropProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BACKDROP_ARGB);
        return;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Hover reports come with every move; the check reads the rest.
        if (notify.code > FR_NOTIFY_MOUSE && notify.code != CTL_LIST_NOTIFY_ENTER && notify.code != CTL_LIST_NOTIFY_LEAVE)
            UiDevTraceNotify(TRACE, msg->frame, notify);
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void AddRow(FrameId list, const std::wstring (&texts)[3], uint32_t argb) {
    std::wstring encoded[3];
    CtlListCellDesc cells[3] = {};
    for (uint32_t i = 0; i < 3; ++i) {
        encoded[i] = Literal(texts[i]);
        cells[i].mask = CTL_LIST_MASK_TEXT | CTL_LIST_MASK_COLOR;
        cells[i].text = encoded[i].data();
        cells[i].color = argb;
    }
    FrSendMessage(list, CTL_LIST_INSERT, reinterpret_cast<uintptr_t>(cells), 0);
}

} // namespace
} // namespace IUiCtlGalleryTable

void UiCtlGalleryTableCreate() {
    using namespace IUiCtlGalleryTable;
    g_top = -1;
    g_decoded = 0;
    g_armed = false;
    const FrameId backdrop = FrCreate(0, CTL_STYLE_POPUP, 0, BackdropProc, 0, nullptr);
    const float halfWidth = WIDTH / 2 + BORDER, halfHeight = HEIGHT / 2 + BORDER;
    FrSetPlacementRecord(backdrop, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    FrSetTextStyle(backdrop, UiDevTextStyle());

    const std::wstring titles[3] = {Literal(L"Name"), Literal(L"Level"), Literal(L"Guild")};
    CtlListCellDesc header[3] = {};
    for (uint32_t i = 0; i < 3; ++i) {
        header[i].mask = CTL_LIST_MASK_TEXT | CTL_LIST_MASK_COLOR;
        header[i].text = const_cast<wchar_t *>(titles[i].c_str());
        header[i].color = HEADER_ARGB;
    }
    const CtlListColumns columns{3, FRACTIONS, header};
    const FrameId list =
        FrCreate(backdrop, CTL_LIST_HEADER, 1, CtlListProc, reinterpret_cast<uintptr_t>(&columns), nullptr);
    FrAttachProc(list, SkinProc, 0);
    FrSetPosition(list, {BORDER, BORDER}, {WIDTH, HEIGHT});
    LogPrintA(0, "%s: table is frame %u, colour %08X", TRACE, list, SELECTION_ARGB);
    LogPrintA(0, "%s: table metrics %g %g %g %g gap %g %g line %g", TRACE, double(METRICS.left),
              double(METRICS.bottom), double(METRICS.right), double(METRICS.top), double(METRICS.rowGap),
              double(METRICS.columnGap), double(FrGetTextHeight(list)));
    for (uint32_t i = 0; i < std::size(ROW_ARGB); ++i)
        LogPrintA(0, "%s: table row colour %u %08X", TRACE, i, ROW_ARGB[i]);
    for (int32_t row = 0; row < ROWS; ++row) {
        const std::wstring n = std::to_wstring(row + 1);
        AddRow(list, {L"Wanderer " + n, L"Lv " + std::to_wstring(row % 20 + 1), L"Guild " + n},
               ROW_ARGB[size_t(row) % std::size(ROW_ARGB)]);
    }
    LogPrintA(0, "%s: table texts %u decoded on creation, %u pending", TRACE, g_decoded, FrTestPendingTexts(list));
    g_armed = true;
    TraceDecoded(list);
    FrRegisterKeyAction(FrGetChild(list, 0), KEY_PAGE_DOWN, 0);
    FrBringToFront(backdrop);
}
#endif
