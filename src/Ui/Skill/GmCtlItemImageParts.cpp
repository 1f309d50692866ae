// The item image's shared quads and materials, and what an item's records say about its look:
// its tint, its hotkey cell and the file its icon waits for.
#include "Ui/Skill/GmCtlItemImageParts.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/HandleArray.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliModel.h"
#include "Const/ConstItem.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrGeom.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

namespace IGmCtlItemImage {
namespace {

constexpr uint32_t TEXTURE_FLAGS = 48;
// As the selection ring's bands: blended by the texture's alpha; cells through texture transform 0.
constexpr uint32_t OP = 4, STAGE = 794, STAGE_CELLS = STAGE | 0x800, SORT = 15;
constexpr uint32_t MATERIAL_FLAGS = 0x1e0;
constexpr int32_t  CELL_TRANSFORM = 0;
constexpr uint16_t QUAD_INDICES[6] = {0, 1, 2, 2, 1, 3};

enum : uint32_t { MAT_BACKDROP, MAT_OVERLAY_A, MAT_HOTKEYS, MAT_FIXED_ICON, MAT_OVERLAY_B, MAT_FRAME, MAT_QUANTITY };

struct CMaterialArt {
    uint32_t file;
    bool     cells;
};
constexpr CMaterialArt MATERIALS[GM_ITEM_MATERIALS] = {
    {GM_ART_ITEM_BACKDROP, true},   {GM_ART_ITEM_OVERLAY_A, false}, {GM_ART_ITEM_HOTKEYS, true},
    {GM_ART_ITEM_FIXED_ICON, false}, {GM_ART_ITEM_OVERLAY_B, false}, {GM_ART_ITEM_FRAME, true},
    {GM_ART_ITEM_QUANTITY, true},
};

// Per part: its material (-1 the icon's own), the quad and the cell grid (cell and texture size).
struct CPartArt {
    int32_t material;
    float   x0, y0, x1, y1;
    float   cellW, cellH, textureW, textureH;
};
constexpr float FRAME_WIDTH = 0.734375f, ICON_WIDTH = 0.8125f;
constexpr CPartArt PARTS[GM_ITEM_PARTS] = {
    {MAT_BACKDROP, 0, 0, FRAME_WIDTH, 1, 52, 64, 128, 128},
    {MAT_HOTKEYS, 0, 0, FRAME_WIDTH, 1, 24, 24, 128, 128},
    {-1, 0, 0, ICON_WIDTH, 1, 1, 1, 1, 1},
    {MAT_FRAME, 0, 0, FRAME_WIDTH, 1, 52, 64, 128, 128},
    {MAT_OVERLAY_A, 0, 0, FRAME_WIDTH, 1, 1, 1, 1, 1},
    {MAT_OVERLAY_B, 0, 0, FRAME_WIDTH, 1, 1, 1, 1, 1},
    {MAT_QUANTITY, 0.0f / 64, 0.625f, 20.0f / 64, 0.9375f, 20, 20, 128, 64},
    {MAT_QUANTITY, 12.0f / 64, 0.625f, 32.0f / 64, 0.9375f, 20, 20, 128, 64},
    {MAT_QUANTITY, 24.0f / 64, 0.625f, 44.0f / 64, 0.9375f, 20, 20, 128, 64},
    {MAT_QUANTITY, 36.0f / 64, 0.625f, 56.0f / 64, 0.9375f, 20, 20, 128, 64},
};

struct CClass {
    HandleRec * materials[GM_ITEM_MATERIALS] = {};
    HandleRec * geosets[GM_ITEM_PARTS] = {};
};
CClass * s_class;

HandleRec * LoadMaterial(const CMaterialArt & art) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(art.file, name);
    HandleRec * texture = GrTextureLoad(name, TEXTURE_FLAGS);
    HandleRec * material = GrMaterialCreate(1, &texture, &OP, art.cells ? &STAGE_CELLS : &STAGE, nullptr,
                                            art.cells ? &CELL_TRANSFORM : nullptr, MATERIAL_FLAGS, SORT);
    HandleClose(texture);
    ASSERT(material);
    return material;
}

// y upward; the cell's texture rectangle from the texture's upper-left corner.
HandleRec * BuildQuad(const CPartArt & part) {
    const float u = part.cellW / part.textureW, v = part.cellH / part.textureH;
    const float vertices[4][5] = {{part.x0, part.y1, 0, 0, 0},
                                  {part.x1, part.y1, 0, u, 0},
                                  {part.x0, part.y0, 0, 0, v},
                                  {part.x1, part.y0, 0, u, v}};
    HandleRec * geoset = GrGeosetCreate(4, GR_VERTEX_XYZ_UV, &vertices[0][0], 6, QUAD_INDICES, 0);
    ASSERT(geoset);
    return geoset;
}

} // namespace
} // namespace IGmCtlItemImage

