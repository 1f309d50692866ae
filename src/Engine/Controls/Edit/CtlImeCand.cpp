// The input method's candidate list: up to ten rows of candidates, in a row with page buttons and
// a page number or in a column with a scroll bar. Each record from the input method replaces the
// page; a click on a row chooses its candidate, the page buttons press the page keys for the
// input method, and the scroll bar sets the page start.
#include "Engine/Controls/Edit/CtlIme.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Scroll/CtlScroll.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Engine/Gr/GrDevice.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Os/OsInput.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Turns each candidate record into the state of a fixed set of child frames, and turns the
// children's notifications into calls to the input method. SetRecord fills, shows and hides the
// children. Measure and Layout then work from whichever children are visible, so visibility
// decides the list's shape. CState lives in the frame's parameter from creation to destruction and
// carries the page start, highlighted row and mode between messages. Choosing or paging leaves
// that state alone; only another record changes it.
constexpr uint32_t ROWS_END = CTL_IME_CAND_FIRST_ROW + CTL_IME_CAND_MAX_ROWS;
constexpr uint32_t BTN_STYLE = CTL_BTN_SKINNED;
constexpr uint32_t ROW_STYLE = CTL_SEL_TEXT_ONE_LINE | FR_STYLE_SIZE_PARENT | FR_STYLE_SIZE_LAYOUT;
constexpr uint32_t PAGE_TEXT_STYLE = CTL_TEXT_SINGLE_LINE | CTL_TEXT_BOTTOM;
constexpr uint32_t LAYER_BOX = 0;
constexpr uint32_t BOX_ARGB = 0x80000000;
// Codes of the input method's control call.
constexpr uint32_t IME_CLOSE_LIST = 2;
constexpr uint32_t IME_CHOOSE = 3;
constexpr uint32_t IME_PAGE_START = 4;

// The words of a candidate record, in the input method's order.
enum : uint32_t { W_MODE, W_TOTAL, W_FIRST_LABEL, W_SELECTED, W_PAGE_START, W_PAGE_SIZE, W_PAGE_COUNT, W_BYTES };

struct CState {
    // Index in the whole candidate list of the page's first row; ChildNotify adds a row's offset
    // to it to name the chosen candidate.
    uint32_t pageStart = 0;
    // The row last passed to Highlight, counted from 0 on the page, or -1 for none.
    int32_t  row = -1;
    // 0 sets the rows side by side with page buttons; any other value stacks them in a column with
    // the scroll bar.
    uint32_t mode = 0;
};

// Valid only between FR_MSG_CREATED and FR_MSG_DESTROY, since the parameter is zero outside that
// span and the assertion fires.
CState & StateOf(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CState *>(*msg->param);
}

CtlImeCandDesc QueryDesc(FrameId frame) {
    // The defaults go in before the message is sent, so a handler needs to write only the fields
    // it changes. The values follow the field order: 2 is prevGap, 0 scrollGap, 6 pageTextGap, 16
    // rowLabelWidth, 60 columnMinWidth and 24 columnLabelWidth.
    CtlImeCandDesc desc{CtlImeCandNextBtnProc, CtlImeCandPrevBtnProc, CtlImeCandRowProc, CtlScrollProc,
                        CtlTextProc, 2.0f, 0.0f, 6.0f, 16.0f, 60.0f, 24.0f};
    FrSendMessage(frame, CTL_IME_CAND_MSG_QUERY_DESC, 0, reinterpret_cast<uintptr_t>(&desc));
    return desc;
}

// Creates every child once, for both modes; SetRecord later only shows or hides them, so their ids
// can be looked up at any time.
void Create(FrameId frame) {
    const CtlImeCandDesc desc = QueryDesc(frame);
    FrCreate(frame, BTN_STYLE, CTL_IME_CAND_NEXT, desc.nextProc, 0, nullptr);
    FrCreate(frame, BTN_STYLE, CTL_IME_CAND_PREV, desc.prevProc, 0, nullptr);
    for (uint32_t id = CTL_IME_CAND_FIRST_ROW; id < ROWS_END; ++id)
        FrCreate(frame, ROW_STYLE, id, desc.rowProc, 0, nullptr);
    FrCreate(frame, 0, CTL_IME_CAND_SCROLL, desc.scrollProc, 0, nullptr);
    FrCreate(frame, PAGE_TEXT_STYLE, CTL_IME_CAND_PAGE_TEXT, desc.pageTextProc, 0, nullptr);
}

// Clamps what the input method sent, logging each problem once for the record.
uint32_t Rows(uint32_t value, const char what[]) {
    if (value <= CTL_IME_CAND_MAX_ROWS)
        return value;
    LogPrintA(LOG_LEVEL_INFO, "CtlImeCand: candidate %s %u, %u rows shown", what, value, CTL_IME_CAND_MAX_ROWS);
    return CTL_IME_CAND_MAX_ROWS;
}

