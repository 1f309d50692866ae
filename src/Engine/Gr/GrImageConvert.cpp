// Whole mip chains through the converter registry, a few levels per call.
#include "Engine/Gr/GrImage.h"
#include "Engine/Image/ImgCalc.h"

#include <algorithm>

bool IGrImage::CanConvert(ImgFormat target, ImgFormat source, ImgBltMode mode, bool samePalette) {
    // Equal formats with different palettes skip the direct route unless blending, since a plain
    // copy would keep indices that mean other colours in the target palette.
    if ((target != source || samePalette || (mode & IMG_BLT_BLEND)) && ImgBltFind(target, source, mode))
        return true;
    // The first of the two steps runs with mode 0, so the caller's mode, blending included,
    // applies only to the step that writes the target.
    return ImgBltFind(IMG_ARGB_8888, source, 0) && ImgBltFind(target, IMG_ARGB_8888, mode);
}

bool IGrImage::ConvertChain(ImgBuffer * dst, const uint32_t * dstPalette, ImgFormat dstFormat, const ImgBuffer * src,
                            const uint32_t * srcPalette, ImgFormat srcFormat, ImgSize size, uint32_t count,
                            ImgBltMode mode, uint32_t * steps) {
    if (!CanConvert(dstFormat, srcFormat, mode, dstPalette == srcPalette))
        return false;
    uint32_t most = 1;
    for (uint32_t first = 0; first < count; first += IMG_BLT_MAX_LEVELS) {
        uint32_t used = 1;
        // `used` starts at 1 for each call and the maximum is kept, so one two-step call makes the
        // whole chain report 2.
        ImgBltConvert(dst + first, dstPalette, dstFormat, nullptr, src + first, srcPalette, srcFormat, nullptr,
                      ImgCalcLevelDims(size, first), std::min(count - first, IMG_BLT_MAX_LEVELS), mode, &used);
        most = std::max(most, used);
    }
    if (steps)
        *steps = most;
    return true;
}