void GmItemImageClassSetUp() {
    using namespace IGmCtlItemImage;
    ASSERT(!s_class);
    s_class = new CClass;
    for (uint32_t i = 0; i < GM_ITEM_MATERIALS; ++i)
        s_class->materials[i] = LoadMaterial(MATERIALS[i]);
    for (uint32_t i = 0; i < GM_ITEM_PARTS; ++i)
        s_class->geosets[i] = BuildQuad(PARTS[i]);
}

void GmItemImageClassTearDown() {
    using namespace IGmCtlItemImage;
    ASSERT(s_class);
    HandleArrayClose(GM_ITEM_MATERIALS, s_class->materials);
    HandleArrayClose(GM_ITEM_PARTS, s_class->geosets);
    delete s_class;
    s_class = nullptr;
}

HandleRec * GmItemImagePartMaterial(uint32_t part) {
    using namespace IGmCtlItemImage;
    ASSERT(s_class && part < GM_ITEM_PARTS);
    return PARTS[part].material < 0 ? nullptr : s_class->materials[PARTS[part].material];
}

HandleRec * GmItemImageFixedIcon() {
    using namespace IGmCtlItemImage;
    ASSERT(s_class);
    return s_class->materials[MAT_FIXED_ICON];
}

HandleRec * GmItemImagePartGeoset(uint32_t part) {
    using namespace IGmCtlItemImage;
    ASSERT(s_class && part < GM_ITEM_PARTS);
    return s_class->geosets[part];
}

Vec2 GmItemImageCellOffset(uint32_t part, uint32_t cell) {
    using namespace IGmCtlItemImage;
    ASSERT(part < GM_ITEM_PARTS);
    const CPartArt & art = PARTS[part];
    const auto columns = uint32_t(art.textureW / art.cellW);
    return {float(cell % columns) * art.cellW / art.textureW, float(cell / columns) * art.cellH / art.textureH};
}

HandleRec * GmItemImageIconMaterial(HandleRec * texture) {
    using namespace IGmCtlItemImage;
    HandleRec * material = GrMaterialCreate(1, &texture, &OP, &STAGE, nullptr, nullptr, MATERIAL_FLAGS, SORT);
    ASSERT(material);
    return material;
}

int32_t GmItemImageHotkeyCell(uint32_t code) {
    if (code >= 49 && code <= 57)
        return int32_t(code - 49);
    if (code >= 96 && code <= 104)
        return int32_t(code - 96);
    if (code == 48 || code == 95)
        return 9;
    if (code >= 32 && code <= 43)
        return int32_t(code - 32 + 10);
    return -1;
}

namespace IGmCtlItemImage {
namespace {

// The record flags of the item's kind; false when the item is gone or unknown to its table.
bool RecordFlags(uint32_t item, uint32_t kind, uint32_t * flags) {
    ASSERT(kind <= GM_ITEM_KIND_PVP_UPGRADE);
    switch (kind) {
    case GM_ITEM_KIND_INVENTORY:
        if (!ItCliItemExists(item))
            return false;
        *flags = ItCliItemGetInfo(item)->itemFlags;
        return true;
    case GM_ITEM_KIND_PVP:
        if (item >= CONST_PVP_ITEMS)
            return false;
        *flags = ConstGetPvpItem(item)->itemFlags;
        return true;
    default:
        return false;
    }
}

} // namespace
} // namespace IGmCtlItemImage

uint32_t GmItemImageTint(uint32_t item, uint32_t kind) {
    uint32_t flags = 0;
    if (!IGmCtlItemImage::RecordFlags(item, kind, &flags))
        return 0xFFFFFFFF;
    if (flags & 0x10)
        return flags & 0x10000000 ? 0xFFED1C24 : 0xFF00FF00;
    if (flags & 0x400000)
        return 0xFFAF78FF;
    if (flags & 0x20000)
        return 0xFFFFD232;
    return 0xFFFFFFFF;
}

uint32_t GmItemImageIconFile(uint32_t item, uint32_t kind) {
    ASSERT(kind <= GM_ITEM_KIND_PVP_UPGRADE);
    uint32_t file = 0, flags = 0;
    switch (kind) {
    case GM_ITEM_KIND_INVENTORY:
        if (!ItCliItemExists(item))
            return 0;
        file = ItCliItemGetInfo(item)->file;
        flags = ItCliItemGetInfo(item)->itemFlags;
        break;
    case GM_ITEM_KIND_PVP:
        if (item < CONST_PVP_ITEMS) {
            file = ConstGetPvpItem(item)->model;
            flags = ConstGetPvpItem(item)->itemFlags;
        }
        break;
    default:
        if (item < CONST_PVP_UPGRADES) {
            file = ConstGetPvpItemUpgrade(item)->file;
            flags = ConstGetPvpItemUpgrade(item)->flags;
        }
        break;
    }
    return file && (flags & 0x4) ? CpsGetItemGeometry(file) : file;
}
