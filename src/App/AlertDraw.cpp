/*
 * Draws shapes and text for the alert controls into a bitmap of three bytes per pixel. Begin lends
 * the pixel memory for one paint and End withdraws it; in between, the shape methods cut their
 * rectangle to the bitmap and write through Pixel, which blends by alpha, while DrawText passes
 * its lines to the window's text function. CreateFonts must come before measuring or drawing text,
 * since those calls use the window and the font table it stores.
 */
#include "App/AlertDlg.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IAlertDraw {

constexpr int FONT_PIXELS[CAlertDrawContext::FONT_HEIGHTS] = {15, 18, 22};

uint8_t Blend(uint8_t old, uint8_t value, uint8_t alpha) {
    // Adding 128 rounds to the nearest value: old 100, value 200 and alpha 128 give 38428 / 255 =
    // 150. Alpha 0 keeps the old byte and alpha 255 yields exactly the new one.
    return uint8_t((old * (255 - alpha) + value * alpha + 128) / 255);
}

uint8_t Offset(uint8_t channel, int offset) {
    // Computed as int and clamped, so 250 plus 20 becomes 255 instead of wrapping to 14.
    return uint8_t(std::clamp(int(channel) + offset, 0, 255));
}

AlertColour Offset(AlertColour colour, int offset) {
    return {Offset(colour.blue, offset), Offset(colour.green, offset), Offset(colour.red, offset), colour.alpha};
}

AlertColour Half(AlertColour colour) {
    return {uint8_t(colour.blue / 2), uint8_t(colour.green / 2), uint8_t(colour.red / 2), colour.alpha};
}

} // namespace IAlertDraw

void CAlertDrawContext::Begin(uint8_t pixels[], unsigned rowPixels, unsigned width, unsigned height) {
    m_pixels = pixels;
    m_rowPixels = rowPixels;
    // A width beyond the row length would let x run on into the next row.
    m_width = std::min(width, rowPixels);
    m_height = height;
}

void CAlertDrawContext::End() {
    // With a null pointer PixelAt returns null and DrawText returns early, so drawing after the
    // paint has no effect.
    m_pixels = nullptr;
    m_rowPixels = 0;
}

void CAlertDrawContext::CreateFonts(CAlertDialog * window) {
    m_window = window;
    // The table runs by height, then variant, and Font must compute the same index: 18 pixels bold
    // is 3 * 1 + 1 = 4.
    for (unsigned h = 0; h < FONT_HEIGHTS; ++h) {
        int height = -IAlertDraw::FONT_PIXELS[h];
        m_fonts[FONT_VARIANTS * h + 0] = OsWindowCreateFont(window, height, false, false);
        m_fonts[FONT_VARIANTS * h + 1] = OsWindowCreateFont(window, height, true, false);
        m_fonts[FONT_VARIANTS * h + 2] = OsWindowCreateFont(window, height, false, true);
    }
}

unsigned CAlertDrawContext::Font(uint32_t flags) const {
    unsigned height = (flags & ALERT_TEXT_HEIGHT_22) ? 2 : (flags & ALERT_TEXT_HEIGHT_18) ? 1 : 0;
    unsigned variant = (flags & ALERT_TEXT_UNDERLINE) ? 2 : (flags & ALERT_TEXT_BOLD) ? 1 : 0;
    return m_fonts[FONT_VARIANTS * height + variant];
}

AlertRect CAlertDrawContext::Clip(const AlertRect & rect) const {
    // A rectangle wholly outside comes back empty or inverted, and the callers' loops then do not
    // run: 120 to 150 in a bitmap 100 wide becomes 120 to 100.
    return {std::max(rect.x0, 0), std::max(rect.y0, 0), std::min(rect.x1, int32_t(m_width)),
            std::min(rect.y1, int32_t(m_height))};
}

uint8_t * CAlertDrawContext::PixelAt(int32_t x, int32_t y) {
    if (!m_pixels || x < 0 || y < 0 || x >= int32_t(m_width) || y >= int32_t(m_height))
        return nullptr;
    // Rows are rowPixels apart, not m_width: x 2, y 1 with 100 pixels per row is byte (100 + 2) *
    // 3 = 306.
    return m_pixels + (size_t(y) * m_rowPixels + size_t(x)) * 3;
}

