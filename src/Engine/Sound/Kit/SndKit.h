// The audio kit: a software mixer that sums up to 128 channels in float into 44.1 kHz 16-bit
// stereo, places 3-D channels around one listener and hands the mix to an output in blocks.
// Sounds are 16-bit PCM held in the kit's own memory, which a stream may lock and refill.
#pragma once
#include <cstddef>
#include <cstdint>

struct SndKitSystem;
struct SndKitSound;
// A channel is a number that goes stale once the channel ends; calls on a stale one fail.
using SndKitChannel = uint32_t;

enum SndKitResult : int32_t {
    SND_KIT_OK = 0,
    SND_KIT_ERR_ARGUMENT,
    SND_KIT_ERR_STATE,          // the call does not fit the system's state (not initialised, or already)
    SND_KIT_ERR_STALE_CHANNEL,  // the channel ended or was taken over
    SND_KIT_ERR_NO_CHANNEL,     // every channel is busy
    SND_KIT_ERR_OUTPUT,         // the output type is not offered or would not open
    SND_KIT_ERR_MEMORY,
};

constexpr uint32_t SND_KIT_RATE = 44100;
constexpr int32_t  SND_KIT_MAX_CHANNELS = 128;

// Mode bits of a sound.
enum : uint32_t {
    SND_KIT_MODE_NO_LOOP        = 0x00000001,
    SND_KIT_MODE_LOOP           = 0x00000002,
    SND_KIT_MODE_2D             = 0x00000008,
    SND_KIT_MODE_3D             = 0x00000010,
    SND_KIT_MODE_SOFTWARE       = 0x00000040,
    SND_KIT_MODE_MEMORY         = 0x00000800,
    SND_KIT_MODE_RAW            = 0x00001000,
    SND_KIT_MODE_WORLD_RELATIVE = 0x00080000,
};

// Output types.
enum : int32_t {
    SND_KIT_OUTPUT_DEFAULT     = 0,   // the platform's streaming buffer
    SND_KIT_OUTPUT_WAVE_OUT    = 7,   // the platform's wave-out blocks
    SND_KIT_OUTPUT_LOW_LATENCY = 10,  // not offered
    SND_KIT_OUTPUT_WAV_FILE    = 20,  // a WAV file the platform names
    SND_KIT_OUTPUT_NONE        = 21,  // nothing plays: the caller renders through SndKitMix
};

// Speaker modes.
enum : int32_t {
    SND_KIT_SPEAKER_RAW = 0,
    SND_KIT_SPEAKER_MONO = 1,
    SND_KIT_SPEAKER_STEREO = 2,
    SND_KIT_SPEAKER_QUAD = 3,
    SND_KIT_SPEAKER_SURROUND = 4,
    SND_KIT_SPEAKER_5_1 = 5,
    SND_KIT_SPEAKER_7_1 = 6,
};

// Capability bits of a driver.
enum : uint32_t {
    SND_KIT_CAPS_EMULATED = 0x00000002,
    SND_KIT_CAPS_REVERB_2 = 0x00000100,
    SND_KIT_CAPS_REVERB_3 = 0x00000200,
    SND_KIT_CAPS_REVERB_4 = 0x00000400,
};

struct SndKitDriverCaps {
    uint32_t flags = 0;
    int32_t  minFrequency = 0;
    int32_t  maxFrequency = 0;
    int32_t  speakerMode = SND_KIT_SPEAKER_STEREO;  // the control panel's
};

struct SndKitVector {
    float x, y, z;
};

struct SndKitSoundInfo {
    uint32_t length;    // bytes
    int32_t  channels;  // 1 or 2
    int32_t  rate;      // frames per second
};

// An output plays what it fetches from SndKitMix, from a thread of its own.
class CSndKitOutput {
public:
    virtual ~CSndKitOutput() = default;
};

// What the platform offers: its output drivers and its outputs.
class CSndKitPlatform {
public:
    virtual int32_t DriverCount() = 0;
    virtual void    DriverInfo(int32_t driver, char name[], size_t size, SndKitDriverCaps * caps) = 0;
    // Starts an output fed blocks of `blockFrames` frames, `blocks` of them buffered; null when
    // the type is not offered or the output does not open.
    virtual CSndKitOutput * OpenOutput(int32_t type, int32_t driver, uint32_t blockFrames, int32_t blocks,
                                       SndKitSystem * system) = 0;

protected:
    ~CSndKitPlatform() = default;
};

