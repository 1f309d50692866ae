// The frame list and the selection list with selectable texts as items: sorted adds, the full
// sort, find, layout with hidden items, the selection moving off removed items, the first item
// selected during its add, and item notifications passed on to the parent.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Support/TestAssert.h"

#include <cstdio>

namespace {

// Runs real list frames under a recording parent and checks child order, find results, positions
// and notifications. CtlFrameList creates the parent, List puts a list below it, and Add fills the
// list with items run by TextItemProc. Notifications travel from item to list to parent, where the
// parent's proc turns them into short strings in g_notes. That vector is global because the procs
// are plain functions, so tests clear it right before the step they want to observe.
std::vector<std::string> g_notes;

// "<code> <value>" for the list's notifications; 6 shows the passed-on record.
void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        char         note[80];
        if (notify->code == CTL_FRAME_LIST_ITEM_NOTIFY) {
            // Only for this code is the data field read as a pointer to a second record, the
            // item's own, so the code must be checked before the cast.
            const auto * item = reinterpret_cast<const FrNotify *>(notify->data);
            // The word "item" appears only if looking up childId in the list gives the very frame
            // named in the record; a mismatch shows as "?" and fails the string comparison.
            std::snprintf(note, sizeof(note), "6 {%s %u %u %u %u}",
                          item->frame == FrGetChild(notify->frame, item->childId) ? "item" : "?", item->childId,
                          item->code, item->value, unsigned(item->data));
        } else {
            std::snprintf(note, sizeof(note), "%u %u", notify->code, notify->value);
        }
        // Lower codes are formatted but not kept, so the tests can compare the whole of g_notes
        // without listing them.
        if (notify->code >= 6)
            g_notes.push_back(note);
    }
    FrDefaultProc(msg, data, result);
}

// An item: a one-line selectable text showing its creation parameter as given.
void TextItemProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        // The base proc has to be named here, before the create message. The style is reached
        // through a pointer and the bit is OR-ed in, which keeps the bits the list passed.
        precreate->baseProc = CtlTextSelectableProc;
        precreate->baseParam = 0;
        *precreate->style |= CTL_SEL_TEXT_ONE_LINE;
        return;
    }
    // The default proc runs first, so the base has handled the create message before the text is
    // sent to it below.
    FrDefaultProc(msg, data, result);
    // At creation, data points to the creation parameter, not to the text itself; one dereference
    // gives the text pointer that Add passed in.
    if (msg->message == FR_MSG_CREATE)
        CtlSendMsg79(msg->frame, reinterpret_cast<const wchar_t *>(*reinterpret_cast<const uintptr_t *>(data)));
}

class CtlFrameList : public CFrameDrawTest {
protected:
    CtlFrameList() {
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        // With the parent at the origin, the list's offset of 10 is also its offset on the screen,
        // which the rectangle checks in MoveAndReposition count on.
        FrSetPosition(m_parent, {0, 0}, {400, 300});
        // The vector outlives each fixture, so this drops what an earlier test left as well as
        // anything noted while the parent was set up.
        g_notes.clear();
    }

    FrameId List(uint32_t style, FrameProc proc = CtlFrameListProc) {
        const FrameId list = FrCreate(m_parent, style, 1, proc, 0, nullptr);
        FrSetPosition(list, {10, 10}, {200, 200});
        return list;
    }

    // The text travels as a bare pointer in the creation parameter, so it must stay valid through
    // the add; the tests pass string literals.
    static FrameId Add(FrameId list, int32_t id, const wchar_t text[]) {
        return CtlFrameListAddItem(list, 0, id, TextItemProc, reinterpret_cast<uintptr_t>(text));
    }

    // The child ids in list order.
    static std::vector<int32_t> Order(FrameId list) {
        std::vector<int32_t> ids;
        // Relation 1 with no reference item starts the walk, relation 5 steps on from the given
        // item, and a zero frame ends it. Hidden items would be listed too only if the frame tree
        // returns them; no caller hides any.
        for (FrameId item = FrGetRelative(list, 1, 0); item; item = FrGetRelative(list, 5, item))
            ids.push_back(int32_t(FrGetChildId(item)));
        return ids;
    }

    // Gives the lower left corner relative to the list, with y growing upwards: in a list 200 high
    // the first item's position plus its height is 200.
    static Vec2 Position(FrameId item) {
        Vec2 position, size;
        FrGetRect(item, &position, &size, nullptr, nullptr);
        return position;
    }

