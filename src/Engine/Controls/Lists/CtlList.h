// The list and table control: rows of cells in columns of fixed proportions, an optional header
// row, one selected row, a vertical scroll bar that scrolls by whole rows, hover and click
// reports per cell. Cells hold an encoded text (decoded asynchronously), image-list entries, a
// value and a data block. Cells are measured and drawn once until they change; scrolling only
// moves their cached draw models.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>
#include <string>

// Creation style: row 0 is a header row from the creation parameter; the scroll bar at the left
// edge; no selection; rows stacked from the bottom (not with a header); the parent draws and
// measures the cells (notifications 9 and 11); the scroll bar always shown.
constexpr uint32_t CTL_LIST_HEADER = 0x2000;
constexpr uint32_t CTL_LIST_BAR_LEFT = 0x4000;
constexpr uint32_t CTL_LIST_NO_SELECTION = 0x8000;
constexpr uint32_t CTL_LIST_BOTTOM_UP = 0x10000;
constexpr uint32_t CTL_LIST_OWNER_DRAWN = 0x20000;
constexpr uint32_t CTL_LIST_BAR_ALWAYS = 0x40000;

// Commands (data as named; cell descriptors are read and written in place).
enum : uint32_t {
    CTL_LIST_INSERT = 70,         // data: CtlListCellDesc[columns]
    CTL_LIST_CLEAR = 71,
    CTL_LIST_REMOVE = 72,         // data: row, -1 the selected one
    CTL_LIST_MARK = 73,           // data: const CtlListCellRef * (-1: every row or column)
    CTL_LIST_FIND = 74,           // data: CtlListCellDesc *, the row index field written
    CTL_LIST_HIT_TEST = 75,       // data: CtlListHit *
    CTL_LIST_READ = 76,           // data: CtlListCellDesc *
    CTL_LIST_GET_ROWS = 77,       // result: int32_t, the header included
    CTL_LIST_GET_METRICS = 78,    // data: CtlListMetrics *, asked of the list's own chain
    CTL_LIST_GET_TOP = 79,        // result: int32_t
    CTL_LIST_GET_SELECTED = 80,   // result: int32_t
    CTL_LIST_RELEASED = 81,       // data: const CtlListRowPoint *; notifies 10
    CTL_LIST_MOVE = 82,           // data: const CtlListMove *
    CTL_LIST_RIGHT_RELEASED = 83, // data: const CtlListRowPoint *; notifies 16
    CTL_LIST_SET_IMAGES = 84,     // data: HFrameImageList or 0
    CTL_LIST_CHANGE = 85,         // data: const CtlListCellDesc *
    CTL_LIST_SCROLL_TO = 86,      // data: row
    CTL_LIST_SET_BAR_PROC = 87,   // data: FrameProc
    CTL_LIST_SELECT = 88,         // data: row or -1; no notification
    CTL_LIST_DRAW_TEXT = 89,      // data: const FrTextDraw *; a skin passes a recoloured record on
    CTL_LIST_DRAW_DISABLED = 90,
    CTL_LIST_DRAW_SELECTED = 91,
};

// Notifications to the parent (points in the parent's client space).
enum : uint32_t {
    CTL_LIST_NOTIFY_DOUBLE_CLICK = 6,   // data: CtlListCellPoint *
    CTL_LIST_NOTIFY_ROW_GONE = 7,       // value: the row about to be destroyed
    CTL_LIST_NOTIFY_PRESS = 8,          // data: CtlListPress *
    CTL_LIST_NOTIFY_DRAW_CELL = 9,      // data: CtlListOwnerDraw *
    CTL_LIST_NOTIFY_RELEASE = 10,       // data: CtlListRowPoint *
    CTL_LIST_NOTIFY_MEASURE_CELL = 11,  // data: CtlListOwnerMeasure *
    CTL_LIST_NOTIFY_DRAG_END = 12,      // 12-15 data: CtlListDrag *
    CTL_LIST_NOTIFY_DRAG_MOVE = 13,
    CTL_LIST_NOTIFY_DROP = 14,
    CTL_LIST_NOTIFY_DRAG_OVER = 15,
    CTL_LIST_NOTIFY_RIGHT_RELEASE = 16, // data: CtlListRowPoint *
    CTL_LIST_NOTIFY_SELECTED = 17,      // value: the selected row, -1 none
    CTL_LIST_NOTIFY_ENTER = 18,         // data: CtlListHover *
    CTL_LIST_NOTIFY_LEAVE = 19,         // data: CtlListHover *
};

