// The frame list: a container whose items are child frames with their own procedures, kept in
// the child order (the first at the top); it lays them out, measures itself, sorts, finds,
// moves, shows and hides items. The selection list adds one selected item, kept by child id.
#pragma once
#include "Engine/Frame/Frame.h"

#include <vector>

// Style bits of a list: hidden items take part in layout and measuring; the measured width is
// the widest item's; the selection moves to a neighbour instead of being cleared; the first item
// added to an empty list is selected.
constexpr uint32_t CTL_FRAME_LIST_HIDDEN_TAKE_PART = 0x2000;
constexpr uint32_t CTL_FRAME_LIST_WIDEST = 0x4000;
constexpr uint32_t CTL_FRAME_LIST_SEL_MOVES = 0x8000;
constexpr uint32_t CTL_FRAME_LIST_SEL_FIRST = 0x10000;

// Commands of both lists.
constexpr uint32_t CTL_FRAME_LIST_CLEAR = 70;
constexpr uint32_t CTL_FRAME_LIST_ADD = 71;          // data: const CtlChildDesc *; result: FrameId
constexpr uint32_t CTL_FRAME_LIST_REMOVE = 72;       // data: the child id
constexpr uint32_t CTL_FRAME_LIST_FIND = 73;         // data: CtlFrameListFind *
constexpr uint32_t CTL_FRAME_LIST_FIND_SHOWN = 74;   // data: CtlFrameListFind *
constexpr uint32_t CTL_FRAME_LIST_GET_ITEM = 75;     // data: the child id; result: FrameId
constexpr uint32_t CTL_FRAME_LIST_GET_RECT = 76;     // data: the child id; result: FrRect
constexpr uint32_t CTL_FRAME_LIST_IS_EMPTY = 77;     // result: int32_t
constexpr uint32_t CTL_FRAME_LIST_IS_SHOWN = 78;     // data: the child id; result: int32_t
constexpr uint32_t CTL_FRAME_LIST_MOVE = 79;         // data: const CtlFrameListMove *
constexpr uint32_t CTL_FRAME_LIST_SORT = 80;
constexpr uint32_t CTL_FRAME_LIST_REPOSITION = 81;   // data: the child id
constexpr uint32_t CTL_FRAME_LIST_SET_LAYOUT = 82;   // data: CtlFrameListLayoutProc
constexpr uint32_t CTL_FRAME_LIST_SET_MEASURE = 83;  // data: CtlFrameListMeasureProc
constexpr uint32_t CTL_FRAME_LIST_SET_SORT = 84;     // data: CtlFrameListSortProc
constexpr uint32_t CTL_FRAME_LIST_SHOW = 85;         // data: const CtlFrameListShow *
// Commands of the selection list.
constexpr uint32_t CTL_FRAME_LIST_CLEAR_SEL = 86;
constexpr uint32_t CTL_FRAME_LIST_GET_SEL = 87;      // result: CtlFrameListSel
constexpr uint32_t CTL_FRAME_LIST_SET_SEL = 88;      // data: the child id

// Notifications: an item's own notification passed on (data: its FrNotify record copied, valid
// during the call); an item lost and an item gained the selection (value: its child id).
constexpr uint32_t CTL_FRAME_LIST_ITEM_NOTIFY = 6;
constexpr uint32_t CTL_FRAME_LIST_DESELECTED = 7;
constexpr uint32_t CTL_FRAME_LIST_SELECTED = 8;

// Find modes: after the given item, before it, the first, the last.
constexpr uint32_t CTL_FIND_NEXT = 0;
constexpr uint32_t CTL_FIND_PREVIOUS = 1;
constexpr uint32_t CTL_FIND_FIRST = 2;
constexpr uint32_t CTL_FIND_LAST = 3;
// Move modes: right after the reference, right before it, to the front, to the end.
constexpr uint32_t CTL_MOVE_AFTER = 0;
constexpr uint32_t CTL_MOVE_BEFORE = 1;
constexpr uint32_t CTL_MOVE_FRONT = 2;
constexpr uint32_t CTL_MOVE_END = 3;

// A child frame a control creates for its caller.
struct CtlChildDesc {
    uint32_t  style;
    int32_t   childId;
    FrameProc proc;
    uintptr_t param;
};

struct CtlFrameListFind {
    uint32_t   mode;
    int32_t    childId;
    FrameId *  frame;    // may be null
    int32_t *  foundId;  // may be null
};

struct CtlFrameListMove {
    int32_t  childId;
    uint32_t mode;
    int32_t  referenceId;
};

struct CtlFrameListShow {
    int32_t  childId;
    uint32_t show;
};

struct CtlFrameListSel {
    int32_t hasSelection;
    int32_t childId;
};

// The items taking part in a layout or measure, in list order; lives for the call.
using CtlFrameListItems = std::vector<FrameId>;
// Non-zero when item a must come after item b.
using CtlFrameListSortProc = int (*)(FrameId a, FrameId b);
// Places the items in the list's client area of `size` {width, height}.
using CtlFrameListLayoutProc = void (*)(const CtlFrameListItems & items, const Vec2 * size);
// Writes the list's size.
using CtlFrameListMeasureProc = void (*)(const CtlFrameListItems & items, const FrMeasureRecord & record);

// The plain list; the oldest procedure of its frame.
void CtlFrameListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The selection list; names CtlFrameListProc as its base.
void CtlFrameListSelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

FrameId CtlFrameListAddItem(FrameId list, uint32_t style, int32_t childId, FrameProc proc, uintptr_t param);
void    CtlFrameListFindItem(FrameId list, uint32_t mode, int32_t childId, FrameId * frame, int32_t * foundId);
void    CtlFrameListFindShownItem(FrameId list, uint32_t mode, int32_t childId, FrameId * frame, int32_t * foundId);
FrameId CtlFrameListGetItem(FrameId list, int32_t childId);
void    CtlFrameListGetItemRect(FrameId list, int32_t childId, FrRect * rect);
int32_t CtlFrameListIsEmpty(FrameId list);
int32_t CtlFrameListIsItemShown(FrameId list, int32_t childId);
void    CtlFrameListMoveItem(FrameId list, int32_t childId, uint32_t mode, int32_t referenceId);
void    CtlFrameListSort(FrameId list);
void    CtlFrameListSetMeasureProc(FrameId list, CtlFrameListMeasureProc proc);
void    CtlFrameListSetSortProc(FrameId list, CtlFrameListSortProc proc);
void    CtlFrameListShowItem(FrameId list, int32_t childId, uint32_t show);
void    CtlFrameListClearSelection(FrameId list);
// 1 with the selected child id written (the pointer must not be null), else 0.
int32_t CtlFrameListGetSelection(FrameId list, int32_t * childId);
void    CtlFrameListSetSelection(FrameId list, int32_t childId);
