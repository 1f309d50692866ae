// The game window's input: every window message is queued as a fixed-size record and later
// translated into one of the program's input kinds, with keys named by position (OsKeyCode).
// Everything here runs on the thread that owns the game window; nothing is locked.
#pragma once
#include "Os/OsStr.h"

#include <cstdint>

// Application message numbers of queued records (posted by the graphics back end and the
// IME layers).
enum : uint32_t {
    OS_INPUT_APP_GR_NOTICE      = 0x8000,
    OS_INPUT_APP_GR_RESTORED    = 0x8001,
    OS_INPUT_APP_IME_READING    = 0x8002,  // IMM mode: reading block attached
    OS_INPUT_APP_IME_CHAR       = 0x8003,  // a character the IME layer posts again
    OS_INPUT_APP_WHOLE_MSG      = 0x8004,  // the attached block is a whole OsInputMsg
    OS_INPUT_APP_COMPOSITION    = 0x8005,
    OS_INPUT_APP_CAND_OPENED    = 0x8006,
    OS_INPUT_APP_CAND_CHANGED   = 0x8007,
    OS_INPUT_APP_CAND_CLOSED    = 0x8008,
    OS_INPUT_APP_READING        = 0x8009,
    OS_INPUT_APP_READING_CLOSED = 0x800A,
};

// A queued window message. data is a heap block (ALLOC) attached by an IME layer, or null; it
// becomes the property of whoever translates the record.
struct OsInputEvent {
    OsWindow  window;
    uint32_t  message;
    uintptr_t wparam;
    intptr_t  lparam;
    void *    data;
};

// Kinds of translated records.
enum OsInputKind : uint32_t {
    OS_INPUT_CHAR              = 0,
    OS_INPUT_DEVICE_CHANGE     = 1,
    OS_INPUT_GR_NOTICE         = 2,
    OS_INPUT_GR_RESTORED       = 3,
    OS_INPUT_CAND_CHANGED      = 4,
    OS_INPUT_CAND_OPENED       = 5,
    OS_INPUT_CAND_CLOSED       = 6,
    OS_INPUT_IME_CHAR          = 7,
    OS_INPUT_IME_STATUS        = 8,
    OS_INPUT_READING           = 9,
    OS_INPUT_READING_CLOSED    = 10,
    OS_INPUT_TEXT_SERVICES     = 11,
    OS_INPUT_COMPOSITION       = 12,
    OS_INPUT_KEY_DOWN          = 13,
    OS_INPUT_KEY_UP            = 14,
    OS_INPUT_FOCUS_LOST        = 15,
    OS_INPUT_MOUSE_DOWN        = 16,
    OS_INPUT_MOUSE_LEFT        = 17,
    OS_INPUT_MOUSE_MOVE        = 18,
    OS_INPUT_MOUSE_UP          = 19,
    OS_INPUT_CAPTURE_LOST      = 20,
    OS_INPUT_WHEEL             = 21,
    OS_INPUT_WINDOW_MOVED      = 22,
    OS_INPUT_APP_ACTIVATION    = 23,
    OS_INPUT_WINDOW_ACTIVATION = 24,
    OS_INPUT_FOCUS_GAINED      = 25,
    OS_INPUT_WINDOW_SIZE       = 26,
    OS_INPUT_TIMER             = 27,
};

constexpr uint32_t OS_INPUT_FLAG_REPEAT       = 0x4000;  // the key was already down
constexpr uint32_t OS_INPUT_FLAG_DOUBLE_CLICK = 1;

// A translated record. A translation sets only the fields its kind names; the consumer zeroes
// the record once before draining. data (kinds 4, 5, 9, 12) is a heap block the consumer frees.
struct OsInputMsg {
    uint32_t kind;
    int32_t  x;       // position or width
    int32_t  y;       // position or height
    uint32_t value;   // key code, character, button, wheel delta or state
    uint32_t flags;   // repeat, double click or IME language
    void *   data;
};

