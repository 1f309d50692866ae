// What makes an instance change material sets: effects, slot textures and texture parameters,
// and what is applied to its render model after a change.
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/Qmet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace IMdlMatInstance {

constexpr uint32_t MAX_EFFECT_ID = 255;
constexpr uint32_t TINT_RECORD = 0;
constexpr uint32_t COLOUR_RECORD = 3;

// The key is computed from the current effects, so this has to run after they change. It also
// hands over the instance's flags, which the callers test afterwards.
void AcquireOpaque(ModelInstance * instance) {
    ModelMaterialSetAcquire(instance->geometry, ModelEffectKey(instance), instance->textures,
                            ModelTransformBase(instance), &instance->opaqueSet, &instance->flags);
}

void ApplyTint(ModelInstance * instance) {
    const auto & tint = instance->textureParams[TINT_RECORD];
    // Truncates, so 0.5 becomes 127, and {1, 0.5, 0} gives colour 0xFFFF7F00. Values are expected
    // within 0 to 1; beyond that the mask wraps them instead of clamping.
    const auto byte = [](float value) { return uint32_t(int32_t(value * 255.0f)) & 0xFF; };
    ModelSetMeshAndClothColor(instance, 0xFF000000u | byte(tint[0]) << 16 | byte(tint[1]) << 8 | byte(tint[2]));
}

// The build sets the projection itself when the geometry has one.
void ApplyProjectedTexture(ModelInstance * instance) {
    if (!(instance->geometry->recordFlags & MDL_GEO_PROJECTED))
        ModelSetProjectedTransform(instance);
}

// The name and four values of every fixed constant of an effect's material record.
void ApplyRecordConstants(HGrModel model, uint32_t part, const uint8_t * d, const uint8_t * record) {
    const size_t at = size_t(record - d);
    const auto count = QmetGet<uint32_t>(d, at + offsetof(QmetMaterialRecord, constantCount));
    const size_t names = QmetTarget(d, at + offsetof(QmetMaterialRecord, constantNames));
    const size_t kinds = QmetTarget(d, at + offsetof(QmetMaterialRecord, constantKinds));
    const size_t values = QmetTarget(d, at + offsetof(QmetMaterialRecord, constantValues));
    const size_t nameTable = QmetTarget(d, offsetof(QmetHeader, constantNames));
    const size_t vectors = QmetTarget(d, offsetof(QmetHeader, vectors));
    for (uint32_t i = 0; i < count; ++i) {
        // Only constants with values in the file are set here. Named ones go into the set's
        // constant list when its materials are built.
        if (QmetGet<uint32_t>(d, kinds + 4 * i) != QMET_SOURCE_FIXED)
            continue;
        const size_t name = QmetTarget(d, nameTable + 4 * size_t(QmetGet<uint32_t>(d, names + 4 * i)));
        float value[4];
        // Vectors are 16 bytes each, so index 3 starts 48 bytes into the table. Copying avoids any
        // demand on the alignment of the file data.
        std::memcpy(value, d + vectors + 16 * size_t(QmetGet<uint32_t>(d, values + 4 * i)), sizeof(value));
        GrModelSetPartConstant(model, part, GrMatConstGetRegister(reinterpret_cast<const char *>(d + name)), value);
    }
}

bool Built(const ModelInstance * instance) {
    return instance->flags & MODEL_FLAG_BUILT;
}

}  // namespace IMdlMatInstance

// Packs one id into each byte, the first in the lowest: {9, 4, 0, 0} gives 0x0409. Because
// ModelAddMaterialEffect keeps the ids sorted, the same effects added in another order give the
// same key. No effects give 0, which the builders treat as a plain material.
int32_t ModelEffectKey(const ModelInstance * instance) {
    uint32_t key = 0;
    for (uint32_t i = 0; i < 4; ++i)
        key |= uint32_t(instance->effects[i]) << (8 * i);
    return int32_t(key);
}

uint32_t ModelTransformBase(const ModelInstance * instance) {
    return uint32_t(instance->file->texAnims.size());
}

