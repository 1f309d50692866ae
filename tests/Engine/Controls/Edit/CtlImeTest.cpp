// The input method's candidate list and reading window: pages set from blocks laid out as the IME
// layer posts them, clicks on rows, page buttons and the scroll bar raised as mouse events with
// the calls to the input method logged in order, the reading window's entries drawn on the
// recording device, and seeded records of every shape.
#include "Engine/Controls/CtlImeSupport.h"
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Edit/CtlIme.h"
#include "Engine/Controls/Scroll/CtlScroll.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrRect.h"
#include "Support/TestSeed.h"

#include <cstdio>
#include <random>

namespace {

// Each test builds a block, turns it into a record over a local buffer of units, sends that in one
// message and reads what the window made of it. The candidate tests ask the list's children, by
// id, for visibility, enabling, text and highlight; the reading tests attach a skin that notes
// draw messages in their order. Layout and drawing happen in frames, so a frame is run between a
// record and the checks on clicks or drawn entries. Call, draw and info logs are emptied before
// the step under test, which lets them be compared whole.
constexpr uint32_t POPUP_STYLE = 0x120;
constexpr Vec2     LIST_AT{100, 100};

// The number in a text is the candidate's index in the whole list, not on the page: Candidates(3,
// 20) gives c20, c21, c22, so a row showing the wrong page is seen from its text.
std::vector<std::wstring> Candidates(uint32_t count, uint32_t first) {
    std::vector<std::wstring> strings;
    for (uint32_t i = 0; i < count; ++i)
        strings.push_back(L"c" + std::to_wstring(first + i));
    return strings;
}

// A candidate list under a plain parent, given one page.
class CtlImeCand : public CCtlKeyTest {
protected:
    // The list gets its position and size before the record, so the first layout pass in Set
    // already places the children in the final width.
    void Open(const CtlImeCandBlock & block, Vec2 size = {500, 30}) {
        m_parent = FrCreate(0, 0, 0, FrDefaultProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {800, 400});
        m_list = FrCreate(m_parent, POPUP_STYLE, 1, CtlImeCandProc, 0, nullptr);
        FrSetPosition(m_list, LIST_AT, size);
        Set(block);
    }

    // The units vector backs the record's strings and has to live until the message returns. Set
    // can be called again on the same window to replace its page.
    void Set(CtlImeCandBlock block) {
        std::vector<wchar_t> units;
        const FrImeCandidateRecord record = block.Record(&units);
        FrSendMessage(m_list, CTL_IME_MSG_SET_RECORD, reinterpret_cast<uintptr_t>(&record), 0);
        // A UI frame: the scroll bar learns its size when it draws.
        IFrame::LayoutPass();
        IFrame::ContentUpdate(0.016f);
        IFrame::MouseRefresh();
    }

    FrameId Child(uint32_t id) const { return FrGetChild(m_list, id); }

    // A left click in the middle of a child, in root units.
    void Click(uint32_t id, float along = 0.5f) {
        Vec2 position, size;
        FrGetRect(Child(id), &position, &size, nullptr, nullptr);
        // FrGetRect answers in the list's own space, while mouse events need root units, hence the
        // mapping to 0. The y axis runs upward, so an `along` of 0.01 lands at the child's lower
        // edge and 0.99 at its upper edge.
        const Vec2 at = FrMapPoint(m_list, {position.x + size.x / 2, position.y + size.y * along}, 0);
        Down(0, at.x, at.y);
        Up(0, at.x, at.y);
    }

    // A hidden text reads "-", which keeps it apart from a shown but empty one. Copying unit by
    // unit to narrow characters is enough for digits and a slash.
    std::string PageText() const {
        if (!FrIsVisible(Child(CTL_IME_CAND_PAGE_TEXT)))
            return "-";
        std::wstring text;
        CtlTextGet(Child(CTL_IME_CAND_PAGE_TEXT), &text);
        return std::string(text.begin(), text.end());
    }

    // "s" shown, "e" shown and enabled, "-" hidden.
    std::string ShownState(uint32_t id) const {
        // Visibility is asked first, so a hidden child reads "-" whether or not it is enabled; "s"
        // therefore means shown but disabled.
        const FrameId child = Child(id);
        return !FrIsVisible(child) ? "-" : FrIsEnabled(child) ? "e" : "s";
    }