void CAlertDrawContext::Pixel(int32_t x, int32_t y, AlertColour colour) {
    uint8_t * p = PixelAt(x, y);
    if (!p)
        return;
    p[0] = IAlertDraw::Blend(p[0], colour.blue, colour.alpha);
    p[1] = IAlertDraw::Blend(p[1], colour.green, colour.alpha);
    p[2] = IAlertDraw::Blend(p[2], colour.red, colour.alpha);
}

void CAlertDrawContext::Fill(AlertColour colour, const AlertRect & rect) {
    AlertRect r = Clip(rect);
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x)
            Pixel(x, y, colour);
}

void CAlertDrawContext::Outline(AlertColour colour, const AlertRect & rect, int32_t width) {
    // Clipping only limits the loops. Edge distances are measured from the uncut rectangle, so no
    // false border appears where the bitmap cuts it off.
    AlertRect r = Clip(rect);
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x)
            if (x - rect.x0 < width || rect.x1 - 1 - x < width || y - rect.y0 < width || rect.y1 - 1 - y < width)
                Pixel(x, y, colour);
}

void CAlertDrawContext::DottedOutline(AlertColour colour, const AlertRect & rect) {
    AlertRect r = Clip(rect);
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x) {
            bool edge = x == rect.x0 || x == rect.x1 - 1 || y == rect.y0 || y == rect.y1 - 1;
            // Counted from the rectangle's own corner, so clipping does not shift the dots.
            if (edge && ((x - rect.x0) + (y - rect.y0)) % 2 == 0)
                Pixel(x, y, colour);
        }
}

// Tests run from the outside in, and dark wins over light where they meet at the corners. With
// light 1 and dark 2 on a rectangle 10 wide, a middle row has column 0 light, 1 to 7 face, 8 dark
// and 9 at half the dark colour. With dark 0 the outer line is left out too.
void CAlertDrawContext::Bevel(AlertColour colour, const AlertRect & rect, int32_t light, int32_t dark,
                              int lightOffset, int darkOffset) {
    AlertColour lightColour = IAlertDraw::Offset(colour, lightOffset);
    AlertColour darkColour = IAlertDraw::Offset(colour, darkOffset);
    AlertColour outerColour = IAlertDraw::Half(darkColour);
    AlertRect r = Clip(rect);
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x) {
            int32_t right = rect.x1 - 1 - x, bottom = rect.y1 - 1 - y;
            if (dark > 0 && (right == 0 || bottom == 0))
                Pixel(x, y, outerColour);
            else if (right < dark || bottom < dark)
                Pixel(x, y, darkColour);
            else if (x - rect.x0 < light || y - rect.y0 < light)
                Pixel(x, y, lightColour);
            else
                Pixel(x, y, colour);
        }
}

unsigned CAlertDrawContext::FontHeight(uint32_t flags) {
    return OsWindowGetFontHeight(m_window, Font(flags));
}

unsigned CAlertDrawContext::MeasureText(uint32_t flags, const char text[]) {
    return text ? OsWindowMeasureText(m_window, Font(flags), text) : 0;
}

void CAlertDrawContext::DrawText(AlertColour colour, const AlertRect & rect, uint32_t flags, const char text[]) {
    if (!text || !m_pixels)
        return;
    // Only placement bits go to the text call; height, bold and underline are already settled by
    // the chosen font.
    constexpr uint32_t PLACEMENT = ALERT_TEXT_CENTER | ALERT_TEXT_RIGHT | ALERT_TEXT_VCENTER | ALERT_TEXT_BOTTOM |
                                   ALERT_TEXT_WRAP;
    unsigned font = Font(flags);
    int32_t lineHeight = int32_t(OsWindowGetFontHeight(m_window, font) + OsWindowGetFontClass(m_window, font));
    const char * rest = text;
    // The call gets the address of `rest`, which the loop reads as the start of the text still to
    // be drawn.
    OsWindowText line{font, {colour.blue, colour.green, colour.red}, {rect.x0, rect.y0, rect.x1, rect.y1},
                      flags & PLACEMENT, text, &rest};
    for (;;) {
        OsWindowDrawText(m_window, &line);
        if (!(flags & ALERT_TEXT_WRAP) || !*rest)
            break;
        line.text = rest;
        line.rect.top += lineHeight;
        // Lines stop once their top reaches the bottom edge: from 10 to 50 with a line height of
        // 18, tops 10, 28 and 46 are drawn and 64 is not.
        if (line.rect.top >= rect.y1)
            break;
    }
}