    FrameId m_parent = 0;
};

TEST_F(CtlFrameList, SortedAdds) {
    const FrameId list = List(0);
    // The sort proc is set while the list is empty, so each add has to find its own place and no
    // full sort can hide a wrong one.
    CtlFrameListSetSortProc(list, CtlTextSelectableCompare);
    Add(list, 1, L"b");
    Add(list, 2, L"a");
    Add(list, 3, L"c");
    EXPECT_EQ(Order(list), (std::vector<int32_t>{2, 1, 3}));
    // An equal text at the front goes before its equal; at the end after it.
    Add(list, 4, L"a");
    Add(list, 5, L"c");
    EXPECT_EQ(Order(list), (std::vector<int32_t>{4, 2, 1, 3, 5}));
    // In the middle it finds its place by walking.
    Add(list, 6, L"b2");
    Add(list, 7, L"a10");
    Add(list, 8, L"a9");
    // Digits compare as numbers: a9 (id 8) lands before a10 (id 7), although it was added later
    // and plain character order would put it behind.
    EXPECT_EQ(Order(list), (std::vector<int32_t>{4, 2, 8, 7, 1, 6, 3, 5}));
}

TEST_F(CtlFrameList, FullSortIsStable) {
    // Ids count from 1 in the order of texts, so each order row reads as positions. For b a b a c
    // a, the three a's are 2, 4, 6, then the b's 1, 3, then c as 5; equal texts keep their add
    // order.
    const struct {
        std::vector<const wchar_t *> texts;
        std::vector<int32_t>         order;
    } cases[] = {
        {{L"x", L"x", L"x"}, {1, 2, 3}},
        {{L"b", L"a", L"b", L"a", L"c", L"a"}, {2, 4, 6, 1, 3, 5}},
        {{L"n10", L"n9", L"n10", L"n1", L"n9"}, {4, 2, 5, 1, 3}},
        {{L"Lantern 12", L"Quiver 10", L"Anvil", L"Barrel 20", L"Candle 1", L"Lantern 3", L"Basket", L"Quiver 9",
          L"Ember", L"Barrel 3", L"Compass", L"Flute"},
         {3, 10, 4, 7, 5, 11, 9, 12, 6, 1, 8, 2}},
        {{}, {}},
        {{L"z"}, {1}},
    };
    for (const auto & c : cases) {
        const FrameId list = List(0);
        int32_t       id = 0;
        for (const wchar_t * text : c.texts)
            Add(list, ++id, text);
        // The items went in unsorted, so it is setting the proc that must sort them; the order is
        // checked before any explicit sort call.
        CtlFrameListSetSortProc(list, CtlTextSelectableCompare);
        EXPECT_EQ(Order(list), c.order);
        // Sorting again moves nothing.
        CtlFrameListSort(list);
        EXPECT_EQ(Order(list), c.order);
        FrDestroy(list);
    }
}

