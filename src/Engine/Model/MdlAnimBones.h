// The bone pass of an animated frame: every bone's pose from its tracks at the times of the
// instance's sequences, composed down the hierarchy on the world stack and copied into the
// transform slots of the render model.
#pragma once
#include "Engine/Model/MdlInstance.h"

// Bone flags word.
enum : uint32_t {
    MODEL_BONE_POP_MASK      = 0xFF,
    MODEL_BONE_LINK_SHIFT    = 8,
    MODEL_BONE_LINK_MASK     = 0x1F00,
    MODEL_BONE_LIGHT         = 0x4000000,
    MODEL_BONE_NO_SLOT       = 0x10000000,
    MODEL_BONE_FACE_CAMERA   = 0x40000000,
    MODEL_BONE_VERTICAL_AXIS = 0x80000000,
};

// The file whose bone records, visibility and colour tracks a sequence uses, or null.
const ModelFile * ModelSequenceSource(const ModelInstance * instance, const ModelSequence * sequence);
// Built with the model's own parts, which the animation passes write into.
inline bool ModelAnimatable(const ModelInstance * instance) {
    return instance->renderModel && !instance->placeholder;
}
// Logs once per model that animating it found `what` claimed beyond the model's tables.
void              ModelLogMismatch(const ModelInstance * instance, const char * what);
// Runs on the world stack as the caller left it (the placement); `w` is the secondary weight.
void              ModelAnimateBones(ModelInstance * instance, float w);
