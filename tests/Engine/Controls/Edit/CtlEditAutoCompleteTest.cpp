// Tests of the Edit folder: the edit box and its input-method windows.
// The auto-complete edit driven by raised key and character events: the matching rows, the
// completion and its selected tail, Backspace, Up and Down, word-list updates that keep rows by
// id, the list's life with the focus, its place under or above the edit, and seeded word lists
// of awkward words set while the list is open and typing goes on.
#include "Engine/Controls/CtlEditSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Edit/CtlEditAutoComplete.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Engine/Frame/FrRect.h"
#include "Support/TestSeed.h"

#include <cstdio>
#include <cwchar>
#include <map>
#include <random>

namespace {

constexpr uint32_t KEY_BACKSPACE = 18, KEY_DOWN = 28, KEY_UP = 31;
// Ids are given in the order of the words, here for the list {"Alice", "alfred", "Bob"} that most
// tests set.
constexpr int32_t  ALICE = 0, ALFRED = 1, BOB = 2;

// Words one after the other, each with its terminator.
std::wstring Block(const std::vector<std::wstring> & words) {
    // {"Ann", "Bo"} gives 7 units, 4 and 3. The terminator is pushed as a unit, because appending
    // L"\0" as a string would add nothing.
    std::wstring block;
    for (const std::wstring & word : words) {
        block += word;
        block.push_back(L'\0');
    }
    return block;
}

class CtlEditAutoCompleteTest : public CtlEditTest {
protected:
    // An auto-complete edit at `y` (its lower edge) under a plain parent, focused or not.
    void BuildAc(uint32_t style, float y = 150, bool focus = true) {
        // A test may build more than once; destroying the old parent takes its edit and list
        // along.
        if (m_parent)
            FrDestroy(m_parent);
        m_parent = FrCreate(0, 0, 0, FrDefaultProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {800, 300});
        // A second frame that takes the focus, for tests in which the edit loses it.
        m_other = FrCreate(m_parent, CTL_STYLE_FOCUSABLE, 2, CtlDefProc, 0, nullptr);
        FrSetPosition(m_other, {0, 0}, {50, 30});
        m_edit = FrCreate(m_parent, style, 1, CtlEditAutoCompleteProc, 0, nullptr);
        FrSetPosition(m_edit, {300, y}, {200, 30});
        IFrame::LayoutPass();
        if (focus)
            FrSetFocus(m_edit);
    }
    void SetWords(const std::vector<std::wstring> & words) {
        const std::wstring block = Block(words);
        // The record and its block end with this function, so the edit can read the words through
        // them only during the call. The length counts the last terminator too.
        const CtlEditAcWords record{block.data(), 0, block.size()};
        CtlEditAutoCompleteSetSource(m_edit, reinterpret_cast<uintptr_t>(&record));
    }
    FrameId List() const { return FrGetChild(m_edit, CTL_EDIT_AC_CHILD_LIST); }
    // The shown rows' ids in list order, "-" without a list.
    std::string ShownRows() const {
        // "-" means that no list exists, while an empty string means a list with no row shown;
        // tests rely on the difference.
        const FrameId list = List();
        if (!list)
            return "-";
        std::string shown;
        FrameId row = 0;
        int32_t id = -1;
        CtlFrameListFindShownItem(list, CTL_FIND_FIRST, 0, &row, &id);
        while (row) {
            if (!shown.empty())
                shown.push_back(' ');
            shown.append(std::to_string(id));
            // The search writes to id, so the starting id is copied first. The row is cleared
            // because a search that finds nothing must end the loop.
            const int32_t from = id;
            row = 0;
            CtlFrameListFindShownItem(list, CTL_FIND_NEXT, from, &row, &id);
        }
        return shown;
    }
    std::wstring RowText(int32_t id) const {
        const FrameId row = CtlFrameListGetItem(List(), id);
        std::wstring text = L"(no row)";
        if (row)
            CtlTextSelectableGetText(row, &text);
        return text;
    }
    std::string Selected() const {
        int32_t id = -1;
        return CtlFrameListGetSelection(List(), &id) ? std::to_string(id) : "none";
    }
    static FrRect ScreenRect(FrameId frame) {
        Vec2 position{}, size{};
        FrGetRect(frame, &position, &size, nullptr, nullptr);
        // A frame's rectangle is relative to its parent, so it is mapped from the parent's space
        // to that of frame 0, where the edit and its list can be compared.
        const Vec2 origin = FrMapPoint(FrGetParent(frame), position, 0);
        return {origin.x, origin.y, origin.x + size.x, origin.y + size.y};
    }
    FrameId m_other = 0;
};

TEST_F(CtlEditAutoCompleteTest, TypingCompletesTheFirstShownRow) {
    BuildAc(0);
    SetWords({L"Alice", L"alfred", L"Bob"});
    EXPECT_EQ(List(), 0u);
    TypeUnits(L"a");
    ASSERT_NE(List(), 0u);
    // Matching ignores case: "a" shows both Alice and alfred. The first row completes the text and
    // also replaces the typed "a" by its own "A".
    EXPECT_EQ(ShownRows(), "0 1");
    EXPECT_EQ(HeldText(), L"Alice");
    // Units 1 to 5, the completed tail, are selected, so the next typed unit replaces them. After
    // "l" the tail starts at 2.
    EXPECT_EQ(Selection(), "5:1");
    TypeUnits(L"l");
    EXPECT_EQ(ShownRows(), "0 1");
    EXPECT_EQ(HeldText(), L"Alice");
    EXPECT_EQ(Selection(), "5:2");
    // Backspace removes just the selected tail and does not complete again; otherwise "Al" would
    // at once become "Alice" again.
    Key(KEY_BACKSPACE, 0);
    EXPECT_EQ(HeldText(), L"Al");
    EXPECT_EQ(Selection(), "2:2");
    EXPECT_EQ(ShownRows(), "0 1");
}

TEST_F(CtlEditAutoCompleteTest, OnlyMatchingRowsAreShown) {
    BuildAc(0);
    SetWords({L"Alice", L"alfred", L"Bob"});
    TypeUnits(L"B");
    EXPECT_EQ(ShownRows(), "2");
    EXPECT_EQ(HeldText(), L"Bob");
    TypeUnits(L"x");
    // The "x" replaced the tail "ob". Nothing matches "Bx", yet the list stays open with no row
    // shown.
    EXPECT_EQ(ShownRows(), "");
    EXPECT_EQ(HeldText(), L"Bx");
    // Two Backspaces empty the text and the third acts on an empty edit; by then the list must be
    // gone.
    Key(KEY_BACKSPACE, 0);
    Key(KEY_BACKSPACE, 0);
    Key(KEY_BACKSPACE, 0);
    EXPECT_EQ(List(), 0u);
}

TEST_F(CtlEditAutoCompleteTest, DownAndUpWalkTheShownRows) {
    BuildAc(0);
    SetWords({L"Alice", L"alfred", L"Bob"});
    TypeUnits(L"a");
    Key(KEY_BACKSPACE, 0);  // the typed "A" alone, nothing selected
    EXPECT_EQ(Selected(), "none");
    Key(KEY_DOWN, 0);
    EXPECT_EQ(Selected(), "0");
    EXPECT_EQ(HeldText(), L"Alice");
    Key(KEY_DOWN, 0);
    EXPECT_EQ(Selected(), "1");
    EXPECT_EQ(HeldText(), L"alfred");
    // The walk is a ring with one stop for no row, where the typed "A" comes back. Down from the
    // last row reaches it, and Up from there selects the last row again.
    Key(KEY_DOWN, 0);
    EXPECT_EQ(Selected(), "none");
    EXPECT_EQ(HeldText(), L"A");
    Key(KEY_UP, 0);
    EXPECT_EQ(Selected(), "1");
    EXPECT_EQ(HeldText(), L"alfred");
    Key(KEY_UP, 0);
    Key(KEY_UP, 0);
    EXPECT_EQ(HeldText(), L"A");
}

TEST_F(CtlEditAutoCompleteTest, ArrowsWithoutAListAreConsumed) {
    BuildAc(0);
    SetWords({L"Alice"});
    TypeUnits(L"xy");
    // From the start of the text, an arrow that moved the caret would show in the selection below.
    Key(24, 0);  // Home
    Key(KEY_DOWN, 0);
    Key(KEY_UP, 0);
    EXPECT_EQ(HeldText(), L"xy");
    EXPECT_EQ(Selection(), "0:0");
}

TEST_F(CtlEditAutoCompleteTest, AnUpdateKeepsTheRowsOfWordsStillGiven) {
    BuildAc(0);
    SetWords({L"Alice", L"alfred", L"Bob"});
    TypeUnits(L"a");
    const FrameId alice = CtlFrameListGetItem(List(), ALICE), alfred = CtlFrameListGetItem(List(), ALFRED);
    // Rows are matched by word, not by position: Alice and alfred keep id and frame though their
    // order changed. Carol gets 3, since 0 to 2 were given out and Bob's 2 is not used again. She
    // has a row but is not shown, as "a" does not match her.
    SetWords({L"alfred", L"Carol", L"Alice"});
    EXPECT_EQ(CtlFrameListGetItem(List(), ALICE), alice);
    EXPECT_EQ(CtlFrameListGetItem(List(), ALFRED), alfred);
    EXPECT_EQ(CtlFrameListGetItem(List(), BOB), 0u);
    EXPECT_EQ(RowText(3), L"Carol");
    EXPECT_EQ(ShownRows(), "0 1");
    // A word dropped and given again is a new row.
    SetWords({L"Alice"});
    SetWords({L"Alice", L"alfred"});
    EXPECT_EQ(CtlFrameListGetItem(List(), ALICE), alice);
    // Dropping alfred gave up his id 1, so he comes back as 4, after Carol's 3.
    EXPECT_EQ(RowText(4), L"alfred");
}

TEST_F(CtlEditAutoCompleteTest, WordListBlocks) {
    struct Case {
        const char *             name;
        std::wstring             block;
        size_t                   length;
        std::vector<std::wstring> rows;  // by id
    };
    const std::wstring three = Block({L"Ann", L"", L"ann", L"Ann"});
    const Case cases[] = {
        {"empty words skipped, case differences kept, a repeat is one row", three, three.size(),
         {L"Ann", L"ann"}},
        {"the last word may lack its terminator", std::wstring(L"Ann\0Bo", 6), 6, {L"Ann", L"Bo"}},
        {"the length cuts the block", std::wstring(L"Ann\0Bob\0", 8), 5, {L"Ann", L"B"}},
        {"length 0", L"Ann\0", 0, {}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // With this style the focused edit has its list before anything is typed, so rows can be
        // read for each block.
        BuildAc(CTL_EDIT_AC_SHOW_ALWAYS);
        ASSERT_NE(List(), 0u);
        const CtlEditAcWords record{c.block.data(), 0, c.length};
        CtlEditAutoCompleteSetSource(m_edit, reinterpret_cast<uintptr_t>(&record));
        for (size_t id = 0; id < c.rows.size(); ++id)
            EXPECT_EQ(RowText(int32_t(id)), c.rows[id]);
        // The next free id must have no row, which proves that empty and repeated words took no
        // id.
        EXPECT_EQ(CtlFrameListGetItem(List(), int32_t(c.rows.size())), 0u);
    }
}

TEST_F(CtlEditAutoCompleteTest, TheListLivesWithTheFocus) {
    BuildAc(0);
    SetWords({L"Alice", L"alfred", L"Bob"});
    TypeUnits(L"a");
    ASSERT_NE(List(), 0u);
    FrSetFocus(m_other);
    EXPECT_EQ(List(), 0u);
    // Typing text while unfocused opens nothing.
    FrSetFocus(m_edit);
    // Getting the focus back does not reopen the list; without the show-always style it takes
    // typing.
    EXPECT_EQ(List(), 0u);

    BuildAc(CTL_EDIT_AC_SHOW_ALWAYS, 150, false);
    // Words set while the edit has no focus are kept and fill the list once the focus arrives.
    SetWords({L"Alice", L"alfred", L"Bob"});
    EXPECT_EQ(List(), 0u);
    FrSetFocus(m_edit);
    ASSERT_NE(List(), 0u);
    EXPECT_EQ(ShownRows(), "0 2 1");  // sorted by unit: upper case first
    // With no text typed all rows are shown, and Down takes the first.
    Key(KEY_DOWN, 0);
    EXPECT_EQ(HeldText(), L"Alice");
    FrSetFocus(m_other);
    EXPECT_EQ(List(), 0u);
}

TEST_F(CtlEditAutoCompleteTest, ALongWordIsCutToTheMaximumLength) {
    BuildAc(0);
    FrSendMessage(m_edit, CTL_EDIT_MSG_SET_MAX_LENGTH, 6, 0);
    SetWords({L"Bartholomew"});
    TypeUnits(L"b");
    // The maximum counts the terminator, so 6 leaves room for 5 units, and the completion is cut
    // to fit them.
    EXPECT_EQ(HeldText(), L"Barth");
    EXPECT_EQ(Selection(), "5:1");
}

// Under the edit (y grows upwards), above it near the bottom of the screen.
TEST_F(CtlEditAutoCompleteTest, TheListOpensAboveNearTheBottom) {
    for (const float y : {150.0f, 5.0f}) {
        SCOPED_TRACE(y);
        BuildAc(0, y);
        SetWords({L"Alice", L"alfred", L"Bob"});
        TypeUnits(L"a");
        IFrame::LayoutPass();
        const FrRect edit = ScreenRect(m_edit), list = ScreenRect(List());
        EXPECT_GT(list.y1 - list.y0, 0.0f);
        if (y > 100) {
            // The half unit of tolerance allows for rounding in the layout.
            EXPECT_LE(list.y1, edit.y0 + 0.5f);
        } else {
            EXPECT_GE(list.y0, edit.y1 - 0.5f);
        }
        // Wherever it opens, the list must not reach below the screen's lower edge at 0.
        EXPECT_GE(list.y0, 0.0f);
    }
}

// Seeded word lists of empty words, case duplicates, long words and lone surrogates set while
// the list is open and typing goes on: no assertion, and a word given again keeps its row id.
TEST_F(CtlEditAutoCompleteTest, SeededWordListsWhileTyping) {
    const uint32_t seed = TestSeed("CtlEditAutoCompleteTest");
    // The seed is in every failure message, so a failing run can be repeated.
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    BuildAc(CTL_EDIT_AC_SHOW_ALWAYS);
    const wchar_t pool[] = {L'a', L'A', L'b', L'B', 0xD800, 0xDC00, L' ', L'\0'};
    std::map<std::wstring, int32_t> ids;
    int32_t nextId = 0;
    for (int round = 0; round < 2000; ++round) {
        std::wstring block;
        const int count = int(random() % 6);
        for (int i = 0; i < count; ++i) {
            // One word in ten is 300 units long; the others have 0 to 3, which makes empty words
            // and repeats frequent.
            const size_t length = random() % 10 == 0 ? 300 : random() % 4;
            for (size_t k = 0; k < length; ++k)
                block.push_back(pool[random() % std::size(pool)]);
            block.push_back(L'\0');
        }
        const CtlEditAcWords record{block.data(), 0, block.size()};
        CtlEditAutoCompleteSetSource(m_edit, reinterpret_cast<uintptr_t>(&record));
        std::map<std::wstring, int32_t> now;
        // The pool holds a zero, which splits a word in two, so the expected words are read back
        // from the finished block. For "a\0\0b\0" that gives "a", an empty word and "b".
        for (size_t at = 0; at < block.size(); at += std::wcslen(block.c_str() + at) + 1) {
            const std::wstring word = block.c_str() + at;
            if (word.empty() || now.count(word))
                continue;
            const auto old = ids.find(word);
            // A word of the last round keeps its id; any other takes the next one. As ids is then
            // replaced by now, a word left out for one round counts as new.
            now[word] = old != ids.end() ? old->second : nextId++;
        }
        ids = now;
        const FrameId list = List();
        ASSERT_NE(list, 0u);
        for (const auto & [word, id] : ids) {
            const FrameId row = CtlFrameListGetItem(list, id);
            ASSERT_NE(row, 0u) << "round " << round << " id " << id;
            std::wstring text;
            CtlTextSelectableGetText(row, &text);
            ASSERT_TRUE(text == word) << "round " << round << " id " << id;
        }
        // No row at the next id means that the edit gave out no more ids than counted here.
        ASSERT_EQ(CtlFrameListGetItem(list, nextId), 0u);
        // The first four entries of the pool are the letters, so typing adds no surrogate, space
        // or zero.
        TypeUnits(std::wstring(1, pool[random() % 4]));
        if (random() % 3 == 0)
            Key(random() % 2 ? KEY_DOWN : KEY_BACKSPACE, 0);
        if (random() % 50 == 0)
            CtlEditSetText(m_edit, L"");
    }
}

} // namespace
