/*
 * Paints the native windows through an off-screen 24-bit bitmap and provides the fonts and text
 * output their owners use while painting. PaintCycle fills the bitmap with the button face colour,
 * publishes a memory DC in the record, lets the owner paint, and copies the result to the target
 * DC. Measuring and drawing text need that DC, so outside a cycle they output nothing. Fonts are
 * created per owner and addressed by their index in the record until DeleteGraphics clears the
 * list.
 */
#include "Os/OsWindow.h"
#include "Base/rtl/EdError.h"
#include "Os/OsLocale.h"
#include "Os/Win32/OsWin32Window.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace IOsWindow {

constexpr size_t FONT_GROWTH = 32;
constexpr int SHELL_FONT_LIMIT = 21;  // taller fonts use the default face

// One flag for all slots: a paint that starts while any window is painting returns at once.
bool s_painting = false;

// Settings where lines break anywhere, not at blanks: ANSI code page and user language together.
bool BreaksAnywhere() {
    struct Pair {
        uint32_t ansi, user;
    };
    const Pair pairs[] = {
        {5, OS_LANGUAGE_JAPANESE},
        {2, OS_LANGUAGE_KOREAN},
        {3, OS_LANGUAGE_CHINESE_TRADITIONAL},
        {4, OS_LANGUAGE_CHINESE_SIMPLIFIED},
    };
    uint32_t ansi = OsGetAnsiLanguage(), user = OsGetUserLanguage();
    // Both halves must match: a Japanese code page with a Korean user language still breaks at
    // blanks.
    for (const Pair & pair : pairs)
        if (pair.ansi == ansi && pair.user == user)
            return true;
    return false;
}

const char * NextChar(const char * p, const char * end) {
    // A lead byte takes its trail byte with it, but one at the very end counts as a single byte,
    // so the step never passes the end.
    const char * next = p + (IsDBCSLeadByte(BYTE(*p)) && p + 1 < end ? 2 : 1);
    return next;
}

// The size starts at zero, so a failed measurement gives width 0.
int Width(HDC dc, const char text[], size_t length) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text, int(length), &size);
    return size.cx;
}

// How many bytes of the line fit the width, cut between whole characters and, where lines
// break at blanks, just after the last blank.
size_t FitLength(HDC dc, const char text[], size_t length, int width) {
    if (Width(dc, text, length) <= width)
        return length;
    const char * end = text + length;
    // Each prefix is measured whole, from the start of the line. The result stays 0 when not even
    // the first character fits.
    size_t fit = 0;
    for (const char * p = text; p < end;) {
        const char * next = NextChar(p, end);
        if (Width(dc, text, size_t(next - text)) > width)
            break;
        fit = size_t(next - text);
        p = next;
    }
    // For "ab cd" with four bytes fitting, the scan back finds the blank at index 2 and returns 3,
    // leaving "cd" for the next line. Without a blank the word is cut at the last character that
    // fits.
    if (!BreaksAnywhere())
        for (size_t i = fit; i > 0; --i)
            if (text[i - 1] == ' ')
                return i;
    return fit;
}

// Treats the bitmap as one unbroken run of pixels. DIB rows are padded to 4 bytes, but the width
// is a multiple of 4, so a row of 3 * width bytes needs no padding: width 8 gives 24 bytes. The
// pixel order is blue, green, red.
void FillButtonFace(const Record & record) {
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    const uint8_t bgr[3] = {GetBValue(face), GetGValue(face), GetRValue(face)};
    size_t count = size_t(record.width) * record.height;
    for (size_t i = 0; i < count; ++i)
        std::memcpy(record.pixels + 3 * i, bgr, 3);
}

void PaintCycle(unsigned slot, HDC dc) {
    if (s_painting)
        return;
    s_painting = true;
    Record * record = &RecordAt(slot);
    if (HDC memory = CreateCompatibleDC(dc)) {
        // The bitmap is kept between paints with the size it got here; if creation fails, the next
        // paint tries again.
        if (!record->bitmap) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(info.bmiHeader);
            info.bmiHeader.biWidth = LONG(record->width);
            info.bmiHeader.biHeight = -LONG(record->height);  // top-down
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 24;
            info.bmiHeader.biCompression = BI_RGB;
            void * pixels = nullptr;
            record->bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
            record->pixels = record->bitmap ? static_cast<uint8_t *>(pixels) : nullptr;
        }
        if (record->bitmap) {
            FillButtonFace(*record);
            HGDIOBJ previous = SelectObject(memory, record->bitmap);
            record->memoryDc = memory;
            record->owner->Paint(record->pixels, record->width);
            // The owner's code has just run and may have changed the table, so the record is
            // looked up again instead of using the earlier pointer.
            record = &RecordAt(slot);
            GdiFlush();
            BitBlt(dc, 0, 0, int(record->width), int(record->height), memory, 0, 0, SRCCOPY);
            // The bitmap must leave the DC before it can be deleted later, since GDI does not
            // delete a bitmap that is still selected.
            SelectObject(memory, previous);
            record->memoryDc = nullptr;
        }
        DeleteDC(memory);
    }
    s_painting = false;
}

// Leaves the record empty: the next paint makes a new bitmap, and font indices handed out before
// no longer apply.
void DeleteGraphics(Record & record) {
    if (record.bitmap)
        DeleteObject(record.bitmap);
    record.bitmap = nullptr;
    record.pixels = nullptr;
    for (size_t i = record.fonts.size(); i-- > 0;)
        if (!record.fonts[i].shared)
            DeleteObject(record.fonts[i].font);
    record.fonts.clear();
}

