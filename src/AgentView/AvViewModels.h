// What gadget and item views share: models by archive file number, the colouring of a model's
// slot texture and the green ring of world objects.
#pragma once
#include "AgentView/AvAgent.h"
#include "Const/ConstColor.h"
#include "Engine/Model/Model.h"

#include <cstdint>

// Null (logged) for a number no archive file can have.
HModel AvModelCreateFile(uint32_t file, const Vec3 & position, uint32_t flags);
// The instance's texture of the slot, copied from the geometry first with `prepare`, adjusted by
// the transform (none: only prepared); false when the slot has no texture or the model is not
// loaded.
bool   AvModelAdjustTexture(HModel model, uint32_t slot, const ConstColorTransform * transform, bool prepare);
void   AvObjectHighlight(uint32_t variant, AvHighlight * out);
// Advances the model into the draw list, which holds a reference of its own to each entry (the
// manager releases them after the next pass).
void   AvModelAnimateInto(HModel model, ModelRenderList * models, float elapsed);
