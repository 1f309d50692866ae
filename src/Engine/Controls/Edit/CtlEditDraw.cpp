// The edit's drawing: the box, the text scrolled horizontally in steps of 80 units, the
// selection, the caret (which does not blink), the input-method indicator, the character marks and
// the composition clauses, each coloured area a background kind a skin may draw instead.
#include "Engine/Controls/Edit/CtlEditInt.h"
#include "Engine/Controls/Ctl.h"
#include "Base/rtl/EdError.h"
#include "Os/OsIme.h"

#include <algorithm>
#include <cmath>

namespace ICtlEdit {
namespace {

constexpr uint32_t LAYER_BOX = 0;
// A mark of value v is drawn as kind v + 2, so value 1 gives CTL_EDIT_BG_MARK. Kind 2 would be
// value 0, which means no mark and is never drawn.
constexpr uint32_t KIND_UNUSED_MARK = 2;
constexpr float    SCROLL_STEP = 80.0f;
constexpr uint32_t TEXT_FLAGS = FR_TEXT_SINGLE_LINE | FR_TEXT_MIDDLE;

constexpr uint32_t BOX_FOCUSED_ARGB = 0xFF555555;
constexpr uint32_t BOX_ARGB = 0xFF464646;
constexpr uint32_t CARET_ARGB = 0xFFF0F0F0;
constexpr uint32_t MARK_ARGB = 0x80FA3232;
constexpr uint32_t SELECTION_ARGB = 0x60A096DC;
// Indexed by clause attribute; Compose lowers unknown attributes to IME_ATTR_OTHER, the last
// entry.
constexpr uint32_t CLAUSE_ARGB[IME_ATTR_OTHER + 1] = {0x80C8C832, 0xFF64C864, 0x8064C864, 0xFF32C8C8,
                                                       0x80FA3232, 0x4032C8C8, 0x40C8C832};

// Widths of the display string's prefixes, measured as they are asked for.
class CPrefix {
public:
    CPrefix(FrameId frame, const CUnits & shown) : m_frame(frame), m_shown(shown) {}
    float operator()(uint32_t count) const {
        // The display string ends with a terminator, so its text length is size() - 1; larger
        // counts are cut to that.
        return UnitsWidth(m_frame, m_shown.data(), std::min<uint32_t>(count, uint32_t(m_shown.size() - 1)));
    }

private:
    FrameId         m_frame;
    // Held by reference: the string must outlive this object and is measured anew on each call.
    const CUnits &  m_shown;
};

// Moves scroll so that the position's x lies between the indicator and the right edge.
float Reveal(float scroll, float x, float indicator, float width, bool roundUpLeft) {
    const float m = x + scroll;
    // Past the right edge the scroll drops by whole steps, rounded up. With width 200, x 250 and
    // scroll 0 the overshoot is 50, so scroll becomes -80 and the position appears at 170.
    if (m > width)
        return scroll - std::ceil((m - width) / SCROLL_STEP) * SCROLL_STEP;
    // On the left the rounding is the caller's choice. At x 30, scroll -80 and no indicator the
    // position is 50 units out: rounding up scrolls back to 0 and reveals it, rounding down gives
    // no step and leaves it hidden.
    if (m < indicator)
        return scroll + (roundUpLeft ? std::ceil((indicator - m) / SCROLL_STEP) : std::floor((indicator - m) / SCROLL_STEP)) *
                            SCROLL_STEP;
    return scroll;
}

// Returns 0 for kinds without a default colour, such as the input-method indicator, and
// DrawBackground then paints nothing.
uint32_t Argb(uint32_t kind, bool focusedBox) {
    if (kind == CTL_EDIT_BG_BOX)
        return focusedBox ? BOX_FOCUSED_ARGB : BOX_ARGB;
    if (kind == CTL_EDIT_BG_CARET)
        return CARET_ARGB;
    if (kind == CTL_EDIT_BG_MARK)
        return MARK_ARGB;
    if (kind >= CTL_EDIT_BG_CLAUSE && kind <= CTL_EDIT_BG_CLAUSE + IME_ATTR_OTHER)
        return CLAUSE_ARGB[kind - CTL_EDIT_BG_CLAUSE];
    if (kind == CTL_EDIT_BG_SELECTION)
        return SELECTION_ARGB;
    return 0;
}

} // namespace

// Measured as a single line in an unbounded area, so the width is neither wrapped nor cut to the
// edit's size.
float UnitsWidth(FrameId frame, const wchar_t text[], uint32_t count) {
    if (count == 0)
        return 0;
    const FrRect bounds = FrMeasureText(frame, text, count, {0, 0, UNBOUNDED, UNBOUNDED}, FR_TEXT_SINGLE_LINE, -1, 0);
    return std::max(0.0f, bounds.x1 - bounds.x0);
}

CMarked CCtlEdit::Marked(uint32_t shownLength) const {
    // By default the selection runs from caret to anchor, in either order, and the view follows
    // the caret. DrawContent sorts the ends.
    CMarked marked{m_caret, m_anchor, m_caret, m_caret, false};
    if (HintShown() && FrHasFocus(m_frame)) {
        // A focused edit showing its hint marks the whole hint as selected and keeps the view at
        // its start, as there is no text of its own for the caret to move in.
        marked = {0, shownLength, 0, 0, !m_readOnly};
    } else if (m_composing && m_cursorAsSelection) {
        marked.refA = m_anchor;
        marked.refB = m_caret;
    } else if (m_composing) {
        const auto target = [](const CClause & c) {
            return c.attribute == IME_ATTR_TARGET_CONVERTED || c.attribute == IME_ATTR_TARGET_NOT_CONV;
        };
        // The highlight runs from the first target clause to the last. With clauses 0-2, 2-5 and
        // 5-7, of which only the middle one is a target, it covers 2-5. With no target clause,
        // caret and anchor stay in force.
        const auto first = std::find_if(m_clauses.begin(), m_clauses.end(), target);
        const auto last = std::find_if(m_clauses.rbegin(), m_clauses.rend(), target);
        // One test serves both searches: they use the same condition, so if the first succeeds the
        // last does too.
        if (first != m_clauses.end()) {
            marked.selStart = first->start;
            marked.selEnd = last->end;
        }
        marked.refA = marked.selStart;
        marked.refB = marked.selEnd;
    } else {
        // No caret is shown over a selection, in a read-only edit or without the focus; during a
        // composition it stays off as well.
        marked.caret = m_caret == m_anchor && !m_readOnly && FrHasFocus(m_frame);
    }
    return marked;
}

void CCtlEdit::ForEachMarkRun(const std::function<void(uint32_t, uint32_t, uint32_t, float)> & span) const {
    // The marks and the text may differ in length; only characters that have both are looked at.
    const uint32_t length = std::min<uint32_t>(uint32_t(m_marks.size()), Length());
    for (uint32_t start = 0; start < length;) {
        // Neighbouring equal marks are joined into one span: marks 1, 1, 0, 1 give the spans 0-2
        // and 3-4, with the zero left undrawn.
        uint32_t end = start + 1;
        while (end < length && m_marks[end] == m_marks[start])
            ++end;
        if (m_marks[start])
            span(m_marks[start] + KIND_UNUSED_MARK, start, end, 0);
        start = end;
    }
    // The inset of 1 at each end leaves a gap between adjoining clauses.
    for (const CClause & clause : m_clauses)
        span(CTL_EDIT_BG_CLAUSE + clause.attribute, clause.start, clause.end, 1);
}

bool CCtlEdit::DrawBackground(const FrBackgroundRecord & record) {
    ASSERT(record.kind != KIND_UNUSED_MARK);
    const uint32_t argb = Argb(record.kind, FrHasFocus(m_frame) && !m_readOnly);
    if (!argb)
        return true;
    FrRect rect = record.rect;
    // Drawn one unit smaller on each side than the area given.
    if (record.kind == CTL_EDIT_BG_BOX)
        rect = {rect.x0 + 1, rect.y0 + 1, rect.x1 - 1, rect.y1 - 1};
    CtlDrawSolid(m_frame, rect, argb, record.layer, record.model);
    return true;
}

void CCtlEdit::DrawContent(const FrContentRecord & record) {
    const FrameId frame = m_frame;
    const float width = record.width, height = record.height;
    // Kept for PlaceImeWindows and SendTextRect, which need the width but get no content record.
    m_textWidth = width;
    CUnits shown;
    DisplayString(&shown);
    const CPrefix prefix(frame, shown);
    // 1. What is selected, where the view must reach and whether the caret shows.
    const CMarked marked = Marked(uint32_t(shown.size() - 1));
    const uint32_t selStart = marked.selStart, selEnd = marked.selEnd;

    // 2 and 3. The indicator's room and the horizontal scroll.
    const float line = FrGetTextHeight(frame);
    const float indicator = m_imeIndicator ? INDICATOR_LINES * line : 0;
    const float total = prefix(uint32_t(shown.size() - 1));
    float scroll = m_scrollX;
    // Text that fits starts right after the indicator, which also undoes any earlier scroll.
    if (width - indicator > total) {
        scroll = indicator;
    } else {
        // The order matters: refB is revealed first and refA second, so refA wins when both do not
        // fit.
        scroll = Reveal(scroll, prefix(marked.refB), indicator, width, false);
        scroll = Reveal(scroll, prefix(marked.refA), indicator, width, true);
        // Stops the steps from leaving empty space at either end. With width 200, text 300 wide
        // and no indicator, scroll stays between -100, where the text's end meets the right edge,
        // and 0.
        scroll = std::min(std::max(scroll, width - total), indicator);
    }
    m_scrollX = scroll;

    // 4. The text.
    if (HasLayer(record, LAYER_TEXT)) {
        const FrTextDraw text{shown.data(), uint32_t(shown.size() - 1), {scroll, 0, width, height}, TEXT_FLAGS, -1, 0,
                              0, nullptr};
        FrSendDraw(frame, CTL_EDIT_MSG_DRAW_TEXT, text);
    }
    // 5. The selection.
    const uint32_t selectionLayer = m_cursorAsSelection ? LAYER_CARET : LAYER_SELECTION;
    if (selStart != selEnd && HasLayer(record, selectionLayer)) {
        const float a = prefix(selStart) + scroll, b = prefix(selEnd) + scroll;
        // The ends are clamped to the box because either may be scrolled out of view.
        const FrRect rect{std::clamp(std::min(a, b), 0.0f, width), 0, std::clamp(std::max(a, b), 0.0f, width), height};
        FrDrawBackground(frame, CTL_EDIT_BG_SELECTION, 0, rect, selectionLayer, nullptr);
    }
    // 6. The caret, kept inside the box.
    const float caretX = prefix(m_caret) + scroll;
    if (marked.caret && HasLayer(record, LAYER_CARET)) {
        const float s = FrGetUiScale();
        // The bar reaches s to each side of its centre. At scale 1 and position 0 it would cover
        // -1 to 1, so it is shifted to cover 0 to 2.
        float x = caretX;
        if (x - s < 0)
            x += s;
        else if (x + s > width)
            x -= s;
        FrDrawBackground(frame, CTL_EDIT_BG_CARET, 0, {x - s, 0, x + s, height}, LAYER_CARET, nullptr);
    }
    // 7. The indicator, and the input method's windows beside the caret.
    if (m_imeIndicator) {
        if (HasLayer(record, LAYER_INDICATOR)) {
            const float side = std::max(INDICATOR_MIN * FrGetUiScale(), line);
            FrDrawBackground(frame, CTL_EDIT_BG_IME_INDICATOR, 0,
                             {1, (height - side) / 2, 1 + side, (height + side) / 2}, LAYER_INDICATOR, nullptr);
        }
        // Recorded without the shift that keeps the caret in the box, and whether or not the
        // indicator's layer is being drawn, since the windows' placement depends on it.
        m_caretX = caretX;
        m_caretLineY = 0;
        PlaceImeWindows();
    }
    // 8. Marks and clauses.
    if (!HasLayer(record, LAYER_MARKS))
        return;
    ForEachMarkRun([&](uint32_t kind, uint32_t start, uint32_t end, float inset) {
        FrDrawBackground(frame, kind, 0, {prefix(start) + scroll + inset, -1, prefix(end) + scroll - inset, height + 1},
                         LAYER_MARKS, nullptr);
    });
}

// Beneath the caret's line, the reading window first, each kept inside the text area.
void CCtlEdit::PlaceImeWindows() {
    float x = m_caretX;
    for (const uint32_t id : {CTL_EDIT_CHILD_READING, CTL_EDIT_CHILD_CANDIDATES}) {
        const FrameId child = FrGetChild(m_frame, id);
        if (!child)
            continue;
        const Vec2 size = FrMeasure(child, {0, 0});
        // The right edge is honoured first, then the left: in an area 200 wide, a window of 80 at
        // x 150 moves to 120, and one wider than the area starts at 0.
        x = std::max(std::min(x, m_textWidth - size.x), 0.0f);
        // With y growing upwards, subtracting the height puts the window's top at the caret's
        // line.
        FrSetPosition(child, {x, m_caretLineY - size.y}, size);
        x += size.x;
    }
    SendTextRect();
}

} // namespace ICtlEdit
