// Texture modes: the opaque set of the effect key (0), of the mip-tint key (1) or of the
// complexity key (2), the last with every part painted by the geometry's part count.
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlMatSet.h"

namespace IMdlDebugMode {

uint32_t Argb(uint32_t red, uint32_t green, uint32_t blue) {
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// The parts the complexity colour counts: streak points rather than streaks.
uint32_t PartCount(const ModelGeometry * g) {
    return uint32_t(g->meshes.size()) + g->cloudCount + uint32_t(g->cloth.size()) + g->lightningCount +
           g->streakPointCount;
}

}  // namespace IMdlDebugMode

uint32_t ModelComplexityColor(uint32_t a) {
    using IMdlDebugMode::Argb;
    if (a <= 5)
        return Argb(255 - 51 * a, 255, 255 - 51 * a);
    if (a <= 10)
        return Argb(51 * (a - 5), 255, 0);
    if (a <= 14)
        return Argb(255, 255 - 51 * (a - 10), 0);
    return Argb(255, 0, 0);
}

uint32_t ModelApplyTextureMode(ModelInstance * m, int32_t mode) {
    using namespace IMdlDebugMode;
    constexpr int32_t KEYS[] = {0, MDL_KEY_MIP_TINT, MDL_KEY_COMPLEXITY};
    // The placeholder has none of the geometry's parts to paint.
    if (mode < MODEL_TEXTURE_NORMAL || mode > MODEL_TEXTURE_COMPLEXITY || !(m->flags & MODEL_FLAG_BUILT))
        return 0;
    const bool wasComplexity = m->textureMode == MODEL_TEXTURE_COMPLEXITY;
    if (mode == MODEL_TEXTURE_COMPLEXITY) {
        // The flag as the instance had it, not as its material set's result added it.
        const uint32_t fromSet = m->opaqueSet ? m->opaqueSet->resultFlags : 0;
        if (!wasComplexity)
            m->opaqueOnlyBeforeMode2 = m->flags & ~fromSet & MODEL_CREATE_OPAQUE_ONLY;
        m->flags &= ~MODEL_CREATE_OPAQUE_ONLY;
    } else if (wasComplexity) {
        // Left on, the flag would keep the instance opaque and its colour animation off for good.
        m->flags = (m->flags & ~MODEL_CREATE_OPAQUE_ONLY) | m->opaqueOnlyBeforeMode2;
        m->flags |= MODEL_FLAG_COLORS | MODEL_FLAG_DIRTY;
    }
    const int32_t key = mode == MODEL_TEXTURE_NORMAL ? ModelEffectKey(m) : KEYS[mode];
    ModelMaterialSetAcquire(m->geometry, key, m->textures, ModelTransformBase(m), &m->opaqueSet, &m->flags);
    if (mode == MODEL_TEXTURE_COMPLEXITY)
        ModelSetMeshAndClothColor(m, ModelComplexityColor(PartCount(m->geometry)));
    m->textureMode = mode;
    if (mode == MODEL_TEXTURE_COMPLEXITY)
        m->flags |= MODEL_CREATE_OPAQUE_ONLY;
    ModelApplyPartMaterials(m);
    return 1;
}

void ModelSetTextureMode(HModel model, int32_t mode) {
    ModelApplyTextureMode(ModelFromHandle(model), mode);
}