    FrameId m_parent = 0, m_list = 0;
};

// The numbers go into the record's header in the order they are declared, except `strings`, which
// is how many texts the block carries and may be smaller than `pageSize` on a last page.
struct CtlImeCandCase {
    const char * name;
    uint32_t     vertical, count, firstLabel;
    // An index into the whole list, -1 for no selection.
    int32_t      selected;
    uint32_t     pageStart, pageSize, strings;
    std::string  pageText;  // "-": hidden
    std::string  next, prev, bar;
    std::string  rows;      // per row 2-11 as ShownState
    // The row on the page, counted from 0, that shows as selected; -1 when none does.
    int32_t      highlighted;
};

TEST_F(CtlImeCand, PagesFromTheInputMethod) {
    // Without a selection the text counts pages: start 9 and size 9 make page 9 / 9 + 1 = 2, and
    // 20 candidates fill 3 pages. With one it counts candidates: index 12 reads 13/20 and
    // highlights row 12 - 9 = 3. Next is enabled while start + size stays below the count (9 + 9 <
    // 20, but not < 11), previous while the start is above 0.
    const CtlImeCandCase cases[] = {
        {"page 2 of 3 without a selection: the page number, no buttons", 0, 20, 1, -1, 9, 9, 9, "2/3", "-", "-", "-",
         "eeeeeeeee-", -1},
        {"candidate 12 of 20 selected: its number, both buttons", 0, 20, 1, 12, 9, 9, 9, "13/20", "e", "e", "-",
         "eeeeeeeee-", 3},
        {"the last page: no next page", 0, 11, 1, 10, 9, 9, 2, "11/11", "s", "e", "-", "eesssssss-", 1},
        {"the first page: no previous page", 0, 5, 1, 0, 0, 5, 5, "1/5", "s", "s", "-", "eeeee-----", 0},
        {"page size 0 without a selection: no paging at all", 0, 4, 1, -1, 0, 0, 4, "-", "-", "-", "-", "----------",
         -1},
        {"page size 0 with a selection: its number, no buttons", 0, 4, 1, 2, 0, 0, 4, "3/4", "-", "-", "-",
         "----------", -1},
        {"page size 11: ten rows", 0, 30, 1, 12, 10, 11, 11, "13/30", "e", "e", "-", "eeeeeeeeee", 2},
        {"column mode: the scroll bar, no page number", 1, 30, 1, 4, 0, 8, 8, "-", "-", "-", "e", "eeeeeeee--", 4},
        {"column mode without a selection: neither", 1, 30, 1, -1, 0, 8, 8, "-", "-", "-", "-", "eeeeeeee--", -1},
        {"a selection off the page highlights nothing", 0, 30, 1, 25, 0, 8, 8, "26/30", "e", "s", "-", "eeeeeeee--",
         -1},
    };
    for (const CtlImeCandCase & c : cases) {
        SCOPED_TRACE(c.name);
        // Open makes a new parent and list without destroying the former ones, so each case starts
        // on a fresh fixture.
        TearDown();
        SetUp();
        CtlImeCandBlock block;
        block.header = {c.vertical, c.count, c.firstLabel, c.selected, c.pageStart, c.pageSize, 0, 0};
        block.strings = Candidates(c.strings, c.pageStart);
        Open(block);
        EXPECT_EQ(PageText(), c.pageText);
        EXPECT_EQ(ShownState(CTL_IME_CAND_NEXT), c.next);
        EXPECT_EQ(ShownState(CTL_IME_CAND_PREV), c.prev);
        EXPECT_EQ(ShownState(CTL_IME_CAND_SCROLL), c.bar);
        std::string rows;
        int32_t highlighted = -1;
        for (uint32_t row = 0; row < CTL_IME_CAND_MAX_ROWS; ++row) {
            const FrameId frame = Child(CTL_IME_CAND_FIRST_ROW + row);
            rows += ShownState(CTL_IME_CAND_FIRST_ROW + row);
            // Only visible rows count, so a highlight left on a hidden row does not matter here.
            if (FrIsVisible(frame) && CtlTextSelectableQuery74(frame))
                highlighted = int32_t(row);
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(highlighted, c.highlighted);
    }
}

TEST_F(CtlImeCand, RowsCarryTheirCandidateAndLabel) {
    CtlImeCandBlock block;
    // Candidates 10 to 19 with 12 selected: a full page of ten rows, the highlight on row 2.
    block.header = {0, 30, 1, 12, 10, 10, 0, 0};
    block.strings = Candidates(10, 10);
    Open(block, {700, 30});
    for (uint32_t row = 0; row < CTL_IME_CAND_MAX_ROWS; ++row) {
        const FrameId frame = Child(CTL_IME_CAND_FIRST_ROW + row);
        std::wstring text;
        CtlTextSelectableGetText(frame, &text);
        EXPECT_EQ(text, L"c" + std::to_wstring(10 + row));
        // The label is not part of the row's text; the row writes its number and width into this
        // struct through the result pointer.
        CtlSelTextNumber number{};
        FrSendMessage(frame, CTL_SEL_TEXT_GET_NUMBER, 0, reinterpret_cast<uintptr_t>(&number));
        // The tenth label reads 0, as on the keyboard.
        EXPECT_EQ(number.number, int32_t(row == 9 ? 0 : row + 1));
        // The list's own label width, which the skin test below replaces by 30.
        EXPECT_EQ(number.width, 16.0f);
    }
    // A shorter page leaves disabled rows without text; the highlight moves with the selection.
    block.header = {0, 30, 1, 21, 20, 10, 0, 0};
    // Three texts for a page of ten: rows 0 to 2 hold c20 to c22 and row 3 is the first without
    // text. Selection 21 on a page starting at 20 is row 1, where before it was 12 - 10 = row 2.
    block.strings = Candidates(3, 20);
    Set(block);
    std::wstring text;
    CtlTextSelectableGetText(Child(CTL_IME_CAND_FIRST_ROW + 3), &text);
    EXPECT_EQ(text, L"");
    EXPECT_FALSE(CtlTextSelectableQuery74(Child(CTL_IME_CAND_FIRST_ROW + 2)));
    EXPECT_TRUE(CtlTextSelectableQuery74(Child(CTL_IME_CAND_FIRST_ROW + 1)));
    // Left to right: rows, "<", ">", the page number at the right edge.
    Vec2 prev, next, page, size;
    FrGetRect(Child(CTL_IME_CAND_PREV), &prev, nullptr, nullptr, nullptr);
    FrGetRect(Child(CTL_IME_CAND_NEXT), &next, nullptr, nullptr, nullptr);
    FrGetRect(Child(CTL_IME_CAND_PAGE_TEXT), &page, &size, nullptr, nullptr);
    EXPECT_LT(prev.x, next.x);
    EXPECT_LT(next.x, page.x);
    Vec2 list;
    FrGetRect(m_list, nullptr, &list, nullptr, nullptr);
    const FrMargins margins = FrGetMargins(m_list);
    // Child positions count from inside the margins, so the right end of the page number equals
    // the list's full width less both side margins.
    EXPECT_FLOAT_EQ(page.x + size.x, list.x - margins.left - margins.right);
}

// A row knows only its place on the page; the list adds the page start. With start 9, row 1 has to
// choose candidate 10. The four cases share one window and no record comes in between, so the page
// start is still 9 for each of them.
TEST_F(CtlImeCand, ClicksReachTheInputMethod) {
    CCtlImeCalls calls(m_device.Recorder());
    CtlImeCandBlock block;
    block.header = {0, 20, 1, 12, 9, 9, 0, 0};
    block.strings = Candidates(9, 9);
    Open(block, {700, 30});
    // Taking the log empties it, which drops whatever opening the list has called.
    calls.Take();
    const struct {
        const char *             name;
        uint32_t                 child;
        std::vector<std::string> calls;
    } cases[] = {
        {"the second row chooses candidate 10 and closes the list", CTL_IME_CAND_FIRST_ROW + 1, {"ime 3 10", "ime 2 0"}},
        {"the first row chooses candidate 9", CTL_IME_CAND_FIRST_ROW, {"ime 3 9", "ime 2 0"}},
        {"the next-page button presses Page Down", CTL_IME_CAND_NEXT, {"ImeCandidatePageDown 0 0 0 0"}},
        {"the previous-page button presses Page Up", CTL_IME_CAND_PREV, {"ImeCandidatePageUp 0 0 0 0"}},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        Click(c.child);
        EXPECT_EQ(calls.Take(), c.calls);
    }
    // On the first page of all the previous-page button is disabled: a click does nothing.
    block.header = {0, 20, 1, 0, 0, 9, 0, 0};
    // With page start 0 the button stays visible but disabled, so the click does land on it.
    block.strings = Candidates(9, 0);
    Set(block);
    Click(CTL_IME_CAND_PREV);
    EXPECT_EQ(calls.Take(), std::vector<std::string>{});
}

TEST_F(CtlImeCand, ScrollBarSetsThePageStart) {
    CCtlImeCalls calls(m_device.Recorder());
    CtlImeCandBlock block;
    // The selection is needed although the test never looks at it: in column mode the bar is shown
    // only when a candidate is selected.
    block.header = {1, 30, 1, 6, 5, 8, 0, 0};
    block.strings = Candidates(8, 5);
    Open(block, {120, 300});
    const FrameId bar = Child(CTL_IME_CAND_SCROLL);
    ASSERT_TRUE(FrIsVisible(bar));
    CtlScrollRange range{};
    CtlQueryPair74(bar, &range);
    // The range ends at the last index, 30 - 1; the two queries after it give the page size 8 and
    // the page start 5.
    EXPECT_EQ(range.max, 29);
    EXPECT_EQ(CtlQueryValue72(bar), 8u);
    EXPECT_EQ(CtlQueryValue73(bar), 5u);
    calls.Take();
    // The lower arrow: one candidate further, the position the bar took sent on.
    Click(CTL_IME_CAND_SCROLL, 0.01f);
    EXPECT_EQ(calls.Take(), std::vector<std::string>{"ime 4 6"});
    EXPECT_EQ(CtlQueryValue73(bar), 6u);
    // The upper arrow from page start 5 again.
    Click(CTL_IME_CAND_SCROLL, 0.99f);
    // No new record has come since the first click, so the step counts from the record's page
    // start: 5 - 1 = 4, not 6 - 1 = 5, though the bar stood at 6.
    EXPECT_EQ(calls.Take(), std::vector<std::string>{"ime 4 4"});
}

// A skin above the list answers the description query: its own rows and a wider label.
int g_skinRows = 0;

// Naming the stock row as base procedure at precreate lets everything not handled here go on to
// it, so a skinned row still keeps its text and number. The create message is counted and then
// passed on, since the base needs it too.
void SkinRowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlImeCandRowProc;
        return;
    }
    if (msg->message == FR_MSG_CREATE)
        ++g_skinRows;
    FrDefaultProc(msg, data, result);
}

void SkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlImeCandProc;
        return;
    }
    if (msg->message == CTL_IME_CAND_MSG_QUERY_DESC) {
        // The description arrives already filled with the list's defaults, which the two checks
        // confirm; a skin changes just the fields it wants and leaves the others standing.
        auto & desc = *reinterpret_cast<CtlImeCandDesc *>(result);
        EXPECT_EQ(desc.rowProc, CtlImeCandRowProc);
        EXPECT_EQ(desc.pageTextGap, 6.0f);
        desc.rowProc = SkinRowProc;
        desc.rowLabelWidth = 30;
        return;
    }
    FrDefaultProc(msg, data, result);
}

TEST_F(CtlImeCand, SkinReplacesTheChildren) {
    g_skinRows = 0;
    const FrameId list = FrCreate(0, POPUP_STYLE, 1, SkinProc, 0, nullptr);
    // The rows exist as soon as the list is created, all ten of them and before any record; the
    // page of three set below merely fills some. The description must therefore be answered during
    // creation.
    EXPECT_EQ(g_skinRows, 10);
    CtlImeCandBlock block;
    block.header = {0, 3, 1, 0, 0, 3, 0, 0};
    block.strings = Candidates(3, 0);
    std::vector<wchar_t> units;
    const FrImeCandidateRecord record = block.Record(&units);
    FrSendMessage(list, CTL_IME_MSG_SET_RECORD, reinterpret_cast<uintptr_t>(&record), 0);
    CtlSelTextNumber number{};
    FrSendMessage(FrGetChild(list, CTL_IME_CAND_FIRST_ROW), CTL_SEL_TEXT_GET_NUMBER, 0,
                  reinterpret_cast<uintptr_t>(&number));
    EXPECT_EQ(number.width, 30.0f);
    FrDestroy(list);
}