// Texture coordinates u = 0.5x + 0.5, v = 0.5 - 0.5y in the projection slot (after the identity
// transform when the geometry has one).
void ModelSetProjectedTransform(ModelInstance * instance) {
    const ModelGeometry * g = instance->geometry;
    // Must match the projection slot that GeosetMaterial passes to the effect lookup.
    const uint32_t slot = ModelTransformBase(instance) + ((g->recordFlags & MDL_GEO_IDENTITY_XFORM) ? 1 : 0);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
    GrModelSetTextureTransform(instance->renderModel, slot);
}

void ModelSetMeshAndClothColor(ModelInstance * instance, uint32_t argb) {
    const ModelGeometry * g = instance->geometry;
    for (uint32_t part = 0; part < g->meshes.size(); ++part)
        GrModelSetPartColor(instance->renderModel, part, argb);
    // Cloth parts follow the meshes and the clouds: with three meshes and two clouds the first
    // cloth part is 5. Clouds keep their colour.
    const uint32_t cloth = uint32_t(g->meshes.size()) + g->cloudCount;
    for (uint32_t i = 0; i < g->cloth.size(); ++i)
        GrModelSetPartColor(instance->renderModel, cloth + i, argb);
}

void ModelAcquireMaterialSets(ModelInstance * instance) {
    // Slot textures that fail to load take the default missing texture.
    if (!ModelMaterialDefaultsExist())
        ModelMaterialDefaultsCreate();
    // Slot textures are settled before either set is acquired, since both sets are asked for with
    // them.
    ModelResolveSlotTextures(instance->geometry, instance->flags & MDL_INSTANCE_SECOND_SLOTS, &instance->textures,
                             instance->flags);
    IMdlMatInstance::AcquireOpaque(instance);
    // The translucent set's result flags are not the instance's.
    uint32_t translucentFlags = 0;
    ModelMaterialSetAcquire(instance->geometry, MDL_KEY_TRANSLUCENT, instance->textures, ModelTransformBase(instance),
                            &instance->translucentSet, &translucentFlags);
}

void ModelApplyPartMaterials(ModelInstance * instance) {
    // An instance created opaque-only uses the opaque set at every opacity; others use it only at
    // full opacity, 255.
    const bool opaque = (instance->flags & MODEL_CREATE_OPAQUE_ONLY) || instance->currentOpacity == 255;
    const ModelMaterialSet * set = opaque ? instance->opaqueSet : instance->translucentSet;
    ASSERT(set);
    const ModelGeometry * g = instance->geometry;
    // Both sets are laid out by the same geometry, so one index list serves whichever set was
    // chosen.
    const std::vector<uint32_t> & indexes = g->partMaterials;
    const auto assign = [&](uint32_t part) {
        ASSERT(indexes[part] < set->materials.size() && set->materials[indexes[part]]);
        GrModelSetPartMaterial(instance->renderModel, part, set->materials[indexes[part]]);
    };
    for (uint32_t part = 0; part < g->meshes.size(); ++part)
        assign(part);
    const uint32_t cloth = uint32_t(g->meshes.size()) + g->cloudCount;
    for (uint32_t i = 0; i < g->cloth.size(); ++i)
        assign(cloth + i);
}

// Needs a set that is already acquired. A part is skipped when its material has no effect record,
// as with stage materials and with compiled ones that were not replaced.
void ModelApplyEffectConstants(ModelInstance * instance, const ModelMaterialSet * set) {
    ASSERT(set);
    if (!set->effectsData)
        return;
    const std::vector<uint32_t> & indexes = instance->geometry->partMaterials;
    for (uint32_t part = 0; part < indexes.size(); ++part)
        if (indexes[part] < set->effectRecords.size() && set->effectRecords[indexes[part]])
            IMdlMatInstance::ApplyRecordConstants(instance->renderModel, part, set->effectsData,
                                                  set->effectRecords[indexes[part]]);
}

