// One instance's frame: the level of detail, the root transform, the animation steps in their
// order, the linked children, and what is appended to the render list.
#pragma once
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlView.h"

#include <cstring>

// The level of detail was chosen under the current view and at the current position (compared
// bit for bit: equal bits choose the same level).
inline bool ModelDetailLevelHeld(const ModelInstance * m) {
    return m->detailStamp == ModelViewStamp() && std::memcmp(&m->detailPosition, &m->position, sizeof(Vec3)) == 0;
}
// Nothing for `ModelUpdateDetail` to do: the level held and no parts to hide or show again.
inline bool ModelDetailSettled(const ModelInstance * m, uint32_t flags) {
    constexpr uint32_t PART_FLAGS = MODEL_ANIMATE_HIDE_CLOUDS | MODEL_ANIMATE_UNPICKABLE;
    constexpr uint32_t PART_INSTANCE_FLAGS = MODEL_FLAG_EFFECTS_ENDING | MODEL_FLAG_SHOW_GEOSETS;
    return !(flags & PART_FLAGS) && !(m->flags & PART_INSTANCE_FLAGS) && !(m->detail & MODEL_DETAIL_CLOUDS_HIDDEN) &&
           ((flags & MODEL_ANIMATE_KEEP_DETAIL) || ModelDetailLevelHeld(m));
}
// Chooses the level of detail from the top view entry (unless the animate flags keep it) and
// hides or shows cloud and geoset parts as the flags ask.
void     ModelUpdateDetail(ModelInstance * instance, uint32_t flags);
// The world stack's top becomes the instance's placement and scale; `writeSlot` also copies it
// into slot 0 of the render and overlay models.
void     ModelLoadRootTransform(const ModelInstance * instance, bool writeSlot);
// Advances and, with a list, animates the instance and its children. Returns its flags.
uint32_t ModelUpdateFrame(ModelInstance * instance, int32_t step, ModelRenderList * list, uint32_t flags);
// Appends the instance's render models and, recursively, those of the children of its active
// link locations.
void     ModelCollectRenderModels(const ModelInstance * instance, ModelRenderList * list);