// The reading window drawn: a skin above it logs the entries it draws and its mark.
std::vector<std::string> g_reading;

// Both messages are noted and then passed on, so the window still draws as usual and the log keeps
// the true order of mark and text.
void ReadingSkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == CTL_IME_READING_MSG_DRAW_TEXT) {
        const auto & text = *reinterpret_cast<const FrTextDraw *>(data);
        // The entry is taken by its length and not up to a terminator.
        g_reading.push_back(std::string(text.text, text.text + text.length));
    } else if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind == 1)
            g_reading.push_back("mark " + std::to_string(record.layer));
    }
    FrDefaultProc(msg, data, result);
}

class CtlImeReading : public CFrameDrawTest {
protected:
    // The skin is attached before the record is set, so that the first drawing of the entries is
    // already noted.
    FrameId Open(const CtlImeReadingBlock & block) {
        const FrameId reading = FrCreate(0, POPUP_STYLE, 2, CtlImeReadingProc, 0, nullptr);
        FrAttachProc(reading, ReadingSkinProc, 0);
        Set(reading, block);
        return reading;
    }

    void Set(FrameId reading, CtlImeReadingBlock block) {
        std::vector<wchar_t> units;
        const FrImeReadingRecord record = block.Record(&units);
        FrSendMessage(reading, CTL_IME_MSG_SET_RECORD, reinterpret_cast<uintptr_t>(&record), 0);
        // The wanted size depends on the entries, so it is measured after the record has been set.
        FrSetPosition(reading, {50, 50}, FrMeasure(reading, {0, 0}));
        // Cleared right before the frame, so the log holds the drawing of one Step and nothing
        // from earlier cases.
        g_reading.clear();
        Step();
    }
};

