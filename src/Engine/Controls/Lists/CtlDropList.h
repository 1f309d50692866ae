// The drop list: a one-line field showing the selected item's text with a button at its right
// end; a click or Down or Right opens a pop-up list below the field (above it near the bottom of
// the screen) from which an item is picked with the mouse or the keys. Items carry an encoded text,
// decoded asynchronously, and a value.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Creation style: the drop list takes the focus when clicked and searches typed letters while the
// pop-up is open; the pop-up's rows measure and draw with text flag 16.
constexpr uint32_t CTL_DROP_LIST_KEYBOARD = 0x1000;
constexpr uint32_t CTL_DROP_LIST_TEXT_FLAG = 0x2000;

// Commands (data and result as named).
enum : uint32_t {
    CTL_DROP_LIST_ADD = 70,           // data: const CtlDropListNewItem *
    CTL_DROP_LIST_ADD_DISABLED = 71,  // data: const CtlDropListNewItem *
    CTL_DROP_LIST_CLEAR = 72,
    CTL_DROP_LIST_CLOSE = 73,
    CTL_DROP_LIST_GET_COUNT = 74,     // result: uint32_t
    CTL_DROP_LIST_GET_POPUP = 75,     // result: CtlDropListPopupSpec, asked of the drop list's own chain
    CTL_DROP_LIST_GET_SELECTION = 76, // result: int32_t
    CTL_DROP_LIST_GET_TEXT = 77,      // data: CtlDropListTextRequest *
    CTL_DROP_LIST_GET_VALUE = 78,     // data: CtlDropListValue *, the value written
    CTL_DROP_LIST_OPEN = 79,
    CTL_DROP_LIST_SET_HEIGHT = 80,    // data: const float *
    CTL_DROP_LIST_SELECT = 81,        // data: index, -1 the last item; no notification
    CTL_DROP_LIST_SET_SORT = 82,      // data: CtlDropListSortProc
    CTL_DROP_LIST_SET_VALUE = 83,     // data: const CtlDropListValue *
    CTL_DROP_LIST_DRAW_TEXT = 84,     // data: const FrTextDraw *; a skin may draw the field's text
};

// Notifications to the parent: the user chose another item (value: its index); the pop-up closed;
// the pop-up opened by a click or a key.
constexpr uint32_t CTL_DROP_LIST_NOTIFY_CHANGED = 6;
constexpr uint32_t CTL_DROP_LIST_NOTIFY_CLOSED = 7;
constexpr uint32_t CTL_DROP_LIST_NOTIFY_OPENED = 8;

struct CtlDropListNewItem {
    const wchar_t * text;  // encoded
    int32_t         value;
};

struct CtlDropListTextRequest {
    int32_t   index;
    uint32_t  size;  // in units
    wchar_t * buffer;
};

struct CtlDropListValue {
    int32_t index;  // -1 the last item for command 83
    int32_t value;
};

// Command 75's answer, zeroed before it is asked: the pop-up's procedure (null: the engine's), and
// its place against the field.
struct CtlDropListPopupSpec {
    FrameProc proc;
    float     leftInset;
    float     rightExtension;
    float     offsetBelow;
    float     offsetAbove;
};

// The decoded texts and values of two items; non-zero when item a must not come before item b.
using CtlDropListSortProc = int (*)(const wchar_t a[], int32_t valueA, const wchar_t b[], int32_t valueB);

// Names CtlDefProc as its base. The creation parameter is null or a sequence of zero-terminated
// encoded texts ended by an empty one, each an item.
void CtlDropListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

void    CtlDropListAddItem(FrameId list, const wchar_t text[], int32_t value);
void    CtlDropListAddDisabledItem(FrameId list, const wchar_t text[], int32_t value);
void    CtlDropListClose(FrameId list);
// -1 when nothing is selected.
int32_t CtlDropListGetSelection(FrameId list);
// The decoded text, empty until it arrived; always terminated.
void    CtlDropListGetItemText(FrameId list, int32_t index, uint32_t size, wchar_t buffer[]);
int32_t CtlDropListGetItemValue(FrameId list, int32_t index);
void    CtlDropListOpen(FrameId list);
void    CtlDropListSetListHeight(FrameId list, float height);
void    CtlDropListSelect(FrameId list, int32_t index);
void    CtlDropListSetItemValue(FrameId list, int32_t index, int32_t value);
void    CtlDropListSetSortProc(FrameId list, CtlDropListSortProc proc);
// 1 while the pop-up exists.
int     CtlDropListIsOpen(FrameId list);
