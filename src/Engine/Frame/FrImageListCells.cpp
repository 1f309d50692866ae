// Image list cells: written by texture blits, read as a page material with the cell's texture
// rectangle or as a texture of their own with the layers composed, and drawn as quads.
#include "Engine/Frame/FrImageList.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

namespace IFrame {
namespace {

// Moves pixels into and out of the cells of an image list. A write finds the entry's page and
// blits into the chosen layer's texture, which is created when missing. A read gives either the
// material of the whole page with the texture rectangle of the cell, or a new texture holding that
// cell alone with its layers combined. Page materials are cached in the list, so later writes into
// an existing page texture keep the material.
constexpr uint32_t MATERIAL_FLAGS = 0x3E0;

void Write(CImageList & list, uint32_t entry, uint32_t offsetX, uint32_t offsetY, HandleRec * source, ImgRect rect,
           uint32_t level, uint32_t flags) {
    ASSERT(source);
    const CCellPlace place = ImageListPlace(list, entry);
    // Bit 1 picks the layer and bit 0 the blending blit: flags 3 blends into layer 1, flags 0
    // writes layer 0 with mode 0.
    const uint32_t layer = (flags >> 1) & 1;
    ASSERT(layer < list.layerCount);
    HandleRec * page = ImageListPageForWrite(list, layer, place.page);
    GrTextureBltRect(page, place.x + offsetX, place.y + offsetY, source, rect, level, (flags & 1) ? ImgBltMode(IMG_BLT_BLEND) : 0);
}

// The right and lower edges lie one past the cell: a 32 wide cell at x 32 runs from 32 to 64.
ImgRect CellRect(const CImageList & list, const CCellPlace & place) {
    return {place.x, place.y, place.x + list.cell.width, place.y + list.cell.height};
}

// The handle returned is the list's own; a caller that passes it on must duplicate it.
HandleRec * PageMaterial(CImageList & list, uint32_t page) {
    if (list.materials.size() <= page)
        list.materials.resize(page + 1);
    if (list.materials[page])
        return list.materials[page];
    // A page nothing was written to yet shows an empty layer 0.
    bool any = false;
    for (uint32_t layer = 0; layer < list.layerCount; ++layer)
        any = any || ImageListPage(list, layer, page);
    // This has to come before the textures are gathered, or `count` would stay 0.
    if (!any)
        ImageListPageForWrite(list, 0, page);
    HandleRec * textures[IMAGE_LIST_LAYERS];
    uint32_t blends[IMAGE_LIST_LAYERS], flags[IMAGE_LIST_LAYERS];
    uint32_t count = 0;
    // Layers without a texture on this page are left out and the arrays stay packed: if only layer
    // 1 has one, it goes to index 0 with its own blend and flags.
    for (uint32_t layer = 0; layer < list.layerCount; ++layer) {
        if (HandleRec * texture = ImageListPage(list, layer, page)) {
            textures[count] = texture;
            blends[count] = list.layers[layer].blend;
            flags[count++] = list.layers[layer].flags;
        }
    }
    HandleRec * material = GrMaterialCreate(count, textures, blends, flags, nullptr, nullptr,
                                            list.extraFlags | MATERIAL_FLAGS, list.finalSetting);
    ASSERT(material);
    list.materials[page] = material;
    return material;
}

} // namespace
} // namespace IFrame

using IFrame::CImageList;

// `x` and `y` are the upper-left corner in the source; the size taken is the list's cell size.
void FrImageListSetEntry(HFrameImageList handle, uint32_t entry, HandleRec * source, uint32_t x, uint32_t y,
                         uint32_t level, uint32_t flags) {
    CImageList & list = IFrame::ImageListOf(handle);
    const ImgRect rect{x, y, x + list.cell.width, y + list.cell.height};
    IFrame::Write(list, entry, 0, 0, source, rect, level, flags);
}

// Here the offset is inside the destination cell, and `rect` picks the part of the source.
void FrImageListSetEntry2(HFrameImageList handle, uint32_t entry, uint32_t offsetX, uint32_t offsetY,
                          HandleRec * source, ImgRect rect, uint32_t level, uint32_t flags) {
    IFrame::Write(IFrame::ImageListOf(handle), entry, offsetX, offsetY, source, rect, level, flags);
}