// One letter per entry: 25 entries run from a to y, and a cut after 20 ends at t.
std::vector<std::wstring> Letters(uint32_t count) {
    std::vector<std::wstring> entries;
    for (uint32_t i = 0; i < count; ++i)
        entries.push_back(std::wstring(1, wchar_t(L'a' + i)));
    return entries;
}

TEST_F(CtlImeReading, EntriesAndSize) {
    // Expected heights are given in text lines, so the line height is asked of a throwaway reading
    // window instead of being written down as a number.
    const float line = [] {
        const FrameId probe = FrCreate(0, 0, 0, CtlImeReadingProc, 0, nullptr);
        const float height = FrGetTextHeight(probe);
        FrDestroy(probe);
        return height;
    }();
    // One and three vertical entries both measure four lines, five entries measure five, so four
    // is the least height. The extra of 6 and 8 fits two units for each gap between lines: 3 gaps,
    // then 4. An error index of 1 marks the second entry, and the mark is drawn just before that
    // entry's text. Index 5 of 5 is one past the end: no mark, but a logged line, whereas -1 logs
    // nothing.
    const struct {
        const char *             name;
        uint32_t                 horizontal, count;
        int32_t                  errorIndex;
        std::vector<std::string> drawn;
        float                    lines;  // client height in lines plus the fixed extra, 0: not checked
        float                    extra;
        std::vector<std::string> logged;
    } cases[] = {
        {"25 entries show the first 20", 1, 25, -1,
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t"}, 0, 0,
         {"CtlImeReading: 25 reading entries, the first 20 shown"}},
        {"one vertical entry is four lines tall", 0, 1, -1, {"a"}, 4, 6, {}},
        {"the entry at the error index is marked first", 0, 3, 1, {"a", "mark 4", "b", "c"}, 4, 6, {}},
        {"an error index past the entries marks nothing", 0, 5, 5, {"a", "b", "c", "d", "e"}, 5, 8,
         {"CtlImeReading: error index 5 of 5 entries marks nothing"}},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the lines logged so far; the comparison at the end of the case is exact, so cases
        // with an empty list also demand silence.
        InfoLines();
        CtlImeReadingBlock block;
        block.header = {c.horizontal, c.count, c.errorIndex, 0};
        block.entries = Letters(c.count);
        const FrameId reading = Open(block);
        EXPECT_EQ(g_reading, c.drawn);
        if (c.lines) {
            const FrMargins margins = FrGetMargins(reading);
            // The measured size includes the margins, while the expected height is that of the
            // client area.
            EXPECT_FLOAT_EQ(FrMeasure(reading, {0, 0}).y - margins.lower - margins.upper, c.lines * line + c.extra);
        }
        EXPECT_EQ(InfoLines(), c.logged);
        FrDestroy(reading);
    }
}

