// The debug overlay: a second render model drawn with the instance, made by the builder of its
// kind, closed when the kind changes and made again after every render build.
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlDebugCollision.h"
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
    // Maps a part number to its place in the set's materials. Parts are numbered as they are added
    // below: meshes, clouds, cloth, lightning, streaks; another order would pair parts with the
    // wrong materials.
    const std::vector<uint32_t> & indexes = g->partMaterials;
    const auto own = [&](size_t part) {
        ASSERT(indexes[part] < m->opaqueSet->materials.size() && m->opaqueSet->materials[indexes[part]]);
        return m->opaqueSet->materials[indexes[part]];
    };
    std::vector<HandleRec *> parts, materials;
    for (size_t i = 0; i < g->meshes.size(); ++i) {
        parts.push_back(geosets[i] ? geosets[i] : g->lods[i]);
        materials.push_back(geosets[i] ? material : own(i));
    }
    for (const auto * effects : {&m->clouds, &m->cloth, &m->lightning, &m->streaks})
        for (HandleRec * effect : *effects) {
            // The material has to be looked up before the part is added, while the list's size is
            // still the number of the coming part. With 3 meshes and 2 clouds the clouds ask for
            // parts 3 and 4.
            materials.push_back(own(parts.size()));
            parts.push_back(effect);
        }
    return GrModelCreate(uint32_t(parts.size()), parts.data(), materials.data(), nullptr, nullptr);
}

// Parts of a collision overlay; geometry that could not be made is left out.
class CParts {
public:
    // The three lists grow together, so entry i of each describes the same part; a null geometry
    // must add to none of them.
    void Add(HandleRec * geometry, MdlDefaultMatId material, uint32_t colour = 0xFFFFFFFF) {
        if (!geometry)
            return;
        m_geometry.push_back(geometry);
        m_materials.push_back(ModelDefaultMaterial(material));
        m_colours.push_back(colour);
    }
    // None without parts.
    HGrModel Create() const {
        if (m_geometry.empty())
            return nullptr;
        return GrModelCreate(uint32_t(m_geometry.size()), m_geometry.data(), m_materials.data(), nullptr,
                             m_colours.data());
    }

private:
    std::vector<HandleRec *> m_geometry, m_materials;
    std::vector<uint32_t>    m_colours;
};

void AddVolumes(ModelInstance * m, CParts * parts) {
    // Has to run before the cache is read: the volumes are taken from there, geoset i with colour
    // i.
    ModelDebugVolumes(m->geometry, m->file->name.c_str());
    const ModelDebugCache & cache = m->geometry->debug;
    for (size_t i = 0; i < cache.volumeGeosets.size(); ++i)
        parts->Add(cache.volumeGeosets[i], MDL_MAT_COMPLEXITY, cache.volumeColours[i]);
}

void AddWalls(ModelInstance * m, CParts * parts) {
    for (HGrGeoset geoset : m->geometry->collisionGeosets)
        parts->Add(geoset, MDL_MAT_BLUE_HALF);
    // Two geosets are taken from the list, one per colour; Add drops one that is null.
    const std::vector<HandleRec *> & walls = ModelDebugWalls(m->geometry, m->file->name.c_str());
    parts->Add(walls[0], MDL_MAT_RED_HALF);
    parts->Add(walls[1], MDL_MAT_GREEN_HALF);
}

// Each test excludes the one kind that does not want the group, so the combined kind passes both
// and gets the walls first, then the volumes.
HGrModel Collision(ModelInstance * m, int32_t kind) {
    CParts parts;
    if (kind != MODEL_OVERLAY_VOLUMES)
        AddWalls(m, &parts);
    if (kind != MODEL_OVERLAY_WALLS)
        AddVolumes(m, &parts);
    return parts.Create();
}

HGrModel Paths(ModelInstance * m) {
    // Entries 0, 1 and 2 are told apart by colour alone; a null one is skipped, and with all three
    // null there is no model.
    const std::vector<HandleRec *> & paths = ModelDebugPaths(m->geometry, m->file->name.c_str());
    CParts parts;
    parts.Add(paths[0], MDL_MAT_RED);
    parts.Add(paths[1], MDL_MAT_GREEN);
    parts.Add(paths[2], MDL_MAT_WHITE);
    return parts.Create();
}

HGrModel Build(ModelInstance * m, int32_t kind) {
    switch (kind) {
    case MODEL_OVERLAY_VOLUMES:
    case MODEL_OVERLAY_WALLS:
    case MODEL_OVERLAY_COLLISION:
        return Collision(m, kind);
    case MODEL_OVERLAY_PATHS:
        return Paths(m);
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
        return nullptr;
    }
}

// Leaves `overlayKind` as it is, which lets a refresh build the same kind again. The transforms
// flag belongs to the model being closed and must not pass to an overlay of another kind.
void Close(ModelInstance * m) {
    if (m->overlayModel)
        HandleClose(m->overlayModel);
    m->overlayModel = nullptr;
    m->flags &= ~MODEL_FLAG_OVERLAY_TRANSFORMS;
}

}  // namespace IMdlDebugOverlay

// The result tells whether the kind is in range, not whether a model was made: a builder that
// finds nothing to show still gives 1 and leaves `overlayModel` null. An earlier overlay has to be
// closed first.
uint32_t ModelCreateDebugOverlay(ModelInstance * m, int32_t kind) {
    using namespace IMdlDebugOverlay;
    ASSERT(!m->overlayModel);
    if (kind < MODEL_OVERLAY_VOLUMES || kind > MODEL_OVERLAY_SOUNDS)
        return 0;
    // The builders ask for default materials while they collect their parts, so these must exist
    // before Build runs.
    if (!ModelMaterialDefaultsExist())
        ModelMaterialDefaultsCreate();
    m->overlayModel = Build(m, kind);
    if (m->overlayModel) {
        // These two kinds are the ones made by MeshesOverlay, from the instance's own meshes and
        // effect parts.
        if (kind == MODEL_OVERLAY_NORMALS || kind == MODEL_OVERLAY_BONE_GROUPS)
            m->flags |= MODEL_FLAG_OVERLAY_TRANSFORMS;
        m->flags |= MODEL_FLAG_DIRTY;
        // The overlay's user id is the id of the model's file name with the overlay bits set in
        // it.
        GrModelSetUserId(m->overlayModel, FileNameToId(m->file->name.c_str()) | OVERLAY_USER_ID);
    }
    return 1;
}

// The new kind is stored before the model is built and stays stored when the builder returns none,
// so a later refresh tries it again.
uint32_t ModelSetDebugOverlay(ModelInstance * m, int32_t kind) {
    if (m->overlayKind != MODEL_OVERLAY_NONE)
        IMdlDebugOverlay::Close(m);
    m->overlayKind = kind;
    return ModelCreateDebugOverlay(m, kind);
}

void ModelRefreshDebugOverlay(ModelInstance * m) {
    if (m->overlayKind == MODEL_OVERLAY_NONE)
        return;
    // Closing comes first because creation asserts that no overlay is held; the kind is still
    // there to be passed on.
    IMdlDebugOverlay::Close(m);
    ModelCreateDebugOverlay(m, m->overlayKind);
}

uint32_t ModelSetDebugOverlayKind(HModel model, int32_t kind) {
    return ModelSetDebugOverlay(ModelFromHandle(model), kind);
}
