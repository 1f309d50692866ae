// Inside the framework: fonts by number, text styles and the UI scale.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrFont.h"

namespace IFrame {

// Selecting a font set or a size step releases every built font; they are built again on use.
void    FontSelectSet(uint32_t fontSet);
void    FontSelectStep(int32_t sizeStep);
int32_t FontStep();
// A new reference to the font of a font number; its height in UI units and its flags word.
HGrFont FontGet(uint32_t font, float * height, uint32_t * flags);
// Releases every built font.
void    FontFlush();
// Forgets the font table too (tests start from an empty one).
void    FontReset();

struct CTextStyle {
    uint32_t        font;
    uint32_t        flags;
    uint32_t        color;  // ARGB
    const wchar_t * name;   // kept by the caller
};

// The style of a number: past the last style the last; a style without alpha gives way to the
// nearest lower one; with no styles the built-in one.
const CTextStyle & TextStyleGet(uint32_t style);
void               TextStyleReset();

// Applies a display size in pixels: the UI scale and the screen size in UI units; a change of
// the pixels is broadcast. A size of 0 either way is not applied.
void  ScaleApply(uint32_t width, uint32_t height);
// The last applied display size again (after a font scale change).
void  ScaleRefresh();
void  ScaleScreenSize(float * width, float * height);
void  ScaleReset();

} // namespace IFrame
