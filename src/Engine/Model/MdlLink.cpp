// Linking and unlinking children at link locations, and what a linked child takes from its
// parent.
#include "Engine/Model/MdlLink.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimEffects.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlSeq.h"

#include <cstring>
#include <numeric>

namespace IMdlLink {

constexpr uint32_t EMITTER_ON_PARENT_SURFACE = 2;
// A child at this location keeps its own play flags' sequence when the parent's changes to it.
constexpr uint32_t KEY_KEEPS_SEQUENCE = 36543;
// ModelUnlinkAt clears these bits together. MODEL_FLAG_ALWAYS_ANIMATE and
// MODEL_CREATE_HIGH_DETAIL, which ModelLink may also set, are not among them and outlast the link.
constexpr uint32_t LINK_STATE = MODEL_FLAG_LINKED | MODEL_FLAG_UNLINK_AT_END | MODEL_FLAG_POSITION_ONLY |
                                MODEL_FLAG_FOLLOW_SEQUENCE | MODEL_FLAG_FOLLOW_OPACITY;

std::wstring Show(const ModelInstance * m) {
    return MdlShowName(m->file->name.c_str());
}

// The id is looked up in the child's own file, so a child that has no such sequence goes on with
// what it was playing.
void PlaySequence(ModelInstance * child, uint32_t id, uint32_t flags) {
    if (const ModelSequence * s = ModelFindSequence(child->file, id))
        ModelStartSequence(child, s, flags);
}

}  // namespace IMdlLink

void ModelLink(ModelInstance * parent, uint32_t key, ModelInstance * child, uint32_t flags) {
    using namespace IMdlLink;
    // A child hangs at one location at a time: the link state is a single set of flags on the
    // child, with no room for a second parent.
    if (child->flags & MODEL_FLAG_LINKED) {
        LogPrintA(LOG_LEVEL_ERROR, "ModelLink(): Trying to link model that is already linked");
        return;
    }
    auto * link = const_cast<ModelLinkLocation *>(ModelFindLink(parent, key));
    if (!link) {
        LogErrorOnceA(LOG_LEVEL_INFO, __FILE__, __LINE__, "Model %ls missing link location %#x for model %ls",
                      Show(parent).c_str(), key, Show(child).c_str());
        return;
    }
    // Triggers link spawned effect models this way: one damaged effect file must not end the program.
    if ((flags & MODEL_LINK_UNTIL_EFFECTS_END) && !(child->flags & MODEL_FLAG_BUILT)) {
        LogPrintA(LOG_LEVEL_ERROR, "Model %ls: invalid model file cannot be linked", Show(child).c_str());
        return;
    }
    // Each refusal lies above this point, so a link that fails leaves no flag or reference behind.
    // The reference taken here is given back by ModelUnlinkAt or ModelReleaseLinkRecord.
    link->children.push_back(child);
    child->AddRef();
    child->flags |= MODEL_FLAG_LINKED;
    if (flags & MODEL_LINK_UNTIL_EFFECTS_END)
        child->flags |= MODEL_FLAG_UNLINK_AT_END;
    if (flags & MODEL_LINK_ALWAYS_ANIMATE)
        child->flags |= MODEL_FLAG_ALWAYS_ANIMATE;
    if (!(flags & MODEL_LINK_OWN_OPACITY)) {
        child->flags |= MODEL_FLAG_FOLLOW_OPACITY;
        ModelSetOpacityInternal(child, parent->requestedOpacity, 1);
    }
    // The follow flag is set even when the parent plays nothing yet, so that ModelPassSequence
    // reaches the child when a sequence starts. A child linked until its effects end plays the
    // sequence once.
    if (!(flags & MODEL_LINK_OWN_SEQUENCE)) {
        child->flags |= MODEL_FLAG_FOLLOW_SEQUENCE;
        if (parent->primary.sequence)
            PlaySequence(child, parent->primary.sequence->id,
                         (flags & MODEL_LINK_UNTIL_EFFECTS_END) ? MODEL_PLAY_NO_FADE | MODEL_PLAY_ONCE
                                                                : MODEL_PLAY_NO_FADE);
    }
    if (flags & MODEL_LINK_POSITION_ONLY)
        child->flags |= MODEL_FLAG_POSITION_ONLY;
    // Has no effect while the parent is not built; ModelAttachLinkedClouds repeats it after the
    // build.
    ModelAttachChildClouds(parent, child, true);
    parent->flags |= MODEL_FLAG_DIRTY;
    if (parent->flags & MODEL_CREATE_HIGH_DETAIL)
        child->flags |= MODEL_CREATE_HIGH_DETAIL;
}

// The last child moves into the freed place, so order is not kept: removing index 0 from A, B, C
// leaves C, B. A caller that walks the list must look at the same index again.
void ModelUnlinkAt(ModelInstance * parent, ModelLinkLocation * link, size_t index) {
    ASSERT(index < link->children.size());
    ModelInstance * child = link->children[index];
    // The position goes by value, so the point read here survives the restore inside
    // ModelSettleChild and is where the child stays.
    ModelSettleChild(child, child->position);
    link->children[index] = link->children.back();
    link->children.pop_back();
    ModelAttachChildClouds(parent, child, false);
    child->flags = (child->flags & ~IMdlLink::LINK_STATE) | MODEL_FLAG_DIRTY;
    // This may be the last reference, so it comes after every use of the child.
    child->Release();
}

