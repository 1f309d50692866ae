/*
 * Appends level 0 to the output unchanged and refuses palette formats, several levels or more than
 * 0xFFFFFFFF bytes.
 */
#include "Engine/Image/ImgRaw.h"

#include <cstring>

bool ImgRawWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                 ImgFileBytes * out) {
    (void)palette;
    if (levels != 1 || (ImgFmtGetFlags(format) & IMG_FMT_PALETTE))
        return false;
    // Widened to 64 bits before multiplying, so a huge size reaches the limit check unwrapped.
    uint64_t bytes = uint64_t(size.width) * size.height * ImgFmtBitsPerPixel(format) / 8;
    if (bytes > 0xFFFFFFFF)
        return false;
    out->Append(image[0], size_t(bytes));
    return true;
}
