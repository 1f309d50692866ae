// The game's fonts and text styles, entered into the frame framework at UI start-up.
#include "Ui/Shell/Services/UiFonts.h"
#include "Const/ConstFont.h"
#include "Engine/Frame/Frame.h"

#include <array>
#include <cstring>
#include <string>

namespace IUiFonts {

// Set on the first call and not cleared here, so a later UI start in the same process skips the
// registration.
bool s_registered;
// The framework keeps the names' pointers.
std::array<std::wstring, CONST_TEXT_STYLES> s_styleNames;

} // namespace IUiFonts

void UiRegisterFonts() {
    if (IUiFonts::s_registered)
        return;
    IUiFonts::s_registered = true;
    // The ranges are common to all the fonts, so they are built once, ahead of the font loop.
    FrCharRange ranges[CONST_GLYPH_RANGES];
    for (uint32_t i = 0; i < CONST_GLYPH_RANGES; ++i)
        ranges[i] = {ConstGetFontCommon()[i].first, ConstGetFontCommon()[i].end};
    for (uint32_t i = 0; i < CONST_FONTS; ++i) {
        const ConstFont * f = ConstGetFont(i);
        const uint32_t description[2] = {f->pixelHeight, f->cellHeight};
        FrSetFontEntry(f->family, f->style, f->sizeClass, f->flag, description, CONST_FONT_LANGUAGES, f->files, ranges);
    }
}

void UiDefineTextStyles() {
    for (uint32_t i = 0; i < CONST_TEXT_STYLES; ++i) {
        const ConstTextStyle * s = ConstGetTextStyle(i);
        std::wstring & name = IUiFonts::s_styleNames[i];
        // Widens the name one character at a time, with no code page conversion, into storage that
        // outlives this call.
        name.assign(s->name, s->name + std::strlen(s->name));
        // Alpha is fixed at 255 and each channel is cut to a byte: red 255, green 128, blue 0
        // gives 0xFFFF8000.
        const uint32_t color = 0xFF000000u | (s->red & 0xFF) << 16 | (s->green & 0xFF) << 8 | (s->blue & 0xFF);
        FrDefineTextStyle(i, s->font, s->flags, color, name.empty() ? nullptr : name.c_str());
    }
}
