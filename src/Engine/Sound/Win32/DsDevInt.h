// Inside the DirectSound device: its state and the files that share it.
#pragma once
#include "Engine/Sound/Win32/DsDev.h"

#include <cstdint>
#include <string>

namespace IDsDev {

// A sound or a voice: one DirectSound buffer with its own count of references.
struct Buffer {
    IDirectSoundBuffer8 *   buffer = nullptr;
    IDirectSound3DBuffer8 * buffer3d = nullptr;  // with 3-D control and a listener only
    volatile LONG           references = 1;
    bool                    hardware = false;
    DWORD                   flags = 0;           // as created
    GUID                    algorithm{};
    WAVEFORMATEX            format{};
};

constexpr uint32_t NAME_CHARS = 48;

struct State {
    IDirectSound8 *           dsound = nullptr;
    IDirectSoundBuffer *      primary = nullptr;
    IDirectSound3DListener8 * listener = nullptr;
    IDirectSoundBuffer *      eaxBuffer = nullptr;
    IKsPropertySet *          eaxSet = nullptr;

    DWORD    descSize = sizeof(DSBUFFERDESC);
    uint32_t speaker = SND_SPEAKER_STEREO;
    bool     forceStereo = false;
    uint32_t channels2d = 0;
    uint32_t channels3d = 0;
    uint32_t eaxLevel = 0;
    uint32_t reverbLevel = 0;
    uint32_t maxEaxLevel = 5;
    uint32_t maxHardwareVoices = 256;
    volatile LONG hardwareInUse = 0;
    bool     lost = false;
    uint32_t listenerExceptions = 0;

    char deviceName[NAME_CHARS] = "Unknown Device";
    char vendorName[NAME_CHARS] = "Unknown Vendor";

    float rolloff = 1.0f;
    float minFactor = 0.15f;
    float maxFactor = 15.0f;
    float defaultScale = 600.0f;
};

State & Dev();

class CDsDev final : public CSndDevice {
public:
    void         AddRef(void * object) override;
    SndSound *   CreateSound(uint32_t flags, const SndWaveFormat * format, uint32_t bytes, const void * data) override;
    void         Shutdown() override;
    SndVoice *   CreateVoice(SndSound * sound) override;
    bool         IsDeviceLost() override { return Dev().lost; }
    uint32_t     GetHardwareVoicesInUse() override { return uint32_t(Dev().hardwareInUse); }
    const char * GetDeviceName() override { return Dev().deviceName; }
    uint32_t     GetEaxLevel() override { return Dev().eaxLevel; }
    uint32_t     Get2DChannelCount() override { return Dev().channels2d; }
    uint32_t     Get3DChannelCount() override { return Dev().channels3d; }
    bool         GetPlayPosition(SndVoice * voice, uint32_t * position) override;
    uint32_t     GetSpeakerMode() override { return Dev().speaker; }
    const char * GetVendorName() override { return Dev().vendorName; }
    bool         Initialize() override;
    bool         LockSound(SndSound * sound, uint32_t offset, uint32_t bytes, void ** ptr1, uint32_t * bytes1,
                           void ** ptr2, uint32_t * bytes2) override;
    void         PlaySound(const SndPlayParams * params, const SndWaveFormat * format, SndVoice * voice) override;
    bool         IsPlaying(SndVoice * voice) override;
    void         Release(void * object) override;
    void         SetMaxEaxLevel(uint32_t level) override { Dev().maxEaxLevel = level; }
    void         SetMaxHardwareVoices(uint32_t count) override { Dev().maxHardwareVoices = count; }
    void         SetForceStereo(bool force) override { Dev().forceStereo = force; }
    void         SetRolloffFactor(float rolloff, float minFactor, float maxFactor, float defaultScale) override;
    void         ClearDeviceLost() override { Dev().lost = false; }
    void         StopLooping(SndVoice * voice) override;
    void         Update() override {}
    void         SetFrequency(SndVoice * voice, uint32_t hz) override;
    void         SetListener(const Vec3 & position, const Vec3 & front) override;
    void         SetReverb(const SndReverbProps * props) override;
    void         SetPan(SndVoice * voice, float pan) override;
    void         SetPosition3D(SndVoice * voice, const Vec3 & position) override;
    void         SetVoiceReverb(SndVoice * voice, const SndVoiceEnvProps * props) override;
    void         SetVolume(SndVoice * voice, int32_t attenuation) override;
    void         UnlockSound(SndSound * sound, void * ptr1, uint32_t bytes1, void * ptr2, uint32_t bytes2) override;
};

// The no-driver answer marks the device lost; the result is passed on.
HRESULT Check(HRESULT result);
// Creates a buffer with the description size in use; a refused full-size description is tried
// once more in the short form, which then serves every later buffer.
HRESULT CreateBuffer(DSBUFFERDESC * desc, IDirectSoundBuffer ** out);
// A 16-bit PCM format record.
WAVEFORMATEX PcmFormat(WORD channels, DWORD rate);

// Property sets of the reverb extension.
uint32_t DetectEax();
void     ReleaseEax();

// Gathers the device information once per run.
void     GatherInfo();

#ifdef OV_DEV
extern const DsDevSystem * g_system;
#endif

} // namespace IDsDev