void Highlight(FrameId frame, CState & state, int32_t row) {
    if (row == state.row)
        return;
    // A row gives its selection up by itself when it is disabled or made unselectable.
    if (state.row >= 0) {
        // Row numbers become child ids by adding 2: going from row 2 to row 4 deselects child 4
        // and then selects child 6. The old row is released first, so that two rows are not
        // selected together.
        const FrameId old = FrGetChild(frame, CTL_IME_CAND_FIRST_ROW + uint32_t(state.row));
        if (old && CtlTextSelectableQuery74(old))
            FrSendMessage(old, CTL_SEL_TEXT_DESELECT, 0, 0);
    }
    if (row >= 0) {
        const FrameId next = FrGetChild(frame, CTL_IME_CAND_FIRST_ROW + uint32_t(row));
        if (next && CtlTextSelectableQuery73(next) && !CtlTextSelectableQuery74(next))
            FrSendMessage(next, CTL_SEL_TEXT_SELECT, 0, 0);
    }
    state.row = row;
}

// Page size sets how many rows are shown, page count how many of those hold a candidate. With a
// size of 9 and a count of 5, children 2-10 are shown, 2-6 are enabled with text, and 7-10 stay as
// disabled rows without text.
void SetRecord(FrameId frame, CState & state, const FrImeCandidateRecord & record) {
    const uint32_t * word = record.header;
    const uint32_t pageSize = Rows(word[W_PAGE_SIZE], "page size");
    const uint32_t pageCount = Rows(word[W_PAGE_COUNT], "page count");
    const uint32_t mode = word[W_MODE], total = word[W_TOTAL], pageStart = word[W_PAGE_START];
    const int32_t selected = int32_t(word[W_SELECTED]);
    const bool hasSelection = selected != -1;
    const CtlImeCandDesc desc = QueryDesc(frame);
    const float labelWidth = mode ? desc.columnLabelWidth : desc.rowLabelWidth;

    // The page's strings follow one another; nothing is read past the record's byte count.
    const wchar_t * unit = record.strings;
    // Without strings both pointers are null, so the reads below stop at once and the rows get
    // empty text.
    const wchar_t * end = unit ? unit + word[W_BYTES] / sizeof(wchar_t) : nullptr;
    for (uint32_t id = CTL_IME_CAND_FIRST_ROW; id < ROWS_END; ++id) {
        const FrameId row = FrGetChild(frame, id);
        const bool shown = id < pageSize + CTL_IME_CAND_FIRST_ROW;
        FrShow(row, shown);
        if (!shown)
            continue;
        const bool enabled = id < pageCount + CTL_IME_CAND_FIRST_ROW;
        FrEnable(row, enabled);
        CtlSendMsg77(row, hasSelection);
        // Labels run on from the record's first label. Starting at 1, the tenth row (child 11)
        // gets 1 + 11 - 2 = 10, which is shown as 0.
        const uint32_t label = word[W_FIRST_LABEL] + id - CTL_IME_CAND_FIRST_ROW;
        CtlTextSelectableSetNumber(row, int32_t(label == 10 ? 0 : label), labelWidth);
        // A row without a candidate takes no string from the record, which keeps the strings in
        // step with the enabled rows.
        if (!enabled) {
            CtlSendMsg79(row, nullptr);
            continue;
        }
        std::wstring text;
        while (unit < end && *unit)
            text.push_back(*unit++);
        // Steps over the ending zero only if it lies inside the record; a last string cut off by
        // the byte count is still used as far as it goes.
        if (unit < end)
            ++unit;
        CtlSendMsg79(row, text.c_str());
    }

    // Without a page size there is nothing to page through.
    const bool paging = pageSize != 0;
    const FrameId next = FrGetChild(frame, CTL_IME_CAND_NEXT), prev = FrGetChild(frame, CTL_IME_CAND_PREV);
    const FrameId bar = FrGetChild(frame, CTL_IME_CAND_SCROLL), page = FrGetChild(frame, CTL_IME_CAND_PAGE_TEXT);
    const bool buttons = mode == 0 && hasSelection && paging;
    FrShow(next, buttons);
    FrShow(prev, buttons);
    if (buttons) {
        // Added in 64 bits so that a large page start cannot wrap. With 23 candidates, a start of
        // 18 and a count of 5, 23 < 23 fails and the button is disabled.
        FrEnable(next, uint64_t(pageStart) + pageCount < total);
        FrEnable(prev, pageStart != 0);
    }
    const bool column = mode != 0 && hasSelection;
    FrShow(bar, column);
    if (column) {
        // The range ends at the last index; the clamp turns a total of 0 into the range 0 to 0 and
        // keeps huge totals within a signed value.
        const CtlScrollRange range{0, int32_t(std::clamp<int64_t>(int64_t(total) - 1, 0, INT32_MAX))};
        CtlSendMsg79(bar, &range);
        CtlSendMsg77(bar, pageSize);
        CtlSendMsg78(bar, uintptr_t(std::min<uint32_t>(pageStart, INT32_MAX)));
    }
    const bool pageText = mode == 0 && (hasSelection || paging);
    FrShow(page, pageText);
    if (pageText) {
        wchar_t text[32];
        // With a selection the text gives its position: index 3 of 23 reads "4/23". Otherwise it
        // gives pages: start 18 and size 9 read "3/3", as 18 / 9 + 1 = 3 and (23 + 8) / 9 = 3. The
        // division cannot meet a zero size, because pageText then requires paging.
        if (hasSelection)
            std::swprintf(text, std::size(text), L"%u/%u", uint32_t(selected) + 1, total);
        else
            std::swprintf(text, std::size(text), L"%u/%u", pageStart / pageSize + 1,
                          uint32_t((uint64_t(total) + pageSize - 1) / pageSize));
        CtlTextSetTextAlt(page, text);
    }

    // The selection counts over the whole list, the highlight over the page: selection 20 on a
    // page starting at 18 is row 2. A selection on another page highlights nothing.
    const bool onPage = selected >= 0 && uint32_t(selected) >= pageStart &&
                        uint64_t(uint32_t(selected)) < uint64_t(pageStart) + pageCount;
    Highlight(frame, state, onPage ? int32_t(uint32_t(selected) - pageStart) : -1);
    state.pageStart = pageStart;
    // Compared before the new mode is stored, since Layout and Measure arrange the rows by the
    // stored mode.
    if (mode != state.mode)
        FrInvalidateLayout(frame);
    state.mode = mode;
}

