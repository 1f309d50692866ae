// The effect parts driven each animated frame: cloth stepped under the wind, lightning between
// its link locations, streak trails between pairs of link locations.
#pragma once
#include "Engine/Model/MdlInstance.h"

// Lightning definition flags.
enum : uint32_t {
    MODEL_LIGHTNING_END_HEIGHT = 0x1,  // ends keep their x and y, the instance's end point gives z
    MODEL_LIGHTNING_OWN_POINTS = 0x2,  // the instance's own start and end points, not link locations
};
// Streak point flag: its colour runs on the primary sequence's time.
constexpr uint32_t MODEL_STREAK_SEQUENCE_TIME = 0x8;
// Detail word: the cloth runs at its reduced level.
constexpr uint32_t MODEL_DETAIL_CLOTH_LOW = 0x8;

// The instance's link location with `key` (the file's first entry with it), or null.
const ModelLinkLocation * ModelFindLink(const ModelInstance * instance, uint32_t key);

// `step` in 1e-5 s. `detailChosen`: the level of detail was chosen this frame.
void ModelAnimateCloth(ModelInstance * instance, int32_t step, bool detailChosen);
void ModelAnimateLightning(ModelInstance * instance, int32_t step);
void ModelAnimateStreaks(ModelInstance * instance, int32_t step, int64_t clock);
