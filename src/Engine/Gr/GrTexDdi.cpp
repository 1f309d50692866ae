// The texture callbacks through which a back end creates and updates its device textures.
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Image/ImgCalc.h"

#include <algorithm>

namespace IGrTex {

// Answers a back end's questions about textures and copies their pixels into device memory. The
// back end asks for kind, size and levels, tries storage formats by rising attempt number until
// one suits it, then fetches whole levels or changed rectangles. Textures are named by id, and
// calls that hold for both kinds go through the virtual methods of the data object. Where a 2-D
// texture has no pixels even after a reload, whole-level copies deliver the placeholder.
constexpr ImgFormat END = IMG_FORMAT_COUNT;

// Shared end of the rows for formats without alpha. Its 7 formats, the 2 before them in the
// longest row and END fill the 10 columns of the table exactly, so a longer tail needs wider rows.
#define OPAQUE_TAIL IMG_RGB_565, IMG_RGB_555, IMG_ARGB_1555, IMG_ARGB_4444, IMG_RGB_888, IMG_XRGB_8888, IMG_ARGB_8888

// Storage formats a back end may try, in order, by the texture's format; END ends a row.
const ImgFormat CANDIDATES[IMG_FORMAT_COUNT][10] = {
    {IMG_ARGB_8888, IMG_ARGB_4444, END},
    {IMG_XRGB_8888, IMG_RGB_565, IMG_RGB_555, IMG_ARGB_1555, IMG_ARGB_4444, IMG_RGB_888, IMG_ARGB_8888, END},
    {IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_ARGB_1555, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_RGB_888, IMG_ARGB_8888, IMG_RGB_565, IMG_RGB_555, IMG_ARGB_1555, IMG_ARGB_4444, END},
    {IMG_RGB_565, IMG_RGB_555, IMG_ARGB_1555, IMG_ARGB_4444, IMG_RGB_888, IMG_XRGB_8888, IMG_ARGB_8888, END},
    {IMG_RGB_555, IMG_ARGB_1555, IMG_RGB_565, IMG_ARGB_4444, IMG_RGB_888, IMG_XRGB_8888, IMG_ARGB_8888, END},
    {IMG_R_32F, OPAQUE_TAIL, END},
    {IMG_AL_88, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_AL_44, IMG_AL_88, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_AL_8, IMG_AL_88, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_L_8, IMG_AL_88, OPAQUE_TAIL, END},
    {IMG_A_8, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_P_8, IMG_ARGB_1555, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_VU_88, END},
    {IMG_DXT1, IMG_DXT3, IMG_ARGB_1555, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_DXT2, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_DXT3, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_DXT4, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_DXT5, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_DXTA, IMG_DXT5, IMG_ARGB_4444, IMG_ARGB_8888, END},
    {IMG_DXTL, OPAQUE_TAIL, END},
    {IMG_DXTN, OPAQUE_TAIL, END},
};

#undef OPAQUE_TAIL

// Reading may find the pixels released by DdiTextureUnload, so they are brought back first. Render
// targets are refused because their content does not come from here.
CIGrTexture2dData * Readable(uint32_t id) {
    CIGrTexture2dData * texture = FromId(id);
    ASSERT(!(texture->flags & GR_TEXTURE_RENDER_TARGET));
    texture->ReloadIfReleased();
    return texture;
}

} // namespace IGrTex

// The result tells the caller how costly the copy was: 0 when there is no conversion and the
// destination was left untouched, otherwise the number of converter steps, preset to 1.
uint32_t IGrTex::BltLevel(void * dst, uint32_t dstFormat, uint32_t dstPitch, const uint8_t * src, ImgFormat srcFormat,
                          ImgSize size) {
    if (!IGrImage::CanConvert(dstFormat, srcFormat, 0, true))
        return 0;
    uint8_t * dstLevels[] = {static_cast<uint8_t *>(dst)};
    const uint8_t * srcLevels[] = {src};
    uint32_t steps = 1;
    ImgBltConvert(dstLevels, nullptr, dstFormat, &dstPitch, srcLevels, nullptr, srcFormat, nullptr, size, 1, 0, &steps);
    return steps;
}

void DdiTextureUnload(uint32_t texture) {
    // Only 2-D textures free anything here; a cube ignores the call and keeps its faces.
    static_cast<CIGrTextureData *>(GrObjectFromId(GR_KIND_TEXTURE, texture))->ReleaseData();
}

