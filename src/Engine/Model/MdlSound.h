// The sounds of a model instance: sound events of its sequences and the geometry's ambient
// sounds, placed under the instance, moved with it and handed its sound values.
#pragma once
#include "Engine/Model/MdlInstance.h"

enum : uint32_t {
    MODEL_SOUND_EVENT_FLAGS = 0x801,
    MODEL_SOUND_EVENT_FLAGS_2000 = 0x2801,  // creation flag 0x8
};

Vec3   ModelSoundOffset(const MdlSoundBody & body);
// Starts the sound of an event body at its offset under the placement and sends it the instance's
// sound values; null when the name is refused.
HSound ModelStartSound(ModelInstance * instance, const MdlSoundBody & body, uint32_t flags);
// The events of the state's sequence with a <= time < b (relative to its start), unless the
// instance was created without sounds.
void   ModelFireSoundEvents(ModelInstance * instance, const ModelSequenceState & state, int32_t a, int32_t b);
// Every sound to its offset under the placement; those that ended are closed and dropped.
void   ModelMoveSounds(ModelInstance * instance);
