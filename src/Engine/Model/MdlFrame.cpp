// The per-frame road of an instance: an unchanged instance only appends its render models; a
// changed or animated one has its root transform loaded, its sequences advanced, its textures
// awaited and faded in, its animation evaluated in order, and its linked children updated.
#include "Engine/Model/MdlFrame.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlAnimEffects.h"
#include "Engine/Model/MdlAnimParts.h"
#include "Engine/Model/MdlAnimTex.h"
#include "Engine/Model/MdlClock.h"
#include "Engine/Model/MdlImpostor.h"
#include "Engine/Model/MdlLink.h"
#include "Engine/Model/MdlSeq.h"
#include "Engine/Model/MdlSound.h"
#include "Engine/Model/MdlView.h"

#include <algorithm>

namespace IMdlFrame {

constexpr int64_t  FADE_IN_UNITS = 40000;  // 0.4 s
// Bits of a child's animation flag word.
constexpr uint32_t CHILD_ANIMATE_INACTIVE = 0x4;
constexpr uint32_t CHILD_CLOUDS = 0xF2;
constexpr uint32_t CHILD_AT_PARENT_POSITION = 0x40;
constexpr uint32_t CHILD_AT_PARENT_PLACEMENT = 0x80;

// Identity, then the placement matrix (own axes) or the position alone.
void LoadPlacement(const ModelInstance * m) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    if (m->flags & MODEL_FLAG_OWN_AXES) {
        GrMatrixRow rows[3];
        ModelComputePlacement(m->position, m->forward, m->up, 1.0f, rows[0], rows[1], rows[2]);
        GrTransformMultMatrix(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
    } else {
        GrTransformTranslate(GR_TRANSFORM_WORLD, m->position);
    }
}

void WriteSlot0(const ModelInstance * m) {
    GrModelSetTransform(m->renderModel, 0);
    if (m->overlayModel)
        GrModelSetTransform(m->overlayModel, 0);
}

[[gnu::always_inline]] inline void AppendOwn(const ModelInstance * m, ModelRenderList * list) {
    if (m->currentOpacity != 0)
        list->push_back(m->renderModel);
    if (m->overlayModel)
        list->push_back(m->overlayModel);
}

// While its impostor has faded in, the impostor shares out the opacity.
bool ImpostorHoldsFade(const ModelInstance * m) {
    return m->impostor && ModelImpostorsEnabled() && ModelImpostorWeight(m->impostor) > 0;
}

// The impostor's turn: true when the frame of the instance ends here (its quad drawn in its
// place, or no list to fill while it shows).
bool HandOff(ModelInstance * m, ModelRenderList * list, uint32_t flags) {
    // The placeholder (geometry empty, damaged or refused) has no picture worth a quad.
    if (ModelGetFadingSuspended() > 0 || m->placeholder)
        return false;
    const ModelViewEntry & view = ModelViewTop();
    float x = m->position.x - view.camera.x, y = m->position.y - view.camera.y;
    float scale = x * x + y * y;
    MathFastInvSqrt(scale);
    const Vec3 direction{x * scale, y * scale, 0};
    uint32_t considered = 0;
    const bool shown = ModelImpostorSelect(m->impostor, view, m->impostorDistanceSq, ModelClock(), flags, &considered);
    if (considered && !shown) {
        if (m->requestedOpacity != m->currentOpacity)
            ModelSetOpacityInternal(m, m->requestedOpacity, 0);
        return false;
    }
    // Near with only the impostor asked for: the model draws as it is.
    if (!shown || ModelImpostorWeight(m->impostor) == 0)
        return false;
    if (!(m->detail & MODEL_DETAIL_TEXTURES_READY) && !ModelMaterialsReady(m))
        return false;
    if (!list)
        return true;
    HGrModel quad = ModelImpostorModel(m->impostor);
    ASSERT(quad);
    list->push_back(quad);
    ModelImpostorPlaceQuad(m->impostor, view.facing, direction, m->scale);
    if (flags & MODEL_ANIMATE_IMPOSTOR_ONLY)
        return true;
    uint32_t opacity = 0;
    if (ModelImpostorFade(m->impostor, &opacity, m->requestedOpacity))
        return true;
    ModelSetOpacityInternal(m, opacity, 0);
    return false;
}

// The frame left nothing for the next ones under this view to recompute or choose (no update
// flags, the level of detail held, no parts to show again) and only the render model to append.
bool LeftPlain(const ModelInstance * m) {
    return !(m->flags & MODEL_FLAGS_FULL_FRAME) && !(m->detail & MODEL_DETAIL_CLOUDS_HIDDEN) && ModelDetailHeld(m) &&
           m->currentOpacity != 0 && !m->overlayModel && m->links.empty();
}

// What an instance with nothing to recompute appends: its own render models unless the flags
// say not, and its children's.
[[gnu::always_inline]] inline void AppendUnchanged(const ModelInstance * m, ModelRenderList * list, uint32_t flags) {
    if (!(flags & MODEL_ANIMATE_NOT_SELF))
        AppendOwn(m, list);
    if (!m->links.empty())
        ModelCollectChildRenderModels(m, list);
}

// Every frame until the textures are ready; the instance stays dirty meanwhile so that the
// next frame looks again.
void AwaitTextures(ModelInstance * m) {
    if (!(m->detail & MODEL_DETAIL_TEXTURES_READY)) {
        if (ModelMaterialsReady(m)) {
            m->detail |= MODEL_DETAIL_TEXTURES_READY;
            m->fadeInStart = ModelClock();
        } else {
            m->detail |= MODEL_DETAIL_FADING_IN;
            m->flags |= MODEL_FLAG_DIRTY;
        }
        m->flags |= MODEL_FLAG_TEXTURES_CHECKED;
    }
    if (m->fadeInStart != MODEL_NO_FADE_IN && (m->detail & MODEL_DETAIL_FADING_IN)) {
        const int64_t elapsed = ModelClock() - m->fadeInStart;
        uint32_t opacity = m->requestedOpacity;
        if (elapsed < FADE_IN_UNITS)
            opacity = uint32_t(std::max<int64_t>(0, int64_t(opacity) * elapsed / FADE_IN_UNITS));
        else
            m->detail &= ~MODEL_DETAIL_FADING_IN;
        ModelSetOpacityInternal(m, opacity, 0);
    } else if (m->requestedOpacity != m->currentOpacity && !ImpostorHoldsFade(m)) {
        ModelSetOpacityInternal(m, m->requestedOpacity, 0);
    }
}

void AnimateParts(ModelInstance * m, int32_t step, float w, uint32_t flags) {
    const int64_t clock = ModelClock();
    ModelAnimateBones(m, w);
    ModelAnimateTextures(m, w, clock);
    m->flags |= MODEL_FLAG_PREPARED;
    ModelAnimateColors(m, clock);
    ModelAnimateMaterialParams(m, clock);
    ModelAnimateVisibility(m);
    // An instance without clouds has none active (their 5 ms gathering would say otherwise).
    if (!m->clouds.empty() && ModelAnimateClouds(m, step))
        m->flags |= MODEL_FLAG_CLOUDS_ACTIVE;
    else
        m->flags &= ~MODEL_FLAG_CLOUDS_ACTIVE;
    // The cloth's reduced level follows the detail only when the level was chosen this frame.
    ModelAnimateCloth(m, step, !(flags & MODEL_ANIMATE_KEEP_DETAIL));
    ModelAnimateLightning(m, step);
    ModelAnimateStreaks(m, step, clock);
    ModelAnimateLights(m);
}

// Children whose link location is active (or who ask to be animated anyway), placed by the
// parent's bone pass; finished children of ending effects are unlinked. The gathered flags.
uint32_t UpdateChildren(ModelInstance * m, int32_t step, ModelRenderList * list, uint32_t flags) {
    uint32_t gathered = 0;
    for (ModelLinkLocation & link : m->links) {
        for (size_t i = 0; i < link.children.size();) {
            ModelInstance * child = link.children[i];
            const uint32_t anim = child->file->animFlags;
            const bool wanted = link.active || (child->flags & MODEL_FLAG_ALWAYS_ANIMATE) || (anim & CHILD_ANIMATE_INACTIVE);
            if (!wanted || (child->flags & MODEL_FLAG_POSITION_ONLY)) {
                ModelSettleChild(child, child->position);  // stays at its link offset
                ++i;
                continue;
            }
            // Not appending this instance never stops its children from being appended.
            uint32_t childFlags = flags & ~MODEL_ANIMATE_NOT_SELF;
            if ((flags & MODEL_ANIMATE_HIDE_CLOUDS) && (anim & CHILD_CLOUDS))
                childFlags |= MODEL_ANIMATE_NOT_SELF;
            GrTransformPush(GR_TRANSFORM_WORLD);
            GrModelLoadTransform(child->renderModel, 0);
            if (child->scale != 1.0f)
                GrTransformScaleUniform(GR_TRANSFORM_WORLD, child->scale);
            ModelSettleChild(child, m->position);
            if (anim & (CHILD_AT_PARENT_POSITION | CHILD_AT_PARENT_PLACEMENT)) {
                if (anim & CHILD_AT_PARENT_PLACEMENT) {
                    LoadPlacement(m);
                } else {
                    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
                    GrTransformTranslate(GR_TRANSFORM_WORLD, m->position);
                }
                GrModelSetTransform(child->renderModel, 0);
            }
            const size_t before = list->size();
            ModelUpdateDetail(child, childFlags);
            const uint32_t result = ModelUpdateFrame(child, step, list, childFlags);
            GrTransformPop(GR_TRANSFORM_WORLD, 1);
            if (!(child->flags & MODEL_FLAG_UNLINK_AT_END) || (result & MODEL_FLAG_DIRTY)) {
                gathered |= result;
                ++i;
            } else {
                ASSERT(list->size() == before);
                ModelUnlinkAt(m, &link, i);
            }
        }
    }
    return gathered;
}

float EndEffects(ModelInstance * m, bool stop) {
    if (stop)
        m->flags |= MODEL_FLAG_EFFECTS_ENDING;
    float longest = 0;
    for (HandleRec * cloud : m->clouds)
        if (cloud)
            longest = std::max(longest, GrCloudGetRemainingTime(cloud));
    for (const ModelLinkLocation & link : m->links)
        for (ModelInstance * child : link.children)
            longest = std::max(longest, EndEffects(child, stop));
    return longest;
}

} // namespace IMdlFrame

