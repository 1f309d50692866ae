// The reverb extension's property sets by level, and the records the device writes into them.
#pragma once
#include <windows.h>
// Lean builds leave out the wave format record dsound.h needs.
#include <mmsystem.h>
#include <dsound.h>
#undef PlaySound

#include <cstddef>
#include <cstdint>

struct DsEaxLevel {
    uint32_t     level;
    const GUID * listener;  // property 1 of each set takes the whole record
    const GUID * buffer;
};

// The levels offered, highest first.
const DsEaxLevel * DsEaxLevels(size_t * count);

// Level 2.
struct DsEax2Listener {
    int32_t  room, roomHF;
    float    roomRolloff, decayTime, decayHFRatio;
    int32_t  reflections;
    float    reflectionsDelay;
    int32_t  reverb;
    float    reverbDelay;
    uint32_t environment;
    float    environmentSize, diffusion, airAbsorptionHF;
    uint32_t flags;
};
static_assert(sizeof(DsEax2Listener) == 56);

struct DsEax2Buffer {
    int32_t  direct, directHF, room, roomHF;
    float    roomRolloff;
    int32_t  obstruction;
    float    obstructionLFRatio;
    int32_t  occlusion;
    float    occlusionLFRatio, occlusionRoomRatio;
    int32_t  outsideVolumeHF;
    float    airAbsorption;
    uint32_t flags;
};
static_assert(sizeof(DsEax2Buffer) == 52);

// Level 3.
struct DsEax3Listener {
    uint32_t environment;
    float    environmentSize, diffusion;
    int32_t  room, roomHF, roomLF;
    float    decayTime, decayHFRatio, decayLFRatio;
    int32_t  reflections;
    float    reflectionsDelay, reflectionsPan[3];
    int32_t  reverb;
    float    reverbDelay, reverbPan[3];
    float    echoTime, echoDepth, modulationTime, modulationDepth, airAbsorptionHF;
    float    hfReference, lfReference, roomRolloff;
    uint32_t flags;
};
static_assert(sizeof(DsEax3Listener) == 112);

struct DsEax3Buffer {
    int32_t  direct, directHF, room, roomHF, obstruction;
    float    obstructionLFRatio;
    int32_t  occlusion;
    float    occlusionLFRatio, occlusionRoomRatio, occlusionDirectRatio;
    int32_t  exclusion;
    float    exclusionLFRatio;
    int32_t  outsideVolumeHF;
    float    dopplerFactor, rolloffFactor, roomRolloff, airAbsorption;
    uint32_t flags;
};
static_assert(sizeof(DsEax3Buffer) == 72);
