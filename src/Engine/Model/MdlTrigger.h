// Triggers of a sequence's source: entries (kind, value) at sorted times that fire as the
// sequence's time passes them.
#pragma once
#include "Engine/Model/MdlInstance.h"

enum : uint32_t {
    MODEL_TRIGGER_SPAWN = 0,  // value: a name of the file's spawned-model table
};
// Fired once when the render objects are built, never by a sequence.
constexpr uint32_t MODEL_TRIGGER_AT_BUILD = 0x7FFFFFFF;

// The first and end index of `source`'s triggers with a <= time < b.
std::pair<uint32_t, uint32_t> ModelFindTriggers(const ModelFile * source, int32_t a, int32_t b);
// The triggers of the state's sequence in [a, b) (relative to its start): spawned models are
// linked until their effects end.
void ModelFireTriggers(ModelInstance * instance, const ModelSequenceState & state, int32_t a, int32_t b);
// The file's build-time trigger, when its last trigger is one: its model is linked for good.
void ModelFireBuildTrigger(ModelInstance * instance);
