// Listener environments: the environments file, the sounds whose scripts chose one, their blend
// for the listener, the environment level that scripts fade, and each voice's send record with
// its occlusion.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Sound/SndEnvProps.h"

#include <cstdint>

class CSoundImp;

void SndReverbFree();
// The silent environment goes to the device.
void SndReverbReset();
// A sound whose script chose an environment goes to the end of the sources.
void SndReverbAddSource(CSoundImp * sound);
void SndReverbRemoveSource(CSoundImp * sound);
// Blends the environments of the first four sources; the device hears of a change only.
void SndReverbMix();
// Advances the environment level and starts the frame's count of sight tests.
void SndReverbFrame();
// Fades the environment level (0..1) over `ms`; 0 ms sets it at once.
void SndEnvFade(float level, uint32_t ms);

void SndVoiceEnvDefaults(SndVoiceEnvProps * props);
// Room sends from the category's effects level, occlusion from sight tests towards the listener.
// `nextTestSec` (0: never tested) and `target` belong to the voice.
void SndVoiceEnvUpdate(const Vec3 & position, int32_t effects, SndVoiceEnvProps * props, float * nextTestSec,
                       float * target);
