// Composite textures and the blits that fill them from piece textures.
#include "AgentView/Composite/CpsTex.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Const/ConstView.h"
#include "Engine/Gr/GrDdi.h"

#include <algorithm>

namespace ICpsTex {

// Makes the composite textures and copies piece textures into the model's textures. A layout lists
// rectangles at full resolution; ReadLayout checks them and finds their bounds, Fits compares the
// piece with those bounds, and only then are the rectangles copied, each divided down to the
// resolution in use. CpsTexBlit copies a piece as it is, while ITextureBlit colours it first,
// wholly or through a mask. Both get the target from the model and close that handle on each way
// out.
constexpr uint32_t BLOCK = 4;  // texels per side of a compressed block
constexpr uint32_t MAX_PROFESSION = 10, MAX_POSITION = 7, MAX_RESOLUTION = 1;
constexpr ImgBltMode MODE_COPY = 0, MODE_ALPHA = IMG_BLT_ALPHA_ONLY, MODE_COLOUR = IMG_BLT_BLEND | IMG_BLT_COLOR_ONLY;

// The rectangles of a piece on a composite texture and their bounds, at full resolution.
struct Layout {
    const ConstCompositeRect * rects = nullptr;
    uint32_t                   count = 0;
    // The smallest area around all the rectangles. A piece texture holds just this area, so its
    // top left corner corresponds to x0, y0.
    ConstCompositeRect         bounds{};
};

void CheckArguments(uint32_t profession, uint32_t blitId, uint32_t position, uint32_t resolution) {
    ASSERT(blitId < CPS_BLIT_IDS);
    ASSERT(position <= MAX_POSITION);
    ASSERT(profession <= MAX_PROFESSION);
    ASSERT(resolution <= MAX_RESOLUTION);
}

ImgSize TextureSize(HGrTexture texture) {
    DdiSize size{};
    uint32_t levels = 0, flags = 0;
    DdiTextureGetData(GrTextureGetId(GrTextureRefFromHandle(texture)), &size, &levels, &flags);
    return {size.width, size.height};
}

// False (logged) when a rectangle lies outside the composite texture of the blit id or off the
// 4 x 4 blocks at the resolution: nothing is copied then. The other blit ids have no composite
// texture to measure against (an empty texture tells its size only after its first blit); the
// graphics core clips their rectangles.
bool ReadLayout(uint32_t profession, uint32_t sex, uint32_t blitId, uint32_t position, uint32_t divisor,
                Layout * layout) {
    // Coordinates are at full resolution, so the grid grows with the divisor: 4 at full size, 8 at
    // half. An edge at 20 passes at full size but not at half, where it would fall on 10, inside a
    // block.
    const uint32_t grid = BLOCK * divisor;
    const uint32_t * size = ConstGetCompositeRect(blitId);
    const bool composite = blitId < CPS_COMPOSITE_BLIT_IDS;
    layout->rects = ConstGetCompositeLayout(profession, sex, blitId, position, &layout->count);
    if (!layout->rects)
        layout->count = 0;
    // Starts inside out, with the minimum at the texture's size and the maximum at 0, so that the
    // first rectangle sets the bounds.
    layout->bounds = {size[0], size[1], 0, 0};
    for (uint32_t i = 0; i < layout->count; ++i) {
        const ConstCompositeRect & r = layout->rects[i];
        if (r.x0 >= r.x1 || r.y0 >= r.y1 || (composite && (r.x1 > size[0] || r.y1 > size[1])) || r.x0 % grid ||
            r.y0 % grid || r.x1 % grid || r.y1 % grid) {
            LogPrintA(LOG_LEVEL_ERROR,
                      "Composite layout of profession %u, sex %u, blit id %u, position %u lies outside its texture "
                      "or its blocks",
                      profession, sex, blitId, position);
            return false;
        }
        layout->bounds.x0 = std::min(layout->bounds.x0, r.x0);
        layout->bounds.y0 = std::min(layout->bounds.y0, r.y0);
        layout->bounds.x1 = std::max(layout->bounds.x1, r.x1);
        layout->bounds.y1 = std::max(layout->bounds.y1, r.y1);
    }
    // An empty layout also returns false, but without a log entry: a piece may simply have nothing
    // to draw on this texture.
    return layout->count != 0;
}

// False (logged) when the piece is smaller than the area it is laid out over.
bool Fits(HGrTexture piece, uint32_t blitId, const Layout & layout, uint32_t divisor) {
    const ImgSize p = TextureSize(piece);
    const uint32_t w = (layout.bounds.x1 - layout.bounds.x0) / divisor, h = (layout.bounds.y1 - layout.bounds.y0) / divisor;
    if (p.width < w || p.height < h) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite blit id %u: piece texture %ux%u is smaller than its layout %ux%u", blitId,
                  p.width, p.height, w, h);
        return false;
    }
    return true;
}

// Moves a rectangle from the composite's coordinates to the piece's. With bounds starting at (64,
// 0), the rectangle (128, 64) to (192, 128) is read at half size from (32, 32) to (64, 64), while
// its target corner is (64, 32).
ImgRect SourceRect(const ConstCompositeRect & r, const Layout & layout, uint32_t divisor) {
    return {(r.x0 - layout.bounds.x0) / divisor, (r.y0 - layout.bounds.y0) / divisor,
            (r.x1 - layout.bounds.x0) / divisor, (r.y1 - layout.bounds.y0) / divisor};
}

