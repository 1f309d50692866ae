// The input method's reading window: the entries of the reading string side by side or one per
// line (at least four lines tall), the entry at the error index highlighted in the vertical form.
#include "Engine/Controls/Edit/CtlIme.h"
#include "Engine/Controls/Ctl.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <string>

namespace {

// Copies each reading record into its own strings, then measures and draws from those copies
// alone. Measure and Draw both take entry sizes from EntrySize and use the same gaps, so a change
// to one needs the same change in the other. Draw does not paint directly: it sends text and
// highlight to the frame, and the procedure paints them when they arrive as messages.
constexpr uint32_t LAYER_TEXT = 6;
constexpr uint32_t LAYER_MARK = 4;
constexpr uint32_t KIND_BOX = 0;
constexpr uint32_t KIND_MARK = 1;
constexpr uint32_t BOX_ARGB = 0x80000000;
constexpr uint32_t MARK_ARGB = 0xC8C83232;
constexpr float    ACROSS_GAP = 3.0f;
constexpr float    DOWN_GAP = 2.0f;
// Equals three times DOWN_GAP, the gaps between four lines, so a short window is as tall as a full
// one of four.
constexpr float    SHORT_EXTRA = 6.0f;
constexpr uint32_t MIN_LINES = 4;
// Size of the box given for measuring, large enough that an entry's own extent decides the result.
constexpr float    UNBOUNDED = 1e6f;
constexpr uint32_t FLAGS_ACROSS = FR_TEXT_SINGLE_LINE | FR_TEXT_MIDDLE;
constexpr uint32_t FLAGS_DOWN = FR_TEXT_SINGLE_LINE;

struct CState {
    bool         horizontal = false;
    uint32_t     count = 0;
    // Index of the entry to highlight, or -1 for none.
    int32_t      selected = -1;
    // Own copies, so that drawing does not depend on the record after SetRecord returns.
    std::wstring entries[CTL_IME_READING_MAX_ENTRIES];
};

CState & StateOf(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CState *>(*msg->param);
}

// The record comes from the input method: entries are read only inside its byte count.
void SetRecord(FrameId frame, CState & state, const FrImeReadingRecord & record) {
    const uint32_t count = record.header[1], bytes = record.header[3];
    const int32_t selected = int32_t(record.header[2]);
    state.horizontal = record.header[0] != 0;
    state.count = std::min(count, CTL_IME_READING_MAX_ENTRIES);
    if (count > CTL_IME_READING_MAX_ENTRIES)
        LogPrintA(LOG_LEVEL_INFO, "CtlImeReading: %u reading entries, the first %u shown", count,
                  CTL_IME_READING_MAX_ENTRIES);
    // Checked against the count sent, not the clamped one: index 22 of 25 is kept but matches none
    // of the 20 entries drawn.
    state.selected = selected >= 0 && uint32_t(selected) < count ? selected : -1;
    if (selected >= 0 && uint32_t(selected) >= count)
        LogPrintA(LOG_LEVEL_INFO, "CtlImeReading: error index %d of %u entries marks nothing", selected, count);
    const wchar_t * unit = record.text;
    const wchar_t * end = unit ? unit + bytes / sizeof(wchar_t) : nullptr;
    // Runs over all the slots, not just the new count, so that entries of a longer earlier record
    // are cleared.
    for (uint32_t i = 0; i < CTL_IME_READING_MAX_ENTRIES; ++i) {
        state.entries[i].clear();
        if (i >= state.count)
            continue;
        // Stops at the zero or at the byte count, whichever comes first; once the bytes run out,
        // the remaining entries are empty.
        while (unit < end && *unit)
            state.entries[i].push_back(*unit++);
        if (unit < end)
            ++unit;
    }
    FrInvalidate(frame);
    FrContentSizeChanged(frame);
}

Vec2 EntrySize(FrameId frame, const std::wstring & entry) {
    const FrRect bounds = FrMeasureText(frame, entry.c_str(), uint32_t(entry.size()), {0, 0, UNBOUNDED, UNBOUNDED},
                                        FR_TEXT_SINGLE_LINE, -1, 0);
    return {std::max(0.0f, bounds.x1 - bounds.x0), std::max(0.0f, bounds.y1 - bounds.y0)};
}

Vec2 Measure(FrameId frame, const CState & state) {
    const float line = FrGetTextHeight(frame);
    Vec2 size{0, 0}, widest{0, 0};
    for (uint32_t i = 0; i < state.count; ++i) {
        const Vec2 entry = EntrySize(frame, state.entries[i]);
        size.x += entry.x;
        size.y += entry.y;
        widest = {std::max(widest.x, entry.x), std::max(widest.y, entry.y)};
    }
    // Entries 10, 20 and 30 wide need 60 + 2 * 3 = 66. Raising the count to at least 1 keeps the
    // unsigned subtraction from wrapping when there are no entries.
    if (state.horizontal)
        return {size.x + ACROSS_GAP * float(std::max(state.count, 1u) - 1), std::max(line, widest.y)};
    // With lines and entries 12 tall, two entries need 24 + 2 * 12 + 6 = 54, and four need 48 + 3
    // * 2 = 54 too. The subtraction in the second branch is reached only with four or more
    // entries.
    const float extra = state.count < MIN_LINES ? float(MIN_LINES - state.count) * line + SHORT_EXTRA
                                                : DOWN_GAP * float(state.count - 1);
    return {std::max(line, widest.x), size.y + extra};
}

void Draw(FrameId frame, const CState & state, const FrContentRecord & record) {
    if (!(record.layers & (1u << LAYER_TEXT)))
        return;
    // Entries in the vertical form go from the top edge downwards. In a height of 54, entries 12
    // tall take 42 to 54 and, after the gap of 2, 28 to 40.
    float x = 0, top = record.height;
    for (uint32_t i = 0; i < state.count; ++i) {
        const std::wstring & entry = state.entries[i];
        const Vec2 size = EntrySize(frame, entry);
        if (state.horizontal) {
            const FrTextDraw text{entry.c_str(), uint32_t(entry.size()), {x, 0, record.width, record.height},
                                  FLAGS_ACROSS, -1, 0, 0, nullptr};
            FrSendDraw(frame, CTL_IME_READING_MSG_DRAW_TEXT, text);
            x += size.x + ACROSS_GAP;
            continue;
        }
        const FrRect rect{0, top - size.y, record.width, top};
        if (int32_t(i) == state.selected)
            FrDrawBackground(frame, KIND_MARK, 0, rect, LAYER_MARK, nullptr);
        const FrTextDraw text{entry.c_str(), uint32_t(entry.size()), rect, FLAGS_DOWN, -1, 0, 0, nullptr};
        FrSendDraw(frame, CTL_IME_READING_MSG_DRAW_TEXT, text);
        top -= size.y + DOWN_GAP;
    }
}

} // namespace

