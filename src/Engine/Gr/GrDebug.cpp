// Debug drawing: the substitute materials of each mode, the clear hook and the overlay switch.
#include "Engine/Gr/GrDebug.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Gr/GrDevInt.h"

#include <iterator>

namespace IGrDebug {

constexpr uint32_t MAX_COLOURS = 6;
constexpr uint32_t MAX_STAGES = 2;
constexpr uint32_t CLEAR_ARGB = 0x00000080;
constexpr uint32_t CREATION_FLAGS = 0x100;

// A mode's textures, the stages of its materials and whether it clears the colour target.
// With as many textures as stages both variants use all of them; otherwise entry k has texture k.
struct Mode {
    bool     clearOverride;
    uint32_t colourCount;
    uint32_t colours[MAX_COLOURS];
    uint32_t stages;
    uint32_t ops[MAX_STAGES];
    uint32_t stageFlags[MAX_STAGES];
};

constexpr Mode MODES[] = {
    {true, 1, {0xFF202020}, 1, {3}, {0}},
    {true, 2, {0xFF202020, 0xFF202020}, 2, {3, 3}, {0, 0x400000}},
    {false, 2, {0xFFE0E0FF, 0xFF303040}, 2, {0, 0}, {0x22, 0x400000}},
    {false, 6, {0xFFE0E0E0, 0xFF00A0FF, 0xFFFF0000, 0xFFFF0000, 0xFFE000E0, 0xFFE000E0}, 1, {0}, {0x22}},
};
constexpr uint32_t FIRST_MODE = 2;

// Part classes of mode 5: opaque, translucent, and those with any of these creation flags.
constexpr uint32_t SPECIAL_CREATION = 0x20000 | 0x40000 | 0x80000;

// A 4 x 4 texture of one solid block.
CIGrTextureRef * SolidTexture(uint32_t argb) {
    uint8_t block[16];
    ImgFormat format;
    GrBuildSolidBlock(argb, &format, block);
    uint8_t * table[] = {block, nullptr};
    return IGrTextureCreate(table, format, {4, 4}, 1, 0);
}

GrDebugMaterial MakeEntry(const Mode & mode, CIGrTextureRef * const textures[], uint32_t creationFlags) {
    const int32_t coordSets[MAX_STAGES] = {-1, -1};
    CGrMaterial * material =
        GrMaterialObjectCreate(mode.stages, textures, mode.ops, mode.stageFlags, coordSets, nullptr, creationFlags, 0);
    GrMaterialInfo info = GrMaterialGetInfo(material);
    return {material, info.collageId, info.objectId, info.objectFlags, info.creationFlags};
}

// Mode 5 tells part classes apart.
class CGrDebugClasses final : public GrDebugDraw {
public:
    using GrDebugDraw::GrDebugDraw;

    const GrDebugMaterial & Substitute(uint32_t objectFlags, uint32_t creationFlags) const override {
        uint32_t group = (creationFlags & SPECIAL_CREATION) ? 2 : (objectFlags & GR_MATERIAL_TRANSLUCENT) ? 1 : 0;
        return Entries()[((creationFlags & GR_MATERIAL_DISABLE_CULLING) ? 1 : 0) + 2 * group];
    }
};

} // namespace IGrDebug

GrDebugDraw::~GrDebugDraw() {
    for (const GrDebugMaterial & entry : m_entries)
        GrMaterialRelease(entry.material);
}

const GrDebugMaterial & GrDebugDraw::Substitute(uint32_t, uint32_t creationFlags) const {
    return m_entries[(creationFlags & GR_MATERIAL_DISABLE_CULLING) ? 1 : 0];
}

GrDebugDraw * GrDebugCreate(uint32_t mode) {
    using namespace IGrDebug;
    // Without a default device there is no overlay to switch.
    if (GrDevice * device = IGrDev::Default())
        IGrDev::Append<DdiCmdWord>(device, DDI_BUFFER_TEXTURE, DDI_CMD_ENABLE_PERF_HUD)->value = mode == 1;
    if (mode < FIRST_MODE || mode >= FIRST_MODE + std::size(MODES))
        return nullptr;
    const Mode & desc = MODES[mode - FIRST_MODE];
    CIGrTextureRef * textures[MAX_COLOURS];
    for (uint32_t n = 0; n < desc.colourCount; ++n)
        textures[n] = SolidTexture(desc.colours[n]);
    bool shared = desc.colourCount == desc.stages;
    uint32_t count = shared ? 2 : desc.colourCount;
    std::vector<GrDebugMaterial> entries;
    for (uint32_t e = 0; e < count; ++e) {
        uint32_t creation = CREATION_FLAGS | ((e & 1) ? GR_MATERIAL_DISABLE_CULLING : 0);
        entries.push_back(MakeEntry(desc, textures + (shared ? 0 : e), creation));
    }
    // The materials hold the textures now.
    for (uint32_t n = 0; n < desc.colourCount; ++n)
        textures[n]->Release();
    GrDebugDraw * debug = shared ? new GrDebugDraw(desc.clearOverride, std::move(entries))
                                 : new IGrDebug::CGrDebugClasses(desc.clearOverride, std::move(entries));
    debug->AddRef();
    return debug;
}

void GrDebugClearHook(const GrDebugDraw * debug, uint32_t * flags, uint32_t * argb) {
    if (!debug->ClearOverride())
        return;
    *flags |= GR_CLEAR_COLOR;
    *argb = IGrDebug::CLEAR_ARGB;
}