// The children right of the rows, from the right edge: each with the gap left of it.
struct CEdge {
    uint32_t id;
    float    gap;
};

std::vector<CEdge> Edges(FrameId frame) {
    const CtlImeCandDesc desc = QueryDesc(frame);
    // The order is from the right edge inwards. Hidden children drop out together with their gaps:
    // after a record in row mode the scroll bar is missing, in column mode it is the only one that
    // can appear.
    const CEdge order[] = {{CTL_IME_CAND_PAGE_TEXT, desc.pageTextGap},
                           {CTL_IME_CAND_NEXT, 0},
                           {CTL_IME_CAND_PREV, desc.prevGap},
                           {CTL_IME_CAND_SCROLL, desc.scrollGap}};
    std::vector<CEdge> shown;
    for (const CEdge & edge : order)
        if (FrIsVisible(FrGetChild(frame, edge.id)))
            shown.push_back(edge);
    return shown;
}

void Layout(FrameId frame, const CState & state, const FrLayoutRecord & record) {
    const float height = record.clientHeight;
    float right = record.clientWidth;
    for (const CEdge & edge : Edges(frame)) {
        const FrameId child = FrGetChild(frame, edge.id);
        const float width = FrMeasure(child, {record.clientWidth, height}).x;
        // In a width of 200, a page text of 30 lands at 170 and its gap of 6 leaves 164. Two
        // buttons of 20 land at 144 and 124, and the gap of 2 leaves 122 for the rows.
        right -= width;
        FrSetPosition(child, {right, 0}, {width, height});
        right -= edge.gap;
    }
    right = std::max(right, 0.0f);
    float x = 0, top = height;
    for (uint32_t id = CTL_IME_CAND_FIRST_ROW; id < ROWS_END; ++id) {
        const FrameId row = FrGetChild(frame, id);
        if (!FrIsVisible(row))
            continue;
        // A column row may use the full width left of the edge children, a row in row mode only
        // what the rows before it have left.
        const Vec2 size = FrMeasure(row, {state.mode ? right : std::max(right - x, 0.0f), height});
        if (state.mode) {
            // Column rows are placed from the top edge down towards y = 0: a height of 60 with
            // rows of 20 gives 40, 20 and 0.
            top -= size.y;
            FrSetPosition(row, {0, top}, {right, size.y});
        } else {
            FrSetPosition(row, {x, 0}, {size.x, height});
            x += size.x;
        }
    }
}