void ModelLoadRootTransform(const ModelInstance * m, bool writeSlot) {
    IMdlFrame::LoadPlacement(m);
    if (m->scale != 1.0f)
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, m->scale);
    if (writeSlot)
        IMdlFrame::WriteSlot0(m);
}

uint32_t ModelUpdateFrame(ModelInstance * m, int32_t step, ModelRenderList * list, uint32_t flags) {
    using namespace IMdlFrame;
    if (m->flags & MODEL_FLAG_SOUNDS)
        ModelMoveSounds(m);
    if (!(m->flags & MODEL_FLAG_BUILT) || !(m->flags & (uint32_t(MODEL_FLAG_DIRTY) | MODEL_FLAG_HAS_ANIMATION))) {
        if (list) {
            WriteSlot0(m);
            AppendOwn(m, list);
        }
        return m->flags;
    }
    if (list)
        m->flags &= ~MODEL_FLAG_DIRTY;
    const float w = ModelAdvanceSequences(m, step);
    if ((m->flags & MODEL_FLAG_UNLINK_AT_END) && !(m->flags & MODEL_FLAG_DIRTY)) {
        if (EndEffects(m, true) == 0)
            return m->flags;
        m->flags |= MODEL_FLAG_DIRTY;
    }
    if (!list)
        return m->flags;
    AwaitTextures(m);
    if (!(flags & MODEL_ANIMATE_NOT_SELF) && (m->detail & MODEL_DETAIL_TEXTURES_READY))
        AppendOwn(m, list);
    AnimateParts(m, step, w, flags);
    if (UpdateChildren(m, step, list, flags) & MODEL_FLAGS_UPDATE)
        m->flags |= MODEL_FLAG_DIRTY;
    return m->flags;
}

