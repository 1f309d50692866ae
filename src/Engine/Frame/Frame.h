// UI frame framework: frames named by ids, their handler chains, sends and broadcasts.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgFmt.h"

#include <cstdint>
#include <vector>

struct HandleRec;

// Number of a frame; 0 is never a frame (API calls that accept it take it as the root).
using FrameId = uint32_t;

// The framework's messages; ids from FR_MSG_USER up are the controls' commands and
// 0x10000000 plus n the game model's notifications (UI_MSG_*).
enum FrMsgId : uint32_t {
    FR_MSG_DRAW_BACKGROUND = 1,
    FR_MSG_ACTIVATE = 2,
    FR_MSG_CHAR = 3,
    FR_MSG_PRECREATE = 4,
    FR_MSG_PROC_INIT = 5,
    FR_MSG_PROC_SHUTDOWN = 6,
    FR_MSG_CLOSE_QUERY = 7,
    FR_MSG_DRAW_CONTENT = 8,
    FR_MSG_CREATE = 9,
    FR_MSG_CREATED = 10,
    FR_MSG_DESTROY = 11,
    FR_MSG_ENABLE = 12,
    FR_MSG_GET_MARGINS = 19,
    FR_MSG_HIT_TEST_CLIENT = 20,
    FR_MSG_HIT_TEST = 21,
    FR_MSG_IME_CANDIDATE_CHANGE = 22,
    FR_MSG_IME_CANDIDATE_CLOSE = 23,
    FR_MSG_IME_CANDIDATE_OPEN = 24,
    FR_MSG_IME_STATE = 25,
    FR_MSG_IME_READING_CLOSE = 26,
    FR_MSG_IME_READING = 27,
    FR_MSG_IME_COMPOSITION_CURSOR = 28,
    FR_MSG_IME_COMPOSITION = 29,
    FR_MSG_KEY_ACTION = 30,
    FR_MSG_FOCUS = 31,
    FR_MSG_KEY_ACTION_END = 32,
    FR_MSG_ALPHA_CHANGED = 33,
    FR_MSG_MOUSE_DOWN = 34,
    FR_MSG_HOVER = 35,
    FR_MSG_DRAG_END = 36,
    FR_MSG_DRAG_MOVE = 37,
    FR_MSG_DROP = 38,
    FR_MSG_DRAG_ENTER = 39,
    FR_MSG_DRAG_OVER = 40,
    FR_MSG_NONCLIENT_STATE = 41,
    FR_MSG_MOUSE_MOVE = 42,
    FR_MSG_MOUSE_TRACK = 43,
    FR_MSG_MOUSE_UP = 44,
    FR_MSG_MOUSE_WHEEL = 45,
    FR_MSG_CHILD_NOTIFY = 46,
    FR_MSG_NOTIFY_SELF = 47,
    FR_MSG_RECT_CHANGED = 48,
    FR_MSG_CACHE_DRAW = 49,
    FR_MSG_SHOW = 50,
    FR_MSG_LAYOUT = 51,
    FR_MSG_MEASURE = 52,
    FR_MSG_TEXT_STYLE_CHANGED = 53,
    FR_MSG_TEXT_CHANGED = 54,
    FR_MSG_TIMER = 55,
    FR_MSG_MOVE_START = 56,
    FR_MSG_MOVE_END = 57,
    FR_MSG_SIZE_START = 58,
    FR_MSG_SIZE_END = 59,
    FR_MSG_UPDATE = 60,
    FR_MSG_TICK = 61,
    FR_MSG_INPUT_MODE = 62,
    FR_MSG_KEYS_CHANGED = 63,
    FR_MSG_DISPLAY_CHANGED = 64,
    FR_MSG_HOVER_CHANGED = 65,
    FR_MSG_SYSTEM_EVENT = 66,
    FR_MSG_RENDER = 67,
    FR_MSG_RENDER_DONE = 68,
    FR_MSG_SCALE_CHANGED = 69,
    FR_MSG_USER = 70,
};

// Frame state bits (FrIsDestroying reads 0x8; the rest are read through their own calls).
constexpr uint32_t FR_STATE_SCROLLED = 0x1;
constexpr uint32_t FR_STATE_CLIPPED_OUT = 0x2;
constexpr uint32_t FR_STATE_CREATED = 0x4;
constexpr uint32_t FR_STATE_DESTROYING = 0x8;
constexpr uint32_t FR_STATE_DISABLED = 0x10;
constexpr uint32_t FR_STATE_FOCUS = 0x20;
constexpr uint32_t FR_STATE_HOVER = 0x40;
constexpr uint32_t FR_STATE_DRAG_TARGET = 0x80;
constexpr uint32_t FR_STATE_HIDDEN = 0x200;
constexpr uint32_t FR_STATE_ALPHA_NOTIFY = 0x400;
constexpr uint32_t FR_STATE_LAID_OUT = 0x800;
constexpr uint32_t FR_STATE_NO_CACHE_DRAW = 0x1000;
constexpr uint32_t FR_STATE_LAYOUT_DUE = 0x2000;
constexpr uint32_t FR_STATE_HIDDEN_WITH_UI = 0x4000;
constexpr uint32_t FR_STATE_MOVING = 0x8000;
constexpr uint32_t FR_STATE_SIZING = 0x10000;
constexpr uint32_t FR_STATE_ALPHA_ZERO = 0x20000;

// Style bits the framework reads; controls use 0x1000 and up.
constexpr uint32_t FR_STYLE_HIDDEN = 0x1;
constexpr uint32_t FR_STYLE_DISABLED = 0x2;
constexpr uint32_t FR_STYLE_DISMISSABLE = 0x8;
constexpr uint32_t FR_STYLE_MODAL = 0x10;
constexpr uint32_t FR_STYLE_POPUP = 0x20;
constexpr uint32_t FR_STYLE_CLIP = 0x40;
constexpr uint32_t FR_STYLE_FILL = 0x80;
constexpr uint32_t FR_STYLE_SIZE_LAYOUT = 0x100;
constexpr uint32_t FR_STYLE_SIZE_PARENT = 0x200;
constexpr uint32_t FR_STYLE_OVERLAY = 0x400;