// The platform systems created after this call use (null: no drivers, only SND_KIT_OUTPUT_NONE).
void SndKitSetPlatform(CSndKitPlatform * platform);
// Every kit call writes a line to the sink while one is set.
void SndKitSetTrace(void (*sink)(const char line[]));

// The system.
SndKitResult SndKitSystemCreate(SndKitSystem ** system);
SndKitResult SndKitSystemRelease(SndKitSystem * system);
SndKitResult SndKitGetDriverCount(SndKitSystem * system, int32_t * count);
SndKitResult SndKitGetDriverName(SndKitSystem * system, int32_t driver, char name[], int32_t size);
SndKitResult SndKitGetDriverCaps(SndKitSystem * system, int32_t driver, SndKitDriverCaps * caps);
SndKitResult SndKitSetSoftwareChannels(SndKitSystem * system, int32_t count);
SndKitResult SndKitSetSpeakerMode(SndKitSystem * system, int32_t mode);
SndKitResult SndKitSetBufferSize(SndKitSystem * system, uint32_t blockFrames, int32_t blocks);
SndKitResult SndKitSetOutput(SndKitSystem * system, int32_t type);
SndKitResult SndKitInit(SndKitSystem * system, int32_t channels, uint32_t flags);
SndKitResult SndKitGetHardwareChannels(SndKitSystem * system, int32_t * channels2d, int32_t * channels3d);
SndKitResult SndKitUpdate(SndKitSystem * system);
SndKitResult SndKitSet3DSettings(SndKitSystem * system, float doppler, float distanceFactor, float rolloffScale);
SndKitResult SndKitSetListener(SndKitSystem * system, int32_t listener, const SndKitVector * position,
                               const SndKitVector * velocity, const SndKitVector * forward, const SndKitVector * up);
// Mixes `frames` frames of interleaved stereo into `out` and advances every channel.
SndKitResult SndKitMix(SndKitSystem * system, int16_t * out, uint32_t frames);

// Sounds: 16-bit PCM copied into the kit (`data` may be null: silence).
SndKitResult SndKitCreateSound(SndKitSystem * system, const void * data, uint32_t mode, const SndKitSoundInfo * info,
                               SndKitSound ** sound);
// Stops the sound's channels and frees it.
SndKitResult SndKitSoundRelease(SndKitSound * sound);
// The region may wrap past the end into the second pointer (null / 0 when it does not).
SndKitResult SndKitSoundLock(SndKitSound * sound, uint32_t offset, uint32_t bytes, void ** ptr1, void ** ptr2,
                             uint32_t * bytes1, uint32_t * bytes2);
SndKitResult SndKitSoundUnlock(SndKitSound * sound, void * ptr1, void * ptr2, uint32_t bytes1, uint32_t bytes2);

// Channels.
SndKitResult SndKitPlaySound(SndKitSystem * system, SndKitSound * sound, bool paused, SndKitChannel * channel);
SndKitResult SndKitChannelSetVolume(SndKitSystem * system, SndKitChannel channel, float volume);
// -1 loops until told otherwise, 0 plays to the end, n plays n more times round.
SndKitResult SndKitChannelSetLoopCount(SndKitSystem * system, SndKitChannel channel, int32_t count);
SndKitResult SndKitChannelSetPan(SndKitSystem * system, SndKitChannel channel, float pan);
SndKitResult SndKitChannelSetFrequency(SndKitSystem * system, SndKitChannel channel, float hz);
SndKitResult SndKitChannelSet3DMinMax(SndKitSystem * system, SndKitChannel channel, float minDistance,
                                      float maxDistance);
SndKitResult SndKitChannelSet3DAttributes(SndKitSystem * system, SndKitChannel channel, const SndKitVector * position,
                                          const SndKitVector * velocity);
SndKitResult SndKitChannelSetPaused(SndKitSystem * system, SndKitChannel channel, bool paused);
SndKitResult SndKitChannelIsPlaying(SndKitSystem * system, SndKitChannel channel, bool * playing);
// The play position in PCM bytes of the sound's data.
SndKitResult SndKitChannelGetPosition(SndKitSystem * system, SndKitChannel channel, uint32_t * bytes);
SndKitResult SndKitChannelStop(SndKitSystem * system, SndKitChannel channel);
// Channels playing now (ended ones count as free).
int32_t      SndKitChannelsInUse(SndKitSystem * system);