HFONT CreateNativeFont(int height, int weight, bool underline) {
    if (OsIsWin9x()) {
        // Here the default GUI font supplies the face and character set; only height, weight and
        // underline are replaced.
        LOGFONTA description{};
        if (!GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof(description), &description))
            return nullptr;
        description.lfHeight = height;
        description.lfWeight = weight;
        description.lfUnderline = underline;
        return CreateFontIndirectA(&description);
    }
    // The sign of the height does not affect the choice of face: -20 asks for the named face,
    // while 21 passes null and leaves the choice to GDI.
    return CreateFontA(height, 0, 0, 0, weight, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                       std::abs(height) < SHELL_FONT_LIMIT ? "MS Shell Dlg" : nullptr);
}

} // namespace IOsWindow

unsigned OsWindowCreateFont(COsWindow * owner, int height, bool bold, bool underline) {
    using namespace IOsWindow;
    Record & record = RecordOf(owner);
    Font font{CreateNativeFont(height, bold ? FW_BOLD : FW_NORMAL, underline), unsigned(std::abs(height)), false};
    if (!font.font) {
        // The stock font stands in when creation fails, so the caller always gets a usable index.
        // The record still holds the requested height, not that of the stock font.
        font.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        font.shared = true;
    }
    if (record.fonts.size() == record.fonts.capacity())
        record.fonts.reserve(record.fonts.size() + FONT_GROWTH);
    record.fonts.push_back(font);
    return unsigned(record.fonts.size() - 1);
}

unsigned OsWindowGetFontHeight(COsWindow * owner, unsigned font) {
    IOsWindow::Record & record = IOsWindow::RecordOf(owner);
    ASSERT(font < record.fonts.size());
    return record.fonts[font].height;
}

unsigned OsWindowGetFontClass(COsWindow * owner, unsigned font) {
    unsigned height = OsWindowGetFontHeight(owner, font);
    if (OsGetAnsiLanguage() == 0 || OsGetUserLanguage() == 0)
        return 0;
    // Heights up to 11 give class 1, 12 to 17 class 2, and 18 or more class 3. Class 0 is returned
    // above when either language is 0.
    return height <= 11 ? 1 : height <= 17 ? 2 : 3;
}

unsigned OsWindowMeasureText(COsWindow * owner, unsigned font, const char text[]) {
    IOsWindow::Record & record = IOsWindow::RecordOf(owner);
    if (!text || !record.memoryDc || font >= record.fonts.size())
        return 0;
    HGDIOBJ previous = SelectObject(record.memoryDc, record.fonts[font].font);
    int width = IOsWindow::Width(record.memoryDc, text, std::strlen(text));
    SelectObject(record.memoryDc, previous);
    return unsigned(width);
}

// Draws one line per call. The caller continues from rest until it reaches the terminator:
// "Hello\nWorld" draws "Hello" and leaves rest at "World".
void OsWindowDrawText(COsWindow * owner, const OsWindowText * text) {
    ASSERT(text && text->text);
    IOsWindow::Record & record = IOsWindow::RecordOf(owner);
    const char * line = text->text;
    if (!record.memoryDc || text->font >= record.fonts.size()) {
        // Nothing can be drawn, but rest still moves to the end so that a caller looping over the
        // lines finishes.
        if (text->rest)
            *text->rest = line + std::strlen(line);
        return;
    }
    HDC dc = record.memoryDc;
    HGDIOBJ previous = SelectObject(dc, record.fonts[text->font].font);
    const char * lineFeed = std::strchr(line, '\n');
    size_t length = lineFeed ? size_t(lineFeed - line) : std::strlen(line);
    const OsWindowRect & r = text->rect;
    uint32_t flags = text->flags;
    if (flags & OS_WINDOW_TEXT_WRAP)
        length = IOsWindow::FitLength(dc, line, length, r.right - r.left);

    // The alignment decides which point of the text x names: for a rectangle from 10 to 110, x is
    // 10 for left, 110 for right and 60 for centre.
    UINT align = TA_LEFT;
    int x = r.left;
    if (flags & OS_WINDOW_TEXT_RIGHT)
        align = TA_RIGHT, x = r.right;
    else if (flags & OS_WINDOW_TEXT_CENTER)
        align = TA_CENTER, x = (r.left + r.right) / 2;
    int y = r.top;
    if (flags & OS_WINDOW_TEXT_BOTTOM) {
        align |= TA_BOTTOM;
        y = r.bottom;
    } else if (flags & OS_WINDOW_TEXT_VCENTER) {
        // With top 10, bottom 40 and height 12, y becomes 10 + (30 - 12) / 2 = 19. A font taller
        // than the rectangle stays at the top.
        int fontHeight = int(record.fonts[text->font].height);
        if (fontHeight <= r.bottom - r.top)
            y = r.top + (r.bottom - r.top - fontHeight) / 2;
    }
    SetTextAlign(dc, align);
    SetBkMode(dc, TRANSPARENT);
    // The colour is stored blue first, like the pixels.
    SetTextColor(dc, RGB(text->colour[2], text->colour[1], text->colour[0]));
    RECT clip{r.left, r.top, r.right, r.bottom};
    ExtTextOutA(dc, x, y, (flags & OS_WINDOW_TEXT_WRAP) ? 0 : ETO_CLIPPED, &clip, line, UINT(length), nullptr);
    GdiFlush();  // the owner writes pixels directly next
    SelectObject(dc, previous);

    if (text->rest) {
        // Blanks at the break are dropped, then at most one line feed. So "a\n\nb" keeps its empty
        // line: the first call leaves "\nb", and the second draws nothing and leaves "b".
        const char * rest = line + length;
        while (*rest == ' ')
            ++rest;
        if (*rest == '\n')
            ++rest;
        *text->rest = rest;
    }
}