// Handler flag bit 31: the handler is active; bits 0-30 belong to its procedure.
constexpr uint32_t FR_PROC_ACTIVE = 0x80000000u;

// What every procedure receives (built on the stack for each call).
struct FrameMsg {
    FrameId     frame;    // 0 for the class-level messages
    uint32_t    message;
    uintptr_t * param;    // the handler's parameter word (null for class-level messages)
    uint32_t    style;    // the frame's style at the time of the call
    uint32_t    flags;    // the handler's flag word
    uint32_t    index;    // the handler's index, 0 the deepest base
};

// Data and result are message-specific; result may be 0.
using FrameProc = void (*)(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// FR_MSG_PRECREATE's data: a procedure may change the style and name its base.
struct FrPrecreate {
    FrameId    parent;     // 0 when there is none
    uint32_t * style;
    uintptr_t  param;      // the creation parameter this procedure was given
    FrameProc  baseProc;   // out: the base procedure, null for none
    uint32_t   baseFlags;  // out: the base handler's flags (bit 31 must stay clear)
    uintptr_t  baseParam;  // out: the parameter the base is created with
};

// FR_MSG_NOTIFY_SELF's and FR_MSG_CHILD_NOTIFY's data.
struct FrNotify {
    FrameId   frame;
    uint32_t  childId;
    uint32_t  code;
    uint32_t  value;
    uintptr_t data;
};

// Notification codes of the framework; controls use codes above FR_NOTIFY_MOUSE.
constexpr uint32_t FR_NOTIFY_CLOSING = 1;
constexpr uint32_t FR_NOTIFY_CREATED = 2;
constexpr uint32_t FR_NOTIFY_DESTROYED = 3;
constexpr uint32_t FR_NOTIFY_SIZE = 4;
constexpr uint32_t FR_NOTIFY_MOUSE = 5;

// Layout record of a frame: flags and four values.
struct FrPlacement {
    uint32_t flags;
    float values[4];
};

// Placement flags: placed by the form, then the parent edges the frame is anchored to. Both
// edges of an axis stretch the frame; neither centres it. The values are, per axis (a, c for
// x, b, d for y): with both edges the distances from the parent's edges; with the lower (left)
// edge both edges from it; with the upper (right) edge both edges measured back from it;
// centred, the lower edge below and the upper edge above the parent's centre.
constexpr uint32_t FR_PLACE_FORM = 0x1;
constexpr uint32_t FR_PLACE_LEFT = 0x2;
constexpr uint32_t FR_PLACE_BOTTOM = 0x4;
constexpr uint32_t FR_PLACE_RIGHT = 0x8;
constexpr uint32_t FR_PLACE_TOP = 0x10;

// UI units, origin at the screen's lower-left corner, y upwards; x0 <= x < x1, y0 <= y < y1.
struct FrRect {
    float x0, y0, x1, y1;
};

struct FrMargins {
    float left, lower, right, upper;
};

struct FrSize16 {
    int16_t width, height;
    bool operator==(const FrSize16 &) const = default;
};

// FR_MSG_RECT_CHANGED: the lower-left corner relative to the parent's client origin.
struct FrRectRecord {
    float x, y, width, height;
    float parentWidth, parentHeight;
};

// FR_MSG_LAYOUT: the frame rectangle relative to the client origin.
struct FrLayoutRecord {
    float  clientWidth, clientHeight;
    FrRect frame;
};

// FR_MSG_MEASURE: the available size inside the margins; the procedure writes the size it needs.
struct FrMeasureRecord {
    float  width, height;
    Vec2 * result;  // preset (0, 0)
};

// FR_MSG_HIT_TEST (point relative to the frame rectangle) and FR_MSG_HIT_TEST_CLIENT (relative
// to the client rectangle); a procedure may change the code.
struct FrHitRecord {
    float      x, y, width, height;
    uint32_t * code;
};

// Hit codes of the framework; the non-client part adds its own.
constexpr uint32_t FR_HIT_NONE = 0;
constexpr uint32_t FR_HIT_CLIENT = 1;

// FR_MSG_DISPLAY_CHANGED's record.
struct FrDisplayRecord {
    uint32_t fontSetting;
    uint32_t option;  // 0 or 1
};

// FR_MSG_DRAW_BACKGROUND: two caller words, the rectangle in client space, the content layer and
// where the drawn model goes (null: nowhere). The framework's own redraw passes 0, 0, the outer
// rectangle, layer 0 and null.
struct FrBackgroundRecord {
    uint32_t     kind;
    uint32_t     word;
    FrRect       rect;
    uint32_t     layer;
    HandleRec ** model;
};

// FR_MSG_DRAW_CONTENT: the layers to redraw, the client size, the client and the outer
// rectangle in client space, the non-client part pressed and the one under the pointer.
struct FrContentRecord {
    uint32_t layers;
    float    width, height;
    FrRect   client;
    FrRect   frame;
    uint32_t pressedPart;
    uint32_t hoverPart;
};

// FR_MSG_CACHE_DRAW: the render value and the current viewport in fractions of the screen.
struct FrCacheDrawRecord {
    float  value;
    FrRect viewport;
};
static_assert(sizeof(FrCacheDrawRecord) == 20);

// FR_MSG_TICK's data: seconds, smoothed and as measured.
struct FrTickRecord {
    float smoothed, raw;
};

// FR_MSG_UPDATE's data; `flags` are the frame event's (2 live, 1 played back).
struct FrUpdateRecord {
    float    smoothed, raw;
    uint32_t flags;
};

// FR_MSG_INPUT_MODE's data.
struct FrInputModeRecord {
    uint32_t oldMode, newMode;
};

// FR_MSG_SYSTEM_EVENT's data: the application message's three header words in their order, and
// its data after them.
struct FrSystemEventRecord {
    uint32_t     messageId, key, bytes;
    const void * data;
};

// Attaches the graphics device to the event system, hooks the framework's handlers (both only
// inside an event context) and builds the root frame (id 1). The device is required.
int FrInitialize(HandleRec * device);
// Destroys every frame, the root last; does nothing before FrInitialize.
void FrShutdown();

// Parent 0 is the root. The name may be null.
FrameId FrCreate(FrameId parent, uint32_t style, uint32_t childId, FrameProc proc, uintptr_t param,
                 const wchar_t name[]);
// Destroys the frame and everything under it; an id no longer valid is ignored.
void FrDestroy(FrameId frame);
int  FrIsValid(FrameId frame);
int  FrIsDestroying(FrameId frame);
// 1 when the frame is gone, 0 when it or its parent refused.
int  FrClose(FrameId frame);
// The last child in child order first; an invalid id is ignored.
void FrDestroyChildren(FrameId frame);

// Shown and enabled (FR_MSG_SHOW and FR_MSG_ENABLE with 1 or 0 when the state changes).
void      FrShow(FrameId frame, int show);
void      FrEnable(FrameId frame, int enable);
int       FrIsVisible(FrameId frame);
int       FrIsVisibleInTree(FrameId frame);
int       FrIsEnabled(FrameId frame);
int       FrIsEnabledInTree(FrameId frame);
int       FrHasFocus(FrameId frame);
int       FrIsHovered(FrameId frame);
uint32_t  FrTestStyle(FrameId frame, uint32_t mask);
void      FrSetUserData(FrameId frame, uintptr_t data);
uintptr_t FrGetUserData(FrameId frame);
// Check their frame argument only.
void      FrCheckFrame(FrameId frame, uintptr_t value);
void      FrCheckFrameEx(FrameId frame, uintptr_t value, uintptr_t value2);
// Frames so marked are not drawn while the whole UI is hidden.
void      FrSetHiddenWithUi(FrameId frame, int hidden);
// Covers the asked rectangle of each background layer with that layer's colour.
void      FrLayerColorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The tree. Parent 0 is the root. FrGetRelative modes: 0 first and 7 last in sibling order,
// 1 first and 3 last in child order, 2 next and 4 previous in sibling order, 5 next and 6
// previous in child order (those four after or before `child`); 0 at the end.
FrameId  FrGetParent(FrameId frame);
FrameId  FrGetChild(FrameId parent, uint32_t childId);
uint32_t FrGetChildId(FrameId frame);
FrameId  FrGetRelative(FrameId parent, uint32_t mode, FrameId child);
// 1 when `ancestor` is `frame` or one of its ancestors.
int      FrIsAncestor(FrameId ancestor, FrameId frame);
// Mode 0: directly after the sibling (first for 0); mode 1: directly before it (last for 0).
void     FrMoveChild(FrameId frame, uint32_t mode, FrameId sibling);
// Sibling order follows ascending signed keys (-1 below 0); equal keys stay in insertion order.
void     FrSetOrderKey(FrameId frame, int32_t key);
// Activates the frame's popup (nearest popup ancestor-or-self); without one only deactivates.
void     FrBringToFront(FrameId frame);

// Mouse flags of a frame (0x11 at creation): which mouse input it takes part in.
constexpr uint32_t FR_MOUSE_BUTTON0 = 0x1;
constexpr uint32_t FR_MOUSE_BUTTON1 = 0x2;
constexpr uint32_t FR_MOUSE_BUTTON2 = 0x4;
constexpr uint32_t FR_MOUSE_DROP = 0x8;
constexpr uint32_t FR_MOUSE_HOVER = 0x10;
constexpr uint32_t FR_MOUSE_WHEEL = 0x20;

// FR_MSG_MOUSE_DOWN, _MOVE, _TRACK, _UP and _WHEEL: the position is in the frame's client space
// (-1..1 over the client area with style 0x40; the raw motion for _TRACK); `inside` when the
// frame is the one under the pointer; the frame's pressed buttons after the event; modifier
// bits 0-2 are keys 0-2.
struct FrMouseRecord {
    int32_t  button;  // the wheel amount for FR_MSG_MOUSE_WHEEL
    uint32_t doubleClick;
    float    x, y;
    uint32_t inside;
    uint32_t pressed;
    uint32_t modifiers;
};
static_assert(sizeof(FrMouseRecord) == 28);

// FR_MSG_DRAG_END and FR_MSG_DRAG_MOVE to the source, in its client space; `accept` is the
// target's answer (0: not accepted).
struct FrDragSourceRecord {
    float    x, y;
    uint32_t value;
    void *   data;
    uint32_t accept;
    uint32_t modifiers;
    uint32_t doubleClick;
};

// FR_MSG_DRAG_OVER and FR_MSG_DROP to the target, in its client space; a target accepts by
// writing a non-zero word.
struct FrDragTargetRecord {
    float      x, y;
    uint32_t   value;
    void *     data;
    uint32_t * accept;
    uint32_t   modifiers;
    uint32_t   doubleClick;
};

// FR_MSG_HOVER_CHANGED's record: 0 for none, and for an old frame that died meanwhile.
struct FrHoverChangedRecord {
    FrameId hover;
    FrameId old;
};

// Drag flag: the drag outlives the release of its button and ends at the next press.
constexpr uint32_t FR_DRAG_END_ON_PRESS = 0x1;

// New flags = set | (old & ~clear).
void    FrSetMouseFlags(FrameId frame, uint32_t set, uint32_t clear);
FrameId FrGetHoverFrame();
// A running drag ends first. With a size the data is copied and freed with the drag; size 0
// keeps the caller's pointer, which the drag never frees.
void    FrBeginDrag(FrameId frame, uint32_t button, uint32_t flags, uint32_t value, void * data, uint32_t size);
// Ends the running drag without a drop.
void    FrEndDrag();
int     FrIsMouseButtonDown(uint32_t button);
// Relative motion for a held button until its release (nothing when it is not held).
void    FrCaptureInput(uint32_t button);

// Mouse cursors: 32 x 32 images with a hot spot in texels from the left and upper edge. Slots
// 0-5 start as the built-in pointer; 0 is the normal pointer, 2-5 the resize cursors (2 left and
// right, 3 lower and upper borders, 4 and 5 the diagonals). Images load once by name (without
// case). A frame's own cursor shows while the pointer is over it; without one, slot 0.
constexpr uint32_t FR_CURSOR_SLOTS = 6;
void    FrDefineCursor(uint32_t slot, const wchar_t image[], int32_t hotX, int32_t hotY);
// The frame's cursor becomes a copy of the slot.
void    FrSetStdCursor(FrameId frame, uint32_t slot);
void    FrSetCursorImage(FrameId frame, const wchar_t image[], int32_t hotX, int32_t hotY);
// The slot-0 pointer with the texture (or the named image) blended over it by its alpha.
void    FrSetCursorFrame(FrameId frame, HandleRec * texture);
void    FrSetCursor(FrameId frame, const wchar_t image[]);
void    FrClearCursor(FrameId frame);
// Counted: the cursor shows while the shows are at least as many as the hides.
void    FrShowCursor(int show);
// The drag image: a popup child of the root (child id -2) that takes no mouse input and keeps
// its lower-left corner at the pointer minus the hot spot (UI units) until it is destroyed or
// the drag ends. One at a time; 0 when its procedure destroyed it at once.
FrameId FrCreateDragImage(uint32_t style, FrameProc proc, uintptr_t param, Vec2 size, Vec2 hot);
void    FrDestroyDragImage();

// Non-client codes a frame's FR_MSG_HIT_TEST handler may answer: a press with button 0 alone on
// a border, corner or the caption resizes or moves the frame; on the close button and released
// there it closes the frame.
constexpr uint32_t FR_HIT_CLOSE = 2;
constexpr uint32_t FR_HIT_PASSIVE = 3;
constexpr uint32_t FR_HIT_UPPER_LEFT = 4;
constexpr uint32_t FR_HIT_UPPER_RIGHT = 5;
constexpr uint32_t FR_HIT_LOWER_RIGHT = 6;
constexpr uint32_t FR_HIT_LOWER_LEFT = 7;
constexpr uint32_t FR_HIT_UPPER = 8;
constexpr uint32_t FR_HIT_RIGHT = 9;
constexpr uint32_t FR_HIT_LOWER = 10;
constexpr uint32_t FR_HIT_LEFT = 11;
constexpr uint32_t FR_HIT_CAPTION = 12;

// FR_MSG_NONCLIENT_STATE's four words: the mouse event's flag word, the changed codes as bits
// ((1 << old) | (1 << new) of each code that changed), the pressed code, the code under the pointer.
struct FrNonClientRecord {
    uint32_t flags;
    uint32_t changed;
    uint32_t pressed;
    uint32_t hover;
};
static_assert(sizeof(FrNonClientRecord) == 16);

// Captions of a frame from encoded texts; empty until decoded. Captions are decoded again after
// FrSetDisplayMode; key captions keep their text.
void            FrSetCaption(FrameId frame, const uint16_t encoded[]);
void            FrSetCaptionKey(FrameId frame, const uint16_t encoded[]);
const wchar_t * FrGetCaption(FrameId frame);
const wchar_t * FrGetCaptionKey(FrameId frame);

// A half-open range of code points, first <= code < end.
struct FrCharRange {
    uint32_t first;
    uint32_t end;
};

// Fonts by number under a font set and a size step. The description is {maximum glyph width,
// line height}; the height must not be 0. Face i reads range i; an empty or null name reads none;
// no faces: the built-in font at the description's height.
void    FrSetFontEntry(uint32_t fontSet, uint32_t sizeStep, uint32_t font, uint32_t flags,
                       const uint32_t description[2], uint32_t faceCount, const wchar_t * const faceNames[],
                       const FrCharRange ranges[]);
float   FrGetFontScale();
// Text styles; the colour is ARGB with non-zero alpha, the name stays the caller's.
void    FrDefineTextStyle(uint32_t style, uint32_t font, uint32_t flags, uint32_t color, const wchar_t name[]);
// -1 when no style has that name (ASCII letters compared without case).
int32_t FrFindTextStyle(const wchar_t name[]);
// Line height of a style in UI units.
float   FrGetStyleHeight(uint32_t style);
// A frame's text style (a new frame takes its parent's); setting it sends FR_MSG_TEXT_STYLE_CHANGED.
void    FrSetTextStyle(FrameId frame, uint32_t style);
float   FrGetTextHeight(FrameId frame);
// The size of one screen pixel in UI units.
float   FrGetUiScale();

// Text layout. Layout flags: 1 centres each line, 2 aligns it right, 4 centres the block
// vertically, 8 puts the last line on y0, 0x10 keeps one line. Style -1 is the frame's; a colour
// with alpha 0 is the style's. Layout stops at `length` units or a 0 unit.
constexpr uint32_t FR_TEXT_CENTER = 0x1;
constexpr uint32_t FR_TEXT_RIGHT = 0x2;
constexpr uint32_t FR_TEXT_MIDDLE = 0x4;
constexpr uint32_t FR_TEXT_BOTTOM = 0x8;
constexpr uint32_t FR_TEXT_SINGLE_LINE = 0x10;

// What a layout reports: flags 1 the bounding rectangle, 2 the units consumed, 4 the lines
// (appended), 8 an inline position {x offset of the first line, y adjustment} that is read and
// left where the text ended, for a further run on the same line.
constexpr uint32_t FR_TEXT_WANT_BOUNDS = 0x1;
constexpr uint32_t FR_TEXT_WANT_CONSUMED = 0x2;
constexpr uint32_t FR_TEXT_WANT_LINES = 0x4;
constexpr uint32_t FR_TEXT_INLINE = 0x8;

// One laid-out line: consumed counts the trimmed spaces and the break unit too.
struct FrTextLine {
    const wchar_t * text;
    uint32_t        drawn;
    uint32_t        consumed;
    FrRect          rect;
};

struct FrTextResult {
    uint32_t                  flags;
    FrRect *                  bounds;
    uint32_t *                consumed;
    std::vector<FrTextLine> * lines;
    float *                   inlinePos;
};

// FrDrawText's arguments between the frame and the layer (also what FrSendDraw carries).
struct FrTextDraw {
    const wchar_t * text;
    uint32_t        length;
    FrRect          rect;
    uint32_t        layoutFlags;
    int32_t         style;
    uint32_t        drawFlags;
    uint32_t        color;
    FrTextResult *  result;  // may be null
};

// Into a content layer being redrawn, one text model per line.
void   FrDrawText(FrameId frame, const wchar_t text[], uint32_t length, const FrRect & rect, uint32_t layoutFlags,
                  int32_t style, uint32_t drawFlags, uint32_t color, FrTextResult * result, uint32_t layer);
void   FrDrawTextRecord(FrameId frame, const FrTextDraw & record, uint32_t layer);
// The line models appended to the caller's list (its handles), for a layer filled later.
void   FrDrawTextToLayer(FrameId frame, const FrTextDraw & record, std::vector<HandleRec *> * models);
// The bounding rectangle the text would take (inverted when there is no line).
FrRect FrMeasureText(FrameId frame, const wchar_t text[], uint32_t length, const FrRect & rect, uint32_t layoutFlags,
                     int32_t style, uint32_t drawFlags);
// Lays the record's text out without drawing it; what it reports goes to its result (required).
void   FrMeasureTextRecord(FrameId frame, const FrTextDraw & record);
// Hands a text-draw record to the frame's own chain as message `message` (FR_MSG_USER or above).
void   FrSendDraw(FrameId frame, uint32_t message, const FrTextDraw & record);
// Decodes an encoded text; the frame gets FR_MSG_TEXT_CHANGED (key, the string) once it is ready.
// A further request of the frame and key replaces the pending one.
void   FrSetText(FrameId frame, const uint16_t encoded[], uint32_t key);

// Tooltips: while the pointer is over the frame a popup child of the root (child id -1) is
// built with the style | 0x20, the procedure and the data. With a length the data is copied;
// length 0 keeps the caller's pointer. Anchor flags pick the frame's point (2 left, 4 right,
// 1 lower, 8 upper edge, else the centre), alignment flags the window's point put there.
void FrSetTip(FrameId frame, uint32_t style, FrameProc proc, const void * data, uint32_t length);
void FrSetTipStyle(FrameId frame, uint32_t anchor, uint32_t align, Vec2 offset);
void FrClearTip(FrameId frame);
int  FrHasTip(FrameId frame);
// Releases the textures the draw models keep by image file name.
void    FrFlushModelCache();

// Placement (parent 0 is never meant: the root keeps the screen). Each marks the frame for the
// next layout pass. Positions are relative to the parent's client origin.
void FrSetPlacement(FrameId frame, Vec2 position, Vec2 size, uint32_t flags);
// Anchored to the parent's left and lower edges.
void FrSetPosition(FrameId frame, Vec2 position, Vec2 size);
// Keeps the frame's size; anchored to the left and lower edges.
void FrMoveTo(FrameId frame, Vec2 position);
// A negative size is 1; a stretched axis keeps its size from the parent.
void FrSetWidth(FrameId frame, float width);
void FrSetHeight(FrameId frame, float height);
void FrSetSize(FrameId frame, Vec2 size);
void FrSetPlacementRecord(FrameId frame, const FrPlacement & record);
void FrGetPlacementRecord(FrameId frame, FrPlacement * record);
void FrSetMinSize(FrameId frame, FrSize16 size);
// Only the non-client resize applies it (0: no limit).
void FrSetMaxSize(FrameId frame, FrSize16 size);
FrSize16 FrGetMinSize(FrameId frame);
// Rounded to whole units; the first call also starts clipping the children to the client rectangle.
void FrSetScrollPos(FrameId frame, Vec2 offset);
// Lays the frame out again and sends it FR_MSG_LAYOUT.
void FrInvalidateLayout(FrameId frame);
void FrContentSizeChanged(FrameId frame);

// Rectangles (frame 0: the root). Each out may be null.
void   FrGetRect(FrameId frame, Vec2 * position, Vec2 * size, Vec2 * parentClientSize, uint32_t * flags);
FrRect FrGetClipRect(FrameId frame);
FrMargins FrGetMargins(FrameId frame);
// The screen size in UI units.
Vec2   FrGetRootClientSize();
// The size the frame needs within `available` (0 on an axis: unbounded), margins included.
Vec2   FrMeasure(FrameId frame, Vec2 available);
Vec2   FrMeasureDefault(FrameId frame);
// A point relative to one client origin made relative to another (0: the root); from != to.
Vec2   FrMapPoint(FrameId from, Vec2 point, FrameId to);
// -1..1 over the client rectangle to client units, and back.
Vec2   FrNdcToClient(FrameId frame, Vec2 point);
Vec2   FrClientToNdc(FrameId frame, Vec2 point);
// A right or upper edge moved outwards onto the pixel grid; a size rounded to whole pixels.
float  FrSnapToPixel(float value);
Vec2   FrSnapSizeToPixel(Vec2 size);
// A perspective projection over the frame's clip rectangle; the field of view is the diagonal
// of a 4:3 view (0: none).
void   FrSetProjection(FrameId frame, float fieldOfView, float nearDistance, float farDistance);

// Form files: one profile section per form ("DefSize" = default width, height; every other key
// a control named like a child: x, y, width, height, anchor letters BLRTS, minimum width, height,
// top-down from the form's upper-left corner). A form applied to a frame places the children
// that exist at that moment and match its controls.
constexpr uint32_t FR_ANCHOR_BOTTOM = 0x1;
constexpr uint32_t FR_ANCHOR_LEFT = 0x2;
constexpr uint32_t FR_ANCHOR_RIGHT = 0x4;
constexpr uint32_t FR_ANCHOR_TOP = 0x8;
constexpr uint32_t FR_ANCHOR_SCREEN = 0x10;  // against the whole screen instead of the parent

// A control of a form registered from the program's own tables, matched by child id.
struct FrFormRecord {
    uint32_t childId;
    int32_t  x, y;
    uint32_t width, height;
    uint32_t anchors;
    uint32_t minWidth, minHeight;
};
static_assert(sizeof(FrFormRecord) == 32);

// A path or an encoded archive file name; damaged files load what they can and log the rest.
void     FrLoadFormFile(const wchar_t name[]);
// 0 when no form has the name, else the index after the form's last control.
uint32_t FrApplyForm(FrameId frame, const wchar_t name[]);
// Adds the form unless one has the name, then applies it. At most 65,535 controls in all.
uint32_t FrRegisterForm(FrameId frame, const wchar_t name[], const uint32_t defaultSize[2], uint32_t count,
                        const FrFormRecord records[]);

// Docking a child in a working rectangle (parent client units), which then loses the space it
// took. Docking flags:
constexpr uint32_t FR_DOCK_BOTTOM = 0x1;
constexpr uint32_t FR_DOCK_CENTER = 0x2;  // on each axis without another position flag
constexpr uint32_t FR_DOCK_LEFT = 0x4;
constexpr uint32_t FR_DOCK_RIGHT = 0x8;
constexpr uint32_t FR_DOCK_TOP = 0x10;
constexpr uint32_t FR_DOCK_FILL_WIDTH = 0x20;
constexpr uint32_t FR_DOCK_FILL_HEIGHT = 0x40;
constexpr uint32_t FR_DOCK_CUT_WIDTH = 0x80;   // measuring: adds the width instead
constexpr uint32_t FR_DOCK_CUT_HEIGHT = 0x100;

// Limit flags: the width fixed (0x1), at most (0x2), at least (0x4) the record's; the height
// likewise 0x8, 0x10, 0x20. The call writes where the frame went.
struct FrPlaceLimits {
    uint32_t flags;
    float    width, height;
    float    x, y, resultWidth, resultHeight;
};
static_assert(sizeof(FrPlaceLimits) == 28);

// Both return or grow by the frame's size; limits may be null.
float FrPlaceInRect(FrameId frame, uint32_t flags, FrRect * rect, FrPlaceLimits * limits);
void  FrMeasureInRect(FrameId frame, uint32_t flags, FrRect * rect, Vec2 * size, FrPlaceLimits * limits);
// Insets the sides chosen by FR_DOCK_BOTTOM, LEFT, RIGHT and TOP, never past the opposite side.
void  FrInsetRect(uint32_t flags, FrRect * rect, float amount);
// Adds what the rectangle lost to the size.
void  FrInsetAdjust(uint32_t flags, FrRect * rect, float amount, Vec2 * size);

// Layout items: rules placing a frame's children in its client area and giving the frame a
// measured size. The first item of a frame is always an area item (0x800). Reference -1: the
// item placed just before.
void FrLayoutAddItem(FrameId frame, uint32_t childId, uint32_t flags, uint32_t reference);
// The size or offset pair and the limit pair of the frame's newest item for that child.
void FrLayoutSetItemPairs(FrameId frame, uint32_t childId, Vec2 first, const int32_t second[2]);

// Display and UI size. Flag bit 0 keeps the font setting and the layout; bit 1 is passed on in
// FR_MSG_DISPLAY_CHANGED.
void    FrSetDisplayMode(uint32_t fontSetting, uint32_t flags);
void    FrSetUiSize(int32_t sizeStep);
int32_t FrGetUiSize();
// 0: the size step never follows the display resolution.
int     FrIsUiSizeAuto();

// Content layers 0-9 (0 the background, 7 the caret). The drawing calls work only on a layer
// being redrawn (in answer to FR_MSG_DRAW_BACKGROUND or FR_MSG_DRAW_CONTENT); rectangles are in
// client units and are snapped to the pixel grid; the layer keeps the model, `model` (may be
// null) receives it.
void FrInvalidate(FrameId frame);
void FrInvalidateLayers(FrameId frame, uint32_t mask);
// The layer takes a handle of its own to each model.
void FrAddLayerRecords(FrameId frame, uint32_t layer, uint32_t count, HandleRec * const models[]);
// Sends FR_MSG_DRAW_BACKGROUND with these words to the frame's own procedures.
void FrDrawBackground(FrameId frame, uint32_t kind, uint32_t word, const FrRect & rect, uint32_t layer,
                      HandleRec ** model);
// u of the start to x0 and of the end to x1; v of the start to the upper edge.
void FrDrawQuad(FrameId frame, const FrRect & rect, HandleRec * material, const float uvStart[2],
                const float uvEnd[2], uint32_t layer, HandleRec ** model);
// A source rectangle (origin, size in texels) of an image file of `textureSize` texels. For the
// image calls `blend` is the texture's operation and `flags` its stage flags (GrStage.h).
void FrDrawTexture(FrameId frame, const FrRect & rect, const wchar_t file[], const float textureSize[2],
                   const float origin[2], const float size[2], uint32_t blend, uint32_t flags, uint32_t layer,
                   HandleRec ** model);
// Insets left, lower, right, upper.
void FrDrawNineGrid(FrameId frame, const FrRect & rect, const float insets[4], const wchar_t file[],
                    const float textureSize[2], uint32_t blend, uint32_t flags, uint32_t layer, HandleRec ** model);
// A nine-part grid with insets of a third of the texture.
void FrDrawFrameBorder(FrameId frame, const FrRect & rect, const wchar_t file[], const float textureSize[2],
                       uint32_t blend, uint32_t flags, uint32_t layer, HandleRec ** model);
// Bit x of the pattern lights column x of every 32 units; 0xFFFFFFFF is a solid outline.
void FrDrawDashedOutline(FrameId frame, const FrRect & rect, uint32_t argb, uint32_t pattern, uint32_t layer,
                         HandleRec ** model);

// Alpha 0..1 of the frame's content, multiplied down to its children (popups and overlays
// start afresh). Fade flags: 1 destroys the frame at the end, 4 starts from `start` instead
// of the current alpha.
void  FrSetAlpha(FrameId frame, float alpha);
float FrGetAlpha(FrameId frame);
// On: the frame gets FR_MSG_ALPHA_CHANGED (a pointer to the float) instead of model alpha.
void  FrSetAlphaNotify(FrameId frame, int on);
void  FrFadeContent(FrameId frame, uint32_t flags, float start, float end, float seconds);

// The whole UI is shown while the raises outnumber the lowers by 0 or more; frames with state
// 0x4000 are left out while it is hidden.
void FrShowUi(int show);
int  FrIsUiShown();
// Off: the frame's FR_MSG_CACHE_DRAW is skipped; its layers are still drawn.
void FrSetCacheDraw(FrameId frame, int on);

// Handler chains.
uint32_t FrAttachProc(FrameId frame, FrameProc proc, uint32_t flags);
void     FrSetProc(FrameId frame, uint32_t index, FrameProc proc, uint32_t flags);
void     FrDetachProc(FrameId frame, uint32_t index);
int      FrHasProc(FrameId frame, FrameProc proc);
void     FrSetProcFlags(FrameId frame, FrameProc proc, int32_t set, int32_t clear);
// Passes a message on to the next older handler of the chain.
void     FrDefaultProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Messages from FR_MSG_USER up.
void FrSendMessage(FrameId frame, uint32_t message, uintptr_t data, uintptr_t result);
// Hands a message and its record to every frame that subscribed to it, in subscription order.
void FrBroadcastMessage(uint32_t message, const void * record, uintptr_t result);
// Codes above FR_NOTIFY_MOUSE.
void FrNotifyParent(FrameId frame, uint32_t code, uint32_t value, uintptr_t data);
void FrSubscribeMessage(FrameId frame, uint32_t message);
void FrUnsubscribeMessage(FrameId frame, uint32_t message);

// Image lists: equally sized cells in page textures of one or two layers, addressed by entry.
// Closing the last handle destroys the list. Writing flags: bit 0 blends the source over the
// cell by its alpha (else copies), bit 1 writes layer 1 (else layer 0); `level` is the
// source's level the pixels come from. Misused entries, layers and cells are fatal.
using HFrameImageList = HandleRec *;
// No entries; each page is one cell's sides rounded up to a power of two (cells up to 512).
HFrameImageList FrCreateImageList(ImgFormat format, uint32_t blend, uint32_t flags, ImgSize cell);
// One page, the image file's texture, holding entries 0 to count - 1 in rows of cells.
HFrameImageList FrCreateImageListFromFile(ImgFormat format, uint32_t blend, uint32_t flags, ImgSize cell,
                                          ImgSize image, const wchar_t file[], uint32_t count);
// The second layer; there is no third.
void     FrImageListAddLayer(HFrameImageList list, ImgFormat format, uint32_t blend, uint32_t flags);
// Material creation flags (0x3E0 is always added) and sort order of the page materials.
void     FrImageListSetMaterial(HFrameImageList list, uint32_t extraFlags, uint32_t finalSetting);
Vec2     FrImageListGetSize(HFrameImageList list);
// The most recently freed entry, else the next new one.
uint32_t FrImageListAllocEntry(HFrameImageList list);
void     FrImageListFreeEntry(HFrameImageList list, uint32_t entry);
// The cell-sized rectangle of `source` at (x, y) into the entry's cell.
void     FrImageListSetEntry(HFrameImageList list, uint32_t entry, HandleRec * source, uint32_t x, uint32_t y,
                             uint32_t level, uint32_t flags);
// A rectangle of `source` to the entry's cell position plus the offset.
void     FrImageListSetEntry2(HFrameImageList list, uint32_t entry, uint32_t offsetX, uint32_t offsetY,
                              HandleRec * source, ImgRect rect, uint32_t level, uint32_t flags);
// The other list's layer-0 cell (same cell size) into the entry's cell.
void     FrImageListCopyEntry(HFrameImageList list, uint32_t entry, HFrameImageList other, uint32_t otherEntry,
                              uint32_t flags);
// The page's material (a new handle) and the cell's texture rectangle, inset by half a texel.
HandleRec * FrImageListGetEntry(HFrameImageList list, uint32_t entry, Vec2 * size, Vec2 * origin);
// A new ARGB 8888 texture of the cell with layer 1 blended over layer 0, and its rectangle.
HandleRec * FrImageListGetComposedTexture(HFrameImageList list, uint32_t entry, Vec2 * size, Vec2 * origin);
// The entry as a quad in a content layer being redrawn (see the drawing calls above).
void FrDrawImageListEntry(FrameId frame, const FrRect & rect, HFrameImageList list, uint32_t entry, uint32_t layer,
                          HandleRec ** model);

// One-shot timers: FR_MSG_TIMER once the frame's share of UI frame time reaches the seconds
// (0 or more, finite). Timers of one id do not replace each other; killing removes them all.
// A timer started while timers are being ticked fires in a later UI frame at the earliest.
void FrSetTimer(FrameId frame, uint32_t timer, float seconds);
void FrKillTimer(FrameId frame, uint32_t timer);

// FR_MSG_TIMER's data; the elapsed seconds are at least the timer's.
struct FrTimerRecord {
    uint32_t id;
    float    elapsed;
};

// The keyboard. Keys 0-116: 0-2 the modifier keys (bit n of a modifier mask), 9 the close key,
// 32-43 the function keys, 107-111 mouse buttons 0-4. The key table binds each key to an action
// (a key code, or a key action from 128 up); at start every key is bound to itself.
constexpr uint32_t FR_KEY_COUNT = 117;
// Replaces the key table (count 117) and broadcasts FR_MSG_KEYS_CHANGED.
void FrSetKeyBindings(uint32_t count, const uint32_t entries[]);
void FrGetKeyBindings(uint32_t count, uint32_t entries[]);
// From key *cursor up: the next key bound to the action (1), *cursor one past it; 0 when none.
int  FrFindKeyForAction(uint32_t action, uint32_t * cursor, uint32_t * key);
int  FrIsKeyDown(uint32_t key);
// Key 5 only: its toggle state.
int  FrIsKeyToggled(uint32_t key);

// The focus frame gets the keys nobody registered for and the characters; FR_MSG_FOCUS with 1 or 0
// as data. Refused (0) for a frame hidden in its tree; 0 clears the focus.
int     FrSetFocus(FrameId frame);
FrameId FrGetFocus();

// Registration flags: 1 beats the focus frame and registrations without it; 2, 8 and 0x20 need
// modifier key 0, 1 and 2 (the others up); 4 any modifier state; 0x10 also auto-repeated keys
// (and, for a key filter, auto-repeated characters).
constexpr uint32_t FR_KEY_FIRST = 0x1;
constexpr uint32_t FR_KEY_MOD0 = 0x2;
constexpr uint32_t FR_KEY_ANY_MODS = 0x4;
constexpr uint32_t FR_KEY_MOD1 = 0x8;
constexpr uint32_t FR_KEY_REPEAT = 0x10;
constexpr uint32_t FR_KEY_MOD2 = 0x20;
void FrRegisterKeyAction(FrameId frame, uint32_t action, uint32_t flags);
void FrUnregisterKeyAction(FrameId frame, uint32_t action, uint32_t flags);
// Every registration of the frame, its key filter too.
void FrUnregisterKeyActions(FrameId frame);
// The key filter takes the characters before the focus frame; the mode has the flags' meaning.
void FrPushKeyFilter(FrameId frame, uint32_t mode);
void FrPopKeyFilter(FrameId frame);

// FR_MSG_KEY_ACTION and FR_MSG_KEY_ACTION_END: the action, the key event's flag word (0x4000 when
// the key was already down; 0 when the framework ends an action itself) and the modifier mask.
// FR_MSG_CHAR: the UTF-16 unit in the low 16 bits of the first word.
struct FrKeyRecord {
    uint32_t action;
    uint32_t flags;
    uint32_t modifiers;
};
static_assert(sizeof(FrKeyRecord) == 12);

// Input-method messages to the focus frame. FR_MSG_IME_CANDIDATE_CHANGE and _OPEN: the candidate
// header's eight words and the page's zero-terminated strings; FR_MSG_IME_CANDIDATE_CLOSE and
// FR_MSG_IME_READING_CLOSE carry nothing.
struct FrImeCandidateRecord {
    uint32_t       header[8];
    const wchar_t * strings;
};
// FR_MSG_IME_STATE: the mode detail and the new input-method state.
struct FrImeStateRecord {
    uint32_t detail;
    uint32_t state;
};
// FR_MSG_IME_READING: the reading header's four words and its text.
struct FrImeReadingRecord {
    uint32_t       header[4];
    const wchar_t * text;
};
// FR_MSG_IME_COMPOSITION_CURSOR: the event's three words.
struct FrImeCursorRecord {
    int32_t  x;
    uint32_t value;
    uint32_t flags;
};
// FR_MSG_IME_COMPOSITION: the edit text with the composition in place and its clause records
// ({start, end, attribute} words; null when there are none).
struct FrImeCompositionRecord {
    uint32_t        selStart;
    uint32_t        selEnd;
    uint32_t        caret;
    uint32_t        composing;
    uint32_t        interim;
    const wchar_t * text;
    uint32_t        units;
    const uint32_t * clauses;
    uint32_t        clauseCount;
};

#ifdef OV_DEV
// Test seam: sees every broadcast (null: none).
using FrTestBroadcastHook = void (*)(uint32_t message, const void * record);
void FrTestSetBroadcastHook(FrTestBroadcastHook hook);
// Test seam: frees the ids of destroyed frames as the UI tick does.
void FrTestReleasePendingIds();
// Test seam: measures text lines instead of the font (null: the font again).
using FrTestTextMeasure = void (*)(const wchar_t text[], uint32_t length, float maxWidth, uint32_t drawFlags,
                                   uint32_t * count, float * width);
void FrTestSetTextMeasure(FrTestTextMeasure measure);
// Test seam: text requests still waiting for their string (of one frame, or of all with 0).
uint32_t FrTestPendingTexts(FrameId frame = 0);
// Development option: the frames draw the cursor even where the adapter has a hardware cursor
// (read when the cursors start with the first frame).
void FrDevForceDrawnCursor(bool force);
#endif