void BltRects(HGrTexture target, HGrTexture source, const Layout & layout, uint32_t divisor, ImgBltMode mode) {
    for (uint32_t i = 0; i < layout.count; ++i) {
        const ConstCompositeRect & r = layout.rects[i];
        GrTextureBltRect(target, r.x0 / divisor, r.y0 / divisor, source, SourceRect(r, layout, divisor), 0, mode);
    }
}

// Rounds up and leaves powers of two alone: 100 gives 128, 64 stays 64, and 0 gives 1.
uint32_t PowerOfTwo(uint32_t n) {
    uint32_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

} // namespace ICpsTex

using namespace ICpsTex;

HGrTexture CpsTexCreate(uint32_t blitId, uint32_t resolution, uint32_t flags) {
    ASSERT(blitId < CPS_COMPOSITE_BLIT_IDS);
    ASSERT(resolution <= MAX_RESOLUTION);
    const uint32_t * size = ConstGetCompositeRect(blitId);
    if (resolution)
        flags |= CPS_TEX_HALF;
    // Full size is shifted down by the resolution, so the half flag set above and the real size
    // always agree.
    return GrTextureCreateEmpty(ConstGetCompositeValue2(blitId), {size[0] >> resolution, size[1] >> resolution}, 0,
                                flags);
}

void CpsTexBlit(HModel model, HGrTexture piece, uint32_t profession, uint32_t sex, uint32_t blitId, uint32_t position,
                uint32_t resolution, ImgBltMode mode) {
    CheckArguments(profession, blitId, position, resolution);
    HGrTexture target = nullptr;
    ModelGetTexture(model, blitId, &target, nullptr);
    // A model without this texture is passed over silently, unlike in ITextureBlit, which logs it.
    // Item models, for example, are made with the detail texture only.
    if (!target)
        return;
    const uint32_t divisor = 1u << resolution;
    Layout layout;
    if (ReadLayout(profession, sex, blitId, position, divisor, &layout) &&
        Fits(piece, blitId, layout, divisor))
        BltRects(target, piece, layout, divisor, mode);
    HandleClose(target);
}

// With a mask the piece is drawn plain and a coloured version is blended over it, so only the
// masked areas take the colour. Without one the whole piece is coloured and drawn once.
void Composite::ITextureBlit(HModel model, HGrTexture piece, uint32_t profession, uint32_t sex, uint32_t blitId,
                             uint32_t position, uint32_t resolution, ImgBltMode mode, const ConstColorTransform & colour,
                             HGrTexture mask) {
    CheckArguments(profession, blitId, position, resolution);
    HGrTexture target = nullptr;
    ModelGetTexture(model, blitId, &target, nullptr);
    if (!target) {
        LogPrintA(LOG_LEVEL_ERROR, "Composite::ITextureBlit(): ModelGetTexture() with blit id %u failed", blitId);
        return;
    }
    const uint32_t divisor = 1u << resolution;
    Layout layout;
    if (!ReadLayout(profession, sex, blitId, position, divisor, &layout) ||
        !Fits(piece, blitId, layout, divisor)) {
        HandleClose(target);
        return;
    }
    HGrTexture temporary;
    if (mask) {
        const uint32_t height = PowerOfTwo((layout.bounds.y1 - layout.bounds.y0) / divisor);
        // The temporary is rounded up to powers of two and is never narrower than high: an area of
        // 64 x 100 gets 128 x 128.
        const uint32_t width = std::max(height, PowerOfTwo((layout.bounds.x1 - layout.bounds.x0) / divisor));
        temporary = GrTextureCreateEmpty(IMG_DXT5, {width, height}, 0, GR_TEXTURE_WRITABLE);
        // The piece supplies colour and the mask then overwrites alpha alone, which must come
        // second because the plain copy writes alpha too. Both start at (0, 0), so one source
        // rectangle serves the piece and the temporary alike.
        GrTextureBlt(temporary, 0, 0, piece, MODE_COPY);
        GrTextureBlt(temporary, 0, 0, mask, MODE_ALPHA);
    } else {
        // A second handle lets the code below close temporary in both cases, while piece remains
        // the caller's to close.
        temporary = GrTextureAddHandle(piece);
    }
    GrTextureAdjustColor(temporary, colour.offset, colour.scale, colour.hue, colour.saturation, colour.lightness);
    for (uint32_t i = 0; i < layout.count; ++i) {
        const ConstCompositeRect & r = layout.rects[i];
        const ImgRect source = SourceRect(r, layout, divisor);
        if (mask) {
            // The plain piece goes first in the caller's mode; the coloured layer then changes
            // only colour, weighted by the mask in its alpha, and leaves the target's alpha as the
            // first blit set it.
            GrTextureBltRect(target, r.x0 / divisor, r.y0 / divisor, piece, source, 0, mode);
            GrTextureBltRect(target, r.x0 / divisor, r.y0 / divisor, temporary, source, 0, MODE_COLOUR);
        } else {
            GrTextureBltRect(target, r.x0 / divisor, r.y0 / divisor, temporary, source, 0, mode);
        }
    }
    HandleClose(temporary);
    HandleClose(target);
}
