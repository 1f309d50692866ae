// The listener's reverb environment and a voice's send record, handed to the devices unchanged.
#pragma once
#include <cstdint>

struct SndReverbProps {
    int32_t room;             // mB
    int32_t roomHF;
    int32_t roomLF;
    float   roomRolloff;
    float   decayTime;        // seconds
    float   decayHFRatio;
    float   decayLFRatio;
    int32_t reflections;      // mB
    float   reflectionsDelay; // seconds
    float   reflectionsPan[3];
    float   echoTime;
    float   echoDepth;
    float   modulationTime;
    float   modulationDepth;
    int32_t reverb;           // mB
    float   reverbDelay;
    float   reverbPan[3];
    float   diffusion;
    float   airAbsorptionHF;
};
static_assert(sizeof(SndReverbProps) == 92);

struct SndVoiceReverbProps {
    int32_t direct;           // mB
    int32_t directHF;
    int32_t room;
    int32_t roomHF;
    float   roomRolloff;
    int32_t obstruction;
    float   occlusionRoomRatio;
    float   obstructionLFRatio;
    int32_t occlusion;
    float   occlusionLFRatio;
    int32_t exclusion;
    float   exclusionLFRatio;
};
static_assert(sizeof(SndVoiceReverbProps) == 48);
