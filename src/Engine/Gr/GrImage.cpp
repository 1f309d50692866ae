// Images outside the device: buffers, conversion, mip levels and scaling.
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgScale.h"

#include <algorithm>

namespace IGrImage {

// Converts images in plain memory between formats, builds mip levels and scales. An image is an
// array of level pointers, so adding n to it skips n levels. Filtering works on "ARGB 8888" pixels
// only: images in other formats are converted to a temporary copy, filtered there and converted
// back, while images already in that format are used directly. Comparing the working pointer with
// the caller's tells whether there is a temporary to free.
bool IsPowerOfTwo(uint32_t value) {
    return value && !(value & (value - 1));
}

// Zero asks for the full chain and larger requests are cut to it: where the size allows 7 levels,
// 0 and 9 both give 7, and 3 gives 3.
uint32_t Levels(ImgSize size, uint32_t maxLevels) {
    uint32_t levels = ImgCalcMaxLevels(size);
    return maxLevels && maxLevels < levels ? maxLevels : levels;
}

// A conversion between formats that has no direct converter is told to the trace.
void TraceSteps(const char function[], uint32_t steps, ImgFormat target, ImgFormat source, ImgBltMode mode) {
    if (steps == 2)
        GrPerfReportSlowBlit(__FILE__, __LINE__, function, target, source, mode);
}

// One level-0 "ARGB 8888" copy of an image, or the image itself when it is in that format.
ImgBuffer * AsArgb(ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size) {
    // The caller gets its own pointer back here but owns the copy made below, so it must compare
    // the two before freeing.
    if (format == IMG_ARGB_8888)
        return image;
    ImgBuffer * work = ImgMemAlloc(IMG_ARGB_8888, size, 1, nullptr);
    bool converted = ConvertChain(work, nullptr, IMG_ARGB_8888, image, palette, format, size, 1, 0, nullptr);
    ASSERT(converted);
    return work;
}

} // namespace IGrImage

ImgBuffer * GrImageAlloc(ImgFormat format, ImgSize size, uint32_t levels, uint32_t ** palette) {
    return ImgMemAlloc(format, size, levels, palette);
}

void GrImageFree(ImgBuffer * image) {
    ImgMemFree(image);
}

uint32_t GrImageGetMaxLevels(ImgSize size) {
    return ImgCalcMaxLevels(size);
}

void GrImageBlt(ImgBuffer * target, const uint32_t * targetPalette, ImgFormat targetFormat, const ImgBuffer * source,
                const uint32_t * sourcePalette, ImgFormat sourceFormat, ImgSize size, uint32_t maxLevels,
                ImgBltMode mode) {
    ImgBltCheckPalette(targetFormat, targetPalette);
    ImgBltCheckPalette(sourceFormat, sourcePalette);
    // Starts at 1, the count that TraceSteps leaves unreported.
    uint32_t steps = 1;
    bool converted = IGrImage::ConvertChain(target, targetPalette, targetFormat, source, sourcePalette, sourceFormat,
                                            size, IGrImage::Levels(size, maxLevels), mode, &steps);
    ASSERTMSG(converted, "no converter");
    IGrImage::TraceSteps("GrImageBlt()", steps, targetFormat, sourceFormat, mode);
}

void GrImageBltRect(ImgBuffer * target, const uint32_t * targetPalette, ImgFormat targetFormat, uint32_t x, uint32_t y,
                    ImgSize targetSize, const ImgBuffer * source, const uint32_t * sourcePalette,
                    ImgFormat sourceFormat, ImgRect rect, ImgSize sourceSize, uint32_t maxLevels, ImgBltMode mode) {
    ImgBltCheckPalette(targetFormat, targetPalette);
    ImgBltCheckPalette(sourceFormat, sourcePalette);
    // Compressed formats store blocks of 4 x 4 pixels, so offsets and edges must fall on multiples
    // of 4: x = 6 fails, x = 8 passes. Only the target's format sets the step.
    uint32_t step = (ImgFmtGetFlags(targetFormat) & IMG_FMT_COMPRESSED) ? 4 : 1;
    uint32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    ASSERT(x % step == 0 && width % step == 0);
    ASSERT(y % step == 0 && height % step == 0);
    ASSERT(rect.left % step == 0 && rect.right % step == 0 && width % step == 0);
    ASSERT(rect.top % step == 0 && rect.bottom % step == 0 && height % step == 0);
    ASSERT(IGrImage::IsPowerOfTwo(targetSize.width) && IGrImage::IsPowerOfTwo(targetSize.height));
    ASSERT(IGrImage::IsPowerOfTwo(sourceSize.width) && IGrImage::IsPowerOfTwo(sourceSize.height));
    // The shorter chain decides, so neither image is asked for a level it cannot have: chains of 7
    // and 5 give 5, and a maxLevels of 3 lowers that to 3.
    uint32_t levels = std::min(ImgCalcMaxLevels(targetSize), ImgCalcMaxLevels(sourceSize));
    if (maxLevels)
        levels = std::min(levels, maxLevels);
    uint32_t steps = 1;
    ImgBltConvertRect(target, targetPalette, targetFormat, x, y, targetSize, nullptr, source, sourcePalette,
                      sourceFormat, rect, sourceSize, nullptr, std::min(levels, IMG_BLT_MAX_LEVELS), mode, &steps);
    IGrImage::TraceSteps("GrImageBlt()", steps, targetFormat, sourceFormat, mode);
}

