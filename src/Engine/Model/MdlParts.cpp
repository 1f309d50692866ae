// The part files of a composite instance: its render objects released, its file and geometry
// back to their loaded state, the parts combined into the geometry, the render objects built
// again, link locations kept by key and layered sequences played again.
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlBuild.h"
#include "Engine/Model/MdlCombine.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlLink.h"
#include "Engine/Model/MdlLoad.h"
#include "Engine/Model/MdlMatSet.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr uint32_t MODEL_CREATE_PARTS_FILE = 0x1;
constexpr uint32_t BUILD_FLAGS = uint32_t(MODEL_FLAG_BUILT) | MODEL_FLAG_ANIMATED | MODEL_FLAG_COLOR_TRACKS |
                                 MODEL_FLAG_MATERIAL_ANIMS | MODEL_FLAG_SOUNDS;

#ifdef OV_DEV
std::vector<uint32_t> s_partWords;  // of the last combine, for the development dump
#endif

struct Layer {
    uint32_t id;
    float    weight;
    uint32_t flags;
};

// Each part's geometry loaded and combined when the file can take them; the parts released.
void CombineParts(ModelInstance * m, uint32_t n, const wchar_t * const names[]) {
    std::vector<ModelGeometry *> parts(n, nullptr);
    bool complete = !m->file->sequences.empty();
    for (uint32_t i = 0; i < n; ++i) {
        ModelLoad(names[i], &parts[i], nullptr, nullptr);
        ModelCacheRecordAddRef(parts[i]);
        complete &= parts[i]->PartCount() != 0;
    }
    for (const ModelFile * animation : m->file->parts)
        complete &= !animation->sequences.empty();
    std::vector<uint32_t> out(n, 0);
    if (complete && !MdlCombine::CombineParts(m->geometry, n, parts.data(), m->file, m->textures.data(), out.data()))
        m->file->Revert();
#ifdef OV_DEV
    s_partWords = out;
#endif
    for (ModelGeometry * part : parts)
        ModelCacheRecordRelease(part, false);
}

}  // namespace

void ModelReleaseRender(ModelInstance * m) {
    for (ModelMaterialSet ** set : {&m->opaqueSet, &m->translucentSet})
        if (*set)
            ModelMaterialSetRelease(std::exchange(*set, nullptr));
    if (m->renderModel)
        HandleClose(std::exchange(m->renderModel, nullptr));
    for (auto * objects : {&m->cloth, &m->clouds, &m->lightning, &m->streaks, &m->lights}) {
        for (HandleRec * object : *objects)
            HandleClose(object);
        objects->clear();
    }
    for (const ModelSound & s : m->ambientSounds)
        HandleClose(s.sound);
    m->ambientSounds.clear();
    m->cloudActive.clear();
    m->streakColorTracks.clear();
    m->placeholder = false;
    m->flags &= ~BUILD_FLAGS;
}

void ModelSetParts(HModel model, uint32_t n, const wchar_t * const names[], void *) {
    ASSERT(n >= 1 && names);
    ModelInstance * m = ModelFromHandle(model);
    if (!(m->file->recordFlags & MDL_FILE_COMPOSITE) || !m->file->clonedFrom) {
        LogPrintA(LOG_LEVEL_ERROR, "Model: '%ls' takes no part files", MdlShowName(m->file->name.c_str()).c_str());
        return;
    }
    std::vector<uint32_t> oldKeys;
    for (const MdlLinkLocation & l : m->file->links)
        oldKeys.push_back(l.key);
    std::vector<ModelLinkLocation> oldLinks = std::move(m->links);
    std::vector<Layer> layers;
    for (const ModelLayeredSequence & l : m->layered)
        if (l.state.sequence && std::none_of(layers.begin(), layers.end(),
                                             [&](const Layer & x) { return x.id == l.state.sequence->id; }))
            layers.push_back({l.state.sequence->id, l.weight, l.state.flags});
    m->layered.clear();
    // The sequences are copied back unchanged: the played ones are found again by position.
    const ModelSequence * base = m->file->sequences.data();
    const ptrdiff_t primary = m->primary.sequence ? m->primary.sequence - base : -1;
    const ptrdiff_t secondary = m->secondary.sequence ? m->secondary.sequence - base : -1;

    ModelReleaseRender(m);
    m->file->Revert();
    m->geometry->Empty();
    m->primary.sequence = primary >= 0 ? &m->file->sequences[size_t(primary)] : nullptr;
    m->secondary.sequence = secondary >= 0 ? &m->file->sequences[size_t(secondary)] : nullptr;
    if (!(m->detail & MODEL_DETAIL_TEXTURES_READY))
        m->flags &= ~MODEL_CREATE_TEXTURES_READY;
    m->detail = MODEL_DETAIL_LEVEL_1;
    if (m->flags & MODEL_CREATE_PARTS_FILE)
        m->geometry->recordFlags |= MDL_GEO_PARTS_FILE;
    CombineParts(m, n, names);

    // Link locations whose keys the new file keeps stay, with what is linked there; the others
    // let their children go. Done before the build, which attaches the children's emitters again.
    m->links.assign(m->file->links.size(), {});
    std::vector<bool> taken(m->links.size(), false);
    for (size_t i = 0; i < oldLinks.size(); ++i) {
        bool kept = false;
        for (size_t j = 0; !kept && i < oldKeys.size() && j < m->links.size(); ++j)
            if (!taken[j] && m->file->links[j].key == oldKeys[i]) {
                m->links[j] = std::move(oldLinks[i]);
                m->links[j].active = 1;
                taken[j] = kept = true;
            }
        if (!kept)
            ModelReleaseLinkRecord(&oldLinks[i]);
    }
    ModelBuildRender(m);
    GrModelSetLayer(m->renderModel, 1);
    if (m->overlayModel)
        GrModelSetLayer(m->overlayModel, 1);
    for (const Layer & l : layers)
        ModelPlayLayeredSequence(model, l.id, l.weight, l.flags);
    m->visibility = ~0u;
    m->flags |= MODEL_FLAG_DIRTY;
    if (m->currentOpacity != 255)
        m->flags |= MODEL_FLAG_COLORS;
}

#ifdef OV_DEV
const std::vector<uint32_t> & ModelDevPartWords() {
    return s_partWords;
}
#endif

void ModelLoadPartFiles(HModel model, uint32_t n, const uint32_t ids[], void * scratch) {
    ASSERT(n >= 1 && ids);
    std::vector<std::array<wchar_t, FILE_NAME_CHARS>> names(n);
    std::vector<const wchar_t *> pointers(n);
    for (uint32_t i = 0; i < n; ++i) {
        FileIdToName(ids[i], names[i].data());
        pointers[i] = names[i].data();
    }
    ModelSetParts(model, n, pointers.data(), scratch);
}