TEST_F(CtlFrameList, Find) {
    const FrameId list = List(0);
    for (int32_t id = 1; id <= 4; ++id)
        Add(list, id, L"item");
    // A found id of 0 stands for no result, which is why the items are numbered from 1. The third
    // field picks the search that skips hidden items.
    const struct {
        uint32_t mode;
        int32_t  from;
        bool     shown;
        int32_t  found;
    } cases[] = {
        {CTL_FIND_NEXT, 4, false, 0},     {CTL_FIND_PREVIOUS, 1, false, 0}, {CTL_FIND_NEXT, 1, false, 2},
        {CTL_FIND_PREVIOUS, 4, false, 3}, {CTL_FIND_FIRST, 0, false, 1},    {CTL_FIND_LAST, 0, false, 4},
        // Items 1 and 4 hidden below.
        {CTL_FIND_NEXT, 2, true, 3},      {CTL_FIND_NEXT, 3, true, 0},      {CTL_FIND_PREVIOUS, 2, true, 0},
        {CTL_FIND_FIRST, 0, true, 2},     {CTL_FIND_LAST, 0, true, 3},      {CTL_FIND_FIRST, 0, false, 1},
    };
    // Hiding comes before the whole table, so the rows with shown set to false also prove that the
    // plain search still returns items 1 and 4.
    CtlFrameListShowItem(list, 1, 0);
    CtlFrameListShowItem(list, 4, 0);
    for (const auto & c : cases) {
        // Starting both outputs at 99 shows that a search without a result writes zeros to them
        // instead of leaving them untouched.
        FrameId item = 99;
        int32_t found = 99;
        if (c.shown)
            CtlFrameListFindShownItem(list, c.mode, c.from, &item, &found);
        else
            CtlFrameListFindItem(list, c.mode, c.from, &item, &found);
        EXPECT_EQ(found, c.found) << c.mode << " " << c.from << " " << c.shown;
        // The frame and the id must describe the same item, so the frame is compared with a
        // separate lookup of the id.
        EXPECT_EQ(item, c.found ? CtlFrameListGetItem(list, c.found) : 0) << c.mode << " " << c.from;
    }
    // All hidden: nothing shown to find.
    CtlFrameListShowItem(list, 2, 0);
    CtlFrameListShowItem(list, 3, 0);
    for (const uint32_t mode : {CTL_FIND_FIRST, CTL_FIND_LAST}) {
        FrameId item = 99;
        int32_t found = 99;
        CtlFrameListFindShownItem(list, mode, 0, &item, &found);
        EXPECT_EQ(item, 0u);
        EXPECT_EQ(found, 0);
    }
    EXPECT_EQ(CtlFrameListIsEmpty(list), 0) << "hidden items count";
    EXPECT_EQ(CtlFrameListIsItemShown(list, 2), 0);
    // Four caller errors that must assert: a start id that is not in the list, a find mode of 4, a
    // move mode of 4, and the removal of an unknown id.
    EXPECT_ASSERTS(CtlFrameListFindItem(list, CTL_FIND_NEXT, 42, nullptr, nullptr));
    EXPECT_ASSERTS(CtlFrameListFindItem(list, 4, 1, nullptr, nullptr));
    EXPECT_ASSERTS(CtlFrameListMoveItem(list, 1, 4, 2));
    EXPECT_ASSERTS(FrSendMessage(list, CTL_FRAME_LIST_REMOVE, 42, 0));
    // Since hidden items count as content, the list can only report empty afterwards if clearing
    // removed them too.
    FrSendMessage(list, CTL_FRAME_LIST_CLEAR, 0, 0);
    EXPECT_EQ(CtlFrameListIsEmpty(list), 1);
}