// `count` is the length of the whole chain, not the number of levels to make: first 1 and count 4
// write levels 1, 2 and 3. Levels below `first` must already hold pixels.
void GrImageGenerateMips(ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t first,
                         uint32_t count, float filter) {
    ASSERT(format < IMG_FORMAT_COUNT);
    // Level 0 has no larger level to be made from.
    ASSERT(first);
    uint32_t most = ImgCalcMaxLevels(size);
    if (!count || count > most)
        count = most;
    // Besides skipping empty work, this keeps the unsigned `count - first` below from wrapping.
    if (first >= count)
        return;
    ImgBuffer * work = image;
    if (format != IMG_ARGB_8888) {
        // The copy has room for the whole chain, but only the levels below `first` are converted
        // into it; the loop fills the rest.
        work = ImgMemAlloc(IMG_ARGB_8888, size, count, nullptr);
        bool converted = IGrImage::ConvertChain(work, nullptr, IMG_ARGB_8888, image, palette, format, size, first, 0,
                                                nullptr);
        ASSERT(converted);
    }
    // Each level is made from the one before it, so the order must be ascending. Staying in the
    // working copy means a level is not built from pixels already reduced to the target format.
    for (uint32_t level = first; level < count; ++level)
        ImgScaleHalfOrGeneric(reinterpret_cast<uint32_t *>(work[level]), ImgCalcLevelDims(size, level),
                              reinterpret_cast<const uint32_t *>(work[level - 1]), ImgCalcLevelDims(size, level - 1),
                              filter);
    if (work == image)
        return;
    // Both arrays and the size are moved on to level `first`, so the caller's lower levels are not
    // written again.
    bool converted = IGrImage::ConvertChain(image + first, palette, format, work + first, nullptr, IMG_ARGB_8888,
                                            ImgCalcLevelDims(size, first), count - first, 0, nullptr);
    ASSERT(converted);
    ImgMemFree(work);
}

// Reads and writes level 0 only; further levels of the target are left to GrImageGenerateMips.
void GrImageScale(ImgBuffer * target, const uint32_t * targetPalette, ImgFormat targetFormat, ImgSize targetSize,
                  const ImgBuffer * source, const uint32_t * sourcePalette, ImgFormat sourceFormat,
                  ImgSize sourceSize, float filter) {
    ASSERT(targetFormat < IMG_FORMAT_COUNT && sourceFormat < IMG_FORMAT_COUNT);
    ASSERT(targetSize.width && targetSize.height && sourceSize.width && sourceSize.height);
    // The cast only lets AsArgb return the caller's image as it is; the pixels are just read from
    // here on.
    ImgBuffer * from = IGrImage::AsArgb(const_cast<ImgBuffer *>(source), sourcePalette, sourceFormat, sourceSize);
    // An "ARGB 8888" target receives the scaled pixels directly, which saves the second
    // conversion.
    ImgBuffer * to = targetFormat == IMG_ARGB_8888 ? target : ImgMemAlloc(IMG_ARGB_8888, targetSize, 1, nullptr);
    ImgScaleHalfOrGeneric(reinterpret_cast<uint32_t *>(to[0]), targetSize, reinterpret_cast<const uint32_t *>(from[0]),
                          sourceSize, filter);
    if (to != target) {
        bool converted = IGrImage::ConvertChain(target, targetPalette, targetFormat, to, nullptr, IMG_ARGB_8888,
                                                targetSize, 1, 0, nullptr);
        ASSERT(converted);
        ImgMemFree(to);
    }
    // Freed only when AsArgb made a copy; otherwise `from` is the caller's own image.
    if (from != source)
        ImgMemFree(from);
}
