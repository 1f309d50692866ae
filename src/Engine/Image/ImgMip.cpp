/*
 * Keeps a registry of mip kernels by image format and drives the matching one down a chain of
 * levels. Kernels enter the registry when constructed and leave it when destroyed; ImgMipGenerate
 * looks one up, then ImgMipReduce picks for each level whether both sides or one are halved. The
 * kernels bring groups of two or four unpacked pixels back to ImgMipReduceGroup, so the averaging
 * rules are shared. Levels are made in rising order because each reads the one before it.
 */
#include "Engine/Image/ImgMip.h"

#include "Base/rtl/EdError.h"
#include "Engine/Image/ImgCalc.h"

void ImgMipPixelKernelsLink();
void ImgMipBlockKernelsLink();

namespace IImgMip {

// Built on first use, so it exists before the first kernel registers and outlives them all.
THashTable<ImgMipKernel> & Registry() {
    static THashTable<ImgMipKernel> registry(&ImgMipKernel::link);
    return registry;
}

// Both functions are empty; calling them makes the linker keep the object files whose static
// kernel tables register themselves, as those tables have internal linkage and cannot be referred
// to from here.
const bool s_kernelsLinked = (ImgMipPixelKernelsLink(), ImgMipBlockKernelsLink(), true);

const ImgMipKernel * Find(ImgFormat format) {
    return HashFindKey4(&Registry(), format, &ImgMipKernel::format);
}

// The group's channels averaged with rounding.
ImgMipPixel Average(const ImgMipPixel group[], uint32_t count, bool withAlpha) {
    ImgMipPixel out{};
    for (uint32_t k = 0; k < 3; ++k) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < count; ++i)
            sum += group[i].c[k];
        // Half the count is added to round to nearest: 1 and 2 give (3 + 1) / 2 = 2.
        out.c[k] = (sum + count / 2) / count;
    }
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += group[i].a;
    out.a = withAlpha ? (sum + count / 2) / count : group[0].a;
    return out;
}

} // namespace IImgMip

ImgMipKernel::ImgMipKernel(ImgFormat format_) : format(format_), link{} {
    // The check has to come before the insertion, or the kernel would find itself.
    ASSERT(!IImgMip::Find(format));
    HashInsert(&IImgMip::Registry(), this, HashKey32(format));
}

ImgMipKernel::~ImgMipKernel() {
    HashRemove(&IImgMip::Registry(), this);
}

bool ImgMipHasKernel(ImgFormat format) {
    return IImgMip::Find(format) != nullptr;
}

const ImgMipKernel * ImgMipGetKernel(ImgFormat format) {
    const ImgMipKernel * kernel = IImgMip::Find(format);
    ASSERTMSG(kernel, "no mip kernel for the format");
    return kernel;
}

ImgMipPixel ImgMipReduceGroup(const ImgMipPixel group[], uint32_t count, ImgMipRule rule) {
    bool equal = true;
    for (uint32_t i = 1; i < count; ++i)
        equal = equal && group[i].a == group[0].a;
    if (rule == IMG_MIP_PLAIN)
        return IImgMip::Average(group, count, true);
    // Equal alphas give equal weights, so the plain colour average serves. Groups whose alphas are
    // all 0 end here too, which keeps total and on below from being 0 as divisors.
    if (equal)
        return IImgMip::Average(group, count, false);
    ImgMipPixel out{};
    if (rule == IMG_MIP_WEIGHTED) {
        uint32_t total = 0;
        for (uint32_t i = 0; i < count; ++i)
            total += group[i].a;
        ASSERT(total);
        for (uint32_t k = 0; k < 3; ++k) {
            uint32_t sum = 0;
            for (uint32_t i = 0; i < count; ++i)
                sum += group[i].c[k] * group[i].a;
            // Both divisions round down: colour 200 at alpha 255 beside a pixel of alpha 0 gives
            // 200 * 255 / 255 = 200 and alpha 255 / 2 = 127.
            out.c[k] = sum / total;
        }
        out.a = total / count;
        return out;
    }
    // On/off alpha: the colour of the pixels that are on; a 2x2 result is on when at least two
    // are, a pair gives its one pixel that is on.
    uint32_t on = 0, onAlpha = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!group[i].a)
            continue;
        ++on;
        onAlpha = group[i].a;
        for (uint32_t k = 0; k < 3; ++k)
            out.c[k] += group[i].c[k];
    }
    for (uint32_t k = 0; k < 3; ++k)
        out.c[k] /= on;
    out.a = on >= 2 || count == 2 ? onAlpha : 0;
    return out;
}

void ImgMipReduce(const ImgMipKernel * kernel, uint8_t * dst, uint32_t dstPitch, const uint8_t * src,
                  uint32_t srcPitch, ImgSize dims) {
    ASSERTMSG((dims.width == 1 || !(dims.width & 1)) && (dims.height == 1 || !(dims.height & 1)),
              "odd size to halve");
    // A side of 1 stays 1, so 8x1 goes to 4x1 through ReduceWidth.
    ImgSize next = {dims.width > 1 ? dims.width / 2 : 1, dims.height > 1 ? dims.height / 2 : 1};
    if (next.width < dims.width && next.height < dims.height)
        kernel->ReduceBoth(dst, dstPitch, next, src, srcPitch);
    else if (next.width < dims.width)
        kernel->ReduceWidth(dst, dstPitch, next, src, srcPitch);
    else {
        ASSERTMSG(next.height < dims.height, "nothing to halve");
        kernel->ReduceHeight(dst, dstPitch, next, src, srcPitch);
    }
}

void ImgMipGenerate(uint8_t * const levels[], ImgFormat format, ImgSize size, const uint32_t * pitches,
                    uint32_t start, uint32_t end) {
    ASSERT(!(ImgFmtGetFlags(format) & IMG_FMT_PALETTE));
    ASSERT(start >= 1 && start <= end);
    const ImgMipKernel * kernel = ImgMipGetKernel(format);
    // Sizes halve from level start - 1, so an odd side above 1 is caught where it is halved.
    ImgSize dims = ImgCalcLevelDims(size, start - 1);
    for (uint32_t i = start; i < end; ++i) {
        ImgMipReduce(kernel, levels[i], pitches ? pitches[i] : 0, levels[i - 1], pitches ? pitches[i - 1] : 0, dims);
        dims = {dims.width > 1 ? dims.width / 2 : 1, dims.height > 1 ? dims.height / 2 : 1};
    }
}