// The IME layer's blocks (kinds 4, 5, 9 and 12) begin with a header of 32-bit words; the data
// that follows has the length the header gives.
constexpr uint32_t OS_IME_CANDIDATE_HEADER   = 32;  // last word: bytes of the strings
constexpr uint32_t OS_IME_READING_HEADER     = 16;  // last word: bytes of the entries
constexpr uint32_t OS_IME_COMPOSITION_HEADER = 36;  // last two words: text bytes, clause bytes

// Key codes: keys named by their position under the US layout, whatever the user's layout.
enum OsKeyCode : uint32_t {
    OS_KEY_ALT          = 0,
    OS_KEY_CTRL         = 1,
    OS_KEY_SHIFT        = 2,
    OS_KEY_CAPS_LOCK    = 5,
    OS_KEY_ESCAPE       = 0x09,
    OS_KEY_PRINT_SCREEN = 0x10,
    OS_KEY_ENTER        = 0x14,
    OS_KEY_SPACE        = 0x15,
    OS_KEY_TAB          = 0x16,
    OS_KEY_DOWN         = 0x1C,
    OS_KEY_LEFT         = 0x1D,
    OS_KEY_RIGHT        = 0x1E,
    OS_KEY_UP           = 0x1F,
    OS_KEY_F4           = 0x23,
    OS_KEY_MOUSE_3      = 0x6E,  // mouse buttons 3 and 4 in key bindings; no key has them
    OS_KEY_MOUSE_4      = 0x6F,
    OS_KEY_OTHER        = 0x74,  // any key without a row of its own
    OS_KEY_COUNT        = 0x75,
};

struct OsPoint {
    int32_t x;
    int32_t y;
};

// The game window's procedure hands every message here. The IME layer sees it first (and may
// attach data); returns whether the IME layer consumed it (the default procedure is then skipped).
bool OsInputPostImeEvent(OsWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Queues a prepared record (the IME layers' application records). Always true.
bool OsInputPostEvent(const OsInputEvent * record);
// Reads and translates records until one yields a translated record (true) or none is left.
bool OsInputGetEvent(OsInputMsg * msg);
// Translates one record of a window that handles its own messages (the native windows), with a
// mouse state of that window's own; false when it yields nothing. Takes the record's data block.
bool OsInputTranslate(OsInputEvent * record, OsInputMsg * msg);
// After each presented frame: ages unread records; destroys the window when a queued close
// message goes unread.
void OsInputEndFrame(OsWindow window);
// Takes and dispatches one waiting window message; false when none waits. state[0] becomes 1
// for the quit message, else 0.
bool OsPumpMessage(uint32_t state[]);
int  OsDestroyWindow(OsWindow window);

// Relative mouse mode: the cursor is hidden and kept at the centre of its clip rectangle.
bool OsInputCaptureCursor();
void OsInputReleaseCursor();
bool OsInputCenterCursor(OsPoint * point);

// Asynchronous state of Alt, Ctrl, Shift, Space and Right; other codes are assertion failures.
bool OsInputIsKeyDown(uint32_t code);
bool OsInputIsShiftDown(uint32_t code);   // code must be OS_KEY_SHIFT
bool OsInputIsCapsLock(uint32_t code);    // code must be OS_KEY_CAPS_LOCK
// The key code of a key message.
uint32_t OsInputGetScanKey(uint32_t vkey, intptr_t lparam);
// The character the user's layout prints on the key at the code's position; 0 without a row.
uint32_t OsInputMapUsKey(uint32_t code);

// The edit control and the candidate window reach the IME layer through these.
void ImeCandidatePageDown();
void ImeCandidatePageUp();
void ImeSetText(const wchar_t text[], uint32_t count);
void ImeSetSelection(uint32_t caret, uint32_t start, uint32_t end);
void ImeSetTextRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
#ifdef OV_DEV
// Development builds trace these five calls ("Ime: NAME v0 v1 v2 v3"; ImeSetText its unit count
// only). Test seam: with a hook set they reach the hook instead of the IME layer (null: the
// layer again); unused values are 0.
using ImeTestCallHook = void (*)(const char name[], const wchar_t text[], const int32_t values[4]);
void ImeTestSetCallHook(ImeTestCallHook hook);
#endif
