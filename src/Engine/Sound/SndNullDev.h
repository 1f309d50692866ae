// The null device: no output at all; it cannot even be opened. The mute device builds on it.
#pragma once
#include "Engine/Sound/SndDevice.h"

// Every override does nothing or answers with failure, zero or a fixed name. A device built on
// this overrides just what it supports: the mute device adds voices, locks and timing but keeps
// the empty volume, pan and listener calls.
class CSndNullDevice : public CSndDevice {
public:
    void       AddRef(void *) override {}
    // Null is the normal answer here, so callers must be ready for a sound that was not made.
    SndSound * CreateSound(uint32_t, const SndWaveFormat *, uint32_t, const void *) override { return nullptr; }
    void       Shutdown() override {}
    SndVoice * CreateVoice(SndSound *) override { return nullptr; }
    bool       IsDeviceLost() override { return false; }
    uint32_t   GetHardwareVoicesInUse() override { return 0; }
    const char * GetDeviceName() override { return "Unknown Device"; }
    uint32_t   GetEaxLevel() override { return 0; }
    // Zero channels means that asking for hardware sound ends in voice mode 1.
    uint32_t   Get2DChannelCount() override { return 0; }
    uint32_t   Get3DChannelCount() override { return 0; }
    // Returns false without writing the position, so the caller's variable keeps its old value.
    bool       GetPlayPosition(SndVoice *, uint32_t *) override { return false; }
    uint32_t   GetSpeakerMode() override { return 0; }
    const char * GetVendorName() override { return "Unknown Vendor"; }
    bool       Initialize() override { return false; }
    // Fails without setting the pointers or sizes, so there is nothing to write to and nothing to
    // unlock.
    bool       LockSound(SndSound *, uint32_t, uint32_t, void **, uint32_t *, void **, uint32_t *) override {
        return false;
    }
    void       PlaySound(const SndPlayParams *, const SndWaveFormat *, SndVoice *) override {}
    // Anything that waits for a voice to end finds it ended at once.
    bool       IsPlaying(SndVoice *) override { return false; }
    void       Release(void *) override {}
    void       SetMaxEaxLevel(uint32_t) override {}
    void       SetMaxHardwareVoices(uint32_t) override {}
    void       SetForceStereo(bool) override {}
    void       SetRolloffFactor(float, float, float, float) override {}
    void       ClearDeviceLost() override {}
    void       StopLooping(SndVoice *) override {}
    void       Update() override {}
    void       SetFrequency(SndVoice *, uint32_t) override {}
    void       SetListener(const Vec3 &, const Vec3 &) override {}
    void       SetReverb(const SndReverbProps *) override {}
    void       SetPan(SndVoice *, float) override {}
    void       SetPosition3D(SndVoice *, const Vec3 &) override {}
    void       SetVoiceReverb(SndVoice *, const SndVoiceEnvProps *) override {}
    void       SetVolume(SndVoice *, int32_t) override {}
    void       UnlockSound(SndSound *, void *, uint32_t, void *, uint32_t) override {}
};
