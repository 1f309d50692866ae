// Inside the framework: line breaking, text layout, text requests and tooltips.
#pragma once
#include "Engine/Frame/FrFrame.h"
#include "Engine/Gr/GrFont.h"

#include <vector>

namespace IFrame {

// East Asian units, between which a line may break without a space.
bool TextIsWide(wchar_t c);
// May a line that starts at t break before unit p?
bool TextMayBreak(const wchar_t text[], uint32_t t, uint32_t p);

// The font a layout measures with; `height` is the line height in UI units.
struct CTextFont {
    HGrFont  font;
    float    height;
    uint32_t drawFlags;
};

// One broken line: its first unit, the units drawn and consumed, its width.
struct CTextLine {
    uint32_t start;
    uint32_t drawn;
    uint32_t consumed;
    float    width;
};

// The line from unit t (`remaining` units left) within `width`, starting `offset` in.
CTextLine TextBreakLine(const CTextFont & font, const wchar_t text[], uint32_t t, uint32_t remaining, float width,
                        float offset, bool singleLine);

// Lays out the request for the frame; with `models` one text model per line is appended.
void TextLayout(const CFrame * frame, const FrTextDraw & request, std::vector<HandleRec *> * models);

// Destruction steps: the frame's text requests end silently; its tooltip record goes.
void TextLeave(CFrame * frame);
void TipLeave(CFrame * frame);

} // namespace IFrame
