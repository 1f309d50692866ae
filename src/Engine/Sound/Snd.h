// Sound: the services the application shell calls.
#pragma once
#include <cstdint>

enum : uint32_t {
    SND_DEVICE_AUDIO_KIT = 1,
    SND_DEVICE_DSOUND    = 2,
    SND_DEVICE_MUTE      = 3,
    SND_DEVICE_NULL      = 4,
};

// Sound variables set from the command line.
enum : uint32_t {
    SND_VAR_ASIO_OUTPUT   = 0x30027BEA,
    SND_VAR_WINMM_OUTPUT  = 0x30311CD0,
    SND_VAR_SMALL_BUFFERS = 0x636FFF0F,
};

// An archive file reference: {file number, 0}.
struct SndFileRef {
    uint32_t fileId;
    uint32_t reserved;
};

void SndSetDeviceKind(uint32_t kind);
void SndVarSet(uint32_t key, uint32_t value);
void SndLoadCategories(const SndFileRef * file);
void SndLoadReverbs(const SndFileRef * file);
// Chooses and initialises the device and starts the decode thread; reports its own failure.
void SndInitialize(uint32_t flags);
void SndSetPresetValue(uint32_t value);
void SndShutdown();
