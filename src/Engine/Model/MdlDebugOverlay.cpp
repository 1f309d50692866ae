// The debug overlay: a second render model drawn with the instance, made by the builder of its
// kind, closed when the kind changes and made again after every render build.
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlDebugMarkers.h"
#include "Engine/Model/MdlMatSet.h"

namespace IMdlDebugOverlay {

constexpr uint32_t OVERLAY_USER_ID = 0xD0000000;

// Kind 5 or 6: the geometry's debug geoset per mesh with `material` (the mesh itself with its own
// material where it has none), then the instance's effect parts with their own materials.
HGrModel MeshesOverlay(ModelInstance * m, const std::vector<HandleRec *> & geosets, HGrMaterial material) {
    const ModelGeometry * g = m->geometry;
    if (g->meshes.empty() || !m->opaqueSet)
        return nullptr;
    const std::vector<uint32_t> indexes = ModelPartMaterialIndexes(g);
    const auto own = [&](size_t part) {
        ASSERT(indexes[part] < m->opaqueSet->materials.size() && m->opaqueSet->materials[indexes[part]]);
        return m->opaqueSet->materials[indexes[part]];
    };
    std::vector<HandleRec *> parts, materials;
    for (size_t i = 0; i < g->meshes.size(); ++i) {
        parts.push_back(geosets[i] ? geosets[i] : g->lods[i]);
        materials.push_back(geosets[i] ? material : own(i));
    }
    for (const auto * effects : {&m->clouds, &m->clothSources, &m->lightning, &m->streaks})
        for (HandleRec * effect : *effects) {
            materials.push_back(own(parts.size()));
            parts.push_back(effect);
        }
    return GrModelCreate(uint32_t(parts.size()), parts.data(), materials.data(), nullptr, nullptr);
}

HGrModel Build(ModelInstance * m, int32_t kind) {
    switch (kind) {
    case MODEL_OVERLAY_NORMALS:
        return MeshesOverlay(m, ModelNormalGeosets(m->geometry), ModelDefaultMaterial(MDL_MAT_WHITE_LINE));
    case MODEL_OVERLAY_BONE_GROUPS:
        return MeshesOverlay(m, ModelBoneGroupGeosets(m->geometry), ModelDefaultMaterial(MDL_MAT_FALLBACK));
    case MODEL_OVERLAY_SIZE_0:
        return ModelOverlaySizeCylinder(m->file->sizes[0]);
    case MODEL_OVERLAY_SIZE_1:
        return ModelOverlaySizeCylinder(m->file->sizes[1]);
    case MODEL_OVERLAY_LIGHTS:
        return ModelOverlayLights(m->geometry);
    case MODEL_OVERLAY_SOUNDS:
        return ModelOverlaySounds(m->file);
    default:
        // Collision volumes, walls and paths are not drawn yet.
        return nullptr;
    }
}

void Close(ModelInstance * m) {
    if (m->overlayModel)
        HandleClose(m->overlayModel);
    m->overlayModel = nullptr;
    m->flags &= ~MODEL_FLAG_OVERLAY_TRANSFORMS;
}

}  // namespace IMdlDebugOverlay

uint32_t ModelCreateDebugOverlay(ModelInstance * m, int32_t kind) {
    using namespace IMdlDebugOverlay;
    ASSERT(!m->overlayModel);
    if (kind < MODEL_OVERLAY_VOLUMES || kind > MODEL_OVERLAY_SOUNDS)
        return 0;
    if (!ModelMaterialDefaultsExist())
        ModelMaterialDefaultsCreate();
    m->overlayModel = Build(m, kind);
    if (m->overlayModel) {
        if (kind == MODEL_OVERLAY_NORMALS || kind == MODEL_OVERLAY_BONE_GROUPS)
            m->flags |= MODEL_FLAG_OVERLAY_TRANSFORMS;
        m->flags |= MODEL_FLAG_DIRTY;
        GrModelSetUserId(m->overlayModel, FileNameToId(m->file->name.c_str()) | OVERLAY_USER_ID);
    }
    return 1;
}

uint32_t ModelSetDebugOverlay(ModelInstance * m, int32_t kind) {
    if (m->overlayKind != MODEL_OVERLAY_NONE)
        IMdlDebugOverlay::Close(m);
    m->overlayKind = kind;
    return ModelCreateDebugOverlay(m, kind);
}

void ModelRefreshDebugOverlay(ModelInstance * m) {
    if (m->overlayKind == MODEL_OVERLAY_NONE)
        return;
    IMdlDebugOverlay::Close(m);
    ModelCreateDebugOverlay(m, m->overlayKind);
}

uint32_t ModelSetDebugOverlayKind(HModel model, int32_t kind) {
    return ModelSetDebugOverlay(ModelFromHandle(model), kind);
}
