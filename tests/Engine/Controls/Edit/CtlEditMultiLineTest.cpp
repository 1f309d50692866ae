// The multi-line edit on the recording device with text measured at 10 units a unit: its scroll
// bar's page and range, Up and Down keeping the column, the page keys, the wheel and the scroll
// bar moving the lines shown without moving the caret, and what it draws where.
#include "Engine/Controls/CtlEditDrawSupport.h"
#include "Engine/Controls/Edit/CtlEditInt.h"
#include "Engine/Controls/Scroll/CtlScroll.h"

#include <cmath>
#include <string>

namespace {

using namespace CtlEditDrawSupport;

// KEY_RIGHT, which the tests also press, is not in this list because an included header supplies
// it.
constexpr uint32_t KEY_END = 23;
constexpr uint32_t KEY_HOME = 24;
constexpr uint32_t KEY_PAGE_DOWN = 26;
constexpr uint32_t KEY_PAGE_UP = 27;
constexpr uint32_t KEY_DOWN = 28;
constexpr uint32_t KEY_LEFT = 29;
constexpr uint32_t KEY_UP = 31;
constexpr uint32_t KEY_ENTER = 20;
// Modifier values are bits, so a key pressed with neither of them passes 0.
constexpr uint32_t MOD_CTRL = 2;
constexpr uint32_t MOD_SHIFT = 4;
// Width of the edit's content in units. The frame is made 8 wider because the content starts 4
// units in from each side.
constexpr float    CONTENT_WIDTH = 200;
// Lines at starts 0, 7, 10, 15, 17 and 24; 27 units.
constexpr wchar_t  SIX_LINES[] = L"abcdef\nab\nabcd\na\nabcdef\nabc";

// Fixture for an edit with three visible lines. Tests act through keys, messages or bar
// notifications, then compare the strings from State and BarState, which put caret, visible text
// and bar values into one readable line each.
class CtlEditMultiLine : public CtlEditDraw {
protected:
    // A multi-line edit three lines high.
    FrameId OpenLines(const wchar_t text[], uint32_t style = 0) {
        Open(CTL_EDIT_MULTILINE | style, text);
        // Lines are spaced by the text height plus a gap of two scale units. Three lines have only
        // two gaps between them, so one gap is taken off the height: with 14-unit text the content
        // is 3 * 16 - 2 = 46 high.
        const float gap = 2 * FrGetUiScale(), step = FrGetTextHeight(m_edit) + gap;
        FrSetPosition(m_edit, {100, 100}, {CONTENT_WIDTH + 8, 3 * step - gap + 8});
        // The edit was opened at another size, so an update runs here before any test looks at
        // lines or bar.
        Step();
        return m_edit;
    }

    // The bar is child 0 of the edit. It is there even with CTL_EDIT_NO_SCROLLBAR, when it is
    // merely hidden and still answers for page and range.
    FrameId Bar() const { return FrGetChild(m_edit, 0); }

    // "page P range A-B pos N".
    std::string BarState() {
        // Each query writes through the pointer passed as its last parameter. Starting from zero
        // keeps the string defined if a query goes unanswered.
        uint32_t page = 0;
        int32_t pos = 0;
        CtlScrollRange range{};
        FrSendMessage(Bar(), CTL_SCROLL_GET_PAGE, 0, reinterpret_cast<uintptr_t>(&page));
        FrSendMessage(Bar(), CTL_SCROLL_GET_POS, 0, reinterpret_cast<uintptr_t>(&pos));
        FrSendMessage(Bar(), CTL_SCROLL_GET_RANGE, 0, reinterpret_cast<uintptr_t>(&range));
        return "page " + std::to_string(page) + " range " + std::to_string(range.min) + "-" + std::to_string(range.max) +
               " pos " + std::to_string(pos);
    }

    // The caret and the text drawn after an update.
    std::string State() {
        // Called for its effect: drawing refreshes g_texts, which the loop below reads. Without it
        // State would report the text of an earlier draw.
        const auto drawn = Drawn();
        (void)drawn;
        std::string shown;
        // Line feeds show as '|'. A line broken by wrapping has no line feed in the text, so it
        // shows no '|'. The narrowing to char limits these tests to ASCII text.
        for (const std::wstring & text : g_texts)
            for (wchar_t c : text)
                shown += c == L'\n' ? '|' : char(c);
        return "caret " + std::to_string(ICaret()) + " shows " + shown;
    }

