// The kit's objects, shared by its files.
#pragma once
#include "Engine/Sound/Kit/SndKit.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SndKitSound {
    SndKitSystem *       system;
    std::vector<uint8_t> data;  // 16-bit PCM, interleaved
    uint32_t             mode;
    int32_t              channels;
    int32_t              rate;
    uint32_t             frames;
};

namespace ISndKit {

struct Channel {
    uint32_t      generation = 0;
    SndKitSound * sound = nullptr;  // null while free
    bool          paused = false;
    uint64_t      position = 0;     // frames, 32.32 fixed point
    int32_t       loopCount = 0;
    float         volume = 1.0f;
    float         pan = 0;
    float         frequency = 0;
    float         minDistance = 1.0f;
    float         maxDistance = 10000.0f;
    SndKitVector  place{0, 0, 0};
};

struct Driver {
    std::string      name;
    SndKitDriverCaps caps;
};

void Trace(const char format[], ...) __attribute__((format(printf, 1, 2)));
bool Tracing();

// The channel a number names, or null when it is stale or out of range.
Channel * FindChannel(SndKitSystem * system, SndKitChannel number);
SndKitChannel ChannelNumber(SndKitSystem * system, const Channel & channel);
void          FreeChannel(Channel & channel);

} // namespace ISndKit

struct SndKitSystem {
    std::mutex lock;  // every call, and the mixer for one block
    std::vector<ISndKit::Driver> drivers;
    CSndKitPlatform * platform = nullptr;

    bool     initialised = false;
    int32_t  softwareChannels = SND_KIT_MAX_CHANNELS;
    int32_t  speakerMode = SND_KIT_SPEAKER_STEREO;
    uint32_t blockFrames = 1024;
    int32_t  blocks = 4;
    int32_t  outputType = SND_KIT_OUTPUT_DEFAULT;
    std::unique_ptr<CSndKitOutput> output;

    float doppler = 1.0f;
    float distanceFactor = 1.0f;
    float rolloff = 1.0f;
    SndKitVector listenerPosition{0, 0, 0};
    SndKitVector listenerForward{0, 0, 1};
    SndKitVector listenerUp{0, 1, 0};

    std::vector<SndKitSound *>     sounds;
    std::vector<ISndKit::Channel>  channels;  // softwareChannels of them once initialised
    std::vector<float>             accumulator;
};
