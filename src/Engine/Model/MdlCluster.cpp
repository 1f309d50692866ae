/*
 * Turns a list of small model names into geosets and a shared list of textures for batched
 * drawing. ModelBuildCluster loads all the models first and holds a reference on each, then has
 * GetClusterInfo decide whether a model is simple enough, gives its texture an index through
 * FindTexture and only then builds its geosets. The references are dropped at the end, so what the
 * caller receives has to stand on its own handles.
 */
#include "Engine/Model/MdlCluster.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/MdlBuild.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlLoad.h"
#include "Engine/Model/MdlNames.h"
#include "Os/OsStrFile.h"

#include <string>
#include <vector>

namespace IMdlCluster {

constexpr uint32_t DISABLE_CULLING = 0x80;
constexpr uint32_t STAGE_FLAGS_ALLOWED = 0x40000;
constexpr uint32_t STAGE_OP = 7;
constexpr uint32_t VERTEX_BITS = 0x300;
constexpr uint32_t TEXTURE_LOAD_FLAGS = 2;

// One distinct texture: the model path that brought it, the length of that path's folder, the
// texture name and a spare word.
struct TextureEntry {
    std::wstring modelPath;
    size_t       folderLength;
    std::wstring textureName;
    int32_t      word = -1;
};

// Reads the first texture and first stage only, for a geometry without materials. Masking with the
// inverse finds bits outside the allowed ones: stage flags of 0x40000 leave 0 and pass, 0x40001
// leaves 1 and is refused.
bool PlainTexture(const ModelGeometry * g, const std::wstring & shown) {
    const ModelTexture & t = g->textures[0];
    if (t.flags & ~DISABLE_CULLING || g->stageFlags.empty() || g->stageFlags[0] & ~STAGE_FLAGS_ALLOWED ||
        g->stageOps[0] != STAGE_OP)
        return false;
    if (!(t.flags & DISABLE_CULLING))
        LogPrintW(LOG_LEVEL_INFO, L"ClusterModel '%ls' doesn't use GR_MATERIAL_DISABLE_CULLING", shown.c_str());
    return true;
}

// Each name's geometry with a reference, or null when it cannot be opened or has no parts.
ModelGeometry * Load(const wchar_t * name) {
    // A name that cannot be opened ends here, before ModelLoad is asked for it; the stream is held
    // until the load is over.
    HFile stream = ModelOpenBloatedStream(name, FILE_OPEN_READ);
    if (!stream)
        return nullptr;
    ModelGeometry * g = nullptr;
    ModelLoad(name, &g, nullptr, nullptr);
    // The reference comes before the test for parts, so an empty geometry can be given back
    // through the normal release, which deletes it at once if no one else holds it.
    ModelCacheRecordAddRef(g);
    HandleClose(stream);
    if (g->PartCount())
        return g;
    ModelCacheRecordRelease(g, true);
    return nullptr;
}

// The entry for the model's texture, appended (and its texture loaded) when new; false when the
// model may not name that texture.
bool FindTexture(std::vector<TextureEntry> * list, const std::wstring & model, const wchar_t * texture,
                 HandleRec * textures[], uint32_t * index) {
    MdlNamedFile named;
    if (!MdlResolveName(model.c_str(), texture, &named))
        return false;
    // An archive texture is named by its id, whatever model names it.
    size_t folder = 0;
    // The length stays 0 for a texture with an id, so such entries are matched without regard to
    // the model's folder.
    if (!named.id) {
        wchar_t path[OS_PATH_CHARS];
        PathRemoveFilename(path, model.c_str(), OS_PATH_CHARS);
        folder = StrLenW(path);
    }
    for (size_t i = 0; i < list->size(); ++i) {
        const TextureEntry & e = (*list)[i];
        // Equal folder lengths are required first, so the path comparison covers both folders
        // whole. The same texture name in two different folders therefore gets two entries.
        if (e.folderLength == folder && !StrCmpIW(e.textureName.c_str(), texture) &&
            !StrCmpIW(e.modelPath.c_str(), model.c_str(), folder)) {
            *index = uint32_t(i);
            return true;
        }
    }
    *index = uint32_t(list->size());
    list->push_back({model, folder, texture});
    // Each model adds at most one entry, so the index stays below the number of models and an
    // array of that size is enough.
    textures[*index] = GrTextureLoad(named.id ? texture : named.path.c_str(), TEXTURE_LOAD_FLAGS);
    return true;
}

// A batch places copies with one matrix each: a mesh of several bone groups is refused.
bool OneBoneGroup(const ModelGeometry * g) {
    const uint32_t groups = uint32_t(GrGeosetFromHandle(g->lods[0])->data->groupSizes.size());
    if (groups == 1)
        return true;
    LogPrintW(LOG_LEVEL_ERROR, L"ClusterModel '%ls' has %u bone groups; ground cover draws meshes of one",
              MdlShowName(g->name.c_str()).c_str(), groups);
    return false;
}

}  // namespace IMdlCluster