// Messages answered in full return at once. Creation, destruction, content drawing and text style
// changes go on to FrDefaultProc as well.
void CtlImeReadingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        CtlSetBaseDefProc(data);
        return;
    case FR_MSG_CREATE:
        ASSERT(msg->param && !*msg->param);
        *msg->param = reinterpret_cast<uintptr_t>(new CState);
        break;
    case FR_MSG_DESTROY:
        delete &StateOf(msg);
        *msg->param = 0;
        break;
    case CTL_IME_MSG_SET_RECORD:
        ASSERT(data);
        SetRecord(msg->frame, StateOf(msg), *reinterpret_cast<const FrImeReadingRecord *>(data));
        return;
    case CTL_IME_READING_MSG_DRAW_TEXT:
        ASSERT(data);
        FrDrawTextRecord(msg->frame, *reinterpret_cast<const FrTextDraw *>(data), LAYER_TEXT);
        return;
    case FR_MSG_GET_MARGINS:
        *reinterpret_cast<FrMargins *>(result) = {3.0f, 2.0f, 3.0f, 2.0f};
        return;
    case FR_MSG_MEASURE:
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = Measure(msg->frame, StateOf(msg));
        return;
    case FR_MSG_DRAW_CONTENT:
        Draw(msg->frame, StateOf(msg), *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        // Other kinds draw nothing and are not passed on either.
        if (record.kind == KIND_BOX || record.kind == KIND_MARK)
            CtlDrawSolid(msg->frame, record.rect, record.kind == KIND_BOX ? BOX_ARGB : MARK_ARGB, record.layer,
                         record.model);
        return;
    }
    // Sizes are measured from the current text style each time and not stored, so a new style
    // needs both a redraw and a new measure.
    case FR_MSG_TEXT_STYLE_CHANGED:
        FrInvalidate(msg->frame);
        FrContentSizeChanged(msg->frame);
        break;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}
