/*
 * Expands one block to sixteen ARGB pixels in a fixed order: colours by 2-bit index, then alpha
 * from the alpha block where there is one, then the alpha weighting undone. The last step reads
 * the alpha the second has written, so they cannot be swapped.
 */
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgDxtChannels.h"
#include "Engine/Image/ImgDxtPalette.h"
#include "Engine/Image/ImgPixelIo.h"
#include "Base/rtl/EdError.h"

void ImgDxtDecodeBlock(uint32_t pixels[16], const uint8_t block[], ImgDxtBlockKind kind, ImgDxtAlphaMode mode) {
    using namespace IImgDxt;
    ASSERT(kind >= IMG_DXT_ONE_BIT && kind <= IMG_DXT_INTERPOLATED);
    uint32_t colour[4] = {0, 0, 0, 0};
    uint32_t indices = 0;
    if (mode != IMG_DXT_ALPHA_ONLY) {
        const uint8_t * half = block + (kind == IMG_DXT_ONE_BIT ? 0 : 8);
        uint32_t c0 = half[0] | half[1] << 8, c1 = half[2] | half[3] << 8;
        ImgDxtColorPalette(colour, c0, c1);
        for (int k = 0; k < 4; ++k) {
            // With an alpha block the top byte stays zero until that block fills it; otherwise
            // only entry 3 of the three-colour palette is transparent.
            bool transparent = kind != IMG_DXT_ONE_BIT || (k == 3 && c0 <= c1);
            colour[k] |= transparent ? 0 : 0xFF000000;
        }
        indices = ImgLoad32(half + 4);
    }
    for (uint32_t i = 0; i < kPixels; ++i)
        pixels[i] = colour[indices >> (2 * i) & 3];
    if (kind == IMG_DXT_EXPLICIT)
        ImgDxtApplyAlpha4(pixels, block);
    else if (kind == IMG_DXT_INTERPOLATED)
        ImgDxtApplyAlpha8(pixels, block);

    if (mode == IMG_DXT_PREMULTIPLIED || mode == IMG_DXT_BRIGHTNESS) {
        for (uint32_t i = 0; i < kPixels; ++i) {
            uint32_t p = pixels[i], a = Alpha(p), c[3] = {Red(p), Green(p), Blue(p)};
            // OverAlpha divides by a; at zero the colour stays as decoded.
            if (mode == IMG_DXT_PREMULTIPLIED && a == 0)
                continue;
            for (uint32_t & v : c)
                v = mode == IMG_DXT_PREMULTIPLIED ? OverAlpha(v, a) : TimesAlpha(v, a);
            pixels[i] = Argb(mode == IMG_DXT_BRIGHTNESS ? 255 : a, c[0], c[1], c[2]);
        }
    }
}
