// The sound device interface: every sound output goes through one of these.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstdint>

// The wave format record of the platform (always 16-bit PCM here).
#pragma pack(push, 1)
struct SndWaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(SndWaveFormat) == 18);

// Play flags.
enum : uint32_t {
    SND_FLAG_CATEGORY_MASK = 0x0000000F,
    SND_FLAG_LOOP          = 0x00000010,
    SND_FLAG_UNIQUE        = 0x00000020,
    SND_FLAG_NO_HANDLE     = 0x00000040,
    SND_FLAG_VOLUME        = 0x00000080,
    SND_FLAG_PAN           = 0x00000100,
    SND_FLAG_PITCH         = 0x00000200,
    SND_FLAG_3D            = 0x00000400,
    SND_FLAG_3D_MOVABLE    = 0x00000800,
    SND_FLAG_RANGE         = 0x00001000,
    SND_FLAG_PRIORITY      = 0x00002000,
    SND_FLAG_TIMED_LOOP    = 0x00004000,
    SND_FLAG_MUSIC         = 0x00008000,
    SND_FLAG_LEVEL_METER   = 0x00010000,
    SND_FLAG_CATEGORY_KEY  = 0x00040000,
    SND_FLAG_ENV_VOLUME    = 0x00080000,
    SND_FLAG_ENV_PITCH     = 0x00100000,
    SND_FLAG_ENV_PAN       = 0x00200000,
    SND_FLAG_MUSIC_FILE    = 0x10000000,
    SND_FLAG_VOICED        = 0x20000000,
    SND_FLAG_STREAMED      = 0x40000000,
    SND_FLAG_INTERNAL_NO_HANDLE = 0x80000000,
};

// One point of an envelope: a value (mB for volume, a float otherwise) reached at a time.
struct SndEnvPoint {
    union {
        int32_t level;
        float   value;
    };
    uint32_t timeMs;
};
static_assert(sizeof(SndEnvPoint) == 8);

struct SndEnvelope {
    SndEnvPoint * points = nullptr;
    uint32_t      count = 0;
    uint32_t      capacity = 0;
    uint32_t      current = 0;
    uint32_t      elapsedMs = 0;
};

// A play request, copied into the sound object it starts.
struct SndPlayParams {
    uint32_t    flags = 0;
    int32_t     volume = 0;          // mB, with SND_FLAG_VOLUME
    int32_t     handleVolume = 0;    // mB, from SndSetVolume
    int32_t     attenuation = 0;     // mB, computed
    float       pan = 0;
    float       pitch = 0;
    float       range = 0;
    uint32_t    loopMs = 0;
    Vec3        position{};
    uint32_t    categoryKey = 0;
    SndEnvelope volumeEnv;
    SndEnvelope pitchEnv;
    SndEnvelope panEnv;
};

// Opaque to everything but the devices and the listener environments.
struct SndSound;
struct SndVoice;
struct SndReverbProps;      // listener reverb environment (92 bytes)
struct SndVoiceEnvProps; // per-voice environment (48 bytes)

enum : uint32_t {
    SND_SPEAKER_STEREO = 0,
    SND_SPEAKER_QUAD   = 1,
    SND_SPEAKER_SURROUND = 2,
    SND_SPEAKER_5_1    = 3,
    SND_SPEAKER_7_1    = 4,
};

// Sounds and voices are reference counted; a streamed sound is played as its own voice.
class CSndDevice {
public:
    virtual void       AddRef(void * object) = 0;
    virtual SndSound * CreateSound(uint32_t flags, const SndWaveFormat * format, uint32_t bytes, const void * data) = 0;
    virtual void       Shutdown() = 0;
    virtual SndVoice * CreateVoice(SndSound * sound) = 0;
    virtual bool       IsDeviceLost() = 0;
    virtual uint32_t   GetHardwareVoicesInUse() = 0;
    virtual const char * GetDeviceName() = 0;
    virtual uint32_t   GetEaxLevel() = 0;
    virtual uint32_t   Get2DChannelCount() = 0;
    virtual uint32_t   Get3DChannelCount() = 0;
    virtual bool       GetPlayPosition(SndVoice * voice, uint32_t * position) = 0;
    virtual uint32_t   GetSpeakerMode() = 0;
    virtual const char * GetVendorName() = 0;
    virtual bool       Initialize() = 0;
    virtual bool       LockSound(SndSound * sound, uint32_t offset, uint32_t bytes, void ** ptr1, uint32_t * bytes1,
                                 void ** ptr2, uint32_t * bytes2) = 0;
    virtual void       PlaySound(const SndPlayParams * params, const SndWaveFormat * format, SndVoice * voice) = 0;
    virtual bool       IsPlaying(SndVoice * voice) = 0;
    virtual void       Release(void * object) = 0;
    virtual void       SetMaxEaxLevel(uint32_t level) = 0;
    virtual void       SetMaxHardwareVoices(uint32_t count) = 0;
    virtual void       SetForceStereo(bool force) = 0;
    virtual void       SetRolloffFactor(float rolloff, float minFactor, float maxFactor, float defaultScale) = 0;
    virtual void       ClearDeviceLost() = 0;
    virtual void       StopLooping(SndVoice * voice) = 0;
    virtual void       Update() = 0;
    virtual void       SetFrequency(SndVoice * voice, uint32_t hz) = 0;
    virtual void       SetListener(const Vec3 & position, const Vec3 & front) = 0;
    virtual void       SetReverb(const SndReverbProps * props) = 0;
    virtual void       SetPan(SndVoice * voice, float pan) = 0;
    virtual void       SetPosition3D(SndVoice * voice, const Vec3 & position) = 0;
    virtual void       SetVoiceReverb(SndVoice * voice, const SndVoiceEnvProps * props) = 0;
    virtual void       SetVolume(SndVoice * voice, int32_t attenuation) = 0;
    virtual void       UnlockSound(SndSound * sound, void * ptr1, uint32_t bytes1, void * ptr2, uint32_t bytes2) = 0;

protected:
    ~CSndDevice() = default;
};

// The devices that play nothing; each is one static object.
CSndDevice * SndNullDevice();
CSndDevice * SndMuteDevice();

CSndDevice * SndGetDevice();
bool         SndIsNullDevice();
