/*
 * Thin helpers over the model and texture calls, with no state kept between them: one checks a
 * file number and turns it into a model, one recolours a slot's texture through a short-lived
 * handle, one fills in a highlight, and one runs a model's animation into a shared draw list.
 */
#include "AgentView/AvViewModels.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrTexture.h"

HModel AvModelCreateFile(uint32_t file, const Vec3 & position, uint32_t flags) {
    // File numbers come from servers and content.
    if (file < 1 || file > FILE_MAX_ID) {
        AvLogPrintf(2, L"Model file %u refused", file);
        return nullptr;
    }
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    return ModelCreate(name, position, flags, nullptr);
}

bool AvModelAdjustTexture(HModel model, uint32_t slot, const ConstColorTransform * transform, bool prepare) {
    ASSERT(model);
    if (!ModelIsLoaded(model))
        return false;
    HGrTexture texture = nullptr;
    ModelGetTexture(model, slot, &texture, nullptr);
    if (!texture)
        return false;
    if (prepare)
        ModelPrepareTexture(model, slot);
    if (transform)
        GrTextureAdjustColor(texture, transform->offset, transform->scale, transform->hue, transform->saturation,
                             transform->lightness);
    // The handle fetched above is held just for the adjustment; the earlier returns leave before
    // there is one to close.
    HandleClose(texture);
    return true;
}

void AvObjectHighlight(uint32_t variant, AvHighlight * out) {
    ASSERT(out);
    *out = {variant ? 0xFF00FF00u : 0x6000FF00u, 1};
}

void AvModelAnimateInto(HModel model, ModelRenderList * models, float elapsed) {
    ASSERT(model && models);
    // Entries from this index on are the new ones: with 3 in the list and 2 added, only 3 and 4
    // are duplicated.
    const size_t first = models->size();
    ModelAnimate(model, models, elapsed, 0);
    for (size_t i = first; i < models->size(); ++i)
        (*models)[i] = HandleDuplicate((*models)[i]);
}
