// Inside the native windows: the table of window records.
#pragma once
#include "Os/OsWindow.h"

#include <windows.h>

#include <vector>

namespace IOsWindow {

struct Font {
    HFONT font;
    unsigned height;  // character height in pixels
    bool shared;      // a stock font, not deleted
};

struct Record {
    HBITMAP bitmap = nullptr;  // 24-bit DIB section, made on the first paint
    uint8_t * pixels = nullptr;
    std::vector<Font> fonts;
    HDC memoryDc = nullptr;    // present only while painting
    COsWindow * owner = nullptr;
    unsigned width = 0;        // rounded up to multiples of 4
    unsigned height = 0;
    HWND window = nullptr;     // null once destroyed
};

// The owner's record; an owner without a valid slot is a programming error.
Record & RecordOf(const COsWindow * owner);
Record & RecordAt(unsigned slot);
// Runs the paint cycle of a slot into a device context (BeginPaint's or GetDC's).
void PaintCycle(unsigned slot, HDC dc);
void DeleteGraphics(Record & record);

} // namespace IOsWindow
