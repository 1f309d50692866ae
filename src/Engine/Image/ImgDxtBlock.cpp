#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgDxtChannels.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstring>

namespace IImgDxt {

// The two passes of the weighted alpha modes, kept out of line: the straight mode's path, the
// common one, then keeps none of their registers.
[[gnu::noinline]] void AlphaFromBrightness(uint32_t pixels[kPixels]) {
    for (uint32_t i = 0; i < kPixels; ++i) {
        uint32_t p = pixels[i];
        pixels[i] = (p & 0xFFFFFF) | std::max({Red(p), Green(p), Blue(p)}) << 24;
    }
}

// The colours as the alpha block decodes: premultiplied, or divided by the brightness.
[[gnu::noinline]] void WeightColours(uint32_t pixels[kPixels], const uint8_t alpha[8], ImgDxtBlockKind kind,
                                     ImgDxtAlphaMode mode) {
    if (kind == IMG_DXT_EXPLICIT)
        ImgDxtApplyAlpha4(pixels, alpha);
    else if (kind == IMG_DXT_INTERPOLATED)
        ImgDxtApplyAlpha8(pixels, alpha);
    for (uint32_t i = 0; i < kPixels; ++i) {
        uint32_t p = pixels[i], a = Alpha(p), c[3] = {Red(p), Green(p), Blue(p)};
        for (uint32_t & v : c) {
            if (mode == IMG_DXT_PREMULTIPLIED)
                v = TimesAlpha(v, a);
            else
                v = a ? OverAlpha(v, a) : 0;
        }
        pixels[i] = Argb(a, c[0], c[1], c[2]);
    }
}

} // namespace IImgDxt

void ImgDxtEncodeBlock(uint32_t out[4], uint32_t * words, uint32_t pixels[16], ImgDxtBlockKind kind,
                       ImgDxtAlphaMode mode) {
    using namespace IImgDxt;
    ASSERT(kind <= IMG_DXT_INTERPOLATED && mode <= IMG_DXT_ALPHA_ONLY);
    // Colour blocks of straight colours, the common case, go to the colour block with nothing kept.
    if (kind <= IMG_DXT_ONE_BIT && mode == IMG_DXT_STRAIGHT) {
        *words = 2;
        EncodeColorWords(out, pixels, kind == IMG_DXT_ONE_BIT ? 128 : 0);
        return;
    }
    *words = 0;
    if (mode == IMG_DXT_BRIGHTNESS)
        AlphaFromBrightness(pixels);
    uint8_t alpha[8];
    if (kind == IMG_DXT_EXPLICIT || kind == IMG_DXT_INTERPOLATED) {
        if (kind == IMG_DXT_EXPLICIT)
            ImgDxtEncodeAlpha4(alpha, pixels);
        else
            ImgDxtEncodeAlpha8(alpha, pixels);
        std::memcpy(out, alpha, sizeof alpha);
        *words = 2;
    }
    if (mode == IMG_DXT_ALPHA_ONLY)
        return;
    if (mode == IMG_DXT_PREMULTIPLIED || mode == IMG_DXT_BRIGHTNESS)
        WeightColours(pixels, alpha, kind, mode);
    EncodeColorWords(out + *words, pixels, kind == IMG_DXT_ONE_BIT ? 128 : 0);
    *words += 2;
}