// Seeded records of every shape on open windows: nothing may assert or read past a block.
TEST_F(CtlImeReading, SeededRecords) {
    // The seed is put in the trace so that a failing run can be repeated with the same records.
    const uint32_t seed = TestSeed("CtlImeTest");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Both ends are included. The distribution's algorithm is left to the standard library, so one
    // seed may give other records on another toolchain.
    auto pick = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    // One text in five has 255 units, the others 0 to 6. A unit is never 0, so no text ends early,
    // but it may be half of a surrogate pair.
    auto text = [&] {
        std::wstring units(pick(0, 4) == 0 ? 255 : pick(0, 6), L'x');
        for (wchar_t & unit : units)
            unit = wchar_t(pick(1, 0xFFFF));
        return units;
    };
    const FrameId list = FrCreate(0, POPUP_STYLE, 1, CtlImeCandProc, 0, nullptr);
    FrSetPosition(list, {10, 10}, {600, 200});
    const FrameId reading = FrCreate(0, POPUP_STYLE, 2, CtlImeReadingProc, 0, nullptr);
    FrSetPosition(reading, {10, 300}, {300, 100});
    // Even rounds go to the list, odd ones to the reading window. Both stay open throughout, so
    // each record meets the state left by the one before it.
    for (uint32_t round = 0; round < 3000; ++round) {
        std::vector<wchar_t> units;
        if (round % 2 == 0) {
            CtlImeCandBlock block;
            const uint32_t total = pick(0, 1000);
            // The selection runs from -1 to total + 2, up to three past the last valid index, and
            // the page start may equal the total. Braces evaluate their values from left to right,
            // which keeps the order of the picks fixed for a seed.
            block.header = {pick(0, 1), total, pick(0, 12), int32_t(pick(0, total + 3)) - 1, pick(0, total),
                            pick(0, 20), 0, 0};
            for (uint32_t i = pick(0, 12); i > 0; --i)
                block.strings.push_back(text());
            // Not const, because one header word is overwritten after the block has filled the
            // record.
            FrImeCandidateRecord record = block.Record(&units);
            // The page may claim more strings than the block holds.
            record.header[6] = pick(0, 20);
            FrSendMessage(list, CTL_IME_MSG_SET_RECORD, reinterpret_cast<uintptr_t>(&record), 0);
        } else {
            CtlImeReadingBlock block;
            // One count in five is 25, to go over the 20 entries the window shows often enough.
            const uint32_t count = pick(0, 4) == 0 ? 25 : pick(0, 30);
            block.header = {pick(0, 1), count, int32_t(pick(0, count + 3)) - 1, 0};
            // The block may hold fewer entries than its header claims, down to none.
            for (uint32_t i = pick(0, count); i > 0; --i)
                block.entries.push_back(text());
            const FrImeReadingRecord record = block.Record(&units);
            FrSendMessage(reading, CTL_IME_MSG_SET_RECORD, reinterpret_cast<uintptr_t>(&record), 0);
        }
        // The block is gone before the windows draw: they hold copies.
        units.assign(units.size(), 0xFFFF);
        // Drawing each fiftieth round keeps the run short. Those rounds are even, so the list
        // draws the record just set and the reading window the one from the round before.
        if (round % 50 == 0)
            Step();
    }
    // The last drawing in the loop is at round 2950; this one shows the records that rounds 2998
    // and 2999 left behind.
    Step();
    FrDestroy(list);
    FrDestroy(reading);
}

} // namespace
