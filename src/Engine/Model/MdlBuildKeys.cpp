// Track keys of a geometry turned into indexes of its file's tracks, and the checks that keep
// a geometry whose references its file lacks from being built.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlAnimTex.h"
#include "Engine/Model/MdlBuild.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlLoadRead.h"

#include <cstring>

namespace IMdlBuildKeys {

constexpr uint32_t STAGE_PROJECTED = 0x800;
constexpr uint32_t VECTOR_PROJECTED = 0x1;
constexpr uint32_t VIS_LINK = 3;
constexpr float    SECONDS_PER_UNIT = 0.00001f;
// A vector key that names no texture animation stays the transform index its material gets,
// which sizes the render model's texture transforms: past a byte it is damage.
constexpr uint32_t MAX_UNRESOLVED_TRANSFORM = 255;

uint32_t AnimKey(const ModelTexAnim & anim) {
    return MdlWordAt(anim.head.head);
}

// The index of the texture animation with `key`, or the animation count.
uint32_t FindTexAnim(const ModelFile * file, uint32_t key) {
    uint32_t i = 0;
    while (i < file->texAnims.size() && AnimKey(file->texAnims[i]) != key)
        ++i;
    return i;
}

uint32_t IdentitySlot(const ModelFile * file) {
    return uint32_t(file->texAnims.size());
}

uint32_t ProjectedSlot(const ModelFile * file, const ModelGeometry * geometry) {
    return IdentitySlot(file) + ((geometry->recordFlags & MDL_GEO_IDENTITY_XFORM) ? 1 : 0);
}

bool Refuse(const ModelGeometry * geometry, const char * what) {
    LogErrorOnceA(LOG_LEVEL_ERROR, __FILE__, __LINE__, "Model: '%ls' %s; drawn as the placeholder",
                  MdlShowName(geometry->name.c_str()).c_str(), what);
    return false;
}

}  // namespace IMdlBuildKeys

bool ModelBuildCheck(const ModelFile * file, const ModelGeometry * g) {
    using namespace IMdlBuildKeys;
    for (size_t s = 0; s < g->stageFlags.size(); ++s) {
        if (g->stageSources[s] >= 0)
            continue;
        const uint32_t key = g->stageValues[s][0];
        if ((g->stageFlags[s] & STAGE_PROJECTED) && FindTexAnim(file, key) >= file->texAnims.size())
            return Refuse(g, "projects a texture animation its file lacks");
        if (!(g->stageFlags[s] & STAGE_PROJECTED) && key)
            return Refuse(g, "generates texture coordinates from a keyed animation");
    }
    for (const ModelVector & v : g->vectors) {
        if (v.second > MAX_UNRESOLVED_TRANSFORM && v.second >= file->texAnims.size() &&
            FindTexAnim(file, v.second) >= file->texAnims.size())
            return Refuse(g, "names a texture transform past its range");
        if (v.second)
            continue;
        const uint32_t needed = (v.first & VECTOR_PROJECTED) ? MDL_GEO_PROJECTED : MDL_GEO_IDENTITY_XFORM;
        if (!(g->recordFlags & needed))
            return Refuse(g, "names a texture transform it does not have");
    }
    for (uint32_t offset : g->visGroups) {
        const uint32_t count = MdlWordAt(g->data.data() + offset);
        for (uint32_t i = 0; i < count; ++i) {
            MdlVisItem item;
            std::memcpy(&item, g->data.data() + offset + 4 + i * sizeof(item), sizeof(item));
            if (item.kind == VIS_LINK && item.index >= file->links.size())
                return Refuse(g, "shows a link location its file lacks");
        }
    }
    return true;
}

void ModelResolveKeys(ModelFile * file, ModelGeometry * g) {
    using namespace IMdlBuildKeys;
    if (g->resolved)
        return;
    g->resolved = true;
    // The frame update reads it for every animated instance.
    g->partMaterials = ModelPartMaterialIndexes(g);
    for (ModelTexture & t : g->textures)
        t.colorTrack = ModelFindTrack(file, file->colorTracks, t.reference);
    for (ModelMaterial & material : g->materials)
        material.colorTrack = ModelFindTrack(file, file->colorTracks, material.value);
    for (ModelConstant & c : g->constants)
        c.second = ModelFindTrack(file, ModelConstantTracks(file, c.first), c.second);
    for (size_t s = 0; s < g->stageFlags.size(); ++s) {
        auto & [key, companion] = g->stageValues[s];
        if (g->stageSources[s] >= 0) {
            if (key) {
                const uint32_t index = FindTexAnim(file, key);
                if (index < file->texAnims.size())
                    companion = index;
            }
        } else if (g->stageFlags[s] & STAGE_PROJECTED) {
            companion = FindTexAnim(file, key);
            ASSERT(companion < file->texAnims.size());
            file->texAnims[companion].flags |= MDL_TEX_ANIM_PROJECTED;
        } else {
            ASSERT(!key);
            companion = ProjectedSlot(file, g);
            g->stageFlags[s] |= STAGE_PROJECTED;
        }
    }
    for (ModelVector & v : g->vectors) {
        if (v.second) {
            const uint32_t index = FindTexAnim(file, v.second);
            if (index < file->texAnims.size())
                v.second = index;
        } else if (v.first & VECTOR_PROJECTED) {
            ASSERT(g->recordFlags & MDL_GEO_PROJECTED);
            v.second = ProjectedSlot(file, g);
        } else {
            ASSERT(g->recordFlags & MDL_GEO_IDENTITY_XFORM);
            v.second = IdentitySlot(file);
        }
    }
}

uint32_t ModelFindTrack(const ModelFile * file, const std::vector<uint32_t> & tracks, uint32_t key) {
    if (!key)
        return 0;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (MdlWordAt(file->data.data() + tracks[i]) == key)
            return uint32_t(i + 1);
    return 0;
}

void ModelTrackKeys(const ModelFile * file, const std::vector<uint32_t> & tracks, uint32_t index,
                    std::vector<float> * times, std::vector<uint32_t> * values) {
    ASSERT(index >= 1 && index <= tracks.size());
    const uint8_t * at = file->data.data() + tracks[index - 1];
    MdlTrackHead head;
    std::memcpy(&head, at, sizeof(head));
    at += sizeof(head);
    times->resize(head.count);
    values->resize(head.count);
    for (uint32_t k = 0; k < head.count; ++k, at += 8) {
        (*times)[k] = float(int32_t(MdlWordAt(at))) * IMdlBuildKeys::SECONDS_PER_UNIT;
        (*values)[k] = MdlWordAt(at + 4);
    }
}