Vec2 Measure(FrameId frame, const CState & state, const FrMeasureRecord & record) {
    const CtlImeCandDesc desc = QueryDesc(frame);
    Vec2 size{0, 0};
    for (uint32_t id = CTL_IME_CAND_FIRST_ROW; id < ROWS_END; ++id) {
        const FrameId row = FrGetChild(frame, id);
        if (!FrIsVisible(row))
            continue;
        const Vec2 each = FrMeasure(row, {record.width, record.height});
        if (state.mode)
            size = {std::max(size.x, each.x), size.y + each.y};
        else
            size = {size.x + each.x, std::max(size.y, each.y)};
    }
    // The minimum covers the rows alone, so it must be applied before the edge children add their
    // widths.
    if (state.mode)
        size.x = std::max(size.x, desc.columnMinWidth);
    // An edge child is as tall as the list: a page without rows still shows its page number.
    for (const CEdge & edge : Edges(frame)) {
        const Vec2 each = FrMeasure(FrGetChild(frame, edge.id), {record.width, record.height});
        // Uses the same list and gaps as Layout, so the width asked for matches the width used up
        // there; a gap missing here would be taken from the rows.
        size = {size.x + each.x + edge.gap, std::max(size.y, each.y)};
    }
    return size;
}

void ImeControl(uint32_t code, uint32_t value) {
    GrDeviceImeControl(nullptr, code, 0, value);
}

void ChildNotify(FrameId frame, const CState & state, const FrNotify & notify) {
    const uint32_t id = notify.childId;
    if (id >= CTL_IME_CAND_FIRST_ROW && id < ROWS_END) {
        if (notify.code == CTL_SEL_TEXT_CHOSEN) {
            // With a page start of 18, child 4 is the third row and chooses candidate 18 + 4 - 2 =
            // 20. The choice is sent before the list is closed.
            ImeControl(IME_CHOOSE, state.pageStart + id - CTL_IME_CAND_FIRST_ROW);
            ImeControl(IME_CLOSE_LIST, 0);
        }
        return;
    }
    if (notify.code == CTL_BTN_CLICKED && id == CTL_IME_CAND_NEXT) {
        ImeCandidatePageDown();
        return;
    }
    if (notify.code == CTL_BTN_CLICKED && id == CTL_IME_CAND_PREV) {
        ImeCandidatePageUp();
        return;
    }
    if (id != CTL_IME_CAND_SCROLL)
        return;
    const FrameId bar = FrGetChild(frame, CTL_IME_CAND_SCROLL);
    const int64_t start = state.pageStart, page = CtlQueryValue72(bar);
    int64_t position;
    switch (notify.code) {
    case CTL_SCROLL_NOTIFY_LINE_FORWARD: position = start + 1; break;
    case CTL_SCROLL_NOTIFY_LINE_BACK: position = start - 1; break;
    // A page step is one less than the page, so one candidate stays in view: from 18 with a page
    // of 9, forward gives 26 and back gives 10.
    case CTL_SCROLL_NOTIFY_PAGE_FORWARD: position = start + page - 1; break;
    case CTL_SCROLL_NOTIFY_PAGE_BACK: position = start - page + 1; break;
    case CTL_SCROLL_NOTIFY_POS: position = int32_t(notify.value); break;
    default: return;
    }
    CtlSendMsg78(bar, uintptr_t(int32_t(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX))));
    // Sends the position the bar reports after being set, not the one computed above.
    ImeControl(IME_PAGE_START, CtlQueryValue73(bar));
}

} // namespace

// Every message goes on to FrDefaultProc, including those handled here.
void CtlImeCandProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_CREATED:
        ASSERT(msg->param && !*msg->param);
        *msg->param = reinterpret_cast<uintptr_t>(new CState);
        Create(msg->frame);
        break;
    case FR_MSG_DESTROY:
        // The parameter is cleared along with the state, so a later StateOf asserts instead of
        // using freed memory.
        delete &StateOf(msg);
        *msg->param = 0;
        break;
    case FR_MSG_DRAW_CONTENT: {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (record.layers & (1u << LAYER_BOX))
            CtlDrawSolid(msg->frame, record.frame, BOX_ARGB, LAYER_BOX, nullptr);
        break;
    }
    case FR_MSG_CHILD_NOTIFY:
        ChildNotify(msg->frame, StateOf(msg), *reinterpret_cast<const FrNotify *>(data));
        break;
    case FR_MSG_LAYOUT:
        Layout(msg->frame, StateOf(msg), *reinterpret_cast<const FrLayoutRecord *>(data));
        break;
    case FR_MSG_MEASURE: {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        *record.result = Measure(msg->frame, StateOf(msg), record);
        break;
    }
    case CTL_IME_MSG_SET_RECORD:
        ASSERT(data);
        SetRecord(msg->frame, StateOf(msg), *reinterpret_cast<const FrImeCandidateRecord *>(data));
        break;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}