void FrImageListCopyEntry(HFrameImageList handle, uint32_t entry, HFrameImageList otherHandle, uint32_t otherEntry,
                          uint32_t flags) {
    CImageList & list = IFrame::ImageListOf(handle);
    const CImageList & other = IFrame::ImageListOf(otherHandle);
    // The rectangle copied has the other list's cell size, so it fits this cell only when both are
    // equal.
    ASSERT(list.cell.width == other.cell.width && list.cell.height == other.cell.height);
    const IFrame::CCellPlace from = IFrame::ImageListPlace(other, otherEntry);
    // Nothing was ever written there: there is nothing to copy.
    HandleRec * source = IFrame::ImageListPage(other, 0, from.page);
    // Layer 0 is what gets read, even when `flags` sends the copy to layer 1. Without a source
    // page the destination keeps its pixels.
    if (source)
        IFrame::Write(list, entry, 0, 0, source, IFrame::CellRect(other, from), 0, flags);
}

HandleRec * FrImageListGetEntry(HFrameImageList handle, uint32_t entry, Vec2 * size, Vec2 * origin) {
    ASSERT(size && origin);
    CImageList & list = IFrame::ImageListOf(handle);
    const IFrame::CCellPlace place = IFrame::ImageListPlace(list, entry);
    // The rectangle runs between the centres of the cell's outer texels, to keep filtering off the
    // neighbouring cells. On a 128 wide page a 32 wide cell at x 32 has origin 32.5 / 128 and size
    // 31 / 128, and so ends at 63.5 / 128.
    const float width = float(list.page.width), height = float(list.page.height);
    *origin = {(float(place.x) + 0.5f) / width, (float(place.y) + 0.5f) / height};
    *size = {float(list.cell.width - 1) / width, float(list.cell.height - 1) / height};
    // The caller gets a handle of its own to close, while the cached material stays with the list.
    return HandleDuplicate(IFrame::PageMaterial(list, place.page));
}

HandleRec * FrImageListGetComposedTexture(HFrameImageList handle, uint32_t entry, Vec2 * size, Vec2 * origin) {
    ASSERT(size && origin);
    const CImageList & list = IFrame::ImageListOf(handle);
    const IFrame::CCellPlace place = IFrame::ImageListPlace(list, entry);
    // The texture can be larger than the cell: a 40 wide cell gets 64 texels and a size of 39 /
    // 64.
    const ImgSize side{IFrame::ImageListRoundUp(list.cell.width), IFrame::ImageListRoundUp(list.cell.height)};
    HandleRec * result = GrTextureCreateEmpty(IMG_ARGB_8888, side, 1, GR_TEXTURE_LEVEL_COUNT);
    HandleRec * scratch = GrTextureCreateEmpty(IMG_ARGB_8888, side, 1, GR_TEXTURE_LEVEL_COUNT);
    for (uint32_t layer = 0; layer < list.layerCount; ++layer) {
        // A missing page is skipped rather than created, so a cell on a page without textures
        // gives an empty texture.
        HandleRec * page = IFrame::ImageListPage(list, layer, place.page);
        if (!page)
            continue;
        // The blit into the result takes no source rectangle, so the cell is first cut out of the
        // page.
        GrTextureBltRect(scratch, 0, 0, page, IFrame::CellRect(list, place), 0, 0);
        // Layer 0 goes in unblended and layer 1 is blended over it, or over the empty texture when
        // layer 0 has no page.
        GrTextureBlt(result, 0, 0, scratch, layer ? ImgBltMode(IMG_BLT_BLEND) : 0);
    }
    // The queued blits keep the scratch texture's pixels as long as they need them.
    HandleClose(scratch);
    const float width = float(side.width), height = float(side.height);
    *origin = {0.5f / width, 0.5f / height};
    *size = {float(list.cell.width - 1) / width, float(list.cell.height - 1) / height};
    // Nothing is cached: each call makes a new texture, which belongs to the caller.
    return result;
}