TEST_F(CtlFrameList, LayoutWithHiddenItems) {
    // Both styles run through the same steps, and the style picks the expected value wherever the
    // two layouts differ.
    for (const uint32_t style : {0u, CTL_FRAME_LIST_HIDDEN_TAKE_PART}) {
        SCOPED_TRACE(style);
        const FrameId list = List(style);
        const FrameId a = Add(list, 1, L"one"), b = Add(list, 2, L"two"), c = Add(list, 3, L"three");
        Step();
        // The height of one item is measured rather than written as a number, so the expectations
        // hold for whatever font is in use.
        const float line = FrMeasure(a, {200, 0}).y;
        // The first item at the top edge, each as wide as the list.
        Vec2 position, size;
        FrGetRect(a, &position, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(position.y + size.y, 200);
        EXPECT_FLOAT_EQ(size.x, 200);
        EXPECT_FLOAT_EQ(Position(c).y, 200 - 3 * line);
        // Measured before anything is hidden, to compare with the height afterwards: one line less
        // in the plain style, unchanged with the other.
        const Vec2 measured = FrMeasure(list, {200, 0});
        CtlFrameListShowItem(list, 2, 0);
        Step();
        // Without the style the gap closes; with it the hidden item keeps its place.
        EXPECT_FLOAT_EQ(Position(c).y, style ? 200 - 3 * line : 200 - 2 * line);
        // This holds in both styles. In the plain one the hidden item is not moved, and the third
        // item now sits at the same height.
        EXPECT_FLOAT_EQ(Position(b).y, 200 - 2 * line);
        EXPECT_FLOAT_EQ(FrMeasure(list, {200, 0}).y, style ? measured.y : measured.y - line);
        FrDestroy(list);
    }
}

TEST_F(CtlFrameList, MeasureWidth) {
    const FrameId list = List(0);
    Add(list, 1, L"a");
    Add(list, 2, L"a much longer line");
    // A plain list takes the full width offered, however short its items are.
    EXPECT_FLOAT_EQ(FrMeasure(list, {300, 0}).x, 300);
    const FrameId widest = List(CTL_FRAME_LIST_WIDEST);
    Add(widest, 1, L"a");
    const FrameId longer = Add(widest, 2, L"a much longer line");
    // Compared with the longer item's own measure, so the widest item alone must decide the list's
    // width.
    EXPECT_FLOAT_EQ(FrMeasure(widest, {300, 0}).x, FrMeasure(longer, {300, 0}).x);
}

TEST_F(CtlFrameList, SelectionMovesOffARemovedItem) {
    // In the notes, 7 reports the item that lost the selection and 8 the one that gained it, each
    // followed by the id. The 7 for the removed item comes before the 8 for its replacement.
    const struct {
        const char *             name;
        uint32_t                 style;
        int32_t                  removed;
        std::vector<std::string> notes;
        int32_t                  selected;  // 0: none
    } cases[] = {
        {"the last selected, moving: the nearest shown before it", CTL_FRAME_LIST_SEL_MOVES, 4, {"7 4", "8 2"}, 2},
        {"the last selected, not moving: cleared", 0, 4, {"7 4"}, 0},
        {"moving: the next shown after it first", CTL_FRAME_LIST_SEL_MOVES, 1, {"7 1", "8 2"}, 2},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        const FrameId list = List(c.style, CtlFrameListSelProc);
        for (int32_t id = 1; id <= 4; ++id)
            Add(list, id, L"row");
        // Item 3 is hidden so that it must be skipped: removing 4 moves the selection to 2, not to
        // its direct neighbour.
        CtlFrameListShowItem(list, 3, 0);
        CtlFrameListSetSelection(list, c.removed);
        // Setting the selection sends a notification of its own, which must not mix with those of
        // the removal.
        g_notes.clear();
        FrSendMessage(list, CTL_FRAME_LIST_REMOVE, uintptr_t(c.removed), 0);
        EXPECT_EQ(g_notes, c.notes);
        int32_t selected = -1;
        EXPECT_EQ(CtlFrameListGetSelection(list, &selected), c.selected ? 1 : 0);
        if (c.selected) {
            EXPECT_EQ(selected, c.selected);
            // The item has to know it is selected as well; the list's record alone would not show
            // that its look was updated.
            EXPECT_EQ(CtlTextSelectableQuery74(CtlFrameListGetItem(list, c.selected)), 1u);
        }
        FrDestroy(list);
    }
}

// The parent of a list with CTL_FRAME_LIST_SEL_FIRST: what it sees of the list from inside code 8.
FrameId g_list;
// Tells the parent's proc whether the add call is still running when code 8 arrives.
bool    g_addReturned;

void QueryingParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        if (notify->code == CTL_FRAME_LIST_SELECTED) {
            // The lookup happens inside the notification, so it shows whether the item can already
            // be found by its id at that moment.
            const FrameId item = CtlFrameListGetItem(g_list, int32_t(notify->value));
            char note[80];
            // The item is asked about its selection only if the lookup found one, so a missing
            // item gives a readable note instead of a query on frame 0.
            std::snprintf(note, sizeof(note), "8 %u %s %s%s", notify->value, item ? "exists" : "missing",
                          g_addReturned ? "returned" : "adding",
                          item && CtlTextSelectableQuery74(item) ? " selected" : "");
            g_notes.push_back(note);
        }
    }
    FrDefaultProc(msg, data, result);
}

TEST_F(CtlFrameList, FirstItemSelectedDuringItsAdd) {
    const FrameId parent = FrCreate(0, 0, 0, QueryingParentProc, 0, nullptr);
    // The list is stored in g_list before any item is added, because the parent's proc needs it
    // during the first add.
    g_list = FrCreate(parent, CTL_FRAME_LIST_SEL_FIRST, 1, CtlFrameListSelProc, 0, nullptr);
    g_addReturned = false;
    const FrameId first = Add(g_list, 5, L"first");
    g_addReturned = true;
    EXPECT_NE(first, 0u);
    // One note holds all the conditions: code 8 came once, before the add returned, with the item
    // both findable and already marked selected.
    EXPECT_EQ(g_notes, std::vector<std::string>{"8 5 exists adding selected"});
    Add(g_list, 6, L"second");
    EXPECT_EQ(g_notes.size(), 1u) << "a second item is not selected";
    // Reselecting sends nothing.
    CtlFrameListSetSelection(g_list, 5);
    EXPECT_EQ(g_notes.size(), 1u);
}

