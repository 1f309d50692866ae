// The optional music add-on: an installed library that makes endless music as PCM, started with
// the music state and mode and read by the decode thread in place of a music file.
#pragma once
#include "Engine/Sound/SndDevice.h"

#include <cstdint>

enum : uint32_t {
    SND_MUSIC_ADDON_NONE = 0,       // not installed
    SND_MUSIC_ADDON_FOUND = 1,      // installed, but not usable
    SND_MUSIC_ADDON_READY = 2,      // loaded and initialised
    SND_MUSIC_ADDON_STREAMING = 3,  // one of its streams runs
};

// What a stream starts from; the add-on reads it through its address for the stream's life.
struct SndMusicStartRecord {
    uint32_t version;  // 1
    uint32_t state;    // sound variable SND_VAR_MUSIC_STATE
    uint32_t mode;     // sound variable SND_VAR_MUSIC_MODE
    uint32_t reserved[3];
};
static_assert(sizeof(SndMusicStartRecord) == 24);

uint32_t SndGetMusicAddOnStatus();
// With the decode thread's start and stop.
void     SndMusicAddOnLoad();
void     SndMusicAddOnUnload();
// A new stream's number, or 0.
uint32_t SndMusicAddOnStart();
// The rest do nothing (or fail) for any stream but the current one. A format is 16-bit PCM,
// 1-2 channels, 8-48 kHz; data counts are cut to the buffer; volumes lie in -10000..0 mB.
void     SndMusicAddOnStop(uint32_t stream);
bool     SndMusicAddOnGetFormat(uint32_t stream, SndWaveFormat * format);
uint32_t SndMusicAddOnGetData(uint32_t stream, uint8_t * buffer, uint32_t bytes);
int32_t  SndMusicAddOnGetVolume(uint32_t stream);
// Keeps the start record's copies of the music state and mode.
void     SndMusicAddOnNoteVar(uint32_t key, uint32_t value);
