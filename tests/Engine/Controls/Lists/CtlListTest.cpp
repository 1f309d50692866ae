// The list control's rows and cells through its commands: columns from the creation parameter,
// insert positions, selection rules, removal with the selection's replacement and its
// notifications, find and read on texts before and after they are decoded, clearing.
#include "Engine/Controls/CtlListSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Scroll/CtlScroll.h"
#include "Engine/Frame/FrCtlCalls.h"
#include "Support/TestAssert.h"

namespace {

// Drives one list control per case through frame messages and checks the selection, cells and rows
// that result, together with the notification lines logged on the way. The helpers wrap single
// commands sent to m_list, so a list must have been made before any of them is called. A case loop
// destroys its list at the end of each pass, and the next pass starts with a new one. Rows are
// numbered from 0, and -1 stands for no row.
class CtlList : public CCtlListTest {
protected:
    void Select(int32_t row) { FrSendMessage(m_list, CTL_LIST_SELECT, uintptr_t(row), 0); }
    void Remove(int32_t row) { FrSendMessage(m_list, CTL_LIST_REMOVE, uintptr_t(row), 0); }
    int32_t Selected() { return Query(CTL_LIST_GET_SELECTED); }
    int32_t Value(int32_t row, int32_t column = 0) {
        CtlListCellDesc d{};
        d.mask = CTL_LIST_MASK_VALUE;
        d.row = row;
        d.column = uint32_t(column);
        // Preset so that a read which writes no value comes back as -1 rather than as a plausible
        // 0.
        d.value = -1;
        FrSendMessage(m_list, CTL_LIST_READ, reinterpret_cast<uintptr_t>(&d), 0);
        return d.value;
    }
    int32_t Find(const std::wstring & encoded) {
        // The descriptor takes a writable pointer, so the search text is copied into a local that
        // lives until the message returns.
        std::wstring text = encoded;
        CtlListCellDesc d{};
        d.mask = CTL_LIST_MASK_TEXT;
        d.text = text.data();
        // Neither a row nor the -1 of a miss, so a find that leaves the field unwritten cannot
        // pass for either answer.
        d.row = -7;
        FrSendMessage(m_list, CTL_LIST_FIND, reinterpret_cast<uintptr_t>(&d), 0);
        return d.row;
    }
};

TEST_F(CtlList, ColumnFractionsDivideTheWidth) {
    // Two fractions serve three columns, as the last takes what is left. On 200 units the borders
    // fall at 100 and at 100 + 60 = 160, and the hits at 99/101 and 159/161 lie one unit to each
    // side of them.
    const float fractions[] = {0.5f, 0.3f};
    const CtlListColumns three{3, fractions, nullptr};
    struct Case {
        const char *           name;
        const CtlListColumns * columns;
        std::vector<std::pair<float, int32_t>> hits;  // x, expected column
    };
    // A 200-unit wide list of three short rows: no bar, no margins.
    const Case cases[] = {
        {"without a parameter one column", nullptr, {{1, 0}, {100, 0}, {199, 0}}},
        {"0.5 and 0.3 leave 0.2 to the last column", &three, {{99, 0}, {101, 1}, {159, 1}, {161, 2}, {199, 2}}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        List(0, c.columns, {10, 10}, {200, 300});
        // Each row gets one cell per column, and a list made without columns has one.
        const uint32_t count = c.columns ? c.columns->count : 1;
        for (int32_t r = 0; r < 3; ++r)
            Row(std::vector<std::wstring>(count, L"cell"));
        Decode();
        for (const auto & [x, column] : c.hits)
            EXPECT_EQ(Hit(x, 295).column, column) << x;
        FrDestroy(m_list);
    }
}

TEST_F(CtlList, InsertPositionIsClampedAndTheSelectionMovesWithItsRow) {
    List(0, nullptr, {0, 0}, {200, 300});
    Rows(3, 1);
    Select(1);
    std::wstring text = CtlListLiteral(L"late");
    CtlListCellDesc d{};
    d.mask = CTL_LIST_MASK_ROW | CTL_LIST_MASK_VALUE | CTL_LIST_MASK_TEXT;
    // Far past the end: with three rows the position becomes 3, an append, and is written back
    // into this field.
    d.row = 100;
    d.value = 77;
    d.text = text.data();
    FrSendMessage(m_list, CTL_LIST_INSERT, reinterpret_cast<uintptr_t>(&d), 0);
    EXPECT_EQ(d.row, 3) << "the descriptor carries the row it went to";
    EXPECT_EQ(Query(CTL_LIST_GET_ROWS), 4);
    EXPECT_EQ(Value(3), 77);
    EXPECT_EQ(Selected(), 1);
    // The last argument is the insert position. Row 0 pushes the selected row from 1 to 2.
    Row({L"first"}, 0, 0);
    EXPECT_EQ(Value(0), 0);
    EXPECT_EQ(Selected(), 2) << "the selected row moved down with its row";
    // Covers the whole test so far: neither the select command nor an insert that shifts the
    // selection logs a notification.
    EXPECT_TRUE(Lines().empty());
    EXPECT_ASSERTS(FrSendMessage(m_list, CTL_LIST_INSERT, 0, 0));
}

TEST_F(CtlList, SelectionRules) {
    struct Case {
        const char * name;
        uint32_t     style;
        int32_t      select;
        int32_t      selected;
    };
    const Case cases[] = {
        {"an enabled row", 0, 2, 2},
        {"a row whose first cell is disabled clears the selection", 0, 1, -1},
        {"-1 clears it", 0, -1, -1},
        {"with 0x8000 nothing is selected", CTL_LIST_NO_SELECTION, 2, -1},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        List(c.style, nullptr, {0, 0}, {200, 300});
        Row({L"a"});
        Row({L"b"}, CTL_LIST_CELL_DISABLED);
        Row({L"c"});
        // Selecting row 0 first makes a later -1 meaningful: it shows that the second command
        // cleared a selection, not that there never was one.
        Select(0);
        Select(c.select);
        EXPECT_EQ(Selected(), c.style ? -1 : c.selected);
        // The rows are 0 to 2, so 3 is the first invalid one. It asserts in every case, the style
        // without selection included.
        EXPECT_ASSERTS(Select(3));
        FrDestroy(m_list);
    }
}

TEST_F(CtlList, NoSelectionStyleNeverSelectsNorNotifies) {
    List(CTL_LIST_NO_SELECTION, nullptr, {10, 10}, {200, 300});
    Rows(5, 1);
    Decode();
    const Vec2 p = CellPoint(2, 0);
    Down(0, p.x + 100, p.y + 100);
    Up(0, p.x + 100, p.y + 100);
    const FrKeyRecord down{28, 0, 0};
    FrForwardMessage(m_list, FR_MSG_KEY_ACTION, reinterpret_cast<uintptr_t>(&down), 0);
    Remove(-1);
    EXPECT_EQ(Selected(), -1);
    // rfind with position 0 matches only at the start of the line, so this rejects notification
    // 17, which carries the newly selected row, and lets other codes pass.
    for (const std::string & line : Lines())
        EXPECT_NE(line.rfind("17 ", 0), 0u) << line;
}

// The replacement is looked for at the removed row's index first, then backwards, then forwards.
// With rows 0, 1 and 3 disabled and row 2 removed, the old row 3 now sits at 2 and is disabled, 1
// and 0 are too, so the old row 4, now at 3, is taken. Mask 0x1B disables all but row 2, which
// leaves -1.
TEST_F(CtlList, RemovalReplacesTheSelection) {
    struct Case {
        const char *             name;
        uint32_t                 disabled;  // bit n: row n's first cell disabled
        int32_t                  selected;
        int32_t                  removed;
        int32_t                  after;
        // Expected log in order: 7 with the removed row, then 17 with the new selection if it was
        // replaced. A removal by -1 logs the real row number, and a selection that is merely
        // renumbered logs no 17.
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"the selected middle row: the row that followed", 0, 2, 2, 2, {"7 2", "17 2"}},
        {"the selected last row: the new last row", 0, 4, 4, 3, {"7 4", "17 3"}},
        {"a row above the selection: it moves up silently", 0, 3, 1, 2, {"7 1"}},
        {"a row below the selection: nothing moves", 0, 1, 3, 1, {"7 3"}},
        {"-1 removes the selected row", 0, 1, -1, 1, {"7 1", "17 1"}},
        {"a disabled follower: backwards", 1u << 3, 2, 2, 1, {"7 2", "17 1"}},
        {"nothing enabled before: forwards past it", 0x3u | 1u << 3, 2, 2, 3, {"7 2", "17 3"}},
        {"nothing enabled at all: -1", 0x1Bu, 2, 2, -1, {"7 2", "17 -1"}},
        {"a row that does not exist: nothing", 0, 2, 9, 2, {}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        List(0, nullptr, {0, 0}, {200, 300});
        for (int32_t r = 0; r < 5; ++r)
            Row({L"row"}, (c.disabled >> r) & 1 ? CTL_LIST_CELL_DISABLED : 0);
        Select(c.selected);
        Lines().clear();
        Remove(c.removed);
        EXPECT_EQ(Selected(), c.after);
        EXPECT_EQ(Lines(), c.lines);
        FrDestroy(m_list);
    }
}

TEST_F(CtlList, FindAndReadWaitForTheDecodedText) {
    List(0, nullptr, {0, 0}, {200, 300});
    // Holding the files keeps both texts undecoded through the frame below, which gives the test a
    // stable view of the waiting state.
    CCtlTextStrings::HoldFiles(true);
    Row({L"Amber"});
    Row({L"Basalt"});
    Frame(16);
    EXPECT_EQ(Find(CtlListLiteral(L"Basalt")), -1) << "an undecoded row never matches";
    EXPECT_EQ(ReadText(1), L"") << "an undecoded cell reads empty";
    CCtlTextStrings::HoldFiles(false);
    Decode();
    EXPECT_EQ(ReadText(1), L"Basalt");
    // Find compares the encoded form handed over at the insert, though it matches only once the
    // cell is decoded. Reading returns the decoded form, so the two commands do not take each
    // other's text.
    EXPECT_EQ(Find(CtlListLiteral(L"Basalt")), 1) << "the text as it was given";
    EXPECT_EQ(Find(L"Basalt"), -1) << "not the decoded text";
    EXPECT_EQ(Find(CtlListLiteral(L"Slate")), -1);
    // A row outside the table reads -1 into the row field and nothing else.
    wchar_t text[8] = L"keep";
    CtlListCellDesc d{};
    d.mask = CTL_LIST_MASK_TEXT;
    d.row = 5;
    d.text = text;
    // Counted in characters, not bytes, to match the array of 8.
    d.textSize = 8;
    FrSendMessage(m_list, CTL_LIST_READ, reinterpret_cast<uintptr_t>(&d), 0);
    EXPECT_EQ(d.row, -1);
    EXPECT_EQ(std::wstring(text), L"keep");
    // The text buffer's size limits the copy.
    d.row = 0;
    // The size includes the terminator: 3 leaves room for two letters of "Amber". The row had to
    // be set again because the failed read above overwrote it with -1.
    d.textSize = 3;
    FrSendMessage(m_list, CTL_LIST_READ, reinterpret_cast<uintptr_t>(&d), 0);
    EXPECT_EQ(std::wstring(text), L"Am");
}

TEST_F(CtlList, ChangeAndMisuse) {
    List(0, nullptr, {0, 0}, {200, 300});
    CtlListCellDesc d{};
    int32_t images[2] = {4, 5};
    d.mask = CTL_LIST_MASK_IMAGES | CTL_LIST_MASK_VALUE;
    // The count given at the insert fixes how many images the cell holds, which the change with
    // three below exceeds.
    d.imageCount = 2;
    d.images = images;
    FrSendMessage(m_list, CTL_LIST_INSERT, reinterpret_cast<uintptr_t>(&d), 0);
    CtlListCellDesc change{};
    change.mask = CTL_LIST_MASK_VALUE;
    change.row = 0;
    change.value = 9;
    FrSendMessage(m_list, CTL_LIST_CHANGE, reinterpret_cast<uintptr_t>(&change), 0);
    EXPECT_EQ(Value(0), 9);
    change.row = 1;
    EXPECT_ASSERTS(FrSendMessage(m_list, CTL_LIST_CHANGE, reinterpret_cast<uintptr_t>(&change), 0));
    int32_t three[3] = {1, 2, 3};
    // Resetting the descriptor also puts the row back to 0, so the next assertion comes from the
    // image count and not from the missing row 1.
    change = {};
    change.mask = CTL_LIST_MASK_IMAGES;
    change.imageCount = 3;
    change.images = three;
    // More images than the cell holds.
    EXPECT_ASSERTS(FrSendMessage(m_list, CTL_LIST_CHANGE, reinterpret_cast<uintptr_t>(&change), 0));
    // One image would fit, which leaves the null pointer as the only reason to assert.
    change.imageCount = 1;
    change.images = nullptr;
    EXPECT_ASSERTS(FrSendMessage(m_list, CTL_LIST_CHANGE, reinterpret_cast<uintptr_t>(&change), 0));
    // Reading images gives at most the asked count and writes how many it copied.
    int32_t read[4] = {};
    CtlListCellDesc r{};
    r.mask = CTL_LIST_MASK_IMAGES;
    // In and out: 4 is the room offered, and the read replaces it with the 2 copied.
    r.imageCount = 4;
    r.images = read;
    FrSendMessage(m_list, CTL_LIST_READ, reinterpret_cast<uintptr_t>(&r), 0);
    EXPECT_EQ(r.imageCount, 2u);
    EXPECT_EQ(read[1], 5);
    CtlListCellDesc column{};
    column.mask = CTL_LIST_MASK_VALUE;
    const float half[] = {0.5f};
    const CtlListColumns two{2, half, nullptr};
    List(0, &two, {0, 0}, {200, 300});
    // An insert takes an array with one descriptor per column, so a two-column list needs two even
    // when both masks are empty.
    CtlListCellDesc pair[2] = {};
    FrSendMessage(m_list, CTL_LIST_INSERT, reinterpret_cast<uintptr_t>(pair), 0);
    // Valid columns are 0 and 1, so this is the first one outside.
    column.column = 2;
    EXPECT_ASSERTS(FrSendMessage(m_list, CTL_LIST_FIND, reinterpret_cast<uintptr_t>(&column), 0));
}

TEST_F(CtlList, ClearKeepsTheHeader) {
    const float half[] = {0.5f};
    std::wstring a = CtlListLiteral(L"Name"), b = CtlListLiteral(L"Level");
    CtlListCellDesc header[2] = {};
    header[0].mask = header[1].mask = CTL_LIST_MASK_TEXT;
    header[0].text = a.data();
    header[1].text = b.data();
    const CtlListColumns columns{2, half, header};
    List(CTL_LIST_HEADER, &columns, {0, 0}, {200, 300});
    Rows(30, 2);
    Decode();
    const FrameId bar = FrGetChild(m_list, 0);
    CtlScrollRange range{};
    CtlQueryPair74(bar, &range);
    // The header counts as row 0 of the list but is left out of the scroll range: 30 data rows
    // give positions 0 to 29.
    EXPECT_EQ(range.max, 29);
    Select(5);
    Lines().clear();
    FrSendMessage(m_list, CTL_LIST_CLEAR, 0, 0);
    EXPECT_EQ(Query(CTL_LIST_GET_ROWS), 1);
    EXPECT_EQ(Selected(), -1);
    EXPECT_EQ(ReadText(0, 1), L"Level");
    CtlQueryPair74(bar, &range);
    EXPECT_EQ(range.min, 0);
    EXPECT_EQ(range.max, 0);
    // Rows go from 30 down to 1, so each number is still the row's original index. Thirty removals
    // fill the log, so the selection lost from row 5 adds no line of its own.
    EXPECT_EQ(Lines().size(), 30u) << "7 for every data row, the last first";
    EXPECT_EQ(Lines().front(), "7 30");
    EXPECT_EQ(Lines().back(), "7 1");
    // The header is not removed, moved or inserted before.
    EXPECT_ASSERTS(Remove(0));
    // Gives the move below a valid source row 1, so that its target, the header's place, is what
    // asserts.
    Row({L"x", L"y"});
    const CtlListMove move{1, 0};
    EXPECT_ASSERTS(FrSendMessage(m_list, CTL_LIST_MOVE, reinterpret_cast<uintptr_t>(&move), 0));
    EXPECT_ASSERTS(Row({L"x", L"y"}, 0, 0));
}

TEST_F(CtlList, MoveCarriesTheSelection) {
    struct Case {
        int32_t from, to, selected, after;
    };
    // The target is the row's index after the move. Moving 0 to 3 shifts rows 1 to 3 up, so a
    // selection at 2 becomes 1; moving 4 to 1 shifts rows 1 to 3 down, so 2 becomes 3, while 0
    // lies outside the span and stays.
    const Case cases[] = {{1, 3, 1, 3}, {0, 3, 2, 1}, {4, 1, 2, 3}, {4, 1, 0, 0}, {2, 2, 2, 2}};
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to);
        List(0, nullptr, {0, 0}, {200, 300});
        Rows(5, 1);
        Select(c.selected);
        const CtlListMove move{c.from, c.to};
        FrSendMessage(m_list, CTL_LIST_MOVE, reinterpret_cast<uintptr_t>(&move), 0);
        EXPECT_EQ(Selected(), c.after);
        // Each row starts with 100 times its index as its value, which identifies the moved row at
        // its new place: after 4 to 1, row 1 reads 400.
        EXPECT_EQ(Value(c.to), 100 * c.from);
        FrDestroy(m_list);
    }
}

} // namespace
