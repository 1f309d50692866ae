// The converter registry and the whole-image conversion entry.
#include "Engine/Image/ImgBlt.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgPal.h"

// Defined next to the kernels; naming them here keeps their object files in every link.
void ImgBltCopyKernelsLink();
void ImgBltPixelKernelsLink();
void ImgBltBlockKernelsLink();
void ImgBltRecodeKernelsLink();
void ImgBltBlendKernelsLink();
void ImgBltBlendBlocksKernelsLink();

namespace IImgBlt {

constexpr size_t REGISTRY_BUCKETS = 8;

// Built on first use, so it exists before the first converter registers whatever the
// order of the static initialisers, and outlives every converter at exit.
THashTable<ImgBltConverter> & Registry() {
    static THashTable<ImgBltConverter> registry(&ImgBltConverter::link, REGISTRY_BUCKETS);
    return registry;
}

// The calls matter only as references for the linker; the trailing true just gives the constant a
// value. A new kernel file needs its link function declared above and called here.
const bool s_kernelsLinked = (ImgBltCopyKernelsLink(), ImgBltPixelKernelsLink(),
                               ImgBltBlockKernelsLink(), ImgBltRecodeKernelsLink(), ImgBltBlendKernelsLink(),
                               ImgBltBlendBlocksKernelsLink(), true);

} // namespace IImgBlt

ImgBltConverter::ImgBltConverter(ImgFormat target_, ImgFormat source_, ImgBltMode mode_)
    : target(target_), source(source_), mode(mode_), link{} {
    // Two converters for one triple would make the result of a lookup ambiguous.
    ASSERT(!ImgBltFind(target, source, mode));
    HashInsert(&IImgBlt::Registry(), this, ImgBltHash(target, source, mode));
}

ImgBltConverter::~ImgBltConverter() {
    HashRemove(&IImgBlt::Registry(), this);
}

// Not unique: a target of 8 or more runs into the source bits, so target 9 with source 0 and
// target 1 with source 1 both give 72 in mode 0. ImgBltFind therefore compares the whole triple as
// well.
uint32_t ImgBltHash(ImgFormat target, ImgFormat source, ImgBltMode mode) {
    return ((source << 3 | target) << 3) | mode;
}

const ImgBltConverter * ImgBltFind(ImgFormat target, ImgFormat source, ImgBltMode mode) {
    return IImgBlt::Registry().Find(ImgBltHash(target, source, mode), [&](const ImgBltConverter & c) {
        return c.target == target && c.source == source && c.mode == mode;
    });
}

void ImgBltChooseConverters(ImgFormat target, ImgFormat source, ImgBltMode mode, bool samePalette,
                            const ImgBltConverter ** first, const ImgBltConverter ** second) {
    *first = nullptr;
    *second = nullptr;
    // Equal palettised formats with different palettes skip the direct converter, because indices
    // copied as they are would pick other colours. Blending may still go direct, since its
    // converter is given both palettes.
    if (target != source || samePalette || (mode & IMG_BLT_BLEND))
        *first = ImgBltFind(target, source, mode);
    // Otherwise the route is through ARGB 8888. The first step uses mode 0 because the
    // intermediate holds no target pixels to blend with or keep; the mode applies to the second
    // step.
    if (*first)
        return;
    *first = ImgBltFind(IMG_ARGB_8888, source, 0);
    *second = ImgBltFind(target, IMG_ARGB_8888, mode);
    ASSERTMSG(*first && *second, "no converter");
}

void ImgBltCalcPitches(ImgFormat format, uint32_t width, uint32_t levels, uint32_t pitches[]) {
    ImgSize block = ImgFmtGetBlockSize(format);
    uint32_t bits = ImgFmtBitsPerPixel(format);
    for (uint32_t n = 0; n < levels; ++n) {
        // Widths stop at 1 instead of reaching 0: width 4 at level 3 gives 1.
        uint32_t w = width >> n ? width >> n : 1;
        w = (w + block.width - 1) / block.width * block.width;
        // For 4x4 blocks at 4 bits a pixel, width 10 rounds up to 12 and gives 12 * 4 * 4 / 8 = 24
        // bytes, three blocks of 8.
        pitches[n] = w * block.height * bits / 8;
    }
}

// The result may point into `own`, which must hold `levels` entries and outlive its use.
const uint32_t * ImgBltPitchesOrOwn(const uint32_t * given, ImgFormat format, uint32_t width, uint32_t levels,
                                    uint32_t own[]) {
    if (given)
        return given;
    ImgBltCalcPitches(format, width, levels, own);
    return own;
}

const uint32_t * ImgBltCheckPalette(ImgFormat format, const uint32_t * palette) {
    if (!(ImgFmtGetFlags(format) & IMG_FMT_PALETTE))
        return nullptr;
    ASSERTMSG(palette, "palettised format without palette");
    return palette;
}

void ImgBltConvert(uint8_t * const dstLevels[], const uint32_t * dstPalette, ImgFormat dstFormat,
                   const uint32_t * dstPitches, const uint8_t * const srcLevels[], const uint32_t * srcPalette,
                   ImgFormat srcFormat, const uint32_t * srcPitches, ImgSize size, uint32_t levels,
                   ImgBltMode mode, uint32_t * steps) {
    // Has to come before the palettes are compared below: formats without a palette get null here,
    // so a stray pointer can't make two equal formats look different.
    dstPalette = ImgBltCheckPalette(dstFormat, dstPalette);
    srcPalette = ImgBltCheckPalette(srcFormat, srcPalette);
    ASSERT(levels <= IMG_BLT_MAX_LEVELS);
    uint32_t dstOwn[IMG_BLT_MAX_LEVELS], srcOwn[IMG_BLT_MAX_LEVELS];
    dstPitches = ImgBltPitchesOrOwn(dstPitches, dstFormat, size.width, levels, dstOwn);
    srcPitches = ImgBltPitchesOrOwn(srcPitches, srcFormat, size.width, levels, srcOwn);
    const ImgBltConverter * first;
    const ImgBltConverter * second;
    ImgBltChooseConverters(dstFormat, srcFormat, mode, dstPalette == srcPalette, &first, &second);
    uint8_t * temp = nullptr;
    // Sized for level 0 at 4 bytes a pixel and reused for the smaller levels.
    if (second && size.width && size.height)
        temp = static_cast<uint8_t *>(ALLOC(size_t(size.width) * size.height * 4, 0));
    // Built once, as all levels share the target palette.
    uint8_t * lookup = dstPalette ? ImgPalBuildLookup(dstPalette) : nullptr;
    for (uint32_t n = 0; n < levels; ++n) {
        ImgSize dims = n ? ImgCalcLevelDims(size, n) : size;
        ASSERT(dstLevels[n] && srcLevels[n]);
        if (!second) {
            first->Convert(dstLevels[n], dstPalette, lookup, dstPitches[n], srcLevels[n], srcPalette, srcPitches[n],
                           dims);
            continue;
        }
        // The intermediate is packed to the width of the current level, so its pitch is dims.width
        // * 4 in both calls.
        first->Convert(temp, nullptr, nullptr, dims.width * 4, srcLevels[n], srcPalette, srcPitches[n], dims);
        second->Convert(dstLevels[n], dstPalette, lookup, dstPitches[n], temp, nullptr, dims.width * 4, dims);
    }
    if (lookup)
        ImgPalFreeLookup(lookup);
    if (steps)
        *steps = second ? 2 : 1;
    FREE(temp);
}