void DdiTextureBltAll(uint32_t texture, void * dst, uint32_t dstFormat, uint32_t dstPitch, uint32_t level) {
    CIGrTexture2dData * found = IGrTex::Readable(texture);
    const uint8_t * src = IGrTex::PLACEHOLDER;
    ImgFormat srcFormat = IMG_DXT1;
    // The placeholder measures 4, 2 and 1 texels at levels 0, 1 and 2. Capping the shift at 3
    // gives 0, raised to 1, for all deeper levels and avoids a shift wider than the type.
    ImgSize size = {std::max(4u >> std::min(level, 3u), 1u), std::max(4u >> std::min(level, 3u), 1u)};
    if (found->pixels) {
        ASSERT(level < found->levels);
        src = found->pixels[level];
        srcFormat = found->format;
        size = ImgCalcLevelDims(found->size, level);
    }
    // Two steps mean that the pixels went through an intermediate format, which is reported as a
    // slow blit.
    if (IGrTex::BltLevel(dst, dstFormat, dstPitch, src, srcFormat, size) == 2)
        GrPerfReportSlowBlit(__FILE__, __LINE__, "DdiTextureBlt()", dstFormat, srcFormat, 0);
}

void DdiTextureBlt(uint32_t texture, uint8_t * const dstLevels[], uint32_t dstFormat, const DdiPoint & at,
                   const DdiSize & dstSize, const uint32_t dstPitches[], const DdiRect & srcRect, uint32_t levels) {
    // An id that no longer names a texture is skipped quietly here, whereas the other callbacks
    // expect a live one.
    if (!DdiTextureExists(texture))
        return;
    CIGrTexture2dData * found = IGrTex::Readable(texture);
    // No placeholder is sent for a rectangle, as it lies in the real image's coordinates.
    if (!found->pixels || !IGrImage::CanConvert(dstFormat, found->format, 0, true))
        return;
    // Bounded by the levels the texture holds and by what one conversion call can take: asking for
    // 10 levels of a texture with 4 copies at most 4.
    levels = std::min({levels, found->levels, IMG_BLT_MAX_LEVELS});
    ImgBltConvertRect(dstLevels, nullptr, dstFormat, at.x, at.y, {dstSize.width, dstSize.height}, dstPitches,
                      found->pixels, nullptr, found->format, {srcRect.left, srcRect.top, srcRect.right, srcRect.bottom},
                      found->size, nullptr, levels, 0, nullptr);
}

void DdiTextureGetData(uint32_t texture, DdiSize * size, uint32_t * levels, uint32_t * flags) {
    ImgSize answer;
    // This query has effects: it can finish a pending load, and it clears the changed flag, so the
    // next change releases the id again.
    static_cast<CIGrTextureData *>(GrObjectFromId(GR_KIND_TEXTURE, texture))->GetInfo(&answer, levels, flags);
    *size = {answer.width, answer.height};
}

// Each attempt number picks the next entry of the format's row. For the row that starts with
// IMG_DXT1, attempt 0 gives IMG_DXT1, attempt 1 gives IMG_DXT3, and attempt 5 or more reaches END
// and returns false.
bool DdiTextureGetFormat(uint32_t texture, uint32_t attempt, uint32_t * format, uint32_t * bitsPerPixel) {
    ImgFormat own = static_cast<CIGrTextureData *>(GrObjectFromId(GR_KIND_TEXTURE, texture))->GetFormat();
    static const ImgFormat NONE[] = {IGrTex::END};
    // The rows are indexed by format value and must keep the order of that enumeration. A texture
    // without a valid format gets a row holding only END, so the first attempt already fails.
    const ImgFormat * candidates = own < IMG_FORMAT_COUNT ? IGrTex::CANDIDATES[own] : NONE;
    uint32_t n = 0;
    // Stopping at END keeps a large attempt number from running into the next row.
    while (n < attempt && candidates[n] != IGrTex::END)
        ++n;
    if (candidates[n] == IGrTex::END) {
        *format = IMG_FORMAT_COUNT;
        *bitsPerPixel = 0;
        // The outputs are set on failure too, to the invalid format and 0 bits.
        return false;
    }
    *format = candidates[n];
    *bitsPerPixel = ImgFmtBitsPerPixel(candidates[n]);
    return true;
}

// The kind tells a back end which copy callback fits, since DdiTextureCubeBlt asserts that it was
// given a cube.
uint32_t DdiTextureGetKind(uint32_t texture) {
    return static_cast<CIGrTextureData *>(GrObjectFromId(GR_KIND_TEXTURE, texture))->GetKind();
}

bool DdiTextureExists(uint32_t texture) {
    // Looks the id up without requiring it to exist, so it can be asked about textures already
    // gone.
    return GrObjectFindId(GR_KIND_TEXTURE, texture) != nullptr;
}
