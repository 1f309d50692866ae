// The alpha of one texel, for queries against terrain textures.
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgDxt.h"

#include <algorithm>
#include <vector>

uint32_t GrTextureSampleAlpha(HGrTexture texture, float u, float v, uint32_t level) {
    ASSERT(u >= 0 && u <= 1 && v >= 0 && v <= 1);
    CIGrTexture2dData * found = IGrTex::Resolve2d(texture, nullptr);
    found->ReloadIfReleased();
    if (!found->IsReady())
        found->Complete();
    // Nothing to read (an archive file not there yet, an empty texture) reads as transparent.
    if (!found->pixels)
        return 0;
    level = std::min(level, found->levels - 1);
    ImgSize size = ImgCalcLevelDims(found->size, level);
    if (found->format == IMG_DXT5)
        return ImgSampleAlpha(found->pixels[level], IMG_DXT5, size, u, v);
    // Any other format: that level as "ARGB 8888", the texel chosen as for "DXT5".
    if (!IGrImage::CanConvert(IMG_ARGB_8888, found->format, 0, true))
        return 0;
    std::vector<uint32_t> pixels(size_t(size.width) * size.height);
    uint8_t * dst[] = {reinterpret_cast<uint8_t *>(pixels.data())};
    const uint8_t * src[] = {found->pixels[level]};
    ImgBltConvert(dst, nullptr, IMG_ARGB_8888, nullptr, src, nullptr, found->format, nullptr, size, 1, 0, nullptr);
    uint32_t x = MathFloorToUnsigned(float(size.width - 1) * u);
    uint32_t y = MathFloorToUnsigned(float(size.height - 1) * v);
    return pixels[size_t(y) * size.width + x] >> 24;
}
