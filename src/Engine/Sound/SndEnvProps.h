// The listener's reverb environment and a voice's send record, handed to the devices unchanged.
#pragma once
#include <cstddef>
#include <cstdint>

// Two plain records of level, time and ratio numbers, one for the listener's surroundings and one
// for a single voice. Neither has methods. Every field is four bytes wide, so no padding appears,
// and the compile-time checks after each record fix its size and the places of chosen fields.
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
// 23 four-byte values make 92 bytes, each pan array counting as three; a field added, dropped or
// widened stops the build here.
static_assert(sizeof(SndReverbProps) == 92);
static_assert(offsetof(SndReverbProps, reflections) == 28 && offsetof(SndReverbProps, reflectionsPan) == 36);
static_assert(offsetof(SndReverbProps, echoTime) == 48 && offsetof(SndReverbProps, modulationTime) == 56);
static_assert(offsetof(SndReverbProps, reverb) == 64 && offsetof(SndReverbProps, reverbPan) == 72);
static_assert(offsetof(SndReverbProps, diffusion) == 84 && offsetof(SndReverbProps, airAbsorptionHF) == 88);

struct SndVoiceEnvProps {
    int32_t direct;           // mB
    int32_t directHF;
    int32_t room;
    int32_t roomHF;
    float   roomRolloff;
    int32_t obstruction;
    // Sits between obstruction and obstructionLFRatio although it is named for occlusion; grouping
    // it with the occlusion fields would shift obstructionLFRatio.
    float   occlusionRoomRatio;
    float   obstructionLFRatio;
    int32_t occlusion;
    float   occlusionLFRatio;
    int32_t exclusion;
    float   exclusionLFRatio;
};
// Twelve four-byte fields give 48 bytes.
static_assert(sizeof(SndVoiceEnvProps) == 48);
static_assert(offsetof(SndVoiceEnvProps, obstruction) == 20 && offsetof(SndVoiceEnvProps, occlusion) == 32);
static_assert(offsetof(SndVoiceEnvProps, exclusionLFRatio) == 44);
