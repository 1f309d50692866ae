// The multi-line edit: the text wrapped in the text area, a vertical scroll bar in lines, Up and
// Down keeping the column the caret last took, the page keys and the wheel.
#include "Engine/Controls/Edit/CtlEditInt.h"
#include "Engine/Controls/Edit/CtlIme.h"
#include "Engine/Controls/Scroll/CtlScroll.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>

namespace ICtlEdit {
namespace {

// Lays the whole display string out in lines and moves a window of character indexes over them.
// Pass does the work: it sets the text area, fills m_shown and m_lines, picks m_first and derives
// the neighbouring windows and the caret's line. The key, wheel and scroll bar handlers start from
// the last pass, brought up to date by Fresh, and move the view through m_visible; the next Pass
// turns its start, or a line the scroll bar asked for, back into m_first. DrawContent runs Pass
// with the draw's own size. The y axis runs upwards, so y1 is a rectangle's top.
constexpr uint32_t KEY_ENTER = 20;
constexpr uint32_t KEY_END = 23;
constexpr uint32_t KEY_HOME = 24;
constexpr uint32_t KEY_PAGE_DOWN = 26;
constexpr uint32_t KEY_PAGE_UP = 27;
constexpr uint32_t KEY_DOWN = 28;
constexpr uint32_t KEY_UP = 31;
constexpr uint32_t KEY_PAD_ENTER = 105;
constexpr uint32_t MOD_ALT = 1;
constexpr uint32_t MOD_CTRL = 2;
constexpr uint32_t MOD_SHIFT = 4;
constexpr uint32_t SCROLL_BAR = 0;
// The scroll bar docked along the right edge.
constexpr uint32_t SCROLL_BAR_LAYOUT = 0xA00;
constexpr uint32_t REFERENCE_LAST = 0xFFFFFFFFu;
constexpr wchar_t  LINE_FEED = 10;
// Taller than any text: the layout runs its line limit, then goes on where it stopped.
constexpr float    ENDLESS = 1e7f;

FrameId Bar(FrameId edit) {
    return FrGetChild(edit, SCROLL_BAR);
}

// The size for a pass outside a draw, where no content record gives one; margins wider than the
// frame give 0 rather than a negative size.
Vec2 ContentSize(FrameId frame) {
    Vec2 size{};
    FrGetRect(frame, nullptr, &size, nullptr, nullptr);
    const FrMargins margins = FrGetMargins(frame);
    return {std::max(0.0f, size.x - margins.left - margins.right), std::max(0.0f, size.y - margins.lower - margins.upper)};
}

} // namespace

void CCtlEditMultiLine::OnCreated() {
    CtlEditChildProcs procs{CtlImeCandProc, CtlImeReadingProc, CtlScrollProc};
    // The procs are filled in beforehand, so a handler of this message need only replace the ones
    // it wants different.
    FrSendMessage(m_frame, CTL_EDIT_MSG_QUERY_CHILD_PROCS, 0, reinterpret_cast<uintptr_t>(&procs));
    const FrameId bar = FrCreate(m_frame, 0, SCROLL_BAR, procs.scrollBar, 0, nullptr);
    // The bar exists even when the style hides it; Pass then takes no width for it but still sends
    // it the page and range.
    if (m_style & CTL_EDIT_NO_SCROLLBAR)
        FrShow(bar, 0);
    FrLayoutAddItem(m_frame, SCROLL_BAR, SCROLL_BAR_LAYOUT, REFERENCE_LAST);
    FrSetMouseFlags(m_frame, FR_MOUSE_WHEEL, 0);
    FrSetScrollPos(m_frame, {0, 0});
}

void CCtlEditMultiLine::SetText(const wchar_t text[]) {
    // Empty windows start at index 0, so the next pass shows the text from its first line.
    m_visible = m_lineUp = m_lineDown = m_pageUp = m_pageDown = m_caretWindow = m_caretLine = m_previousLine =
        m_nextLine = {};
    m_requestedFirstLine = -1;
    m_desiredX = 0;
    m_rememberCaretX = false;
    CCtlEdit::SetText(text);
    // Comes after the base call, so the caret starts at the top wherever that call left it.
    m_caret = m_anchor = 0;
}

// The whole display string in lines of the text area's width; a text that ends with a line feed
// (or is empty) ends with an empty line for the caret.
void CCtlEditMultiLine::LayLines() {
    m_lines.clear();
    const uint32_t total = uint32_t(m_shown.size() - 1);
    const FrRect & area = m_textRect;
    std::vector<FrTextLine> laid;
    // One measuring call may stop before the end of the text; each round goes on from the first
    // unit the last one did not consume.
    for (uint32_t pos = 0; pos < total;) {
        laid.clear();
        uint32_t consumed = 0;
        FrTextResult result{FR_TEXT_WANT_CONSUMED | FR_TEXT_WANT_LINES, nullptr, &consumed, &laid, nullptr};
        const FrTextDraw record{m_shown.data() + pos, total - pos, {area.x0, area.y1 - ENDLESS, area.x1, area.y1}, 0, -1,
                                0, 0, &result};
        FrMeasureTextRecord(m_frame, record);
        if (consumed == 0) {
            // Too narrow for a single unit: one unit a line.
            laid.assign(1, {m_shown.data() + pos, 1, 1, {}});
            // Keeps pos moving; with 0 consumed the loop would never end.
            consumed = 1;
        }
        for (const FrTextLine & line : laid) {
            if (!line.consumed)
                continue;
            const uint32_t start = uint32_t(line.text - m_shown.data());
            const uint32_t next = start + line.consumed;
            // The caret's last place on a line is before the space or line feed it broke at.
            const bool broke = next < total || m_shown[next - 1] == LINE_FEED;
            const bool white = IsWhite(m_shown[next - 1]);
            // If "ab cd" breaks after its space, the lines are {0, 2} and {3, 5}: index 2 is
            // before the space and index 3 opens the next line. A space that ends the whole text
            // is kept, so the caret can stand after it.
            m_lines.push_back({start, broke && white ? next - 1 : next});
        }
        pos += consumed;
    }
    // The empty test comes first because total - 1 would wrap for an empty text. From here on
    // there is at least one line, which Window, LineOf and Pass rely on.
    if (m_lines.empty() || m_shown[total - 1] == LINE_FEED)
        m_lines.push_back({total, total});
}

CSpan CCtlEditMultiLine::Window(uint32_t first) const {
    const uint32_t last = std::min<uint32_t>(first + m_fit, uint32_t(m_lines.size())) - 1;
    return {m_lines[first].start, m_lines[last].end};
}

uint32_t CCtlEditMultiLine::LineOf(uint32_t index) const {
    const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), index,
                                        [](uint32_t i, const CLine & line) { return i < line.start; });
    return after == m_lines.begin() ? 0 : uint32_t(after - m_lines.begin() - 1);
}

