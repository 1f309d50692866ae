// A sound device that records each call as a text line and answers as scripted, and a clock
// the test drives.
#pragma once
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndEnvProps.h"

#include <cstdint>
#include <string>
#include <vector>

class CSndRecDevice final : public CSndDevice {
public:
    // The script.
    bool        initializeResult = true;
    uint32_t    channels2d = 0;
    uint32_t    channels3d = 0;
    uint32_t    eaxLevel = 0;
    uint32_t    speakerMode = 0;
    std::string deviceName = "Test Device";
    std::string vendorName = "Test Vendor";
    bool        lost = false;
    uint32_t    playMs = 0;  // how long a voice plays, on the sound clock
    uint32_t    playPosition = 0;  // what GetPlayPosition reads
    bool        refuseVoices = false;

    std::vector<std::string> lines;
    // The records the environment calls received, in order; each send with its voice's id.
    std::vector<SndReverbProps> reverbs;
    struct VoiceEnv {
        uint32_t         voice;
        SndVoiceEnvProps props;
    };
    std::vector<VoiceEnv> voiceEnvs;

    // Lines that begin with `prefix`.
    std::vector<std::string> Lines(const std::string & prefix) const;
    // The bytes a live sound was made with or written through its locks; null for an unknown id.
    const std::vector<char> * DataOf(uint32_t id) const;

    void       AddRef(void * object) override;
    SndSound * CreateSound(uint32_t flags, const SndWaveFormat * format, uint32_t bytes, const void * data) override;
    void       Shutdown() override;
    SndVoice * CreateVoice(SndSound * sound) override;
    bool       IsDeviceLost() override;
    uint32_t   GetHardwareVoicesInUse() override;
    const char * GetDeviceName() override;
    uint32_t   GetEaxLevel() override;
    uint32_t   Get2DChannelCount() override;
    uint32_t   Get3DChannelCount() override;
    bool       GetPlayPosition(SndVoice * voice, uint32_t * position) override;
    uint32_t   GetSpeakerMode() override;
    const char * GetVendorName() override;
    bool       Initialize() override;
    bool       LockSound(SndSound * sound, uint32_t offset, uint32_t bytes, void ** ptr1, uint32_t * bytes1,
                         void ** ptr2, uint32_t * bytes2) override;
    void       PlaySound(const SndPlayParams * params, const SndWaveFormat * format, SndVoice * voice) override;
    bool       IsPlaying(SndVoice * voice) override;
    void       Release(void * object) override;
    void       SetMaxEaxLevel(uint32_t level) override;
    void       SetMaxHardwareVoices(uint32_t count) override;
    void       SetForceStereo(bool force) override;
    void       SetRolloffFactor(float rolloff, float minFactor, float maxFactor, float defaultScale) override;
    void       ClearDeviceLost() override;
    void       StopLooping(SndVoice * voice) override;
    void       Update() override;
    void       SetFrequency(SndVoice * voice, uint32_t hz) override;
    void       SetListener(const Vec3 & position, const Vec3 & front) override;
    void       SetReverb(const SndReverbProps * props) override;
    void       SetPan(SndVoice * voice, float pan) override;
    void       SetPosition3D(SndVoice * voice, const Vec3 & position) override;
    void       SetVoiceReverb(SndVoice * voice, const SndVoiceEnvProps * props) override;
    void       SetVolume(SndVoice * voice, int32_t attenuation) override;
    void       UnlockSound(SndSound * sound, void * ptr1, uint32_t bytes1, void * ptr2, uint32_t bytes2) override;

private:
    struct Object {
        uint32_t          id;
        uint32_t          refs;
        uint32_t          bytes;
        uint32_t          startMs;
        bool              playing;
        std::vector<char> data;
    };
    Object * Find(const void * object);
    void     Log(const char format[], ...) __attribute__((format(gnu_printf, 2, 3)));

    std::vector<Object *> m_objects;
    uint32_t              m_nextId = 1;
};

// The sound clock while a CSndTestClock lives: starts at `startMs`, moves only when told.
class CSndTestClock {
public:
    explicit CSndTestClock(uint32_t startMs = 1000);
    ~CSndTestClock();
    CSndTestClock(const CSndTestClock &) = delete;
    CSndTestClock & operator=(const CSndTestClock &) = delete;

    void     Advance(uint32_t ms);
    uint32_t Now() const;
};
