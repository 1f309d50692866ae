// The test music add-on: a 440 Hz sine, 44,100 Hz stereo, at -600 mB, with ways to misbehave
// that a test chooses, and a record of the start records it was given.
#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>

enum MusicStubMode : uint32_t {
    MUSIC_STUB_NORMAL = 0,
    MUSIC_STUB_NO_INIT = 1,      // initialising fails
    MUSIC_STUB_NO_START = 2,     // starting a stream fails
    MUSIC_STUB_SHORT_READS = 3,  // at most 100 bytes a read
    MUSIC_STUB_EMPTY_READS = 4,  // no data at all
    MUSIC_STUB_BAD_FORMAT = 5,   // 8-bit data
    MUSIC_STUB_NO_FORMAT = 6,    // the format call fails
    MUSIC_STUB_HOSTILE = 7,      // counts beyond the buffer and a volume above 0
    MUSIC_STUB_NO_RATE = 8,      // a byte rate of 0
};

constexpr uint32_t MUSIC_STUB_HZ = 440;
constexpr uint32_t MUSIC_STUB_RATE = 44100;
constexpr int32_t  MUSIC_STUB_AMPLITUDE = 10000;
constexpr int32_t  MUSIC_STUB_VOLUME = -600;

// Both channels of a sample frame carry this.
inline int16_t MusicStubSample(uint64_t frame) {
    const double phase = 2.0 * std::numbers::pi * double(frame % MUSIC_STUB_RATE) * MUSIC_STUB_HZ / MUSIC_STUB_RATE;
    return int16_t(std::lround(MUSIC_STUB_AMPLITUDE * std::sin(phase)));
}

// The extra exports a test binds by name.
using MusicStubSetModeProc = void (*)(uint32_t mode);
// Copies up to `max` of the start records got so far (6 words each); their count.
using MusicStubStartsProc = uint32_t (*)(uint32_t * words, uint32_t max);
