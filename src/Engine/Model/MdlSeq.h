// Sequence play inside the models: the lookup, the time advance of one state with looping, and
// the advance of an instance's primary and secondary states with the blend weight they give.
#pragma once
#include "Engine/Model/MdlInstance.h"

// The record of `id` (through the alias table once), else the first record; null without any.
const ModelSequence * ModelFindSequence(const ModelFile * file, uint32_t id);
void                  ModelStartSequence(ModelInstance * instance, const ModelSequence * sequence, uint32_t flags);
// The trapezoid of the blend's fade-in and fade-out at its elapsed time.
float                 ModelBlendWeight(const ModelInstance * instance);
// One state by `step` (1e-5 s), looping unless it plays once; true when anything changed.
bool                  ModelAdvanceSequenceState(ModelInstance * instance, ModelSequenceState * state, int32_t step);
// Every state of the instance by `step`; the weight of the secondary state for the bone pass.
float                 ModelAdvanceSequences(ModelInstance * instance, int32_t step);