// Keeps up to four ids in descending order, with zeros in the free places. Before the model is
// built the call has no effect and the id is not remembered.
void ModelAddMaterialEffect(HModel model, uint32_t id) {
    using namespace IMdlMatInstance;
    ModelInstance * instance = ModelFromHandle(model);
    ASSERT(id <= MAX_EFFECT_ID);
    if (!Built(instance))
        return;
    auto & e = instance->effects;
    // In a descending list the count of larger ids is also the place to insert. A duplicate is
    // found at that place, and so is id 0 when there is a free one. If all ids are larger, the new
    // one is ignored.
    const auto p = size_t(std::count_if(e.begin(), e.end(), [&](uint8_t b) { return b > id; }));
    if (p == e.size() || e[p] == id)
        return;
    // The last id falls out when the list is full: adding 5 to {9, 7, 4, 2} leaves {9, 7, 5, 4}.
    std::copy_backward(e.begin() + p, e.end() - 1, e.end());
    e[p] = uint8_t(id);
    AcquireOpaque(instance);
    ModelApplyEffectConstants(instance, instance->opaqueSet);
    if (instance->flags & MDL_RESULT_TINT)
        ApplyTint(instance);
    if (instance->flags & MDL_RESULT_PROJECTED)
        ApplyProjectedTexture(instance);
    ModelApplyPartMaterials(instance);
}

// Id 0 is turned away because it would match a free place.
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
    // Closes the gap so that the order holds and zeros stay at the end: {9, 5, 4, 0} without 5
    // becomes {9, 4, 0, 0}.
    std::copy(at + 1, e.end(), at);
    e.back() = 0;
    AcquireOpaque(instance);
    ModelApplyEffectConstants(instance, instance->opaqueSet);
    ModelApplyPartMaterials(instance);
}

// A null texture empties the slot. Both sets are given up first and acquired again, because they
// were built with the old slot textures.
void ModelSetTexture(HModel model, uint32_t slot, HandleRec * texture) {
    using namespace IMdlMatInstance;
    ModelInstance * instance = ModelFromHandle(model);
    ASSERT(slot < MODEL_TEXTURE_SLOTS);
    for (ModelMaterialSet ** set : {&instance->opaqueSet, &instance->translucentSet}) {
        if (*set) {
            // The flags must be cleared while the set still exists, as they are read from it; the
            // new opaque set brings its own.
            instance->flags &= ~(*set)->resultFlags;
            ModelMaterialSetRelease(*set);
            *set = nullptr;
        }
    }
    if (instance->textures[slot])
        HandleClose(instance->textures[slot]);
    instance->textures[slot] = texture ? HandleDuplicate(texture) : nullptr;
    ModelAcquireMaterialSets(instance);
    if (instance->renderModel && Built(instance))
        ModelApplyPartMaterials(instance);
}

void ModelSetTextureParams(HModel model, uint32_t index, const float values[4]) {
    using namespace IMdlMatInstance;
    ModelInstance * instance = ModelFromHandle(model);
    ASSERT(index < instance->textureParams.size());
    // Stored even before the model is built, so early values are not lost; only the steps after
    // this need a built model.
    std::copy(values, values + 4, instance->textureParams[index].begin());
    if (!Built(instance))
        return;
    if (index == TINT_RECORD && (instance->flags & MDL_RESULT_TINT))
        ApplyTint(instance);
    if (index == COLOUR_RECORD)
        instance->flags |= MODEL_FLAG_COLORS;
}

bool ModelMaterialsReady(HModel model) {
    return ModelMaterialsReady(ModelFromHandle(model));
}

bool ModelMaterialsReady(const ModelInstance * instance) {
    // The placeholder's solid material needs no texture.
    if (ModelGetTextureWait() > 0 || instance->placeholder)
        return true;
    ASSERT(instance->opaqueSet);
    // Geoset materials come first in a set, one for each texture entry, and only these are waited
    // for. Compiled materials after them do not hold the model back.
    const size_t geosetMaterials = instance->geometry->textures.size();
    for (size_t i = 0; i < geosetMaterials; ++i) {
        ASSERT(instance->opaqueSet->materials[i]);
        if (!GrMaterialIsReady(instance->opaqueSet->materials[i]))
            return false;
    }
    return true;
}
