// The plain frame list's procedure: items in the child order, their default layout and measure,
// the sorted insert, the full sort, find, move, show and hide.
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Lists/CtlMergeSort.h"
#include "Engine/Controls/CtlState.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace ICtlFrameList {
namespace {

// FrGetRelative's modes in the child order.
constexpr uint32_t REL_FIRST = 1;
// The last child in the order; an empty list gives 0, as the loops here expect of a walk's end.
constexpr uint32_t REL_LAST = 3;
constexpr uint32_t REL_NEXT = 5;
constexpr uint32_t REL_PREVIOUS = 6;
// FrMoveChild's modes; with no sibling, to the front and to the end.
constexpr uint32_t MOVE_AFTER = 0;
constexpr uint32_t MOVE_BEFORE = 1;
// Style bits the list adds to every item.
constexpr uint32_t ITEM_STYLE = FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT;
// Small lists need no growth of the item array.
constexpr size_t ITEMS_RESERVED = 50;

// The list's replaceable parts. A null layout or measure selects the built-in stacking, and a null
// sort leaves the items in the order they were placed.
struct CState {
    CtlFrameListLayoutProc  layout = nullptr;
    CtlFrameListMeasureProc measure = nullptr;
    CtlFrameListSortProc    sort = nullptr;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

FrameId Relative(FrameId list, uint32_t mode, FrameId item = 0) {
    return FrGetRelative(list, mode, item);
}

// For commands that need an existing item; a child id that names none is a caller's error and
// fails the assertion.
FrameId ItemOf(FrameId list, int32_t childId) {
    const FrameId item = FrGetChild(list, uint32_t(childId));
    ASSERT(item);
    return item;
}

// The child order as the merge sort sees it.
class CChildOrder final : public CCtlSortOrder {
public:
    CChildOrder(FrameId list, CtlFrameListSortProc after) : m_list(list), m_after(after) {}
    // The adapter keeps no copy of the order: each step asks the framework, so moves made by the
    // sort are seen at once. A 0 ends the walk.
    uintptr_t First() override {
        return Relative(m_list, REL_FIRST);
    }
    uintptr_t Next(uintptr_t item) override {
        return Relative(m_list, REL_NEXT, FrameId(item));
    }
    void MoveBefore(uintptr_t item, uintptr_t before) override {
        FrMoveChild(FrameId(item), MOVE_BEFORE, FrameId(before));
    }
    // Any non-zero answer means that a belongs behind b.
    bool After(uintptr_t a, uintptr_t b) override {
        return m_after(FrameId(a), FrameId(b)) != 0;
    }

private:
    FrameId              m_list;
    CtlFrameListSortProc m_after;
};

// Collects the items for layout and measure in child order. Hidden ones are skipped unless the
// list's style lets them take part, so both passes work on the same set.
CtlFrameListItems TakingPart(FrameId list, uint32_t style) {
    CtlFrameListItems items;
    items.reserve(ITEMS_RESERVED);
    for (FrameId item = Relative(list, REL_FIRST); item; item = Relative(list, REL_NEXT, item)) {
        if ((style & CTL_FRAME_LIST_HIDDEN_TAKE_PART) || FrIsVisible(item))
            items.push_back(item);
    }
    return items;
}

void Layout(const FrameMsg * msg, const FrLayoutRecord & record) {
    const CtlFrameListItems items = TakingPart(msg->frame, msg->style);
    const Vec2              size{record.clientWidth, record.clientHeight};
    // A custom procedure replaces the stacking completely and must position the items itself.
    if (const CtlFrameListLayoutProc layout = StateOf(msg).layout) {
        layout(items, &size);
        return;
    }
    // Stacked from the top edge down, as wide as the list.
    float y = size.y;
    // y grows upwards, so each item's height is taken off before it is placed. In a list 100 high,
    // items of 30 and 20 land at y 70 and 50. Items that do not fit go below 0.
    for (const FrameId item : items) {
        const float height = FrMeasure(item, {size.x, 0}).y;
        y -= height;
        FrSetPosition(item, {0, y}, {size.x, height});
    }
}

// Adds up the heights that Layout will stack. For items 80 by 30 and 120 by 20 in an offered width
// of 200, the result is 200 by 50, or 120 by 50 with the widest style.
void Measure(const FrameMsg * msg, const FrMeasureRecord & record) {
    const CtlFrameListItems items = TakingPart(msg->frame, msg->style);
    if (const CtlFrameListMeasureProc measure = StateOf(msg).measure) {
        // The custom procedure gets the whole record and has to write the result through it.
        measure(items, record);
        return;
    }
    Vec2 size{0, 0};
    for (const FrameId item : items) {
        const Vec2 itemSize = FrMeasure(item, {record.width, 0});
        size.x = std::max(size.x, itemSize.x);
        size.y += itemSize.y;
    }
    if (!(msg->style & CTL_FRAME_LIST_WIDEST))
        size.x = record.width;
    *record.result = size;
}

void ChildNotify(const FrameMsg * msg, const FrNotify & notify) {
    // Codes below 6 are the framework's own.
    if (notify.code <= FR_NOTIFY_MOUSE)
        return;
    // The parent gets a pointer to this local copy, which holds the item's frame and code and is
    // good just until the call returns.
    const FrNotify copy = notify;
    FrNotifyParent(msg->frame, CTL_FRAME_LIST_ITEM_NOTIFY, 0, reinterpret_cast<uintptr_t>(&copy));
}

void FullSort(FrameId list, CtlFrameListSortProc sort) {
    CChildOrder order(list, sort);
    // The layout is renewed only if the merge sort reports a change.
    if (CtlMergeSort(order))
        FrInvalidateLayout(list);
}

// Moves p forward past every item it comes after, or back before every item that comes after it.
void Reposition(FrameId list, CtlFrameListSortProc after, FrameId p) {
    // Expects the other items to be in order already, so looking at the neighbours tells which way
    // to go. With 1 5 2 3 7 and p the 5, n runs from 2 to 3, stops before 7, and p goes behind 3.
    FrameId n = Relative(list, REL_NEXT, p);
    if (n && after(p, n)) {
        for (FrameId next = Relative(list, REL_NEXT, n); next && after(p, next); next = Relative(list, REL_NEXT, n))
            n = next;
        FrMoveChild(p, MOVE_AFTER, n);
        FrInvalidateLayout(list);
        // Having moved forward, p cannot also belong further back among sorted items.
        return;
    }
    // The mirror case: with 2 4 6 3 and p the 3, q runs from 6 back to 4, stops at 2, and p goes
    // before 4. An item equal to its neighbour stays where it is under a strict procedure.
    FrameId q = Relative(list, REL_PREVIOUS, p);
    if (q && after(q, p)) {
        for (FrameId previous = Relative(list, REL_PREVIOUS, q); previous && after(previous, p);
             previous = Relative(list, REL_PREVIOUS, q))
            q = previous;
        FrMoveChild(p, MOVE_BEFORE, q);
        FrInvalidateLayout(list);
    }
}

// The common cases first: the new item belongs at the front or at the end.
void Insert(FrameId list, CtlFrameListSortProc after, FrameId p) {
    // If p is already the first item there is nothing to compare it with here. An item equal to
    // the first goes in front of it.
    const FrameId first = Relative(list, REL_FIRST);
    if (first && first != p && !after(p, first)) {
        FrMoveChild(p, MOVE_BEFORE, first);
        FrInvalidateLayout(list);
        return;
    }
    // An item equal to the last goes behind it. If p is itself the last, Reposition walks it back
    // from there; a lone item passes both tests and finds no neighbours.
    const FrameId last = Relative(list, REL_LAST);
    if (last && last != p && !after(last, p)) {
        FrMoveChild(p, MOVE_AFTER, last);
        FrInvalidateLayout(list);
        return;
    }
    Reposition(list, after, p);
}

void Find(FrameId list, const CtlFrameListFind & find, bool shownOnly) {
    FrameId item = 0;
    switch (find.mode) {
    case CTL_FIND_NEXT:
    case CTL_FIND_PREVIOUS: {
        const uint32_t step = find.mode == CTL_FIND_NEXT ? REL_NEXT : REL_PREVIOUS;
        // Next and previous start from a given item, which must exist. First and last ignore the
        // child id.
        item = Relative(list, step, ItemOf(list, find.childId));
        // The starting item's own visibility does not matter; hidden items on the way are stepped
        // over until a visible one or the end.
        while (shownOnly && item && !FrIsVisible(item))
            item = Relative(list, step, item);
        break;
    }
    case CTL_FIND_FIRST:
    case CTL_FIND_LAST: {
        const bool     first = find.mode == CTL_FIND_FIRST;
        const uint32_t step = first ? REL_NEXT : REL_PREVIOUS;
        item = Relative(list, first ? REL_FIRST : REL_LAST);
        while (shownOnly && item && !FrIsVisible(item))
            item = Relative(list, step, item);
        break;
    }
    default:
        ASSERT(!"find mode");
    }
    if (find.frame)
        *find.frame = item;
    // Either output may be null. A found id of 0 means nothing was found, so a list with a child
    // of id 0 has to look at the frame instead.
    if (find.foundId)
        *find.foundId = item ? int32_t(FrGetChildId(item)) : 0;
}

// Does not ask the sort procedure, so in a sorted list the moved item may stand out of order until
// the next sort or reposition.
void Move(FrameId list, const CtlFrameListMove & move) {
    const FrameId item = ItemOf(list, move.childId);
    switch (move.mode) {
    case CTL_MOVE_AFTER:
    case CTL_MOVE_BEFORE: {
        const FrameId reference = ItemOf(list, move.referenceId);
        // An item cannot be placed beside itself, so that request leaves the order as it is.
        if (reference != item)
            FrMoveChild(item, move.mode == CTL_MOVE_AFTER ? MOVE_AFTER : MOVE_BEFORE, reference);
        break;
    }
    case CTL_MOVE_FRONT:
        // With no sibling the modes read the other way round: after nothing is the front, and
        // before nothing is the end.
        FrMoveChild(item, MOVE_AFTER, 0);
        break;
    case CTL_MOVE_END:
        FrMoveChild(item, MOVE_BEFORE, 0);
        break;
    default:
        ASSERT(!"move mode");
    }
    FrInvalidateLayout(list);
}

// Item commands name their item by child id. Most go through ItemOf, which asserts that it exists.
void Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    const FrameId list = msg->frame;
    CState &      state = StateOf(msg);
    switch (msg->message) {
    case CTL_FRAME_LIST_CLEAR:
        FrDestroyChildren(list);
        break;
    case CTL_FRAME_LIST_ADD: {
        ASSERT(data);
        const auto &  desc = *reinterpret_cast<const CtlChildDesc *>(data);
        const FrameId item =
            FrCreate(list, desc.style | ITEM_STYLE, uint32_t(desc.childId), desc.proc, desc.param, nullptr);
        if (result)
            *reinterpret_cast<FrameId *>(result) = item;
        // A failed creation gives 0 and must not reach the sort. Without a sort procedure the item
        // stays where the framework put it.
        if (item && state.sort)
            Insert(list, state.sort, item);
        break;
    }
    case CTL_FRAME_LIST_REMOVE:
        FrDestroy(ItemOf(list, int32_t(data)));
        break;
    case CTL_FRAME_LIST_FIND:
    case CTL_FRAME_LIST_FIND_SHOWN:
        ASSERT(data);
        Find(list, *reinterpret_cast<const CtlFrameListFind *>(data), msg->message == CTL_FRAME_LIST_FIND_SHOWN);
        break;
    // Goes around ItemOf, so a caller can ask for an id that may not exist.
    case CTL_FRAME_LIST_GET_ITEM:
        ASSERT(result);
        *reinterpret_cast<FrameId *>(result) = FrGetChild(list, uint32_t(data));
        break;
    case CTL_FRAME_LIST_GET_RECT: {
        ASSERT(result);
        const FrameId item = ItemOf(list, int32_t(data));
        Vec2          position, size;
        FrGetRect(item, &position, &size, nullptr, nullptr);
        // The position is mapped to frame 0 and the size added to it: a corner at 30, 40 and a
        // size of 100 by 20 give 30, 40, 130, 60.
        const Vec2 root = FrMapPoint(list, position, 0);
        *reinterpret_cast<FrRect *>(result) = {root.x, root.y, root.x + size.x, root.y + size.y};
        break;
    }
    // Hidden items count too, so a list showing nothing may still not be empty.
    case CTL_FRAME_LIST_IS_EMPTY:
        ASSERT(result);
        *reinterpret_cast<int32_t *>(result) = Relative(list, REL_FIRST) ? 0 : 1;
        break;
    case CTL_FRAME_LIST_IS_SHOWN:
        ASSERT(result);
        *reinterpret_cast<int32_t *>(result) = FrIsVisible(ItemOf(list, int32_t(data))) ? 1 : 0;
        break;
    case CTL_FRAME_LIST_MOVE:
        ASSERT(data);
        Move(list, *reinterpret_cast<const CtlFrameListMove *>(data));
        break;
    case CTL_FRAME_LIST_SORT:
        if (state.sort)
            FullSort(list, state.sort);
        break;
    // For an item whose sort key has changed; it alone is moved, which is cheaper than sorting the
    // whole list.
    case CTL_FRAME_LIST_REPOSITION: {
        const FrameId item = ItemOf(list, int32_t(data));
        if (state.sort)
            Reposition(list, state.sort, item);
        break;
    }
    case CTL_FRAME_LIST_SET_LAYOUT: {
        const auto layout = reinterpret_cast<CtlFrameListLayoutProc>(data);
        // Setting the same procedure again costs no layout. Null brings back the built-in
        // stacking.
        if (layout != state.layout) {
            state.layout = layout;
            FrInvalidateLayout(list);
        }
        break;
    }
    case CTL_FRAME_LIST_SET_MEASURE: {
        const auto measure = reinterpret_cast<CtlFrameListMeasureProc>(data);
        if (measure != state.measure) {
            state.measure = measure;
            // A new measure changes the size the list asks for, so this is reported as a content
            // change and not as a layout of its own.
            FrContentSizeChanged(list);
        }
        break;
    }
    case CTL_FRAME_LIST_SET_SORT: {
        const auto sort = reinterpret_cast<CtlFrameListSortProc>(data);
        if (sort != state.sort) {
            state.sort = sort;
            // Clearing the procedure keeps the present order; a new one sorts the existing items
            // at once, so that Insert can rely on their order.
            if (sort)
                FullSort(list, sort);
        }
        break;
    }
    case CTL_FRAME_LIST_SHOW: {
        ASSERT(data);
        const auto &  show = *reinterpret_cast<const CtlFrameListShow *>(data);
        const FrameId item = ItemOf(list, show.childId);
        const int     wasShown = FrIsVisible(item);
        FrShow(item, show.show ? 1 : 0);
        // Where hidden items take part, showing one changes neither size nor places. Otherwise the
        // visibility is compared before and after, so a repeated show or hide does no work.
        if (!(msg->style & CTL_FRAME_LIST_HIDDEN_TAKE_PART) && wasShown != FrIsVisible(item)) {
            FrContentSizeChanged(list);
            FrInvalidateLayout(list);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace
} // namespace ICtlFrameList

// The state is made at creation and freed at destruction, and the messages between rely on it. The
// range test lets just the list's own commands through to Command.
void CtlFrameListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlFrameList;
    switch (msg->message) {
    case FR_MSG_CREATE:
        CtlStateCreate<CState>(msg);
        break;
    case FR_MSG_DESTROY:
        CtlStateDestroy<CState>(msg);
        break;
    case FR_MSG_CHILD_NOTIFY:
        ChildNotify(msg, *reinterpret_cast<const FrNotify *>(data));
        break;
    case FR_MSG_LAYOUT:
        Layout(msg, *reinterpret_cast<const FrLayoutRecord *>(data));
        break;
    case FR_MSG_MEASURE:
        Measure(msg, *reinterpret_cast<const FrMeasureRecord *>(data));
        break;
    default:
        if (msg->message >= CTL_FRAME_LIST_CLEAR && msg->message <= CTL_FRAME_LIST_SHOW)
            Command(msg, data, result);
        break;
    }
}

// Returns 0 when no item was made. In a sorted list the new item is already in its place on
// return.
FrameId CtlFrameListAddItem(FrameId list, uint32_t style, int32_t childId, FrameProc proc, uintptr_t param) {
    const CtlChildDesc desc{style, childId, proc, param};
    FrameId            item = 0;
    FrSendMessage(list, CTL_FRAME_LIST_ADD, reinterpret_cast<uintptr_t>(&desc), reinterpret_cast<uintptr_t>(&item));
    return item;
}

// Either pointer may be null. Hidden items are found as well, unlike with
// CtlFrameListFindShownItem.
void CtlFrameListFindItem(FrameId list, uint32_t mode, int32_t childId, FrameId * frame, int32_t * foundId) {
    CtlFrameListFind find{mode, childId, frame, foundId};
    FrSendMessage(list, CTL_FRAME_LIST_FIND, reinterpret_cast<uintptr_t>(&find), 0);
}

void CtlFrameListFindShownItem(FrameId list, uint32_t mode, int32_t childId, FrameId * frame, int32_t * foundId) {
    CtlFrameListFind find{mode, childId, frame, foundId};
    FrSendMessage(list, CTL_FRAME_LIST_FIND_SHOWN, reinterpret_cast<uintptr_t>(&find), 0);
}

FrameId CtlFrameListGetItem(FrameId list, int32_t childId) {
    FrameId item = 0;
    // The cast through uint32_t keeps a negative id from being sign-extended in a wider uintptr_t.
    FrSendMessage(list, CTL_FRAME_LIST_GET_ITEM, uintptr_t(uint32_t(childId)), reinterpret_cast<uintptr_t>(&item));
    return item;
}

// The rectangle is cleared first, so it reads as empty if the message goes unanswered.
void CtlFrameListGetItemRect(FrameId list, int32_t childId, FrRect * rect) {
    ASSERT(rect);
    *rect = {0, 0, 0, 0};
    FrSendMessage(list, CTL_FRAME_LIST_GET_RECT, uintptr_t(uint32_t(childId)), reinterpret_cast<uintptr_t>(rect));
}

int32_t CtlFrameListIsEmpty(FrameId list) {
    int32_t empty = 0;
    FrSendMessage(list, CTL_FRAME_LIST_IS_EMPTY, 0, reinterpret_cast<uintptr_t>(&empty));
    return empty;
}

int32_t CtlFrameListIsItemShown(FrameId list, int32_t childId) {
    int32_t shown = 0;
    FrSendMessage(list, CTL_FRAME_LIST_IS_SHOWN, uintptr_t(uint32_t(childId)), reinterpret_cast<uintptr_t>(&shown));
    return shown;
}

// The reference id matters for the after and before modes alone; moving to the front or the end
// ignores it.
void CtlFrameListMoveItem(FrameId list, int32_t childId, uint32_t mode, int32_t referenceId) {
    const CtlFrameListMove move{childId, mode, referenceId};
    FrSendMessage(list, CTL_FRAME_LIST_MOVE, reinterpret_cast<uintptr_t>(&move), 0);
}

// Does nothing while no sort procedure is set.
void CtlFrameListSort(FrameId list) {
    FrSendMessage(list, CTL_FRAME_LIST_SORT, 0, 0);
}

void CtlFrameListSetMeasureProc(FrameId list, CtlFrameListMeasureProc proc) {
    FrSendMessage(list, CTL_FRAME_LIST_SET_MEASURE, reinterpret_cast<uintptr_t>(proc), 0);
}

// A procedure that differs from the present one sorts the list during this call.
void CtlFrameListSetSortProc(FrameId list, CtlFrameListSortProc proc) {
    FrSendMessage(list, CTL_FRAME_LIST_SET_SORT, reinterpret_cast<uintptr_t>(proc), 0);
}

void CtlFrameListShowItem(FrameId list, int32_t childId, uint32_t show) {
    const CtlFrameListShow record{childId, show};
    FrSendMessage(list, CTL_FRAME_LIST_SHOW, reinterpret_cast<uintptr_t>(&record), 0);
}
