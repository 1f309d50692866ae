// One instance's frame: the level of detail, the root transform, the animation steps in their
// order, the linked children, and what is appended to the render list.
#pragma once
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlView.h"

// The level of detail was chosen under the current view (and, as every move clears the stamp, at
// the current position).
inline bool ModelDetailHeld(const ModelInstance * m) {
    return m->detailStamp == ModelViewStamp();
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
// Only the children's.
void     ModelCollectChildRenderModels(const ModelInstance * instance, ModelRenderList * list);