void ModelCollectRenderModels(const ModelInstance * m, ModelRenderList * list) {
    IMdlFrame::AppendOwn(m, list);
    ModelCollectChildRenderModels(m, list);
}

void ModelCollectChildRenderModels(const ModelInstance * m, ModelRenderList * list) {
    if (!(m->flags & MODEL_FLAG_BUILT))
        return;
    for (const ModelLinkLocation & link : m->links)
        if (link.active)
            for (const ModelInstance * child : link.children)
                ModelCollectRenderModels(child, list);
}

// Apart from the frame's most common case, so that the common case stays light.
[[gnu::noinline]] static uint32_t AnimateChanged(ModelInstance * m, ModelRenderList * list, float seconds,
                                                 uint32_t flags) {
    const int32_t step = ModelSecondsToUnits(seconds);
    if (m->flags & MODEL_FLAG_IMPOSTOR) {
        if (ModelImpostorsEnabled() && IMdlFrame::HandOff(m, list, flags))
            return m->flags;
        // A suspended fade applies the requested opacity at once.
        if (ModelGetFadingSuspended() > 0 && m->requestedOpacity != m->currentOpacity)
            ModelSetOpacityInternal(m, m->requestedOpacity, 0);
    }
    ModelUpdateDetail(m, flags);
    if (m->flags & MODEL_FLAGS_UPDATE) {
        if (list)
            ModelLoadRootTransform(m, true);
        return ModelUpdateFrame(m, step, list, flags);
    }
    if (list)
        IMdlFrame::AppendUnchanged(m, list, flags);
    return m->flags;
}

uint32_t ModelAnimateFrame(HModel model, ModelRenderList * list, float seconds, uint32_t flags) {
    ModelInstance * m = ModelFromHandle(model);
    const uint32_t result = AnimateChanged(m, list, seconds, flags);
    m->plainStamp = IMdlFrame::LeftPlain(m) ? ModelViewStamp() : 0;
    return result;
}

float ModelEndEffects(HModel model, uint32_t stop) {
    return IMdlFrame::EndEffects(ModelFromHandle(model), stop != 0);
}
