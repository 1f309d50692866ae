// The list control's layout, drawing and input on the recording device: pages through the
// scroll bar, the bar hidden for short lists, the placeholder of undecoded cells, presses,
// double clicks, releases and hover reports from raised mouse events, the header row, rows
// removed between a draw and the next mouse move, and cells that a scroll only moves.
#include "Engine/Controls/CtlListSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Scroll/CtlScroll.h"
#include "Engine/Frame/FrCtlCalls.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrModel.h"

#include <set>

namespace {

// Builds lists of known size, drives them with messages, keys and raised mouse events, and checks
// them by hit tests, queries, drawn models and recorded notification lines. In CtlListDraw the
// usual path is List, then Rows or Row, then Decode, so that the texts have arrived and cells are
// drawn before a test points at them. Its helpers turn a row and column into event positions, and
// most table cases destroy their list to start afresh. CtlListCache instead counts the messages
// one list receives during a single scroll.
class CtlListDraw : public CCtlListTest {
protected:
    float Line() { return FrGetTextHeight(m_list); }
    // Goes down and up at the same point. The flags go only with the down event; a value of 1
    // there makes it a double click. The added 100 turns the cell point into the position that
    // raised events use.
    void Press(int32_t row, int32_t column, uint32_t flags = 0) {
        const Vec2 p = CellPoint(row, column);
        Down(0, p.x + 100, p.y + 100, 0, flags);
        Up(0, p.x + 100, p.y + 100);
    }
    // A small nudge moves the mouse while staying in the same cell, which the hover case needs to
    // show that no further report is sent.
    void Over(int32_t row, int32_t column, Vec2 nudge = {0, 0}) {
        const Vec2 p = CellPoint(row, column);
        Move(p.x + 100 + nudge.x, p.y + 100 + nudge.y);
    }
    // The key goes straight to the given frame, so a test can address the list or its scroll bar
    // without moving the focus.
    void Key(FrameId frame, uint32_t key) {
        const FrKeyRecord record{key, 0, 0};
        FrForwardMessage(frame, FR_MSG_KEY_ACTION, reinterpret_cast<uintptr_t>(&record), 0);
    }
    FrameId Bar() { return FrGetChild(m_list, 0); }
    // Three columns of 0.4, 0.3 and 0.3.
    static const CtlListColumns * Three() {
        // Two fractions are enough for three columns, as the last takes what is left: 1 - 0.4 -
        // 0.3 = 0.3. Both objects are static because the caller receives a pointer into them.
        static const float fractions[] = {0.4f, 0.3f};
        static const CtlListColumns columns{3, fractions, nullptr};
        return &columns;
    }
};

TEST_F(CtlListDraw, PagesWheelAndLinesMoveTheTopRow) {
    struct Case {
        const char * name;
        std::function<void()> act;
        int32_t top;
    };
    // Every case starts at top row 20, so the results are 20 + 9 = 29 and 20 - 11 = 9 for pages,
    // and one row either way for lines and the wheel.
    const Case cases[] = {
        {"a page forward keeps the last drawn row: +9", [this] { Key(Bar(), 26); }, 29},
        {"a page back goes one row further: -11", [this] { Key(Bar(), 27); }, 9},
        {"a line forward", [this] { Key(Bar(), 28); }, 21},
        {"a line back", [this] { Key(Bar(), 31); }, 19},
        {"the wheel turned away scrolls back", [this] { Wheel(1, 150, 200); }, 19},
        {"the wheel turned towards scrolls on", [this] { Wheel(-1, 150, 200); }, 21},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        List(0, nullptr, {10, 10}, {200, 300});
        Rows(60, 1);
        // The height depends on the text height, which can only be asked of an existing list,
        // hence the second positioning. The half line leaves one row only partly in view.
        FrSetPosition(m_list, {10, 10}, {200, 10.5f * Line()});
        Decode();
        FrSendMessage(m_list, CTL_LIST_SCROLL_TO, 20, 0);
        // Paging goes by the rows last drawn, so the scrolled position has to be drawn before the
        // key is sent.
        Frame(16);
        c.act();
        EXPECT_EQ(Query(CTL_LIST_GET_TOP), c.top);
        // The bar keeps a value of its own, so it is compared separately with the list's top row.
        EXPECT_EQ(int32_t(CtlQueryValue73(Bar())), c.top) << "the bar follows";
        FrDestroy(m_list);
    }
}

TEST_F(CtlListDraw, ShortListsHideTheBarAndReserveNoWidth) {
    struct Case {
        const char * name;
        uint32_t     style;
        int32_t      rows;
        bool         shown;
    };
    const Case cases[] = {
        {"three rows: hidden, full width", 0, 3, false},
        {"sixty rows: shown", 0, 60, true},
        {"three rows with 0x40000: shown", CTL_LIST_BAR_ALWAYS, 3, true},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        List(c.style, Three(), {10, 10}, {200, 300});
        Rows(c.rows, 3);
        Decode();
        EXPECT_EQ(FrIsVisible(Bar()) != 0, c.shown);
        // The last column reaches the right edge only when no bar takes its width.
        EXPECT_EQ(Hit(199, 299).column, c.shown ? -1 : 2);
        // With y growing upwards, 299 is just under the top edge of a list 300 high and so falls
        // in row 0.
        EXPECT_EQ(Hit(1, 299).row, 0);
        FrDestroy(m_list);
    }
}

TEST_F(CtlListDraw, UndecodedCellsShowAPlaceholderUntilTheirTextArrives) {
    List(0, nullptr, {10, 10}, {200, 300});
    // Files are held back before the row is added; otherwise its text could arrive before the
    // placeholder is looked at.
    CCtlTextStrings::HoldFiles(true);
    Row({L"Lichen"});
    Frame(16);
    // The 3 units are one below the bar, one for the bar itself and one above it, matching the
    // quad's y range of 1 to 2.
    EXPECT_EQ(FrMeasure(m_list, {200, 300}).y, 3) << "the placeholder measures 3 high";
    CtlDrawnQuad quad{};
    ASSERT_TRUE(CtlReadQuad(m_list, CTL_LIST_CELL_LAYER, &quad));
    EXPECT_EQ(quad.rect.y0, 1) << "one unit above the cell's bottom";
    EXPECT_EQ(quad.rect.y1, 2) << "one unit high";
    EXPECT_EQ(quad.rect.x1 - quad.rect.x0, 200) << "as wide as the cell";
    std::vector<HandleRec *> models;
    IFrame::ContentCollect(FrMsgGetFrame(m_list), CTL_LIST_CELL_LAYER, &models);
    ASSERT_EQ(models.size(), 1u);
    const GrMatrix4x3 & moved = *GrModelObjectGetSlotMatrix(models[0], 0);
    // This matrix entry is the vertical shift. The row is 3 high and hangs from the top edge, so
    // its lower edge is at 300 - 3 = 297.
    EXPECT_EQ(moved.m[1][3], 300 - 3) << "moved to the top row's lower edge";
    // Letting the files go allows Decode to finish, and the same row must then grow and show its
    // real text.
    CCtlTextStrings::HoldFiles(false);
    Decode();
    EXPECT_GE(FrMeasure(m_list, {200, 300}).y, Line()) << "the row grew to a line";
    EXPECT_EQ(ReadText(0), L"Lichen");
}

TEST_F(CtlListDraw, MouseTable) {
    struct Case {
        const char *                       name;
        std::function<void()> act;
        std::vector<std::string>           lines;
        int32_t                            selected;
    };
    const Case cases[] = {
        {"a press selects and reports the cell", [this] { Press(1, 2); }, {"17 1", "8 1 2 102", "10 1"}, 1},
        {"a disabled cell: nothing", [this] { Press(3, 0); }, {}, -1},
        {"a double click: 17 then 6",
         [this] {
             // The first press is only there to select row 2, so its lines are dropped. The second
             // press reports 17 again although the row was already selected.
             Press(2, 1);
             Lines().clear();
             Press(2, 1, 1);
         },
         {"17 2", "6 2 1", "10 2"}, 2},
        {"a release with no selection: nothing",
         [this] {
             // The button comes up without having gone down, and with nothing selected the release
             // must leave no line.
             const Vec2 p = CellPoint(1, 0);
             Up(0, p.x + 100, p.y + 100);
         },
         {}, -1},
        {"the right button released over a selection: 16",
         [this] {
             // Selecting by message adds no line: the expected list starts with the "17 1" of the
             // right button, which moves the selection from row 0 to row 1.
             FrSendMessage(m_list, CTL_LIST_SELECT, 0, 0);
             const Vec2 p = CellPoint(1, 0);
             Down(2, p.x + 100, p.y + 100);
             Up(2, p.x + 100, p.y + 100);
         },
         {"17 1", "16 1"}, 1},
        {"the keys walk past a disabled row",
         [this] {
             // From row 2, key 28 skips the disabled row 3 and lands on 4; the second stays on 4
             // but still reports it. Key 31 skips back to 2, and key 9 reports 2 once more.
             FrSendMessage(m_list, CTL_LIST_SELECT, 2, 0);
             Key(m_list, 28);
             Key(m_list, 28);
             Key(m_list, 31);
             Key(m_list, 9);
         },
         {"17 4", "17 4", "17 2", "17 2"}, 2},
        {"hover: 18 on entering, nothing within, 19 then 18 to the next, 19 on leaving",
         [this] {
             Over(0, 0);
             Over(0, 0, {3, 0});
             Over(0, 1);
             // This point lies outside the list, so the last hovered cell must report that it was
             // left.
             Move(900, 700);
         },
         {"18 0 0", "19 0 0", "18 0 1", "19 0 1"}, -1},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        List(0, Three(), {10, 10}, {300, 300});
        // Five rows of three cells, with row 3 disabled as a whole; the press on a disabled cell
        // and the key walk both rely on it.
        for (int32_t r = 0; r < 5; ++r)
            Row({L"a", L"b", L"c"}, r == 3 ? CTL_LIST_CELL_DISABLED : 0);
        Decode();
        Lines().clear();
        c.act();
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(Query(CTL_LIST_GET_SELECTED), c.selected);
        // Moving off the list ends any hover before the frame goes away, and the lines this causes
        // are cleared before the next case.
        Move(900, 700);
        FrDestroy(m_list);
        Lines().clear();
    }
}

TEST_F(CtlListDraw, TheHeaderNeitherScrollsNorIsSelected) {
    // The header cells hold bare pointers into these strings, so the strings must stay alive while
    // the list is created from them.
    std::wstring a = CtlListLiteral(L"Name"), b = CtlListLiteral(L"Rank"), c = CtlListLiteral(L"Guild");
    CtlListCellDesc header[3] = {};
    header[0].mask = header[1].mask = header[2].mask = CTL_LIST_MASK_TEXT;
    header[0].text = a.data();
    header[1].text = b.data();
    header[2].text = c.data();
    const float fractions[] = {0.4f, 0.3f};
    const CtlListColumns columns{3, fractions, header};
    // The header takes row 0, so the first data row is row 1 and row numbers are one higher than
    // in a list without a header.
    List(CTL_LIST_HEADER, &columns, {10, 10}, {300, 300});
    Rows(60, 3);
    Decode();
    EXPECT_EQ(Hit(5, 299).row, 0);
    EXPECT_EQ(Hit(5, 299 - Line()).row, 1);
    FrSendMessage(m_list, CTL_LIST_SCROLL_TO, 10, 0);
    Frame(16);
    EXPECT_EQ(Hit(5, 299).row, 0) << "the header keeps its place";
    // With the top at 10, the line below the header shows row 10 + 1 = 11, since the header still
    // fills the first line.
    EXPECT_EQ(Hit(5, 299 - Line()).row, 11) << "the first data row shown is top + 1";
    Lines().clear();
    Press(0, 1);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(Query(CTL_LIST_GET_SELECTED), -1);
    // Paging back from the top never reaches the header.
    Key(Bar(), 27);
    // A page back from top row 10 would pass the start, so the top stops at 0 and row 1 is again
    // right below the header.
    Frame(16);
    EXPECT_EQ(Query(CTL_LIST_GET_TOP), 0);
    EXPECT_EQ(Hit(5, 299 - Line()).row, 1);
}

// Rows go from inside a notification, and the mouse moves over the last drawn row in the same
// tick, before the next draw.
TEST_F(CtlListDraw, RowsRemovedBeforeTheNextDrawAreNeverHit) {
    List(0, nullptr, {10, 10}, {200, 400});
    Rows(20, 1);
    Decode();
    // The point is 400 - 20 lines, the lower end of the twentieth row. The rest of the test means
    // nothing unless that row was drawn, so a miss stops it here.
    ASSERT_EQ(Hit(5, 1 + 399 - 20 * Line()).row, 19) << "every row drawn";
    // The position is taken while row 19 still exists; once the row is gone there is no such cell
    // to ask about.
    const Vec2 last = CellPoint(19, 0);
    OnNotify() = [this](const FrNotify & notify) {
        if (notify.code != CTL_LIST_NOTIFY_SELECTED)
            return;
        // Removing from the highest row down keeps the remaining numbers valid, as no row still to
        // be removed shifts. Rows 0 to 14 are left.
        for (int32_t row = 19; row >= 15; --row)
            FrSendMessage(m_list, CTL_LIST_REMOVE, uintptr_t(row), 0);
    };
    Press(3, 0);
    OnNotify() = nullptr;
    // No frame is drawn between the removal and this move, so the mouse passes over a place where
    // the last drawing still shows row 19.
    Move(last.x + 100, last.y + 100);
    EXPECT_EQ(Query(CTL_LIST_GET_ROWS), 15);
    const CtlListCellRef hit = Hit(last.x - 10, last.y - 10);
    // Before the next draw the hit may be a remaining row or none at all; it only must not name a
    // removed one.
    EXPECT_LE(hit.row, 14);
    for (const std::string & line : Lines()) {
        int32_t row = -1;
        // Only hover reports, which start with 18, match this format; their first number is the
        // row and must also be one that still exists.
        if (std::sscanf(line.c_str(), "18 %d", &row) == 1) {
            EXPECT_LE(row, 14) << line;
        }
    }
    Frame(16);
    // Once the shorter list has been drawn, the old place of row 19 is empty and gives no row.
    EXPECT_EQ(Hit(last.x - 10, last.y - 10).row, -1);
}

// Scrolling a long list by a row draws only the row that comes into view; the other cells keep
// their models, which are only moved, and nothing is laid out again.
class CtlListCache : public CFrameDrawTest {
protected:
    CtlListCache() { IFrame::DisplayTestWindowSize(1024, 768); }
    CCtlTextStrings m_strings;
};

TEST_F(CtlListCache, AScrollOnlyMovesCachedCells) {
    // The counters are static because the attached proc is a lambda without captures, which can
    // become a plain function pointer but cannot hold references to locals.
    static uint32_t s_layouts, s_measures, s_draws;
    const float fractions[] = {0.4f, 0.3f};
    const CtlListColumns columns{3, fractions, nullptr};
    const FrameId list = FrCreate(0, 0, 1, CtlListProc, reinterpret_cast<uintptr_t>(&columns), nullptr);
    FrSetPosition(list, {10, 10}, {300, 400});
    FrAttachProc(list, [](const FrameMsg * msg, uintptr_t data, uintptr_t result) {
        s_layouts += msg->message == FR_MSG_LAYOUT;
        s_measures += msg->message == FR_MSG_MEASURE;
        // The range covers the draw messages from text to selected, so a cell drawn again in any
        // of these ways would be counted.
        s_draws += msg->message >= CTL_LIST_DRAW_TEXT && msg->message <= CTL_LIST_DRAW_SELECTED;
        // Every message is passed on, so counting does not change how the list behaves.
        FrDefaultProc(msg, data, result);
    }, 0);
    std::vector<std::wstring> texts;
    for (int32_t r = 0; r < 2000; ++r) {
        CtlListCellDesc row[3] = {};
        for (int32_t c = 0; c < 3; ++c) {
            texts.push_back(CtlListLiteral(L"Row " + std::to_wstring(r) + L" cell " + std::to_wstring(c)));
            row[c].mask = CTL_LIST_MASK_TEXT;
            row[c].text = texts.back().data();
        }
        FrSendMessage(list, CTL_LIST_INSERT, reinterpret_cast<uintptr_t>(row), 0);
    }
    // Steps until no text is pending; a text that arrived later would cause drawing and layout
    // that the counts would wrongly charge to the scroll.
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] {
        Step();
        return FrTestPendingTexts() == 0;
    }));
    Step();
    auto cellModels = [&] {
        std::vector<HandleRec *> models;
        IFrame::ContentCollect(FrMsgGetFrame(list), CTL_LIST_CELL_LAYER, &models);
        return models;
    };
    // The ids of the cell models are remembered rather than the handles, so that reuse can be
    // recognised after the scroll.
    std::set<uint32_t> before;
    for (HandleRec * model : cellModels())
        before.insert(GrModelTestPart(model, 0).modelId);
    ASSERT_GT(before.size(), 30u);
    // Filling the list raised these counters, so they restart here. The slot writes below are a
    // running total and are compared by difference instead.
    s_layouts = s_measures = s_draws = 0;
    const uint32_t writes = GrModelTestSlotWrites();
    const FrKeyRecord lineForward{28, 0, 0};
    FrForwardMessage(FrGetChild(list, 0), FR_MSG_KEY_ACTION, reinterpret_cast<uintptr_t>(&lineForward), 0);
    Step();
    int32_t top = 0;
    FrSendMessage(list, CTL_LIST_GET_TOP, 0, reinterpret_cast<uintptr_t>(&top));
    EXPECT_EQ(top, 1);
    const std::vector<HandleRec *> after = cellModels();
    EXPECT_EQ(after.size(), before.size());
    // One row of three columns came into view, so three cells are drawn; a larger number means
    // cached cells were drawn again.
    EXPECT_EQ(s_draws, 3u) << "only the row that came into view was drawn";
    EXPECT_EQ(s_layouts, 0u);
    EXPECT_EQ(s_measures, 0u);
    // Each shown cell needs at least one matrix write, because all of them change their height on
    // the screen by a row.
    EXPECT_GE(GrModelTestSlotWrites() - writes, after.size()) << "every shown cell was moved";
    size_t kept = 0;
    for (HandleRec * model : after) {
        EXPECT_TRUE(DrewModel(model)) << "the device drew every cell model";
        kept += before.count(GrModelTestPart(model, 0).modelId);
    }
    // At most the three cells of the row that left may be replaced: of 33 cells, for example, at
    // least 30 must keep their model.
    EXPECT_GE(kept, before.size() - 3);
    FrDestroy(list);
}

} // namespace
