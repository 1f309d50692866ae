// Small windows of the program's own, drawn pixel by pixel into a 24-bit bitmap: used before
// the game window exists (start-up, downloads, alerts). One window class, a table of window
// records, the paint cycle, fonts and text, one timer per window and a message pump.
// A window belongs to the thread that created it; the table has no lock.
#pragma once
#include "Os/OsStr.h"
#include "Os/OsInput.h"

#include <cstdint>

// The owner of a window: receives idle calls, input and paint calls.
class COsWindow {
public:
    COsWindow() = default;
    virtual ~COsWindow() = default;
    COsWindow(const COsWindow &) = delete;
    COsWindow & operator=(const COsWindow &) = delete;

    // Called by the pump when no message waits.
    virtual void Idle() {}
    // One translated input record; a data block it carries is freed after the call.
    virtual void Input(const OsInputMsg & input) { (void)input; }
    // Pixels: top-down rows of rowPixels pixels, 3 bytes each (blue, green, red).
    virtual void Paint(uint8_t pixels[], unsigned rowPixels) {
        (void)pixels;
        (void)rowPixels;
    }

    unsigned Slot() const { return m_slot; }

private:
    friend bool OsWindowCreate(COsWindow * owner, const char title[], unsigned width, unsigned height,
                               bool closeButton);
    unsigned m_slot = ~0u;
};

struct OsWindowRect {
    int32_t left, top, right, bottom;
};

// Text flags of OsWindowDrawText.
enum : uint32_t {
    OS_WINDOW_TEXT_CENTER  = 0x1,
    OS_WINDOW_TEXT_RIGHT   = 0x2,
    OS_WINDOW_TEXT_VCENTER = 0x4,
    OS_WINDOW_TEXT_BOTTOM  = 0x8,
    OS_WINDOW_TEXT_WRAP    = 0x10,  // cut the line to the rectangle's width; no clipping
};

struct OsWindowText {
    unsigned font;
    uint8_t colour[3];  // blue, green, red
    OsWindowRect rect;
    uint32_t flags;
    const char * text;  // 8-bit; drawn up to the first line feed
    const char ** rest; // receives the text after the drawn part, its blanks and one line feed
};

// Creates the window (client area centred on the screen); false when it cannot be created.
bool     OsWindowCreate(COsWindow * owner, const char title[], unsigned width, unsigned height, bool closeButton);
// Destroys the window and its record; the slot is reused.
void     OsWindowDestroy(COsWindow * owner);
// Destroys the window only; the record stays until OsWindowDestroy.
bool     OsWindowClose(COsWindow * owner);
// One step of the message loop: 0 when no window of the table exists, else 1.
int      OsWindowPump(bool wait);
// The window's single timer: an input record of kind OS_INPUT_TIMER per period.
void     OsWindowSetTimer(COsWindow * owner, uint32_t ms);
void     OsWindowKillTimer(COsWindow * owner);
// Paints at once (outside a paint message); false when the window is gone.
bool     OsWindowRedraw(COsWindow * owner);
OsWindow OsWindowGetHandle(const COsWindow * owner);

// Fonts of a window, by index; height is a character height in pixels (negative as in GDI).
unsigned OsWindowCreateFont(COsWindow * owner, int height, bool bold, bool underline);
unsigned OsWindowGetFontHeight(COsWindow * owner, unsigned font);
// Extra line spacing for double-byte languages: 0 when either the ANSI code page's or the user's
// language is language 0, else 1 (heights up to 11), 2 (12-17) or 3 (above).
unsigned OsWindowGetFontClass(COsWindow * owner, unsigned font);
// Only while painting: 0 otherwise or for a bad font index.
unsigned OsWindowMeasureText(COsWindow * owner, unsigned font, const char text[]);
void     OsWindowDrawText(COsWindow * owner, const OsWindowText * text);

// Any top-level window.
void     OsWindowCenter(OsWindow window);
void     OsWindowMinimize(OsWindow window);
void     OsWindowRestore(OsWindow window);
OsWindow OsWindowGetForeground();
// The most recently created dialog window (parent of message boxes), or null. Any thread may ask.
OsWindow OsWindowGetMainHandle();

#ifdef OV_DEV
// Test seam: posts a window message (from any thread).
bool OsWindowPostForTest(OsWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam);
#endif
