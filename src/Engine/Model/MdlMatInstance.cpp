// What makes an instance change material sets: effects, slot textures and texture parameters,
// and what is applied to its render model after a change.
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlMatSet.h"

#include <algorithm>
#include <cmath>

namespace IMdlMatInstance {

constexpr uint32_t MAX_EFFECT_ID = 255;
constexpr uint32_t TINT_RECORD = 0;
constexpr uint32_t COLOUR_RECORD = 3;

int32_t EffectKey(const ModelInstance * instance) {
    uint32_t key = 0;
    for (uint32_t i = 0; i < 4; ++i)
        key |= uint32_t(instance->effects[i]) << (8 * i);
    return int32_t(key);
}

void AcquireOpaque(ModelInstance * instance) {
    ModelMaterialSetAcquire(instance->geometry, EffectKey(instance), instance->textures, ModelTransformBase(instance),
                            &instance->opaqueSet, &instance->flags);
}

// Cloth parts follow the geosets and clouds.
void ApplyTint(ModelInstance * instance) {
    const auto & tint = instance->textureParams[TINT_RECORD];
    const auto byte = [](float value) { return uint32_t(int32_t(value * 255.0f)) & 0xFF; };
    const uint32_t argb = 0xFF000000u | byte(tint[0]) << 16 | byte(tint[1]) << 8 | byte(tint[2]);
    const ModelGeometry * g = instance->geometry;
    for (uint32_t part = 0; part < g->meshes.size(); ++part)
        GrModelSetPartColor(instance->renderModel, part, argb);
    const uint32_t cloth = uint32_t(g->meshes.size()) + g->cloudCount;
    for (uint32_t i = 0; i < g->cloth.size(); ++i)
        GrModelSetPartColor(instance->renderModel, cloth + i, argb);
}

// Texture coordinates u = 0.5x + 0.5, v = 0.5 - 0.5y in the effect's projection slot.
void ApplyProjectedTexture(ModelInstance * instance) {
    const ModelGeometry * g = instance->geometry;
    if (g->recordFlags & MDL_GEO_PROJECTED)
        return;
    const uint32_t slot = ModelTransformBase(instance) + ((g->recordFlags & MDL_GEO_IDENTITY_XFORM) ? 1 : 0);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
    GrModelSetTextureTransform(instance->renderModel, slot);
}

bool Built(const ModelInstance * instance) {
    return instance->flags & MODEL_FLAG_BUILT;
}

}  // namespace IMdlMatInstance

uint32_t ModelTransformBase(const ModelInstance * instance) {
    return uint32_t(instance->file->texAnims.size());
}

void ModelAddMaterialEffect(HModel model, uint32_t id) {
    using namespace IMdlMatInstance;
    ModelInstance * instance = ModelFromHandle(model);
    ASSERT(id <= MAX_EFFECT_ID);
    if (!Built(instance))
        return;
    auto & e = instance->effects;
    const auto p = size_t(std::count_if(e.begin(), e.end(), [&](uint8_t b) { return b > id; }));
    if (p == e.size() || e[p] == id)
        return;
    std::copy_backward(e.begin() + p, e.end() - 1, e.end());
    e[p] = uint8_t(id);
    AcquireOpaque(instance);
    if (instance->flags & MDL_RESULT_TINT)
        ApplyTint(instance);
    if (instance->flags & MDL_RESULT_PROJECTED)
        ApplyProjectedTexture(instance);
}

void ModelRemoveMaterialEffect(HModel model, uint32_t id) {
    using namespace IMdlMatInstance;
    ModelInstance * instance = ModelFromHandle(model);
    ASSERT(id <= MAX_EFFECT_ID);
    if (!Built(instance) || id == 0)
        return;
    auto & e = instance->effects;
    const auto at = std::find(e.begin(), e.end(), uint8_t(id));
    if (at == e.end())
        return;
    std::copy(at + 1, e.end(), at);
    e.back() = 0;
    AcquireOpaque(instance);
}

void ModelSetTexture(HModel model, uint32_t slot, HandleRec * texture) {
    using namespace IMdlMatInstance;
    ModelInstance * instance = ModelFromHandle(model);
    ASSERT(slot < MODEL_TEXTURE_SLOTS);
    for (ModelMaterialSet ** set : {&instance->opaqueSet, &instance->translucentSet}) {
        if (*set) {
            instance->flags &= ~(*set)->resultFlags;
            ModelMaterialSetRelease(*set);
            *set = nullptr;
        }
    }
    if (instance->textures[slot])
        HandleClose(instance->textures[slot]);
    instance->textures[slot] = texture ? HandleDuplicate(texture) : nullptr;
    ModelResolveSlotTextures(instance->geometry, instance->flags & MDL_INSTANCE_SECOND_SLOTS, &instance->textures,
                             instance->flags);
    AcquireOpaque(instance);
    uint32_t translucentFlags = 0;
    ModelMaterialSetAcquire(instance->geometry, MDL_KEY_TRANSLUCENT, instance->textures, ModelTransformBase(instance),
                            &instance->translucentSet, &translucentFlags);
}

void ModelSetTextureParams(HModel model, uint32_t index, const float values[4]) {
    using namespace IMdlMatInstance;
    ModelInstance * instance = ModelFromHandle(model);
    ASSERT(index < instance->textureParams.size());
    std::copy(values, values + 4, instance->textureParams[index].begin());
    if (!Built(instance))
        return;
    if (index == TINT_RECORD && (instance->flags & MDL_RESULT_TINT))
        ApplyTint(instance);
    if (index == COLOUR_RECORD)
        instance->flags |= MODEL_FLAG_COLORS;
}

bool ModelMaterialsReady(HModel model) {
    const ModelInstance * instance = ModelFromHandle(model);
    if (ModelGetTextureWait() > 0)
        return true;
    ASSERT(instance->opaqueSet);
    const size_t geosetMaterials = instance->geometry->textures.size();
    for (size_t i = 0; i < geosetMaterials; ++i) {
        ASSERT(instance->opaqueSet->materials[i]);
        if (!GrMaterialIsReady(instance->opaqueSet->materials[i]))
            return false;
    }
    return true;
}