// Descriptor mask bits.
constexpr uint32_t CTL_LIST_MASK_DATA = 0x1;
constexpr uint32_t CTL_LIST_MASK_FLAGS = 0x2;
constexpr uint32_t CTL_LIST_MASK_IMAGES = 0x4;
constexpr uint32_t CTL_LIST_MASK_ROW = 0x8;
constexpr uint32_t CTL_LIST_MASK_VALUE = 0x10;
constexpr uint32_t CTL_LIST_MASK_TEXT = 0x20;
constexpr uint32_t CTL_LIST_MASK_COLOR = 0x40;

// Cell flags: disabled (a row whose first cell is disabled cannot be selected); text flag 16 for
// measuring and drawing.
constexpr uint32_t CTL_LIST_CELL_DISABLED = 0x1;
constexpr uint32_t CTL_LIST_CELL_TEXT_FLAG = 0x2;

// Content layers: the selection highlight and the cells.
constexpr uint32_t CTL_LIST_SELECTION_LAYER = 4;
constexpr uint32_t CTL_LIST_CELL_LAYER = 6;
// The background kind the selection highlight is asked for with.
constexpr uint32_t CTL_LIST_KIND_SELECTION = 1;

// Creates, changes, finds and reads a cell; the fields the mask names are used.
struct CtlListCellDesc {
    uint32_t  mask;
    uint32_t  dataSize;
    void *    data;
    uint32_t  flags;
    uint32_t  imageCount;
    int32_t * images;
    int32_t   row;
    uint32_t  column;
    int32_t   value;
    uint32_t  textSize;  // reading: the buffer's size in units
    wchar_t * text;      // an encoded text; reading: the decoded one
    uint32_t  color;
    uint32_t  effects;
};

// Creation parameter (may be null: one column): count - 1 fractions of the width, the last
// column taking the rest; one header descriptor per column with CTL_LIST_HEADER.
struct CtlListColumns {
    uint32_t                count;
    const float *           fractions;
    const CtlListCellDesc * header;
};

// Command 78's answer, zeroed before it is asked.
struct CtlListMetrics {
    FrameProc barProc;
    float     left, bottom, right, top;
    float     rowGap, columnGap;
};

struct CtlListCellRef {
    int32_t row, column;
};

struct CtlListHit {
    float   x, y;
    int32_t row, column;
};

struct CtlListMove {
    int32_t from, to;
};

struct CtlListRowPoint {
    int32_t  row;
    uint32_t word;
    Vec2     point;
};

struct CtlListCellPoint {
    int32_t row, column;
    Vec2    point;
};

struct CtlListPress {
    int32_t  row, column;
    int32_t  value;
    Vec2     point, relative;
    float    width, height;
    uint32_t buttons;
    uint32_t modifiers;
};

struct CtlListHover {
    int32_t row, column;
    int32_t value;
    Vec2    point, relative;
};

// The parent appends models it owns (one handle each), drawn in cell coordinates, to the cache;
// the list puts them into the cell layer and moves them to the cell's position in the list.
struct CtlListOwnerDraw {
    int32_t                   row, column;
    FrRect                    rect;
    Vec2                      position;
    std::vector<HandleRec *> * cache;
};

struct CtlListOwnerMeasure {
    int32_t row, column;
    float   width, height;
    Vec2 *  result;  // starts at 0, 0
};

struct CtlListDrag {
    int32_t      row;
    int32_t      value;
    Vec2         point, relative;
    const void * drag;  // the framework's drag record
};

// Names CtlDefProc as its base; the creation parameter is a CtlListColumns pointer or 0.
void CtlListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// A fresh key for FrSetText, from the counter lists and drop lists share.
uint32_t CtlListNextTextId();
// A given text's decoded text (null: empty) put behind it and its terminator, as lists and drop
// lists keep both; returns where the decoded text starts.
int32_t CtlListAppendDecoded(std::wstring & text, const wchar_t decoded[]);
