// UI pictures of item and composite models, coloured by the item's dye where it has a mask.
#include "AgentView/Composite/Composite.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Const/ConstColor.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Model/MdlUiTex.h"

namespace ICpsUiTexture {

constexpr uint32_t FLAG_COMPOSITE = 0x4;
constexpr uint32_t FLAG_UI = 0x20000000;
constexpr uint32_t TEXTURE_FLAGS = GR_TEXTURE_NO_REDUCTION | GR_TEXTURE_NO_MIPS | GR_TEXTURE_WRITABLE;
constexpr uint32_t PLACEHOLDER_PICTURE = 54560, PLACEHOLDER_MASK = 54561;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr ImgSize COLORED_SIZE = {64, 64};

HGrTexture LoadFile(uint32_t fileId) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(fileId, name);
    return GrTextureLoad(name, TEXTURE_FLAGS);
}

HGrTexture LoadUiTexture(uint32_t geometry, uint32_t flags, uint32_t colorId, uint32_t dye) {
    // The id as passed in is kept because geometry is overwritten below, and the error line has to
    // name the composite that resolved to nothing.
    const uint32_t composite = geometry;
    if (flags & FLAG_COMPOSITE)
        geometry = CpsGetItemGeometry(composite);
    // Geometry 0 still yields a texture, plain white, so a caller needs no null check for this
    // case. CpsLoadItemUiTexture relies on it when an item can't be read.
    if (!geometry) {
        LogPrintA(LOG_LEVEL_ERROR, "LoadUiTexture(): Composite %u does not have geometry.", composite);
        return GrBuildSolidTexture(WHITE);
    }
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(geometry, name);
    HGrTexture picture = nullptr, mask = nullptr;
    ModelLoadUiTexture(name, &picture, TEXTURE_FLAGS, &mask, TEXTURE_FLAGS);
    // A damaged archive file may hold the mask alone: that is no picture either.
    if (!picture) {
        // The lone mask is closed before its variable is reused for the placeholder's mask, or its
        // handle would be lost.
        HandleCloseSafe(mask);
        picture = LoadFile(PLACEHOLDER_PICTURE);
        mask = LoadFile(PLACEHOLDER_MASK);
        LogPrintA(LOG_LEVEL_ERROR, "LoadUiTexture(): Model (fileId = 0x%x) missing ui texture.", geometry);
    }
    // Without a mask, or in the default colour, the picture goes back untouched and at its own
    // size. Only the dyed path below produces a 64 x 64 texture.
    if (!mask || ConstIsDefaultItemColor(colorId, flags)) {
        HandleCloseSafe(mask);
        return picture;
    }
    HGrTexture copy = GrTextureAddHandle(picture);
    const ConstColorTransform c = ConstGetItemColorValues(colorId, flags, dye);
    GrTextureAdjustColor(copy, c.offset, c.scale, c.hue, c.saturation, c.lightness);
    // The mask supplies only the alpha of the recoloured copy. That alpha then decides, in the
    // blend further down, how much of the dye shows at each texel.
    GrTextureBlt(copy, 0, 0, mask, IMG_BLT_ALPHA_ONLY);
    HGrTexture result = GrTextureCreateEmpty(IMG_DXT3, COLORED_SIZE, 0, TEXTURE_FLAGS);
    // The uncoloured picture has to be laid down first: the blend after it changes colour only and
    // leaves the picture's own alpha in the result.
    GrTextureBlt(result, 0, 0, picture, 0);
    HandleClose(picture);
    GrTextureBlt(result, 0, 0, copy, IMG_BLT_BLEND | IMG_BLT_COLOR_ONLY);
    HandleClose(copy);
    HandleClose(mask);
    return result;
}

} // namespace ICpsUiTexture

using namespace ICpsUiTexture;

HGrTexture CpsLoadUiTexture(uint32_t geometry) {
    ASSERT(geometry);
    return LoadUiTexture(geometry, FLAG_UI, 0, 0);
}

HGrTexture CpsLoadUiTextureFlags(uint32_t geometry, uint32_t flags) {
    // Geometry 0 passes here when it is no composite id and ends as the white texture. Composite
    // id 0 is a caller's error.
    ASSERT(geometry || !(flags & FLAG_COMPOSITE));
    return LoadUiTexture(geometry, flags | FLAG_UI, 0, 0);
}

HGrTexture CpsLoadUiTextureDyed(uint32_t geometry, uint32_t flags, uint32_t colorId, uint32_t dye) {
    ASSERT(geometry || !(flags & FLAG_COMPOSITE));
    return LoadUiTexture(geometry, flags | FLAG_UI, colorId, dye);
}

HGrTexture CpsLoadItemUiTexture(uint32_t item) {
    ASSERT(item);
    CpsSlotRecord record;
    if (!CpsReadItem(item, &record))
        return LoadUiTexture(0, 0, 0, 0);
    return LoadUiTexture(record.file, record.flags, record.ColorId(), record.Dye());
}
