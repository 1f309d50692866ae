// Reading the back buffer into the caller's image.
#include "Engine/Gr/GrDevInt.h"

#include <algorithm>
#include <cstring>

namespace IGrDev {

uint32_t ReadPixel(const uint8_t * at, uint32_t bytes) {
    uint32_t value = 0;
    std::memcpy(&value, at, bytes);  // little-endian words
    return value;
}

// One level from the source format into the destination's, pixel by pixel through the format
// table; both formats are described by channel masks.
void ConvertLevel(uint8_t * dst, ImgFormat dstFormat, uint32_t dstPitch, const uint8_t * src, ImgFormat srcFormat,
                  uint32_t srcPitch, uint32_t width, uint32_t height) {
    uint32_t dstBytes = ImgFmtBitsPerPixel(dstFormat) / 8;
    uint32_t srcBytes = ImgFmtBitsPerPixel(srcFormat) / 8;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t value = ImgFmtConvertPixel(dstFormat, srcFormat, ReadPixel(src + y * srcPitch + x * srcBytes,
                                                                                srcBytes));
            std::memcpy(dst + y * dstPitch + x * dstBytes, &value, dstBytes);
        }
    }
}

// Called by the back end during the flush; no source pixels when it could not read them.
void ReadBackConvert(void * dst, uint32_t dstFormat, uint32_t dstWidth, uint32_t dstHeight, const void * src,
                     uint32_t srcFormat, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcPitch) {
    uint32_t dstPitch = dstWidth * ImgFmtBitsPerPixel(dstFormat) / 8;
    if (!src) {
        MemZero(dst, size_t(dstPitch) * dstHeight);
        return;
    }
    ConvertLevel(static_cast<uint8_t *>(dst), dstFormat, dstPitch, static_cast<const uint8_t *>(src), srcFormat,
                 srcPitch, std::min(dstWidth, srcWidth), std::min(dstHeight, srcHeight));
}

} // namespace IGrDev

void GrDeviceReadBackBuffer(HGrDevice device, ImgFormat format, const ImgSize & size, void * destination) {
    ASSERT(destination);
    ASSERT(!(ImgFmtGetFlags(format) & IMG_FMT_COMPRESSED));
    GrDevice * found = IGrDev::Resolve(device);
    // Everything drawn so far belongs in the image.
    if (found->sceneOpen)
        IGrDev::EndScene(found);
    auto * command = IGrDev::Append<DdiCmdReadBackBuffer>(found, DDI_BUFFER_MAIN, DDI_CMD_READ_BACK_BUFFER);
    command->convert = IGrDev::ReadBackConvert;
    command->format = format;
    command->width = size.width;
    command->height = size.height;
    command->pixels = destination;
    IGrDev::Flush(found);
}