bool GetClusterInfo(const ModelGeometry * g, const wchar_t ** modelName, const wchar_t ** textureName) {
    using namespace IMdlCluster;
    ASSERT(g && modelName && textureName);
    const std::wstring shown = MdlShowName(g->name.c_str());
    // The order matters: PlainTexture looks at the first texture, so the test for texture names
    // comes before it, and it is skipped when the geometry has materials. Both names handed out
    // point into the geometry and last only as long as it does.
    const bool ok = g->meshes.size() == 1 && g->EntryCount() == 1 && !g->cloudCount && g->cloth.empty() &&
                    !g->textureNames.empty() && (!g->materials.empty() || PlainTexture(g, shown));
    *modelName = ok ? g->name.c_str() : nullptr;
    *textureName = ok ? g->textureNames[0].c_str() : nullptr;
    if (!ok)
        LogPrintW(LOG_LEVEL_ERROR, L"Model: GetClusterInfo failed on '%ls' %hs", shown.c_str(), "(undefined)");
    return ok;
}

void ModelBuildCluster(uint32_t n, const wchar_t * const names[], HGrGeoset geosets[], uint32_t * textureCount,
                       uint32_t textureIndex[], HandleRec * textures[], uint32_t flags[]) {
    using namespace IMdlCluster;
    ASSERT(n >= 1 && names && geosets && textureCount && textureIndex && textures && flags);
    std::vector<ModelGeometry *> loaded(n);
    for (uint32_t i = 0; i < n; ++i)
        loaded[i] = Load(names[i]);
    std::vector<TextureEntry> list;
    for (uint32_t i = 0; i < n; ++i) {
        ModelGeometry * g = loaded[i];
        textureIndex[i] = 0;
        if (!g) {
            geosets[i] = nullptr;
            continue;
        }
        const wchar_t * model = nullptr;
        const wchar_t * texture = nullptr;
        if (!GetClusterInfo(g, &model, &texture))
            continue;
        if (!FindTexture(&list, g->name, texture, textures, &textureIndex[i]))
            continue;
        // The lods are read just below, so they have to be built before the checks on them.
        ModelGeometryBuildGeosets(g);
        ASSERT(g->meshes.size() == 1);
        if (g->lods.empty() || !g->lods[0] || !OneBoneGroup(g)) {
            geosets[i] = nullptr;
            continue;
        }
        // The caller gets a handle of its own, which outlasts the release of the geometry at the
        // end.
        geosets[i] = HandleDuplicate(g->lods[0]);
        const uint32_t format = GrGeosetFromHandle(g->lods[0])->data->format;
        // One of the two vertex bits is enough: a format of 0x102 leaves 0x100 under the mask and
        // sets the flag.
        flags[i] = (format & VERTEX_BITS ? uint32_t(MODEL_CLUSTER_VERTEX_0X300) : 0u) |
                   (g->recordFlags & MDL_GEO_HEADER_0X1000 ? uint32_t(MODEL_CLUSTER_HEADER_0X1000) : 0u);
    }
    *textureCount = uint32_t(list.size());
    for (size_t t = list.size(); t < n; ++t)
        textures[t] = nullptr;
    // Released only after the last model is done, so a geometry named twice in the list stays
    // loaded for both.
    for (ModelGeometry * g : loaded)
        if (g)
            ModelCacheRecordRelease(g, true);
}
