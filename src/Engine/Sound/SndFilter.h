// Filters over decoded PCM: the level meter that turns a talking sound's loudness into a smoothed
// level (0..0.4) handed out at the pace of the sound clock.
#pragma once
#include "Engine/Sound/SndDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CSndFilter {
public:
    virtual ~CSndFilter() = default;
    // Once the decoder knows the format; a second call keeps the first ring.
    virtual void Init(const SndWaveFormat & format, uint32_t ringSize);
    // The base leaves `level` as it is.
    virtual void GetLevel(float * level);
    // 16-bit samples, the channels of a frame in turn; runs on the decode thread.
    virtual void Process(const void * samples, uint32_t bytes) = 0;
    virtual void Reset() = 0;

    std::atomic<int32_t>  references{1};
    SndWaveFormat         format{};
    uint32_t              ringSize = 0;
    std::atomic<uint32_t> elapsed{0};  // ms since the sound's previous update
    CSndFilter *          next = nullptr;
};

// A level meter; `next` must be null.
CSndFilter * SndFilterCreate(CSndFilter * next);
// On the last filter of the chain; the last release destroys it.
void         SndFilterAddRef(CSndFilter * filter);
void         SndFilterRelease(CSndFilter * filter);
void         SndFilterChainReset(CSndFilter * filter);
void         SndFilterChainProcess(CSndFilter * filter, const void * samples, uint32_t bytes);
void         SndFilterChainSetElapsed(CSndFilter * filter, uint32_t ms);
// Ring entries for `bytes` of PCM in `format`: one level per block, and the 200 the reading lags.
uint32_t     SndFilterRingSize(const SndWaveFormat & format, uint64_t bytes);