void ModelReleaseLinkRecord(ModelLinkLocation * link) {
    for (ModelInstance * child : link->children) {
        ModelSettleChild(child, child->position);
        child->flags &= ~MODEL_FLAG_LINKED;
        child->Release();
    }
    link->children.clear();
    link->children.shrink_to_fit();
}

// Walks the child's emitter records and points those of the surface kind at the parent's render
// model, or at null to detach them.
void ModelAttachChildClouds(ModelInstance * parent, ModelInstance * child, bool attach) {
    using namespace IMdlLink;
    const ModelGeometry * g = child->geometry;
    // A placeholder parent's render model is the stand-in cylinder, not its geosets.
    const uint32_t geosets = uint32_t(parent->geometry->meshes.size());
    // A detach is let through for a parent that is not built; only an attach needs its real
    // geosets.
    if (!geosets || (attach && !(parent->flags & MODEL_FLAG_BUILT)))
        return;
    std::vector<uint32_t> parts(geosets);
    // Names every geoset of the parent as a source: three geosets give the list 0, 1, 2.
    std::iota(parts.begin(), parts.end(), 0u);
    // The emitter records follow directly after the cloud records in the geometry's data.
    const uint8_t * emitters = g->data.data() + g->clouds + size_t(g->cloudCount) * sizeof(MdlCloud);
    // The cloud and ordinal tables run parallel to the records, so the shortest of the three sets
    // the limit.
    for (uint32_t e = 0; e < g->emitterCount && e < g->emitterClouds.size() && e < g->emitterOrdinals.size(); ++e) {
        MdlEmitter r;
        std::memcpy(&r, emitters + size_t(e) * sizeof(r), sizeof(r));
        const uint32_t cloud = g->emitterClouds[e];
        if (r.word5 != EMITTER_ON_PARENT_SURFACE || cloud >= child->clouds.size() || !child->clouds[cloud])
            continue;
        GrCloudAttachModel(child->clouds[cloud], int32_t(g->emitterOrdinals[e]), attach ? parent->renderModel : nullptr,
                           geosets, parts.data());
    }
}

void ModelAttachLinkedClouds(ModelInstance * parent) {
    for (const ModelLinkLocation & link : parent->links)
        for (ModelInstance * child : link.children)
            ModelAttachChildClouds(parent, child, true);
}

void ModelPlaceChildren(const ModelLinkLocation & link, const Vec3 & offset) {
    const GrMatrix4x3 & top = GrTransformGetTop(GR_TRANSFORM_WORLD);
    for (ModelInstance * child : link.children) {
        if (child->flags & MODEL_FLAG_POSITION_ONLY) {
            // The record already holds the offset and the y axis under the bone's matrix; the
            // default up (0, 0, -1) turned is the matrix's z column negated.
            const Vec3 up = {-top.m[0][2], -top.m[1][2], -top.m[2][2]};
            ModelSetPlacement(child, link.position, link.direction, up, true);
            continue;
        }
        // The push keeps this child's translation off the matrix that the next child at the
        // location starts from.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, offset);
        GrModelSetTransform(child->renderModel, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        // Until the parent's frame update settles it (most often at the parent's position): a
        // stop here is no move, so it does not cost the child its level of detail.
        if (!child->inLinkPass) {
            child->beforeLinkPass = child->position;
            child->inLinkPass = true;
        }
        child->position = offset;
    }
}

// The old position is put back first, so that the move is measured from there. A child that stood
// at x = 10, was placed at 40 by the bone pass and settles at 10 has not moved.
void ModelSettleChild(ModelInstance * child, Vec3 position) {
    if (child->inLinkPass) {
        child->inLinkPass = false;
        child->position = child->beforeLinkPass;
    }
    ModelMoveInstance(child, position);
}

void ModelPassSequence(ModelInstance * parent, uint32_t id) {
    for (const ModelLinkLocation & link : parent->links)
        for (ModelInstance * child : link.children) {
            if (!(child->flags & MODEL_FLAG_FOLLOW_SEQUENCE))
                continue;
            // The keep flag is added to the flags the child already plays with, so those carry
            // over to the new sequence.
            const bool keep = link.key == IMdlLink::KEY_KEEPS_SEQUENCE || (child->flags & MODEL_FLAG_UNLINK_AT_END);
            IMdlLink::PlaySequence(child, id, (keep ? MODEL_PLAY_KEEP : 0u) | child->primary.flags);
        }
}

void ModelPassOpacity(ModelInstance * parent, uint32_t value, uint32_t mode) {
    for (const ModelLinkLocation & link : parent->links)
        for (ModelInstance * child : link.children)
            if (child->flags & MODEL_FLAG_FOLLOW_OPACITY)
                ModelSetOpacityInternal(child, value, mode);
}

void ModelLinkByHandle(HModel parent, uint32_t key, HModel child, uint32_t flags) {
    ModelLink(ModelFromHandle(parent), key, ModelFromHandle(child), flags);
}

void ModelUnlink(HModel parent, uint32_t key, HModel child) {
    ModelInstance * p = ModelFromHandle(parent);
    ModelInstance * c = ModelFromHandle(child);
    // A child that is linked, but not at this parent and key, is not found below and stays as it
    // is.
    if (!(c->flags & MODEL_FLAG_LINKED))
        return;
    auto * link = const_cast<ModelLinkLocation *>(ModelFindLink(p, key));
    if (!link)
        return;
    for (size_t i = 0; i < link->children.size(); ++i)
        if (link->children[i] == c) {
            // The removal has reordered the list, so the loop must not go on.
            ModelUnlinkAt(p, link, i);
            return;
        }
}