    // The edit's caret, read from its state (no command answers it).
    uint32_t ICaret() const {
        // A frame can have several handlers, so the edit's own is found by its procedure; that
        // handler's param is the edit object. The cast is only valid for this match, and m_edit
        // must still exist.
        const auto & handlers = FrMsgGetFrame(m_edit)->msg.handlers;
        for (size_t i = 0; i < handlers.Count(); ++i) {
            if (handlers[i].proc == CtlEditProc)
                return reinterpret_cast<const ICtlEdit::CCtlEdit *>(handlers[i].param)->m_caret;
        }
        // The 0 returned after this is also a valid caret position, so the failure is recorded
        // explicitly.
        ADD_FAILURE() << "no edit procedure";
        return 0;
    }
};

TEST_F(CtlEditMultiLine, ScrollBarPageAndRange) {
    const struct {
        const char *    name;
        const wchar_t * text;
        uint32_t        style;
        std::string     bar, shows;
    } cases[] = {
        {"two lines fit: the page is the line count", L"a\nb", 0, "page 2 range 0-1 pos 0", "a|b"},
        {"an empty text is one line", L"", 0, "page 1 range 0-0 pos 0", ""},
        {"a last line feed opens a line", L"a\n", 0, "page 2 range 0-1 pos 0", "a|"},
        {"six lines: page 1, range up to the first line of the last page", SIX_LINES, 0, "page 1 range 0-3 pos 0",
         "abcdef|ab|abcd"},
        // 18 units fit beside the bar: words of 9 wrap one a line.
        {"wrapped at spaces", L"aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd", 0, "page 1 range 0-1 pos 0",
         "aaaaaaaaa bbbbbbbbb ccccccccc"},
        {"without the bar the text area is wider", L"aaaaaaaaa bbbbbbbbb ccccccccc", CTL_EDIT_NO_SCROLLBAR,
         "page 2 range 0-1 pos 0", "aaaaaaaaa bbbbbbbbb ccccccccc"},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        OpenLines(c.text, c.style);
        EXPECT_EQ(State(), "caret 0 shows " + c.shows);
        EXPECT_EQ(BarState(), c.bar);
        // The page and range are expected even when the bar is hidden, so visibility is checked
        // separately from them.
        EXPECT_EQ(FrIsVisible(Bar()) != 0, !(c.style & CTL_EDIT_NO_SCROLLBAR));
        // The next case opens a new parent and edit, so this one is removed first.
        FrDestroy(m_parent);
    }
}

TEST_F(CtlEditMultiLine, KeysKeepTheColumnAndTheViewFollows) {
    OpenLines(SIX_LINES);
    FrSetFocus(m_edit);
    // The steps build on each other: each starts from the caret, column and view the previous one
    // left, so inserting or reordering one changes the states after it. Column 50 is offset 5: on
    // the line starting at 17 it gives caret 22, while the line "ab" starting at 7 can only give
    // its end, 9.
    const struct {
        const char * name;
        uint32_t     key, modifiers, times;
        std::string  state;
    } steps[] = {
        {"Ctrl+Home", KEY_HOME, MOD_CTRL, 1, "caret 0 shows abcdef|ab|abcd"},
        {"right five times: the column is 50", KEY_RIGHT, 0, 5, "caret 5 shows abcdef|ab|abcd"},
        {"down into a shorter line: its end", KEY_DOWN, 0, 1, "caret 9 shows abcdef|ab|abcd"},
        {"down: the column is kept", KEY_DOWN, 0, 1, "caret 14 shows abcdef|ab|abcd"},
        {"down past the last line shown: one line down", KEY_DOWN, 0, 1, "caret 16 shows ab|abcd|a"},
        {"down: back at column 50", KEY_DOWN, 0, 1, "caret 22 shows abcd|a|abcdef"},
        {"down to the last line", KEY_DOWN, 0, 1, "caret 27 shows a|abcdef|abc"},
        {"down on the last line at the end: nothing", KEY_DOWN, 0, 1, "caret 27 shows a|abcdef|abc"},
        {"left twice: the column is 10", KEY_LEFT, 0, 2, "caret 25 shows a|abcdef|abc"},
        {"down on the last line stays on it at the column", KEY_DOWN, 0, 1, "caret 25 shows a|abcdef|abc"},
        {"up keeps the column", KEY_UP, 0, 1, "caret 18 shows a|abcdef|abc"},
        {"Ctrl+Home: the view follows", KEY_HOME, MOD_CTRL, 1, "caret 0 shows abcdef|ab|abcd"},
        {"page down: the next page", KEY_PAGE_DOWN, 0, 1, "caret 15 shows a|abcdef|abc"},
        {"page down again: the last line's start, the last page", KEY_PAGE_DOWN, 0, 1, "caret 24 shows a|abcdef|abc"},
        {"page up", KEY_PAGE_UP, 0, 1, "caret 0 shows abcdef|ab|abcd"},
        {"end of the line", KEY_END, 0, 1, "caret 6 shows abcdef|ab|abcd"},
        {"Ctrl+End: the view follows", KEY_END, MOD_CTRL, 1, "caret 27 shows a|abcdef|abc"},
        {"enter opens a line below the last one shown", KEY_ENTER, 0, 1, "caret 28 shows abcdef|abc|"},
    };
    for (const auto & step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared at every step, so that after the loop the notes hold only what the last step,
        // Enter, caused.
        g_notes.clear();
        for (uint32_t i = 0; i < step.times; ++i)
            Key(step.key, step.modifiers);
        EXPECT_EQ(State(), step.state);
    }
    wchar_t text[40];
    CtlEditGetText(m_edit, std::size(text), text);
    // Only Enter may have altered the text; every other key just moves the caret.
    EXPECT_EQ(std::wstring(text), std::wstring(SIX_LINES) + L"\n");
    EXPECT_EQ(g_notes, (std::vector<uint32_t>{CTL_EDIT_NOTIFY_CHANGED, CTL_EDIT_NOTIFY_ENTER})) << "after Enter";
}

// The wheel and the scroll bar move the lines shown; the caret stays.
TEST_F(CtlEditMultiLine, WheelAndScrollBarLeaveTheCaret) {
    OpenLines(SIX_LINES);
    // These steps are cumulative too. The first line shown is held between 0 and 3: a page is
    // three lines, so page down from 1 would reach 4 and stops at 3, and position 40 ends there as
    // well.
    const struct {
        const char * name;
        int32_t      wheel;   // else a scroll-bar notification
        uint32_t     code, value;
        std::string  state, bar;
    } steps[] = {
        {"wheel down", -1, 0, 0, "caret 0 shows ab|abcd|a", "page 1 range 0-3 pos 1"},
        {"wheel down", -1, 0, 0, "caret 0 shows abcd|a|abcdef", "page 1 range 0-3 pos 2"},
        {"wheel down", -1, 0, 0, "caret 0 shows a|abcdef|abc", "page 1 range 0-3 pos 3"},
        {"wheel down at the last page: stays", -1, 0, 0, "caret 0 shows a|abcdef|abc", "page 1 range 0-3 pos 3"},
        {"wheel up", 1, 0, 0, "caret 0 shows abcd|a|abcdef", "page 1 range 0-3 pos 2"},
        {"bar: position 1", 0, CTL_SCROLL_NOTIFY_POS, 1, "caret 0 shows ab|abcd|a", "page 1 range 0-3 pos 1"},
        {"bar: line down", 0, CTL_SCROLL_NOTIFY_LINE_FORWARD, 0, "caret 0 shows abcd|a|abcdef", "page 1 range 0-3 pos 2"},
        {"bar: line up", 0, CTL_SCROLL_NOTIFY_LINE_BACK, 0, "caret 0 shows ab|abcd|a", "page 1 range 0-3 pos 1"},
        {"bar: page down", 0, CTL_SCROLL_NOTIFY_PAGE_FORWARD, 0, "caret 0 shows a|abcdef|abc", "page 1 range 0-3 pos 3"},
        {"bar: page up", 0, CTL_SCROLL_NOTIFY_PAGE_BACK, 0, "caret 0 shows abcdef|ab|abcd", "page 1 range 0-3 pos 0"},
        {"bar: a position past the lines: the last page", 0, CTL_SCROLL_NOTIFY_POS, 40, "caret 0 shows a|abcdef|abc",
         "page 1 range 0-3 pos 3"},
    };
    for (const auto & step : steps) {
        SCOPED_TRACE(step.name);
        if (step.wheel) {
            const FrMouseRecord wheel{step.wheel, 0, 10, 10, 1, 0, 0};
            Send(FR_MSG_MOUSE_WHEEL, &wheel);
        } else {
            // The notification is sent in the bar's name, so the edit reacts as its parent without
            // any mouse input on the bar.
            FrNotifyParent(Bar(), step.code, step.value, 0);
        }
        EXPECT_EQ(State(), step.state);
        // After a wheel step this shows that the edit has passed its new first line on to the bar.
        EXPECT_EQ(BarState(), step.bar);
    }
}

// Lines 16 units apart from the top (46) down, 14 high; the bar and its gap take 15.5 on the right.
TEST_F(CtlEditMultiLine, SelectionCaretAndMarksPerLine) {
    OpenLines(SIX_LINES);
    FrSetFocus(m_edit);
    std::vector<uint32_t> marks(27, 0);
    std::fill(marks.begin() + 4, marks.begin() + 9, 1);
    CtlEditSetFilter(m_edit, marks.size(), reinterpret_cast<uintptr_t>(marks.data()));
    // The column 20 is taken from the caret moved by keys.
    Key(KEY_HOME, MOD_CTRL);
    Key(KEY_RIGHT);
    Key(KEY_RIGHT);
    Key(KEY_DOWN, MOD_SHIFT);
    auto drawn = Drawn();
    EXPECT_EQ(Only(drawn, "bg 13"), (std::vector<std::string>{"bg 13 L8 20,32-60,46", "bg 13 L8 0,16-20,30"}));
    EXPECT_EQ(Only(drawn, "bg 1 "), std::vector<std::string>{});
    EXPECT_EQ(Only(drawn, "bg 3"), (std::vector<std::string>{"bg 3 L4 40,31-60,47", "bg 3 L4 0,15-20,31"}));
    Key(KEY_RIGHT);
    drawn = Drawn();
    EXPECT_EQ(Only(drawn, "bg 1 "), std::vector<std::string>{"bg 1 L7 19,16-21,30"});
    // Scrolled off: no caret, marks only on the lines shown.
    const FrMouseRecord wheel{-1, 0, 10, 10, 1, 0, 0};
    Send(FR_MSG_MOUSE_WHEEL, &wheel);
    Send(FR_MSG_MOUSE_WHEEL, &wheel);
    drawn = Drawn();
    EXPECT_EQ(Only(drawn, "bg 1 "), std::vector<std::string>{});
    EXPECT_EQ(Only(drawn, "bg 3"), std::vector<std::string>{});
    // The visible lines are drawn as one text, line feeds included.
    EXPECT_EQ(g_texts, std::vector<std::wstring>{L"abcd\na\nabcdef"});
}

// A click takes the first line whose lower edge is below the point and the nearer character
// edge on it; Up and Down then keep that column.
TEST_F(CtlEditMultiLine, ClickPlacesTheCaretAndItsColumn) {
    OpenLines(SIX_LINES);
    FrSetFocus(m_edit);
    // The click at x 45 lands past "ab", so the caret stops at 9 and the column becomes 20, not
    // 45; Down then gives 10 + 2 = 12. At x 27 the edges are 20 and 30, and 30 is nearer. At y -5
    // no line's lower edge is below the point, so the last line shown is taken.
    const struct {
        const char * name;
        float        x, y;     // a click, else Down
        std::string  state;
    } steps[] = {
        {"line 1 (16-30), past its end", 45, 20, "caret 9 shows abcdef|ab|abcd"},
        {"down: the column 20", -1, 0, "caret 12 shows abcdef|ab|abcd"},
        {"line 0 (32-46), nearer the edge at 30", 27, 40, "caret 3 shows abcdef|ab|abcd"},
        {"below the lines: the last line shown", 3, -5, "caret 10 shows abcdef|ab|abcd"},
    };
    for (const auto & step : steps) {
        SCOPED_TRACE(step.name);
        // A negative x marks a step that presses Down instead of clicking.
        if (step.x < 0) {
            Key(KEY_DOWN);
        } else {
            const FrMouseRecord press{0, 0, step.x, step.y, 1, 1, 0};
            Send(FR_MSG_MOUSE_DOWN, &press);
        }
        EXPECT_EQ(State(), step.state);
    }
}

// With the input method shown the text area starts after the indicator, drawn at the upper left.
TEST_F(CtlEditMultiLine, IndicatorNarrowsTheTextArea) {
    OpenLines(SIX_LINES, CTL_EDIT_IME);
    FrSetFocus(m_edit);
    ImeState(0, 1);
    Key(KEY_HOME, MOD_CTRL);
    Key(KEY_DOWN);
    // With 14-unit text this is 16.8, which the text position below truncates to 16.
    const float indicator = 1.2f * FrGetTextHeight(m_edit);
    const auto drawn = Drawn();
    EXPECT_EQ(Only(drawn, "text"), std::vector<std::string>{"text " + std::to_string(int(indicator))});
    // The caret is centred on the start of the text, one unit to either side. It needs no shift to
    // the right as at the edit's own left edge, because the indicator leaves room.
    EXPECT_EQ(Only(drawn, "bg 1 "),
              std::vector<std::string>{"bg 1 L7 " + Rect({indicator - 1, 16, indicator + 1, 30})});
    EXPECT_EQ(Only(drawn, "bg 12"), std::vector<std::string>{"bg 12 L9 1,29-17,45"});
}

} // namespace
