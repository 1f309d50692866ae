// Per-part animated values after the bone pass: part colours, visibility groups, lights, clouds.
#pragma once
#include "Engine/Model/MdlInstance.h"

// The instance's tint under its current opacity, as parts take it without a colour track.
uint32_t ModelBaseColor(const ModelInstance * instance);
// Colour track `index` (1-based) of `source` at time t, its alpha scaled by `opacity` / 255.
uint32_t ModelTrackColor(const ModelFile * source, uint32_t index, int32_t t, uint32_t opacity);
// The time a looping colour track `index` (1-based) of `source` is at on the model clock.
int32_t  ModelTrackLoopTime(const ModelFile * source, uint32_t index, int64_t clock);
// `clock` is the model clock (1e-5 s) that looping tracks run on.
void     ModelAnimateColors(ModelInstance * instance, int64_t clock);
void     ModelAnimateVisibility(ModelInstance * instance);
void     ModelAnimateLights(ModelInstance * instance);
// Gathers `step` (1e-5 s) and steps the clouds once 5 ms have gathered; false once every cloud
// is empty.
bool     ModelAnimateClouds(ModelInstance * instance, int32_t step);
