// An instance's render model from its two records: the shared geosets and the instance's own
// effect parts, their materials and colours, texture transforms, lights and ambient sounds; the
// placeholder cylinder for a model without content.
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimParts.h"
#include "Engine/Model/MdlBuild.h"
#include "Engine/Model/MdlConvert.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlLink.h"
#include "Engine/Model/MdlLoadRead.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlSound.h"
#include "Engine/Model/MdlTrigger.h"

#include <cstring>

namespace IMdlBuild {

constexpr uint32_t PLACEHOLDER_COLOR = 0xffffffff;
constexpr float    PLACEHOLDER_RADIUS = 36.0f;
constexpr uint32_t PLACEHOLDER_SIDES = 4;
constexpr uint32_t NAMED_USER_ID = 0xF0000000;
constexpr uint32_t COMPOSITE_USER_ID = 0xE0000000;
constexpr uint32_t AMBIENT_SOUND_FLAGS = 0x811;

// A white upright cylinder where a model without content stands.
void BuildPlaceholder(ModelInstance * instance) {
    instance->flags &= ~MODEL_FLAG_BUILT;
    const float centre[2] = {0, 0};
    const float zRange[2] = {-72.0f, 0};
    HGrMaterial material = GrBuildSolidMaterial(PLACEHOLDER_COLOR);
    instance->placeholder = true;
    instance->renderModel = GrBuildCylinderModel(centre, zRange, PLACEHOLDER_RADIUS, PLACEHOLDER_SIDES, material);
    HandleClose(material);
}

uint32_t BuildFlags(const ModelFile * f, const ModelGeometry * g) {
    uint32_t flags = MODEL_FLAG_BUILT;
    if ((f->recordFlags & MDL_FILE_ANIMATED) || (g->recordFlags & MDL_GEO_EFFECTS) || !g->lights.empty() ||
        !g->lightAnims.empty() || !g->cloth.empty() || !f->texAnims.empty() || g->streakPointCount)
        flags |= MODEL_FLAG_ANIMATED;
    if (!f->colorTracks.empty())
        flags |= MODEL_FLAG_COLOR_TRACKS;
    if (!g->materials.empty())
        flags |= MODEL_FLAG_MATERIAL_ANIMS;
    return flags;
}

void BuildTextureTransforms(ModelInstance * m) {
    const ModelGeometry * g = m->geometry;
    if (g->recordFlags & MDL_GEO_IDENTITY_XFORM) {
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrModelSetTextureTransform(m->renderModel, ModelTransformBase(m));
    }
    if (g->recordFlags & MDL_GEO_PROJECTED)
        ModelSetProjectedTransform(m);
    if (g->recordFlags & MDL_GEO_ROOT_BONE) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(m->renderModel, g->RootSlot());
        GrModelSetTransform(m->renderModel, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
}

void BuildLights(ModelInstance * m) {
    for (const MdlLight & light : m->geometry->lights) {
        const uint32_t type = ModelConvertLightType(light.type);
        HGrLight handle = GrLightCreate(type, light.colour, light.intensity);
        // Only point lights have a range; a file's range on a directional light is ignored.
        if (light.rangeEnd != 0 && type == GR_LIGHT_POINT)
            GrLightSetRange(handle, light.rangeStart, light.rangeEnd);
        m->lights.push_back(handle);
    }
}

// The sound events after the sequences' own play from the start, where the model stands now.
void StartAmbientSounds(ModelInstance * m) {
    const ModelFile * f = m->file;
    for (size_t i = 0; i < f->soundBodies.size(); ++i) {
        if (f->soundSequences[i] < f->sequences.size())
            continue;
        if (HSound sound = ModelStartSound(m, f->soundBodies[i], AMBIENT_SOUND_FLAGS))
            m->ambientSounds.push_back({sound, ModelSoundOffset(f->soundBodies[i])});
    }
}

}  // namespace IMdlBuild

std::vector<uint32_t> ModelPartMaterialIndexes(const ModelGeometry * g) {
    std::vector<uint32_t> indexes;
    indexes.reserve(g->PartCount());
    for (uint32_t offset : g->meshes) {
        MdlMeshHead h;
        std::memcpy(&h, g->data.data() + offset, sizeof(h));
        indexes.push_back(h.value);
    }
    const uint8_t * clouds = g->data.data() + g->clouds;
    for (uint32_t i = 0; i < g->cloudCount; ++i)
        indexes.push_back(MdlWordAt(clouds + i * sizeof(MdlCloud) + offsetof(MdlCloud, material)));
    for (uint32_t offset : g->cloth)
        indexes.push_back(MdlWordAt(g->data.data() + offset + offsetof(MdlClothHeadCommon, material)));
    for (uint32_t i = 0; i < g->lightningCount; ++i)
        indexes.push_back(MdlWordAt(g->data.data() + g->lightningRecords + i * sizeof(MdlLightning) +
                                    offsetof(MdlLightning, material)));
    for (uint32_t i = 0; i < g->streakCount; ++i)
        indexes.push_back(MdlWordAt(g->data.data() + g->streaks + i * sizeof(MdlStreak) + offsetof(MdlStreak, material)));
    return indexes;
}

void ModelBuildRender(ModelInstance * m) {
    using namespace IMdlBuild;
    ASSERT(!m->renderModel);
    ModelGeometry * g = m->geometry;
    ModelFile * f = m->file;
    if (!g->PartCount() || f->sequences.empty() || !ModelBuildCheck(f, g)) {
        BuildPlaceholder(m);
        return;
    }
    m->flags |= BuildFlags(f, g);
    ModelResolveKeys(f, g);
    ModelGeometryBuildGeosets(g);

    std::vector<HandleRec *> parts(g->lods.begin(), g->lods.begin() + g->meshes.size());
    parts.reserve(g->PartCount());
    ModelBuildClouds(m, &parts);
    ModelBuildCloth(m, &parts);
    ModelBuildLightning(m, &parts);
    ModelBuildStreaks(m, &parts);

    ModelAcquireMaterialSets(m);
    const std::vector<uint32_t> & indexes = g->partMaterials;
    ASSERT(indexes.size() == parts.size());
    std::vector<HandleRec *> materials;
    for (uint32_t index : indexes) {
        ASSERT(index < m->opaqueSet->materials.size() && m->opaqueSet->materials[index]);
        materials.push_back(m->opaqueSet->materials[index]);
    }
    const std::vector<uint32_t> colours(parts.size(), ModelBaseColor(m));
    m->renderModel = GrModelCreate(uint32_t(parts.size()), parts.data(), materials.data(), nullptr, colours.data());
    if (m->currentOpacity != 255)
        ModelApplyPartMaterials(m);

    m->detail = MODEL_DETAIL_LEVEL_1;
    m->ForgetDetail();  // the new parts have no level chosen yet
    if (m->flags & MODEL_CREATE_TEXTURES_READY)
        m->detail |= MODEL_DETAIL_TEXTURES_READY;
    GrModelSetUserId(m->renderModel, FileNameToId(f->name.c_str()) | (g->name.empty() ? COMPOSITE_USER_ID : NAMED_USER_ID));
    BuildTextureTransforms(m);
    BuildLights(m);
    if (!(m->flags & MODEL_CREATE_NO_SOUNDS))
        StartAmbientSounds(m);
    ModelRefreshDebugOverlay(m);
    ModelAttachLinkedClouds(m);
    ModelFireBuildTrigger(m);
}
