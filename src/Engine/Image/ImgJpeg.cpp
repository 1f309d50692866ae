/*
 * Passes a single "XRGB 8888" level to the system's JPEG encoder at a fixed quality, turning down
 * other formats and level counts first.
 */
#include "Engine/Image/ImgJpeg.h"
#include "Os/OsJpeg.h"

constexpr uint32_t kJpegQuality = 95;

bool ImgJpegWrite(const ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t levels,
                  ImgFileBytes * out) {
    (void)palette;
    if (format != IMG_XRGB_8888 || levels != 1 || (!size.width && !size.height))
        return false;
    return OsJpegEncode(image[0], size.width, size.height, kJpegQuality, out);
}