float CCtlEditMultiLine::XInLine(uint32_t line, uint32_t index) const {
    const uint32_t start = m_lines[line].start;
    // An index outside the line counts as the line's nearer end, so a space the line broke at adds
    // no width.
    index = std::clamp(index, start, m_lines[line].end);
    return UnitsWidth(m_frame, m_shown.data() + start, index - start);
}

// The index on a line nearest to x (nearer character edge).
uint32_t CCtlEditMultiLine::HitLine(uint32_t line, float x) const {
    const CLine & l = m_lines[line];
    uint32_t best = l.start;
    float bestDistance = std::fabs(x);
    for (uint32_t i = l.start + 1; i <= l.end; ++i) {
        const float distance = std::fabs(XInLine(line, i) - x);
        // A tie keeps the earlier index. With edges at 0, 8 and 16, x = 11 picks the edge at 8 (3
        // away against 5), and so does x = 12.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

float CCtlEditMultiLine::LineTop(uint32_t line) const {
    // Needs a line not before m_first, since the unsigned difference would wrap.
    return m_textRect.y1 - float(line - m_first) * m_step;
}

void CCtlEditMultiLine::Pass(Vec2 content) {
    const FrameId frame = m_frame;
    m_dirty = false;
    m_lineHeight = FrGetTextHeight(frame);
    m_step = m_lineHeight + 2 * FrGetUiScale();
    m_textRect = {0, 0, content.x, content.y};
    // The text area must be final before LayLines runs, because the lines wrap at its width. Room
    // for the input-method indicator comes off the left, the bar and a quarter line height off the
    // right, and the limits keep the width from going negative.
    if (m_imeIndicator)
        m_textRect.x0 = std::min(INDICATOR_LINES * m_lineHeight, m_textRect.x1);
    const FrameId bar = Bar(frame);
    if (bar && FrIsVisible(bar))
        m_textRect.x1 = std::max(m_textRect.x1 - FrMeasure(bar, {0, 0}).x - m_lineHeight / 4, m_textRect.x0);
    DisplayString(&m_shown);
    LayLines();

    const uint32_t count = uint32_t(m_lines.size());
    // The last line needs no gap below it, hence the added m_step - m_lineHeight. With line height
    // 14, step 16 and height 62 this is 64 / 16 = 4 lines, which take 3 * 16 + 14 = 62.
    m_fit = std::max(1u, uint32_t(std::floor((content.y + m_step - m_lineHeight) / m_step)));
    if (count <= m_fit) {
        m_first = 0;
        if (bar) {
            FrSendMessage(bar, CTL_SCROLL_SET_PAGE, count, 0);
            const CtlScrollRange range{0, int32_t(count) - 1};
            FrSendMessage(bar, CTL_SCROLL_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
        }
    } else {
        const uint32_t lastPage = count - m_fit;
        // The view is remembered as a character index, so after a new wrapping it still starts at
        // the line that holds the same text.
        uint32_t first = LineOf(m_visible.start);
        if (m_requestedFirstLine >= 0)
            first = std::min(uint32_t(m_requestedFirstLine), count - 1);
        // A requested line counts for one pass; after that m_visible holds the position.
        m_requestedFirstLine = -1;
        m_first = std::min(first, lastPage);
        if (bar) {
            FrSendMessage(bar, CTL_SCROLL_SET_PAGE, 1, 0);
            const CtlScrollRange range{0, int32_t(lastPage)};
            FrSendMessage(bar, CTL_SCROLL_SET_RANGE, reinterpret_cast<uintptr_t>(&range), 0);
            FrSendMessage(bar, CTL_SCROLL_SET_POS, m_first, 0);
        }
    }
    const uint32_t lastFirst = count > m_fit ? count - m_fit : 0;
    m_visible = Window(m_first);
    m_lineUp = Window(m_first ? m_first - 1 : 0);
    m_lineDown = Window(std::min(m_first + 1, lastFirst));
    m_pageUp = Window(m_first > m_fit ? m_first - m_fit : 0);
    m_pageDown = Window(std::min(m_first + m_fit, count - 1));

    const uint32_t k = m_caretLineIndex = LineOf(m_caret);
    m_caretLine = {m_lines[k].start, m_lines[k].end};
    m_previousLine = k ? CSpan{m_lines[k - 1].start, m_lines[k - 1].end} : m_caretLine;
    m_nextLine = k + 1 < count ? CSpan{m_lines[k + 1].start, m_lines[k + 1].end} : m_caretLine;
    m_caretWindow = CaretWindow(k);
    m_caretXInLine = XInLine(k, m_caret);
    // A click or another key only sets the flag, as the caret's x is known only once the lines are
    // laid. Up and Down leave it unset and so keep their column.
    if (m_rememberCaretX) {
        m_desiredX = m_caretXInLine;
        m_rememberCaretX = false;
    }
}

void CCtlEditMultiLine::Fresh() {
    if (m_dirty || m_lines.empty())
        Pass(ContentSize(m_frame));
}

CSpan CCtlEditMultiLine::CaretWindow(uint32_t line) const {
    return line < m_first ? Window(line) : line >= m_first + m_fit ? Window(line + 1 - m_fit) : m_visible;
}

// Works on the lines of the last pass, so after a change to the text Pass has to run first. Only
// m_visible moves; m_first follows in the next pass.
void CCtlEditMultiLine::Follow(const CSpan & near) {
    if (m_visible.Holds(m_caret))
        return;
    m_visible = near.Holds(m_caret) ? near : CaretWindow(LineOf(m_caret));
}

void CCtlEditMultiLine::DrawContent(const FrContentRecord & record) {
    const FrameId frame = m_frame;
    m_textWidth = record.width;
    Pass({record.width, record.height});
    const CMarked marked = Marked(uint32_t(m_shown.size() - 1));
    // One past the last visible line.
    const uint32_t last = std::min(m_first + m_fit, uint32_t(m_lines.size()));
    const float left = m_textRect.x0;
    // The rectangle of a visible line from one index to another, grown by `grow` above and below.
    const auto span = [&](uint32_t line, uint32_t from, uint32_t to, float inset, float grow) {
        const float top = LineTop(line);
        return FrRect{left + XInLine(line, from) + inset, top - m_lineHeight - grow, left + XInLine(line, to) - inset,
                      top + grow};
    };

    if (HasLayer(record, LAYER_TEXT)) {
        // Only the window's units are sent, and the text area is their rectangle, so the first
        // visible line lands at its top.
        const FrTextDraw text{m_shown.data() + m_visible.start, m_visible.end - m_visible.start, m_textRect, 0, -1, 0,
                              0, nullptr};
        FrSendDraw(frame, CTL_EDIT_MSG_DRAW_TEXT, text);
    }
    const uint32_t selectionLayer = m_cursorAsSelection ? LAYER_CARET : LAYER_SELECTION;
    const uint32_t low = std::min(marked.selStart, marked.selEnd), high = std::max(marked.selStart, marked.selEnd);
    if (low != high && HasLayer(record, selectionLayer)) {
        for (uint32_t line = m_first; line < last; ++line) {
            const CLine & l = m_lines[line];
            if (high < l.start || low > l.end)
                continue;
            // The selection is cut to each line: with lines {0, 2} and {3, 5}, a selection from 1
            // to 4 draws 1 to 2 and 3 to 4, leaving out the space at the break.
            const uint32_t from = std::max(low, l.start), to = std::min(high, l.end);
            if (from < to)
                FrDrawBackground(frame, CTL_EDIT_BG_SELECTION, 0, span(line, from, to, 0, 0), selectionLayer, nullptr);
        }
    }
    // Has to be tested before LineTop is asked for the caret's line, which may lie above m_first.
    const bool caretShown = m_caretLineIndex >= m_first && m_caretLineIndex < last;
    const float caretX = left + m_caretXInLine;
    if (marked.caret && caretShown && HasLayer(record, LAYER_CARET)) {
        const float top = LineTop(m_caretLineIndex);
        FrDrawBackground(frame, CTL_EDIT_BG_CARET, 0, {caretX - 1, top - m_lineHeight, caretX + 1, top}, LAYER_CARET,
                         nullptr);
    }
    if (m_imeIndicator) {
        if (HasLayer(record, LAYER_INDICATOR)) {
            const float side = std::max(INDICATOR_MIN * FrGetUiScale(), m_lineHeight);
            const float top = record.height - 1;
            FrDrawBackground(frame, CTL_EDIT_BG_IME_INDICATOR, 0, {1, top - side, 1 + side, top}, LAYER_INDICATOR,
                             nullptr);
        }
        // Stored before PlaceImeWindows, whatever layers this draw covers. The y is the bottom of
        // the caret's line, or the top of the text area when that line is out of view.
        m_caretX = caretX;
        m_caretLineY = caretShown ? LineTop(m_caretLineIndex) - m_lineHeight : m_textRect.y1;
        PlaceImeWindows();
    }
    // The marks come last, so a draw without their layer can stop here.
    if (!HasLayer(record, LAYER_MARKS))
        return;
    ForEachMarkRun([&](uint32_t kind, uint32_t start, uint32_t end, float inset) {
        for (uint32_t line = m_first; line < last; ++line) {
            const CLine & l = m_lines[line];
            const uint32_t from = std::max(start, l.start), to = std::min(end, l.end);
            if (from < to)
                FrDrawBackground(frame, kind, 0, span(line, from, to, inset, 1), LAYER_MARKS, nullptr);
        }
    });
}

bool CCtlEditMultiLine::PositionCaretAt(Vec2 point) {
    Fresh();
    const uint32_t last = std::min(m_first + m_fit, uint32_t(m_lines.size())) - 1;
    uint32_t line = m_first;
    // Walks down while the line's bottom is above the point. A point in the gap between two lines
    // takes the lower one, a point above the text the first visible line and one below it the
    // last.
    while (line < last && LineTop(line) - m_lineHeight > point.y)
        ++line;
    // Only the caret moves; the anchor is left to the caller.
    m_caret = HitLine(line, point.x - m_textRect.x0);
    m_rememberCaretX = true;
    return true;
}

void CCtlEditMultiLine::OnKeyAction(const FrKeyRecord & key) {
    if (key.modifiers & MOD_ALT)
        return;
    const FrameId frame = m_frame;
    Fresh();
    const bool ctrl = key.modifiers & MOD_CTRL, shift = key.modifiers & MOD_SHIFT;
    const uint32_t length = Length();
    const bool lastLine = m_caretLineIndex + 1 == m_lines.size();
    switch (key.action) {
    case KEY_ENTER:
    case KEY_PAD_ENTER:
        Type(LINE_FEED);
        // Type notifies the parent, which may have destroyed the edit.
        if (!FrIsValid(frame) || FrIsDestroying(frame))
            return;
        // The new line feed changes the lines, so Follow needs a fresh pass; m_lineDown is then
        // the view one line further on.
        Pass(ContentSize(frame));
        Follow(m_lineDown);
        Redraw();
        // Sent even when Type refused the line feed, as in a read-only edit, and last, because the
        // parent may destroy the edit.
        FrNotifyParent(frame, CTL_EDIT_NOTIFY_ENTER, 0, 0);
        return;
    case KEY_END:
    case KEY_HOME:
        // After End the wanted x is the full text width, so Up and Down keep to the line ends;
        // after Home it is 0.
        m_desiredX = key.action == KEY_END ? m_textRect.x1 - m_textRect.x0 : 0;
        if (ctrl) {
            // As in one line, and the view follows like after the other keys of one line.
            m_caret = key.action == KEY_END ? length : 0;
            Follow(m_lineDown);
        } else {
            m_caret = key.action == KEY_END ? m_caretLine.end : m_caretLine.start;
        }
        break;
    case KEY_PAGE_DOWN:
        if (m_caret != length) {
            m_caret = m_pageDown.start;
            m_visible = m_pageDown;
        }
        break;
    case KEY_PAGE_UP:
        if (m_caret > 0) {
            m_caret = m_pageUp.start;
            m_visible = m_pageUp;
        }
        break;
    case KEY_DOWN:
        if (lastLine && m_caret == length)
            break;
        // Aims for m_desiredX, not the caret's present x: from x = 80 through a line only 30 wide,
        // the next long line is again hit near 80.
        m_caret = HitLine(lastLine ? m_caretLineIndex : m_caretLineIndex + 1, m_desiredX);
        Follow(m_lineDown);
        break;
    case KEY_UP:
        if (m_caret == 0 && m_caretLineIndex == 0)
            break;
        m_caret = HitLine(m_caretLineIndex ? m_caretLineIndex - 1 : 0, m_desiredX);
        Follow(m_lineUp);
        break;
    default: {
        CCtlEdit::OnKeyAction(key);
        if (!FrIsValid(frame) || FrIsDestroying(frame))
            return;
        // The base class may have changed the text or the caret, so the windows are derived again
        // before the view follows.
        Pass(ContentSize(frame));
        const CSpan visible = m_visible;
        // Set after the pass, so it is the next one that takes the caret's x as the new column.
        if (m_visible.Holds(m_caret))
            m_rememberCaretX = true;
        Follow(m_lineDown);
        // The base class has already redrawn for its own change; another redraw is needed only if
        // the view moved. It has dealt with the anchor and the input method too, hence the return.
        if (visible.start != m_visible.start)
            Redraw();
        return;
    }
    }
    if (!shift)
        m_anchor = m_caret;
    Redraw();
    ImeSelection();
}

void CCtlEditMultiLine::OnMouseWheel(const FrMouseRecord & mouse) {
    // The neighbouring windows are relative to the last pass's first line, so they must be current
    // before one is copied.
    Fresh();
    m_visible = mouse.button < 0 ? m_lineDown : m_lineUp;
    Redraw();
}

void CCtlEditMultiLine::OnChildNotify(const FrNotify & notify) {
    if (notify.childId != SCROLL_BAR || notify.frame != Bar(m_frame))
        return;
    Fresh();
    switch (notify.code) {
    case CTL_SCROLL_NOTIFY_LINE_FORWARD: m_visible = m_lineDown; break;
    case CTL_SCROLL_NOTIFY_LINE_BACK: m_visible = m_lineUp; break;
    case CTL_SCROLL_NOTIFY_PAGE_FORWARD: m_visible = m_pageDown; break;
    case CTL_SCROLL_NOTIFY_PAGE_BACK: m_visible = m_pageUp; break;
    case CTL_SCROLL_NOTIFY_POS:
        ASSERT(int32_t(notify.value) >= 0);
        // The bar reports a line number, not an index; the next pass holds it to the last page and
        // turns it into a window.
        m_requestedFirstLine = int32_t(notify.value);
        break;
    default:
        // Other notifications leave the view alone and need no redraw.
        return;
    }
    Redraw();
}

} // namespace ICtlEdit