TEST_F(CtlFrameList, ItemsAskAndNotificationsPassOn) {
    const FrameId list = List(0, CtlFrameListSelProc);
    const FrameId a = Add(list, 1, L"one");
    const FrameId b = Add(list, 2, L"two");
    // An item's own notification reaches the parent as code 6 with its record.
    FrNotifyParent(a, 9, 123, 456);
    EXPECT_EQ(g_notes, std::vector<std::string>{"6 {item 1 9 123 456}"});
    g_notes.clear();
    // 7 selects the item, 6 from the selected item gives the selection up; both are consumed.
    FrNotifyParent(b, CTL_SEL_TEXT_SELECT_ME, 0, 0);
    FrNotifyParent(a, CTL_SEL_TEXT_SELECT_ME, 0, 0);
    FrNotifyParent(b, CTL_SEL_TEXT_UNSELECT_ME, 0, 0);
    FrNotifyParent(a, CTL_SEL_TEXT_UNSELECT_ME, 0, 0);
    // Selecting 2 gives "8 2"; selecting 1 first drops 2, giving "7 2" and "8 1". The request from
    // item 2 to unselect then adds nothing, as it no longer holds the selection, and the last one
    // gives "7 1".
    EXPECT_EQ(g_notes, (std::vector<std::string>{"8 2", "7 2", "8 1", "7 1"}));
    int32_t selected = 0;
    EXPECT_EQ(CtlFrameListGetSelection(list, &selected), 0);
    // Selecting a hidden item is a caller error; a disabled selected item gives the selection up.
    CtlFrameListShowItem(list, 2, 0);
    EXPECT_ASSERTS(CtlFrameListSetSelection(list, 2));
    // Item 2 is shown again before the next part, which needs item 1 as the selected one and a
    // fresh set of notes.
    CtlFrameListShowItem(list, 2, 1);
    CtlFrameListClearSelection(list);
    CtlFrameListSetSelection(list, 1);
    g_notes.clear();
    FrEnable(a, 0);
    EXPECT_EQ(g_notes, std::vector<std::string>{"7 1"});
    // The output pointer is required even though nothing is selected here.
    EXPECT_ASSERTS(CtlFrameListGetSelection(list, nullptr));
}

TEST_F(CtlFrameList, MoveAndReposition) {
    // No sort proc is set yet, so the moves below decide the order alone.
    const FrameId list = List(0);
    for (int32_t id = 1; id <= 4; ++id)
        Add(list, id, L"m");
    CtlFrameListMoveItem(list, 1, CTL_MOVE_AFTER, 3);
    EXPECT_EQ(Order(list), (std::vector<int32_t>{2, 3, 1, 4}));
    CtlFrameListMoveItem(list, 4, CTL_MOVE_BEFORE, 2);
    EXPECT_EQ(Order(list), (std::vector<int32_t>{4, 2, 3, 1}));
    // Front and end need no reference item, so 0 is passed. From 4 2 3 1, the first call gives 1 4
    // 2 3 and the second 1 2 3 4.
    CtlFrameListMoveItem(list, 1, CTL_MOVE_FRONT, 0);
    CtlFrameListMoveItem(list, 4, CTL_MOVE_END, 0);
    EXPECT_EQ(Order(list), (std::vector<int32_t>{1, 2, 3, 4}));
    // A changed text moves to its place when asked.
    FrSendMessage(list, CTL_FRAME_LIST_SET_SORT, reinterpret_cast<uintptr_t>(CtlTextSelectableCompare), 0);
    // All texts were equal, so setting the sort proc kept the order. A new text alone is followed
    // by an explicit request to place the item again: "z" goes last, and "a" later goes first.
    CtlSendMsg79(CtlFrameListGetItem(list, 1), L"z");
    FrSendMessage(list, CTL_FRAME_LIST_REPOSITION, 1, 0);
    EXPECT_EQ(Order(list), (std::vector<int32_t>{2, 3, 4, 1}));
    CtlSendMsg79(CtlFrameListGetItem(list, 1), L"a");
    FrSendMessage(list, CTL_FRAME_LIST_REPOSITION, 1, 0);
    EXPECT_EQ(Order(list), (std::vector<int32_t>{1, 2, 3, 4}));
    // The item's rectangle on the screen.
    Step();
    FrRect rect{};
    CtlFrameListGetItemRect(list, 1, &rect);
    // The list stands at 10, 10 and is 200 wide and high, so its first item spans x from 10 to 210
    // and has its top edge at 210.
    EXPECT_FLOAT_EQ(rect.x0, 10);
    EXPECT_FLOAT_EQ(rect.x1, 210);
    EXPECT_FLOAT_EQ(rect.y1, 210);
}

} // namespace
